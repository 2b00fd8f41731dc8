/*
 * Routes pointer events to controls through one shared RouterState. A down finds the front raycast
 * target, climbs to its handler and stores that as pressed; moves and the up go to the stored
 * object wherever the finger is by then, and only a button click tests the position again.
 * Bindings may hide or remove objects, so the pressed one is held by Ref and looked up again after
 * they run. tap and press use this same routing, while click goes straight to the bindings.
 */
#include "platform/ui/UiInput.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiWalk.h"

#include <limits>

namespace jw {

namespace {

struct RouterState {
    // Starts at a value the frame count will not reach, so the first routeFrame after a start or a
    // reset does its work.
    uint64_t routedFrame = std::numeric_limits<uint64_t>::max();
    Ref<SceneObject> pressed;   // the handler object that took the down
    glm::vec2 pressPos{0};
    bool syntheticHeld = false; // press() without release()
    Ref<SceneObject> keyHeld[4]; // controls held by keys or pad buttons
};

RouterState& st() {
    static RouterState s;
    return s;
}

bool catchesPointer(const SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled() && g->raycastTarget) return true;
    return false;
}

// The nearest object on `hit` or its parents that handles the pointer (stops at the canvas).
SceneObject* handlerFor(SceneObject* hit) {
    for (SceneObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        // Reaching a canvas ends the climb with null, even if the canvas object carries a control
        // itself.
        if (o->GetComponent<Canvas>()) return nullptr;
        auto on = [](Component* c) { return c && c->enabled(); };
        if (on(o->GetComponent<Button>()) || on(o->GetComponent<EventTrigger>()) || on(o->GetComponent<Joystick>()))
            return o;
        // A slider that is not interactable is passed over and the climb goes on to its parents. A
        // button is taken either way, and its interactable flag is read only on release.
        if (Slider* s = o->GetComponent<Slider>(); on(s) && s->interactable) return o;
    }
    return nullptr;
}

SceneObject* topmostTarget(glm::vec2 px) {
    SceneObject* top = nullptr;
    uidetail::walk([&](SceneObject& o, const UiPlacement& p) {
        if (!catchesPointer(o)) return;
        const glm::vec2 c = screenToCanvas(*p.canvas, px);
        if (p.rect.contains(c)) top = &o; // later = drawn on top
    });
    return top;
}

void dragSlider(Slider& s, glm::vec2 px) {
    const PixelRect r = screenRectOf(s.gameObject());
    if (r.w <= 0) return;
    // A slider 200 pixels wide at x = 100 with the finger at 150 gives t = 0.25, which is 2.5 on a
    // range of 0 to 10. A finger beyond either end gives that end's value.
    const float t = glm::clamp((px.x - r.x) / r.w, 0.0f, 1.0f);
    s.setValue(s.minValue + t * (s.maxValue - s.minValue));
}

bool shown(const SceneObject& o) {
    if (!o.activeInHierarchy()) return false;
    return placementOf(o).canvas != nullptr;
}

} // namespace

SceneObject* UiInput::hitTest(glm::vec2 px) { return handlerFor(topmostTarget(px)); }

void UiInput::pointerDown(glm::vec2 px) {
    auto& s = st();
    // One pointer: a press that never heard its release (a second finger, a tap while a button
    // is held) ends here, or the first button would stay held for good.
    if (s.pressed) pointerUp(px);
    SceneObject* h = hitTest(px);
    // Stored before the trigger fires, so that isPressed is already true for its bindings and the
    // object can be looked up again after them.
    s.pressed = Ref<SceneObject>(h);
    s.pressPos = px;
    if (!h) return;
    if (EventTrigger* t = h->GetComponent<EventTrigger>(); t && t->enabled()) t->onPointerDown.Invoke();
    // The trigger's bindings may have removed or hidden the object.
    h = s.pressed.get();
    if (!h) return;
    if (Joystick* j = h->GetComponent<Joystick>(); j && j->enabled()) j->dragTo(px);
    if (Slider* sl = h->GetComponent<Slider>(); sl && sl->enabled() && sl->interactable) dragSlider(*sl, px);
}

void UiInput::pointerMove(glm::vec2 px) {
    SceneObject* h = st().pressed.get();
    if (!h || !h->activeInHierarchy()) return;
    if (Joystick* j = h->GetComponent<Joystick>(); j && j->enabled()) j->dragTo(px);
    if (Slider* sl = h->GetComponent<Slider>(); sl && sl->enabled() && sl->interactable) dragSlider(*sl, px);
}

