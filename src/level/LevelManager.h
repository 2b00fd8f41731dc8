#pragma once
// The controller of one level: the hub every other part of the level talks to through
// LevelManager::instance. It loads the interface scene, activates the stored skin, binds the
// interface one scaled second after the level starts, ends the level once (win or fail) and
// applies the rewarded boosts.
//
// Both endings, from the deciding contact (default winDelay = loseDelay = 3 scaled s):
//
// | time            | win                                          | fail                                   |
// |-----------------|----------------------------------------------|----------------------------------------|
// | 0               | crowd cheers; completion reported; back wall | crowd reacts; failure reported; camera |
// |                 | on; progress advanced; controls hidden;      | offset + FOV tweens; time scale 0.2,   |
// |                 | OnLevelComplete                              | physics step x 0.2                     |
// | 1 s real        | camera offset + FOV tweens                   |                                        |
// | 2 s real        |                                              | time scale 1, step 0.02; controls      |
// |                 |                                              | hidden; OnLevelFailed                  |
// | 3 s             | win panel (+ unlock panel in the variant)    |                                        |
// | 2 s real + 3 s  |                                              | lose panel (+ unlock panel)            |

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/tasks/Task.h"

#include <glm/glm.hpp>

namespace jw {

class VibrationMenager;
class PlayerSkinControlManger;
class CrowedAnimationControler;
class CameraEffector;
class UIManager;
class Quillop_Manager;
class CarManager;
class PlayerStatusManager;

class LevelManager : public Component {
public:
    enum class ABlogic : int32_t { Controls = 0, Map = 1, Bonus = 2, SliderMapBonus = 3, TapMapBonus = 4 };

    static inline Ref<LevelManager> instance;

    Event OnLevelComplete;
    Event OnLevelFailed;
    Event OnVideoAdActivate;
    Ref<VibrationMenager> vibrationMenager;
    Ref<PlayerSkinControlManger> playerSkinControlManger;
    Ref<SceneObject> winBackWall;
    Ref<SceneObject> activateTrigger;
    Ref<CrowedAnimationControler> crowedAnimationControler;
    Ref<CameraEffector> cameraEffector;
    glm::vec3 winFollowOffsetChagne{0};
    float offsetChangeDuration = 0;
    float winFollowChangeDuration = 0;
    Ref<UIManager> uiManger;
    Ref<Quillop_Manager> quillopManager;
    Ref<CarManager> carManager;
    Ref<PlayerStatusManager> playerStatusManager;
    bool overFlag = false;

    void GameOver();
    void GameWin();
    void CoinUiUpdate(int coin);
    void ComboUiUpdate(int combo);
    void SlowCars();
    void FastarPlayer();
    void GiveDronReward();
    float ABTestLogick(ABlogic logic);
    // True when the map-and-bonus variant is on (ABTestLogick(TapMapBonus) == 6).
    bool mapAndBonus() { return ABTestLogick(ABlogic::TapMapBonus) == 6.0f; }

    // Applies the stored skin index; also a design-time command on the component.
    void ActivateSkin();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The interface binding (steps 2 to 4), also run on demand by a call that arrives before the
    // timed binding and finds uiManger empty.
    void BindInterface();
    // uiManger and vibrationMenager, bound on demand when still empty (a contact or a drone zone
    // in the level's first second); null when the interface scene is not loaded.
    UIManager* ui();
    VibrationMenager* vibration();

private:
    Task InterfaceBinding();
    Task LoseRoutine();
    Task WinCameraRoutine();
    bool ensureInterface(const char* caller);
};

} // namespace jw
