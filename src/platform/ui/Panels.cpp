/*
 * Freezes game time through one HoldState shared by all TimeHold components, and finds the front
 * panel for key input. The first holder saves the time scale and physics step, each Update puts
 * the scale back to 0, and the release that brings the count to zero restores both.
 */
#include "platform/ui/Panels.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiWalk.h"

namespace jw {

namespace {

struct HoldState {
    int holders = 0;
    float scale = 1;
    float step = 0.02f;
};

HoldState& hold() {
    static HoldState h;
    return h;
}

} // namespace

void TimeHold::OnEnable() {
    if (held_) return;
    held_ = true;
    HoldState& h = hold();
    // Only the step from 0 to 1 saves: a second panel would read the 0 set by the first and later
    // restore a frozen game.
    if (h.holders++ == 0) {
        h.scale = Time::timeScale();
        h.step = Time::fixedDeltaTime();
    }
    Time::setTimeScale(0);
}

void TimeHold::Update() {
    if (!held_) return;
    HoldState& h = hold();
    // Something set the game's time while the panel was up: that is what the close restores.
    if (Time::timeScale() != 0) {
        h.scale = Time::timeScale();
        h.step = Time::fixedDeltaTime();
    }
    Time::setTimeScale(0);
}

void TimeHold::release() {
    // OnDisable and OnDestroy can both arrive here; held_ makes the second call do nothing, so
    // each holder is counted down once.
    if (!held_) return;
    held_ = false;
    HoldState& h = hold();
    if (--h.holders > 0) return;
    h.holders = 0;
    if (Time::timeScale() != 0) return; // the game already set its own time on the way out
    Time::setTimeScale(h.scale);
    Time::setFixedDeltaTime(h.step);
}

void TimeHold::OnDisable() {
    release();
}
void TimeHold::OnDestroy() {
    release();
}

PanelKeys* PanelKeys::topmost() {
    if (shown_ <= 0) return nullptr;
    PanelKeys* top = nullptr;
    uidetail::walk([&](SceneObject& o, const UiPlacement&) {
        // The walk runs back to front, so the last enabled match wins.
        if (PanelKeys* k = o.GetComponent<PanelKeys>(); k && k->enabled()) top = k;
    });
    return top;
}

JW_REGISTRATION {
    registerComponent<TimeHold>("TimeHold");
    registerComponent<PanelKeys>("PanelKeys")
        .field("main", &PanelKeys::main)
        .field("back", &PanelKeys::back)
        .field("quitKey", &PanelKeys::quitKey);
}

} // namespace jw