void UiInput::pointerUp(glm::vec2 px) {
    auto& s = st();
    SceneObject* h = s.pressed.get();
    // Cleared before the bindings run: one that starts a new press then finds none pending, and
    // its press is not wiped afterwards.
    s.pressed.reset();
    s.syntheticHeld = false;
    if (!h) return;
    // Comes before the active check so that a joystick hidden during a drag still has its drag
    // ended.
    if (Joystick* j = h->GetComponent<Joystick>()) j->endDrag();
    if (!h->activeInHierarchy()) return;
    const Ref<SceneObject> keep(h);
    if (EventTrigger* t = h->GetComponent<EventTrigger>(); t && t->enabled()) t->onPointerUp.Invoke();
    h = keep.get();
    if (!h || !h->activeInHierarchy()) return;
    // The release must lead to the same handler, not the same graphic, so letting go over a
    // button's label still clicks while sliding off cancels. The hit test runs after onPointerUp,
    // so a panel opened there over the button also stops the click.
    if (Button* b = h->GetComponent<Button>(); b && b->enabled() && b->interactable && hitTest(px) == h)
        b->onClick.Invoke();
}

void UiInput::routeFrame() {
    auto& s = st();
    // Later calls in the same frame stop here, or the same events would be delivered twice.
    if (s.routedFrame == Time::frameCount()) return;
    s.routedFrame = Time::frameCount();
    // Every event of the frame, in order: a press and release that both came before this frame
    // are a tap (the control hears its down and then its up), not a press that never lets go.
    const auto& events = Input::pointerEvents();
    for (const PointerEvent& e : events) {
        switch (e.kind) {
        case PointerEvent::Kind::Down:
            pointerDown(e.position);
            break;
        case PointerEvent::Kind::Move:
            pointerMove(e.position);
            break;
        case PointerEvent::Kind::Up:
            pointerUp(e.position);
            break;
        }
    }
    // A finger at rest sends no events; this keeps the held control following its position.
    if (events.empty() && Input::pointerHeld()) pointerMove(Input::pointerPosition());
}

SceneObject* UiInput::findObject(const std::string& path) {
    // The first match in scene order wins, and the persistent scene is searched last.
    for (auto& sc : Engine::get().scenes())
        if (SceneObject* o = sc->find(path)) return o;
    return Engine::get().persistentScene().find(path);
}

std::optional<glm::vec2> UiInput::centerOf(const std::string& path) {
    SceneObject* o = findObject(path);
    if (!o || !shown(*o)) return std::nullopt;
    return screenRectOf(*o).center();
}

bool UiInput::tap(const std::string& path) {
    const auto c = centerOf(path);
    if (!c) return false;
    pointerDown(*c);
    pointerUp(*c);
    // True means the object was shown, not that it took the press: something on top may have
    // received it.
    return true;
}

bool UiInput::press(const std::string& path) {
    const auto c = centerOf(path);
    if (!c) return false;
    pointerDown(*c);
    st().syntheticHeld = true;
    return true;
}

// With nothing pressed, pointerUp returns early and no binding runs.
void UiInput::release() { pointerUp(st().pressPos); }

bool UiInput::click(const std::string& path) {
    SceneObject* o = findObject(path);
    if (!o) return false;
    // An object with both a Button and an EventTrigger gets only the button's press.
    if (Button* b = o->GetComponent<Button>()) {
        b->Press();
        return true;
    }
    if (EventTrigger* t = o->GetComponent<EventTrigger>()) {
        // The down binding may destroy the trigger, and the Ref tells whether the up can still be
        // sent.
        const Ref<EventTrigger> keep(t);
        t->onPointerDown.Invoke();
        if (keep) keep->onPointerUp.Invoke();
        return true;
    }
    return false;
}

bool UiInput::isPressed(const SceneObject& o) {
    const auto& s = st();
    if (s.pressed.get() == &o) return true;
    for (const auto& k : s.keyHeld)
        if (k.get() == &o) return true;
    return false;
}

void UiInput::showHeld(SceneObject* o, bool held) {
    auto& s = st();
    // Clearing the object's old mark first keeps it from filling two slots when it is marked held
    // again. Once all four slots are taken, a further object gets no mark.
    for (auto& k : s.keyHeld)
        if (k.get() == o) k.reset();
    if (!held || !o) return;
    for (auto& k : s.keyHeld)
        if (!k) {
            k = Ref<SceneObject>(o);
            return;
        }
}

// Forgets the press without sending an up or ending a drag. The routed frame is forgotten too, so
// routeFrame can run again within the same frame.
void UiInput::reset() { st() = RouterState{}; }

} // namespace jw
