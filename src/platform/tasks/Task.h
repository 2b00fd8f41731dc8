#pragma once
// Timed tasks: C++20 coroutines owned by a component.
//
//   Task LoseRoutine() {
//       co_await WaitRealtime(2);   // real seconds: the slowed time scale does not stretch it
//       ...
//       co_await WaitSeconds(1);    // scaled seconds; WaitSeconds(0) resumes next frame
//       co_await NextFrame();
//   }
//   StartCoroutine(LoseRoutine());
//
// A task runs at once up to its first wait. Waiting tasks resume in frame step 6, at the first
// frame whose clock has reached the wait's end. A task is dropped (its frame destroyed, locals
// destructed, nothing more runs) when its component is destroyed or its object deactivated.

#if __has_include(<coroutine>)
#include <coroutine>
#else // the browser build's libc++ 13 has coroutines only under their experimental names
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
#include <cstdint>
#include <exception>
#include <utility>

namespace jw {

enum class WaitKind { None, Scaled, Realtime, NextFrame };

class Task {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        uint64_t suspendedFrame = 0; // a task never resumes in the frame it suspended in
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
} // namespace detail

inline detail::WaitAwaiter WaitSeconds(double s) { return {WaitKind::Scaled, s}; }
inline detail::WaitAwaiter WaitRealtime(double s) { return {WaitKind::Realtime, s}; }
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0}; }

} // namespace jw
