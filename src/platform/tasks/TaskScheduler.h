#pragma once
// The engine's list of running timed tasks and delayed calls (frame step 6).

#include "platform/core/Object.h"
#include "platform/tasks/Task.h"

#include <string>
#include <vector>

namespace jw {

class Component;

class TaskScheduler {
public:
    static TaskScheduler& get();

    void start(Component& owner, Task task);
    void stopAll(const Component& owner);
    void invokeLater(Component& owner, std::string op, double delaySeconds);
    void cancelInvokes(const Component& owner);
    // Frame step 6: resume due tasks, then run due delayed calls.
    void tick();
    void clear();
    size_t runningCount() const { return tasks_.size(); }

private:
    struct Running {
        ObjectHandle owner;
        Task::Handle handle;
    };
    struct Delayed {
        ObjectHandle owner;
        std::string op;
        double due;
    };
    static bool isDue(const Task::promise_type& p);
    std::vector<Running> tasks_;
    std::vector<Delayed> delayed_;
    bool ticking_ = false;
    Task::Handle current_;     // the task being resumed right now
    bool killCurrent_ = false; // it stopped itself (deactivated its own object)
};

} // namespace jw
