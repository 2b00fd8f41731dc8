/*
 * Runs a trigger zone that offers the player a drone and switches itself off when the level
 * manager's event fires. Start subscribes the zone to that event, and OnTriggerEnter does the
 * reaction, split between a coroutine for the delayed objects and a direct call into the UI. The
 * level manager is looked up again on entry, so nothing found in Start is kept.
 */
#include "hazards/DronTrigger.h"

#include "level/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "ui/UIManager.h"

namespace jw {

void DronTrigger::Start() {
    LevelManager* level = LevelManager::instance.get();
    if (!level) {
        Log::warnOnce(
            "drontrigger:level:" + gameObject().path(), "DronTrigger on ", gameObject().path(),
            ": no LevelManager at level start; the zone will not close with the boost offers");
        return;
    }
    // The zone may go before the level manager does; the listener then finds nothing to switch off.
    level->OnVideoAdActivate.AddListener([self = Ref<DronTrigger>(this)] {
        if (DronTrigger* z = self.get()) z->DeactivateTrigger();
    });
}

void DronTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // Started before the UI lookup, so the two objects still come on when the offer cannot be
    // shown.
    StartCoroutine(FixedDelay(0.5f, frontcolider, backColider));
    LevelManager* level = LevelManager::instance.get();
    UIManager* ui = level ? level->uiManger.get() : nullptr;
    if (!ui) {
        Log::warnOnce("drontrigger:ui:" + gameObject().path(), "DronTrigger on ",
                      gameObject().path(),
                      ": no LevelManager interface to show the drone offer on");
        return;
    }
    ui->ActivateDronRewardPanal();
}

// The references are taken by value because the coroutine outlives the call that started it. A
// missing object does not stop the other from being switched on.
Task DronTrigger::FixedDelay(float time, Ref<SceneObject> colider, Ref<SceneObject> colider2) {
    co_await WaitSeconds(time);
    for (const Ref<SceneObject>* c : {&colider, &colider2}) {
        if (SceneObject* o = c->get())
            o->SetActive(true);
        else
            Log::warnOnce("drontrigger:colider:" + gameObject().path(), "DronTrigger on ",
                          gameObject().path(), ": frontcolider or backColider is not set");
    }
}

void DronTrigger::DeactivateTrigger() {
    gameObject().SetActive(false);
}

JW_REGISTRATION {
    registerComponent<DronTrigger>("DronTrigger")
        .field("frontcolider", &DronTrigger::frontcolider)
        .field("backColider", &DronTrigger::backColider)
        .op("DeactivateTrigger", &DronTrigger::DeactivateTrigger);
}

} // namespace jw
