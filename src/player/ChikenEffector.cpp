/*
 * Turns the hopping body's trigger contacts into game results. OnTriggerEnter picks the case from
 * the other object's tag, and for cars also from whether the collider is a trigger, then tells the
 * LevelManager and adds sound, vibration and effects. hitflag is set by the first crash and shuts
 * out later car contacts, while finish and coin contacts are still handled. Two coroutines do the
 * delayed part: stopping the hop after the finish and hiding the near miss effect.
 */
#include "player/ChikenEffector.h"

#include "feedback/VibrationMenager.h"
#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"
#include "player/PlayerTriggerManager.h"
#include "traffic/CarMoverForworder.h"

namespace jw {

// A manager set beforehand is kept; the search is only the fallback.
void ChikenEffector::Start() {
    if (!levelManager) levelManager = Ref<LevelManager>(FindObjectOfType<LevelManager>());
}

namespace {
// The level manager's vibration, or null (logged once) while the interface is not bound.
// A contact in the level's first scaled second comes before the interface binding: bind now
// rather than lose the vibration.
VibrationMenager* haptics(LevelManager* lm) {
    if (lm && !lm->vibrationMenager) lm->BindInterface();
    // Read again after BindInterface, which may have filled it in. Callers must test the result
    // for null.
    VibrationMenager* v = lm ? lm->vibrationMenager.get() : nullptr;
    if (!v) Log::warnOnce("ChikenEffector.vibration", "ChikenEffector: no vibration manager yet; not vibrating");
    return v;
}
} // namespace

void ChikenEffector::OnTriggerEnter(Collider& other) {
    LevelManager* lm = levelManager.get();
    if (!lm) {
        Log::warnOnce(std::string("ChikenEffector.lm:") + gameObject().path(), "ChikenEffector on ",
                      gameObject().path(), ": no LevelManager in the loaded scenes; contacts ignored");
        return;
    }
    SceneObject& o = other.gameObject();
    if (o.CompareTag("Target")) {
        lm->GameWin();
        StartCoroutine(StopTweens());
        if (auto* v = haptics(lm)) v->HitLongVibrate();
    }
    if (o.CompareTag("Coin")) {
        SpawnCoinEffect(coinVFX, o);
        SoundEffects::Play("coin");
        o.SetActive(false);
        if (auto* v = haptics(lm)) v->CoinVibrate();
        // The coin has already vanished and sounded by now; without a status manager only the
        // counting and the display are left out. The display gets the total as it stands after
        // IncreaseCoin.
        if (PlayerStatusManager* psm = playerStatusManager.get()) {
            psm->IncreaseCoin();
            lm->CoinUiUpdate(psm->coin);
        } else {
            Log::warnOnce(std::string("ChikenEffector.psm:") + gameObject().path(), "ChikenEffector on ",
                          gameObject().path(), ": no playerStatusManager set; coin not counted");
        }
    }
    // A car's solid collider is a crash, its trigger collider a near miss. The flag is set first,
    // so another collider of the same car or a second car cannot end the game again.
    if (o.CompareTag("Car") && !hitflag && !other.isTrigger) {
        hitflag = true;
        SoundEffects::Play("hit");
        lm->GameOver();
        // Swaps the normal body for the flattened one.
        if (chiken) chiken->SetActive(false);
        if (flatChiken) flatChiken->SetActive(true);
        if (auto* v = haptics(lm)) v->HitLongVibrate();
        return;
    }
    // Entering the trigger zone first and then hitting the body gives a near miss followed by a
    // crash; once crashed, zones do nothing.
    if (o.CompareTag("Car") && other.isTrigger && !hitflag) {
        if (soClosePartical) soClosePartical->SetActive(true);
        if (auto* v = haptics(lm)) v->HitVibrate();
        SoundEffects::Play("near_miss");
        // The mover is looked for up the parents too, as the zone may be a child of the car.
        if (auto* car = o.GetComponentInParent<CarMoverForworder>()) car->Honk(transform().position());
        StartCoroutine(HideParticle());
        // The combo is shown as it stands, not raised here; 0 stands in without a status manager.
        lm->ComboUiUpdate(playerStatusManager ? playerStatusManager->combo : 0);
        return;
    }
}

// Half a second after the finish the hop stops where it is, even in the air.
Task ChikenEffector::StopTweens() {
    co_await WaitSeconds(0.5);
    // Acts on this object's own transform, so the component must sit on the same body that the hop
    // tweens move.
    Tweens::Kill(transform());
}

Task ChikenEffector::HideParticle() {
    co_await WaitSeconds(1);
    // Tested again because the effect object may be gone after the wait.
    if (soClosePartical) soClosePartical->SetActive(false);
}

JW_REGISTRATION {
    registerComponent<ChikenEffector>("ChikenEffector")
        .field("chiken", &ChikenEffector::chiken)
        .field("flatChiken", &ChikenEffector::flatChiken)
        .field("levelManager", &ChikenEffector::levelManager)
        .field("playerStatusManager", &ChikenEffector::playerStatusManager)
        .field("soClosePartical", &ChikenEffector::soClosePartical)
        .field("hitflag", &ChikenEffector::hitflag)
        .field("coinVFX", &ChikenEffector::coinVFX);
}

} // namespace jw
