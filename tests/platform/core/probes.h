#pragma once
// Components that record what the engine did to them, for the core tests.

#include "platform/core/Engine.h"
#include "platform/reflect/Reflect.h"
#include "platform/tasks/Task.h"

#include <string>
#include <vector>

namespace jw::test {

// Every callback appends "<name>.<Callback>" to one shared journal.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Probe : public Component {
public:
    std::string label = "probe";
    float speed = 1;
    Ref<SceneObject> buddy;
    Ref<Probe> other;
    std::vector<int> numbers;
    int fixedSteps = 0;
    int calls = 0;

    void note(const char* cb) { journal().push_back(label + "." + cb); }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override {
        ++fixedSteps;
        note("FixedUpdate");
    }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    void Ping() {
        ++calls;
        note("Ping");
    }
};

// A component with no callbacks of its own: the frame should not visit it.
class Idle : public Component {
public:
    int value = 0;
};

} // namespace jw::test
