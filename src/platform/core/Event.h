#pragma once
// An event without arguments: code listeners plus authored listeners (a target component and
// the name of one of its registered operations). Invoke runs the authored listeners, then the
// code listeners in the order they joined.

#include "platform/core/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace jw {

class Component;

struct PersistentCall {
    Ref<Component> target;
    std::string op;
    void invoke() const; // nothing when the target is gone or has no such operation
};

class Event {
public:
    using Listener = std::function<void()>;
    // Returns an id for RemoveListener.
    int AddListener(Listener fn);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke() const;

    std::vector<PersistentCall> persistent; // authored, saved with the scene

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

} // namespace jw
