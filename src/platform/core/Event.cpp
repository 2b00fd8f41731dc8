/*
 * Runs an event's two kinds of listener: authored calls, found by operation name through the
 * target's class info, and then code callbacks.
 */
#include "platform/core/Event.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"

#include <algorithm>

namespace jw {

void PersistentCall::invoke() const {
    // A target that is gone is skipped silently, while a missing operation is logged once per
    // operation name, whichever component lacks it.
    Component* c = target.get();
    if (!c) return;
    const ClassInfo* info = c->classInfo();
    const OpInfo* op = info ? info->findOp(this->op) : nullptr;
    if (!op) {
        Log::warnOnce("event-op:" + this->op, "event: no operation '", this->op, "' on ",
                      info ? info->name : "an unregistered component");
        return;
    }
    op->call(*c, nullptr);
}

int Event::AddListener(Listener fn) {
    listeners_.push_back({nextId_, std::move(fn)});
    return nextId_++;
}

void Event::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

// The copy is taken before the authored calls, so a listener they add waits for the next Invoke,
// and one they remove still runs this time.
void Event::Invoke() const {
    // Listeners may join or leave while the event runs; run the ones present at the start.
    const auto snapshot = listeners_;
    for (const auto& p : persistent) p.invoke();
    for (const auto& e : snapshot) e.fn();
}

} // namespace jw
