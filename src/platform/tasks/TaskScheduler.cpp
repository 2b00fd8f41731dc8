/*
 * Runs coroutines and delayed named operations on behalf of components. A co_await stores its
 * wake-up condition in the coroutine's promise, and tick() compares that with the clocks before
 * resuming. Owners are kept as handles and resolved before use, so work for a destroyed component
 * is dropped. Cancelled entries are only emptied at first and swept out later.
 */
#include "platform/tasks/TaskScheduler.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

#include <algorithm>

namespace jw {

// The deadline is absolute: WaitSeconds(2) at time 10 stores 12. NextFrame needs no deadline,
// since the frame number alone decides.
void detail::WaitAwaiter::await_suspend(Task::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = kind;
    p.suspendedFrame = Time::frameCount();
    switch (kind) {
    case WaitKind::Scaled: p.until = Time::time() + seconds; break;
    case WaitKind::Realtime: p.until = Time::realtimeSinceStartup() + seconds; break;
    default: p.until = 0; break;
    }
}

TaskScheduler& TaskScheduler::get() {
    static TaskScheduler s;
    return s;
}

void TaskScheduler::start(Component& owner, Task task) {
    // Taking the handle out of `task` keeps the Task destructor from destroying a coroutine that
    // is still waiting.
    Task::Handle h = task.release();
    if (!h) return;
    h.resume(); // run up to the first wait
    if (h.done()) {
        h.destroy();
        return;
    }
    tasks_.push_back({owner.handle(), h});
}

void TaskScheduler::stopAll(const Component& owner) {
    const ObjectHandle o = owner.handle();
    for (auto& r : tasks_)
        if (r.owner == o && r.handle) {
            if (r.handle == current_) {
                killCurrent_ = true; // cannot destroy a running frame; tick() does it after
            } else {
                // Destroying a suspended coroutine runs its locals' destructors, nothing else.
                r.handle.destroy();
            }
            r.handle = {};
        }
    // Erasing during a tick would shift entries under its index loop, so tick() sweeps them
    // itself.
    if (!ticking_) std::erase_if(tasks_, [](const Running& r) { return !r.handle; });
}

void TaskScheduler::invokeLater(Component& owner, std::string op, double delaySeconds) {
    delayed_.push_back({owner.handle(), std::move(op), Time::time() + delaySeconds});
}

void TaskScheduler::cancelInvokes(const Component& owner) {
    const ObjectHandle o = owner.handle();
    for (auto& d : delayed_)
        if (d.owner == o) d.owner = {};
}

bool TaskScheduler::isDue(const Task::promise_type& p) {
    // This makes WaitSeconds(0) last until the next frame although its deadline has already
    // passed.
    if (Time::frameCount() <= p.suspendedFrame) return false;
    switch (p.wait) {
    case WaitKind::Scaled: return Time::time() >= p.until - 1e-9;
    case WaitKind::Realtime: return Time::realtimeSinceStartup() >= p.until - 1e-9;
    default: return true;
    }
}

void TaskScheduler::tick() {
    ticking_ = true;
    // Tasks started while ticking are appended and wait for the next frame.
    const size_t n = tasks_.size();
    // Uses an index and a copied handle because a resumed task may call start(), which can
    // reallocate `tasks_`.
    for (size_t i = 0; i < n; ++i) {
        Task::Handle h = tasks_[i].handle;
        if (!h) continue;
        if (!Object::resolve(tasks_[i].owner)) {
            h.destroy();
            tasks_[i].handle = {};
            continue;
        }
        if (!isDue(h.promise())) continue;
        current_ = h;
        killCurrent_ = false;
        h.resume();
        current_ = {};
        // A finished coroutine stays suspended at its end until destroyed here. After a self-stop
        // the entry is already empty, so the local `h` is what still reaches the frame.
        if (h.done() || killCurrent_) {
            h.destroy();
            tasks_[i].handle = {};
        }
    }
    ticking_ = false;
    std::erase_if(tasks_, [](const Running& r) { return !r.handle; });

    const double now = Time::time();
    // Due calls are copied out first, since an operation may add to `delayed_`. What it adds waits
    // for the next tick, even with no delay.
    std::vector<Delayed> due;
    for (auto& d : delayed_)
        if (d.owner && now >= d.due - 1e-9) {
            due.push_back(d);
            d.owner = {};
        }
    std::erase_if(delayed_, [](const Delayed& d) { return !d.owner; });
    for (const auto& d : due) {
        // Resolved just before each call, because an earlier operation may have destroyed this
        // owner.
        auto* c = static_cast<Component*>(Object::resolve(d.owner));
        if (!c) continue;
        const ClassInfo* info = c->classInfo();
        const OpInfo* op = info ? info->findOp(d.op) : nullptr;
        if (!op) {
            Log::warnOnce("invoke:" + d.op, "Invoke: no operation '", d.op, "' on ",
                          info ? info->name : "an unregistered component");
            continue;
        }
        op->call(*c, nullptr);
    }
}

void TaskScheduler::clear() {
    for (auto& r : tasks_)
        if (r.handle) r.handle.destroy();
    tasks_.clear();
    delayed_.clear();
}

} // namespace jw
