/*
 * Passes the hop panel's button calls on to the level's hopping player, and at the start leaves
 * just one of the two control sets usable. Each forwarded call looks the player up afresh through
 * target, so no pointer to a level object is kept between calls.
 */
#include "ui/ChikenControlRelay.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "player/ChikenMove.h"

namespace jw {

void ChikenControlRelay::Start() {
    if (!FindObjectOfType<ChikenMove>()) {
        // Returning here leaves the walking controls untouched, as they are the ones this level
        // needs.
        gameObject().SetActive(false);
        return;
    }
    for (const Ref<SceneObject>& o : steeringControls)
        if (o) o->SetActive(false);
}

// Returns null when there is no hopping player, so callers must test the result. The operation's
// name is part of the warning key, which keeps the warnings of different buttons apart.
ChikenMove* ChikenControlRelay::target(const char* op) {
    ChikenMove* m = FindObjectOfType<ChikenMove>();
    if (!m) Log::warnOnce(std::string("ChikenControlRelay.") + op, "ChikenControlRelay.", op, ": no ChikenMove in the level");
    return m;
}

void ChikenControlRelay::StartJump() {
    if (ChikenMove* m = target("StartJump")) m->StartJump();
}
void ChikenControlRelay::FrontJump() {
    if (ChikenMove* m = target("FrontJump")) m->FrontJump();
}
void ChikenControlRelay::BackJump() {
    if (ChikenMove* m = target("BackJump")) m->BackJump();
}
void ChikenControlRelay::StopJump() {
    if (ChikenMove* m = target("StopJump")) m->StopJump();
}

JW_REGISTRATION {
    registerComponent<ChikenControlRelay>("ChikenControlRelay")
        .field("steeringControls", &ChikenControlRelay::steeringControls)
        .op("StartJump", &ChikenControlRelay::StartJump)
        .op("FrontJump", &ChikenControlRelay::FrontJump)
        .op("BackJump", &ChikenControlRelay::BackJump)
        .op("StopJump", &ChikenControlRelay::StopJump);
}

} // namespace jw
