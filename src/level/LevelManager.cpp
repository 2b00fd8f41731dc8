/*
 * Runs one level from its creation to its single ending and passes requests from the rest of the
 * level on to the interface, camera, crowd, cars and publisher code. Awake() publishes the
 * instance and asks for the interface scene; references into that scene are filled by a delayed
 * coroutine after Start(), or sooner by the first call that needs them. GameOver() and GameWin()
 * share overFlag, so whichever comes first shuts out the other, and each leaves its later steps to
 * a coroutine.
 */
#include "level/LevelManager.h"

#include "feedback/CameraEffector.h"
#include "feedback/CrowedAnimationControler.h"
#include "feedback/VibrationMenager.h"
#include "level/PlayerStatusManager.h"
#include "level/Quillop_Manager.h"
#include "level/StoredProgress.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/reflect/Reflect.h"
#include "player/ChikenMove.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "player/TapContorls.h"
#include "traffic/CarManager.h"
#include "ui/UIManager.h"

namespace jw {

// Every reference below may be empty in a level that lacks the object (a test level, a search
// that found nothing): such a step is skipped with one log line instead of crashing.
#define JW_MISSING(key, what) Log::warnOnce("LevelManager." key, "LevelManager: ", what, " is missing; step skipped")

// [SECTION] Creation and start

void LevelManager::Awake() {
    instance = Ref<LevelManager>(this);
    SceneManager::LoadSceneAdditive("UI");
    // Replaces any reference already held by the field, even with an empty one when nothing is
    // found.
    playerSkinControlManger = Ref<PlayerSkinControlManger>(FindObjectOfType<PlayerSkinControlManger>());
    ActivateSkin();
    crowedAnimationControler = Ref<CrowedAnimationControler>(FindObjectOfType<CrowedAnimationControler>());
}

void LevelManager::Start() {
    StartCoroutine(InterfaceBinding());
    // This search is made once. SlowCars() does not repeat it, so a CarManager that appears later
    // has to be assigned to the field.
    carManager = Ref<CarManager>(FindObjectOfType<CarManager>());
}

void LevelManager::OnDestroy() {
    // The next level's manager may already have put itself here in its Awake(), so only a manager
    // that is still the current one clears the reference.
    if (instance.get() == this) instance.reset();
}

void LevelManager::ActivateSkin() {
    // As a design-time command there was no creation search; find the switcher here.
    if (!playerSkinControlManger)
        playerSkinControlManger = Ref<PlayerSkinControlManger>(FindObjectOfType<PlayerSkinControlManger>());
    const int index = StoredProgress::wornSkin();
    if (PlayerSkinControlManger* p = playerSkinControlManger.get()) p->ActivateSkin(index);
    else if (!FindObjectOfType<ChikenMove>()) JW_MISSING("skins", "PlayerSkinControlManger"); // a hop level has none
}

// [SECTION] Interface binding

Task LevelManager::InterfaceBinding() {
    // A search made at once could run before the objects of the interface scene requested in
    // Awake() exist.
    co_await WaitSeconds(1);
    BindInterface();
}

// With no UIManager found, uiManger ends up empty while quillopManager keeps its earlier value,
// and a later call searches again.
void LevelManager::BindInterface() {
    UIManager* ui = FindObjectOfType<UIManager>();
    uiManger = Ref<UIManager>(ui);
    if (ui) {
        vibrationMenager = ui->vibrationMenager;
        quillopManager = ui->sdk;
    }
    // Covers both a missing UIManager and one whose own vibrationMenager field is empty.
    if (!vibrationMenager) vibrationMenager = Ref<VibrationMenager>(FindObjectOfType<VibrationMenager>());
}

// A contact, coin or boost can arrive in the first scaled second, before the timed binding:
// bind at once instead of losing the call.
bool LevelManager::ensureInterface(const char* caller) {
    if (uiManger) return true;
    BindInterface();
    if (uiManger) return true;
    // The caller's name is part of the key, so each calling method gets its own warning once
    // instead of sharing a single one.
    Log::warnOnce(std::string("LevelManager.noui.") + caller, "LevelManager.", caller, ": no UIManager loaded");
    return false;
}

// Unlike ensureInterface() this logs nothing when the search fails, so the caller has to test the
// result.
UIManager* LevelManager::ui() {
    if (!uiManger) BindInterface();
    return uiManger.get();
}

VibrationMenager* LevelManager::vibration() {
    if (!vibrationMenager) BindInterface();
    return vibrationMenager.get();
}

// [SECTION] Endings

void LevelManager::GameOver() {
    // Several contacts can report an ending; after the first one, win or fail, the rest stop here.
    // This also keeps the physics step below from being scaled down twice.
    if (overFlag) return;
    if (auto* c = crowedAnimationControler.get()) c->AssignRandomFailAnimation();
    else JW_MISSING("crowd", "CrowedAnimationControler");
    overFlag = true;
    // The result is ignored on purpose: the call is here to fill quillopManager for the next line
    // when the hit comes before the timed binding.
    ensureInterface("GameOver");
    if (auto* q = quillopManager.get()) q->OnLevelFailed();
    else JW_MISSING("quillop", "Quillop_Manager");
    if (auto* cam = cameraEffector.get()) {
        // The fail shot uses the same offset as the win but its own duration for reaching it; the
        // win takes winFollowChangeDuration for both tweens.
        cam->WinCameraOffsetChange(winFollowOffsetChagne, offsetChangeDuration);
        cam->ChangeFOV(90, winFollowChangeDuration);
        // The hit is felt: the kick dies away in 0.1 s of game time, half a second of the slow
        // motion that follows.
        cam->CameraShake();
        if (RagdallControlar* rc =
                playerSkinControlManger ? playerSkinControlManger->currentRagdall.get() : nullptr) {
            // The body's parts, without the centre-of-mass marker.
            std::vector<Ref<Transform>> parts;
            // Writing i + 1 < size() leaves out the last entry and also copes with an empty list,
            // where size() - 1 would wrap round to a huge unsigned number. With 12 parts, indices
            // 0 to 10 are taken.
            for (size_t i = 0; i + 1 < rc->PlayerParts.size(); ++i)
                if (SceneObject* o = rc->PlayerParts[i].get()) parts.emplace_back(&o->transform());
            cam->FrameBody(std::move(parts), offsetChangeDuration);
        }
    } else {
        JW_MISSING("camera", "CameraEffector");
    }
    // The scale has to be set before the next line, which reads it back.
    Time::setTimeScale(0.2f);
    // From the usual 0.02 s this gives 0.02 x 0.2 = 0.004 s of game time, so physics still takes
    // 50 steps per real second and the slow motion stays smooth.
    Time::setFixedDeltaTime(Time::fixedDeltaTime() * Time::timeScale());
    StartCoroutine(LoseRoutine());
}

// | real time after the hit | step                                             |
// |-------------------------|--------------------------------------------------|
// | 0 .. 2 s                | slow motion (time scale 0.2, step 0.004 s)       |
// | 2 s                     | ResetTimeScale; ActivateLosePanal; OnLevelFailed |
// | 2 s + loseDelay (scaled)| lose panel (UIManager)                           |
Task LevelManager::LoseRoutine() {
    // Measured in real time, because two scaled seconds would last ten at a time scale of 0.2.
    co_await WaitRealtime(2);
    if (ensureInterface("LoseRoutine")) {
        // Normal speed has to return before the panel is requested, since the panel's delay is
        // scaled: 3 s would take 15 s at a scale of 0.2.
        uiManger->ResetTimeScale();
        uiManger->ActivateLosePanal();
    }
    // Raised outside the test above, so listeners hear of the failure even when no interface is
    // loaded.
    OnLevelFailed.Invoke();
}

void LevelManager::GameWin() {
    if (overFlag) return;
    if (auto* c = crowedAnimationControler.get()) c->AssignRandomWinAnimation();
    else JW_MISSING("crowd", "CrowedAnimationControler");
    // The coroutine waits before it touches the camera, so the steps below go ahead without it.
    StartCoroutine(WinCameraRoutine());
    ensureInterface("GameWin");
    if (auto* q = quillopManager.get()) q->OnlevelCompleted();
    else JW_MISSING("quillop", "Quillop_Manager");
    if (SceneObject* wall = winBackWall.get()) wall->SetActive(true);
    else JW_MISSING("wall", "winBackWall");
    // The flag is raised before the panel and the listeners run, so if one of them calls
    // GameOver() or GameWin() in turn, that call returns at the guard.
    overFlag = true;
    if (UIManager* ui = uiManger.get()) ui->ActivateWinPanal();
    OnLevelComplete.Invoke();
}

Task LevelManager::WinCameraRoutine() {
    co_await WaitRealtime(1);
    // The camera is looked up after the wait, so one that was destroyed during that second is
    // skipped.
    if (auto* cam = cameraEffector.get()) {
        cam->WinCameraOffsetChange(winFollowOffsetChagne, winFollowChangeDuration);
        cam->ChangeFOV(90, winFollowChangeDuration);
    } else {
        JW_MISSING("camera", "CameraEffector");
    }
}

// [SECTION] Counters and boosts

void LevelManager::CoinUiUpdate(int coin) {
    if (ensureInterface("CoinUiUpdate")) uiManger->UpdateCoinUI(coin);
}

void LevelManager::ComboUiUpdate(int combo) {
    if (ensureInterface("ComboUiUpdate")) uiManger->UpdateComboUI(combo);
}

void LevelManager::SlowCars() {
    if (CarManager* c = carManager.get()) c->SetSpeedToAll();
    else JW_MISSING("cars", "CarManager");
}

void LevelManager::FastarPlayer() {
    if (!ensureInterface("FastarPlayer")) return;
    // The factor applies to the current speed, so repeated boosts multiply: a speed of 4 becomes
    // 6, then 9.
    if (TapContorls* t = uiManger->tapContorlsScript.get()) t->setSpeed(t->Speed() * 1.5f);
    else JW_MISSING("tap", "UIManager.tapContorlsScript");
}

void LevelManager::GiveDronReward() {
    // Listeners run before the trigger is switched on, so they still see it in its earlier state.
    OnVideoAdActivate.Invoke();
    if (SceneObject* t = activateTrigger.get()) t->SetActive(true);
    else JW_MISSING("trigger", "activateTrigger");
}

float LevelManager::ABTestLogick(ABlogic logic) {
    // Only TapMapBonus is put to the publisher package; the other variants get the neutral factor
    // 1 without a lookup.
    if (logic != ABlogic::TapMapBonus) return 1.0f;
    QuillopManager* q = QuillopManager::instance.get();
    ABTestingManager* ab = q ? q->abTestingManager.get() : nullptr;
    if (!ab) {
        Log::warnOnce("LevelManager.ab", "LevelManager: no publisher package to ask; variant off");
        return 1.0f;
    }
    // mapAndBonus() compares this result with exactly 6.0f, so the two numbers must change
    // together.
    return ab->IsPlayerSample("MapAndBonus") ? 6.0f : 1.0f;
}

// The registered names are strings separate from the C++ identifiers, so renaming a member leaves
// its string as it was.
JW_REGISTRATION {
    registerEnum<LevelManager::ABlogic>("LevelManager.ABlogic",
                                        {{"Controls", LevelManager::ABlogic::Controls},
                                         {"Map", LevelManager::ABlogic::Map},
                                         {"Bonus", LevelManager::ABlogic::Bonus},
                                         {"SliderMapBonus", LevelManager::ABlogic::SliderMapBonus},
                                         {"TapMapBonus", LevelManager::ABlogic::TapMapBonus}});
    registerComponent<LevelManager>("LevelManager")
        .field("OnLevelComplete", &LevelManager::OnLevelComplete)
        .field("OnLevelFailed", &LevelManager::OnLevelFailed)
        .field("OnVideoAdActivate", &LevelManager::OnVideoAdActivate)
        .field("vibrationMenager", &LevelManager::vibrationMenager)
        .field("playerSkinControlManger", &LevelManager::playerSkinControlManger)
        .field("winBackWall", &LevelManager::winBackWall)
        .field("activateTrigger", &LevelManager::activateTrigger)
        .field("crowedAnimationControler", &LevelManager::crowedAnimationControler)
        .field("cameraEffector", &LevelManager::cameraEffector)
        .field("winFollowOffsetChagne", &LevelManager::winFollowOffsetChagne)
        .field("offsetChangeDuration", &LevelManager::offsetChangeDuration)
        .field("winFollowChangeDuration", &LevelManager::winFollowChangeDuration)
        .field("uiManger", &LevelManager::uiManger)
        .field("quillopManager", &LevelManager::quillopManager)
        .field("carManager", &LevelManager::carManager)
        .field("playerStatusManager", &LevelManager::playerStatusManager)
        .field("overFlag", &LevelManager::overFlag)
        .op("GameOver", &LevelManager::GameOver)
        .op("GameWin", &LevelManager::GameWin)
        .op("CoinUiUpdate", &LevelManager::CoinUiUpdate)
        .op("ComboUiUpdate", &LevelManager::ComboUiUpdate)
        .op("SlowCars", &LevelManager::SlowCars)
        .op("FastarPlayer", &LevelManager::FastarPlayer)
        .op("GiveDronReward", &LevelManager::GiveDronReward)
        .command("ActivateSkin", &LevelManager::ActivateSkin);
}

} // namespace jw
