/*
 * Switches a drone's two attached parts on from a one-shot trigger, or on and off by direct calls,
 * with show doing the work for both.
 */
#include "hazards/DroneBehave.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"

namespace jw {

void DroneBehave::OnTriggerEnter(Collider& other) {
    if (triggerOneTime) return;
    // The parent's name decides, not the collider's own, so a collider at the scene root is
    // ignored.
    const Transform* parent = other.transform().parent();
    if (!parent || parent->gameObject().name() != "COM") return;
    SlicherON();
    triggerOneTime = true;
}

void DroneBehave::show(bool on) {
    // Each part is handled by itself, so one missing reference does not keep the other from
    // switching.
    for (const Ref<Transform>* part : {&slicher, &ray}) {
        if (Transform* t = part->get())
            t->gameObject().SetActive(on);
        else
            Log::warnOnce("dronebehave:" + gameObject().path(), "DroneBehave on ",
                          gameObject().path(), ": slicher or ray is not set");
    }
}

void DroneBehave::SlicherON() {
    show(true);
}
void DroneBehave::SlicherOFF() {
    show(false);
}

JW_REGISTRATION {
    registerComponent<DroneBehave>("DroneBehave")
        .field("slicher", &DroneBehave::slicher)
        .field("ray", &DroneBehave::ray)
        .op("SlicherON", &DroneBehave::SlicherON)
        .op("SlicherOFF", &DroneBehave::SlicherOFF);
}

} // namespace jw
