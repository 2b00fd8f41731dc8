/*
 * Turns the player's trigger contacts into a win, a coin, a loss or a near miss. Start() links the
 * player's status component with the level manager, and OnTriggerEnter() reports to both, choosing
 * by the other collider's tag and, for cars, by whether that collider is itself a trigger. hitflag
 * is raised at the first car body and not lowered here, which shuts out every later car contact,
 * body and zone alike.
 */
#include "player/PlayerTriggerManager.h"

#include "feedback/VibrationMenager.h"
#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "player/AccidentEffector.h"
#include "player/RagdallControlar.h"
#include "traffic/CarMoverForworder.h"

namespace jw {

void PlayerTriggerManager::Start() {
    // An authored level manager is kept and the search fills only a gap, whereas the status
    // component on the next line is always taken from this object.
    if (!levelManager) levelManager = Ref<LevelManager>(FindObjectOfType<LevelManager>());
    playerStatusManager = Ref<PlayerStatusManager>(gameObject().GetComponent<PlayerStatusManager>());
    // The level manager gets this player's component, so both work on the same counts; it keeps
    // its old one when this object has none.
    if (playerStatusManager && levelManager) levelManager->playerStatusManager = playerStatusManager;
}

namespace {
// A contact in the level's first scaled second comes before the interface binding: bind now
// rather than lose the vibration.
VibrationMenager* haptics(LevelManager& lm) {
    if (!lm.vibrationMenager) lm.BindInterface();
    VibrationMenager* v = lm.vibrationMenager.get();
    if (!v) Log::warnOnce("PlayerTriggerManager.vibration", "PlayerTriggerManager: no vibration manager yet; not vibrating");
    return v;
}
} // namespace

// The tests are made in this order, each on the other collider's tag: finish, coin, car body,
// car zone. A car body ends the call; nothing after a car hit counts as a near miss.
void PlayerTriggerManager::OnTriggerEnter(Collider& other) {
    LevelManager* lm = levelManager.get();
    if (!lm) {
        Log::warnOnce(std::string("PlayerTriggerManager.lm:") + gameObject().path(), "PlayerTriggerManager on ",
                      gameObject().path(), ": no LevelManager in the loaded scenes; contacts ignored");
        return;
    }
    SceneObject& o = other.gameObject();
    if (o.CompareTag("Target")) {
        lm->GameWin();
        if (auto* v = haptics(*lm)) v->HitLongVibrate();
    }
    // Coins are switched off, not destroyed, after the effect has been placed, since that effect
    // takes its position from the coin's first child.
    if (o.CompareTag("Coin")) {
        SpawnCoinEffect(coinVFX, o);
        SoundEffects::Play("coin");
        o.SetActive(false);
        if (playerStatusManager) playerStatusManager->IncreaseCoin();
        else Log::warnOnce(std::string("PlayerTriggerManager.psm:") + gameObject().path(), "PlayerTriggerManager on ",
                           gameObject().path(), ": no PlayerStatusManager beside it; coin not counted");
        if (auto* v = haptics(*lm)) v->CoinVibrate();
    }
    // A solid collider is the car's body; a trigger collider with the same tag is the zone around
    // it. The flag goes up before anything else happens, so a car with several body colliders
    // still causes one accident.
    if (o.CompareTag("Car") && !hitflag && !other.isTrigger) {
        hitflag = true;
        SoundEffects::Play("hit");
        if (auto* v = haptics(*lm)) v->HitLongVibrate();
        // The effector is looked for on the object of playerBody, not on the one that received the
        // contact. Without it the level is still lost, only the figure does not come apart.
        AccidentEffector* fx = playerBody ? playerBody->gameObject().GetComponent<AccidentEffector>() : nullptr;
        if (fx) fx->DisPlace();
        else Log::warnOnce(std::string("PlayerTriggerManager.fx:") + gameObject().path(), "PlayerTriggerManager on ",
                           gameObject().path(), ": no AccidentEffector on the player body; it stays together");
        lm->GameOver();
        return;
    }
    if (o.CompareTag("Car") && other.isTrigger && !hitflag) {
        // The combo and the close-call effect belong to one test variant, matched by exact value.
        // Vibration, sound and horn follow in every variant.
        if (lm->ABTestLogick(LevelManager::ABlogic::TapMapBonus) == 6.0f) {
            if (playerStatusManager) playerStatusManager->IncreaseCombo();
            if (soClosePartical) soClosePartical->SetActive(true);
        }
        if (auto* v = haptics(*lm)) v->HitVibrate();
        SoundEffects::Play("near_miss");
        // The search goes up through the parents because the zone's collider may sit on a child of
        // the object that moves the car.
        if (auto* car = o.GetComponentInParent<CarMoverForworder>()) car->Honk(transform().position());
        StartCoroutine(StopClosePartical());
    }
}

// Runs as a coroutine, so the contact handler does not wait for it. The reference is tested after
// the pause because the effect may have been destroyed in that second.
Task PlayerTriggerManager::StopClosePartical() {
    co_await WaitSeconds(1);
    if (soClosePartical) soClosePartical->SetActive(false);
}

JW_REGISTRATION {
    registerComponent<PlayerTriggerManager>("PlayerTriggerManager")
        .field("playerBody", &PlayerTriggerManager::playerBody)
        .field("levelManager", &PlayerTriggerManager::levelManager)
        .field("playerStatusManager", &PlayerTriggerManager::playerStatusManager)
        .field("soClosePartical", &PlayerTriggerManager::soClosePartical)
        .field("hitflag", &PlayerTriggerManager::hitflag)
        .field("coinVFX", &PlayerTriggerManager::coinVFX);
}

} // namespace jw
