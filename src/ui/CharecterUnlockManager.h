#pragma once
// The character-unlock panel shown with the end panels in the map-and-bonus variant. After a
// win the level's coins fly into the meter icon by icon (0.25 s each), the meter rises over
// 2.5 s, the new fill is stored, and a full meter unlocks the next character. An unlock whose
// level ended before the meter showed it (Next tapped at once) is announced by the next level's
// panel: "UNLOCKED!" with the new character for 2.5 s at its start.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"
#include "platform/tasks/Task.h"

#include <cstdint>
#include <vector>

namespace jw {

class Image;
class PlayerStatusManager;
class Text;

struct CharecterScriptStruct {
    int32_t charecterUnlockAmount = 0;
    AssetRef<Sprite> charecterFillSprite;
    AssetRef<Sprite> backgroundImageSprite;
};

class CharecterUnlockManager : public Component {
public:
    Ref<SceneObject> charecterUnlockPanal;
    Ref<SceneObject> numberPanal;
    Ref<SceneObject> unlockedPanal;
    Ref<Image> charecterBackgroundImage;
    Ref<Image> fillImage;
    Ref<Image> unlockedImage;
    Ref<Text> coin;
    Ref<Text> combo;
    Ref<Text> total;
    int32_t coinUnit = 0;
    int32_t comboUnit = 0;
    int32_t totalUint = 0;
    int32_t curretnCharecterUnlockAmount = 200;
    float fillUnitPerCoin = 0;
    std::vector<Ref<SceneObject>> coinImages;
    std::vector<CharecterScriptStruct> charecterScriptStructs;

    void ActicateCharecterUlockPanalOnComplete();
    // Stores the won level's coins in the meter (and an unlock it completes) once per level;
    // called at the win inside the level's advance batch, so that both reach the disk in one
    // write, and by the panel if the win did not.
    void CreditWin();
    void ActicateCharecterUlockPanalOnFailed();

    void Start() override;

private:
    struct Credit {
        bool done = false;
        int coins = 0;
        float fill = 0; // the new fill, unclamped
        bool unlocks = false;
    };
    Credit credit_;
    PlayerStatusManager* levelStatus();
    void FlyIcon(int k, int share);
    Task Announce(int index);
    void showAnnouncement(bool on);
    bool announcing_ = false;
    void writeLabels();
    void writeTotal();
};

} // namespace jw
