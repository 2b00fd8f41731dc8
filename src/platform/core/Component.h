#pragma once
// A component: one of the game's classes attached to a scene object. The engine calls its
// callbacks at fixed moments of the frame (see Engine.h for the order). Override the callbacks
// publicly; classes register their fields and operations with the reflection registry
// (platform/reflect/Reflect.h) so that scenes can create and fill them.

#include "platform/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace jw {

class SceneObject;
class Transform;
class Collider;
class Task;
struct ClassInfo;

enum CallbackBit : uint32_t {
    kCbFixedUpdate = 1u << 0,
    kCbUpdate = 1u << 1,
    kCbLateUpdate = 1u << 2,
    kCbOnGUI = 1u << 3,
    kCbTrigger = 1u << 4,
    kCbAll = 0xFFFFFFFFu,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    // Sets the flag without callbacks: for the loader, before the component is live.
    void setEnabledQuietly(bool e);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnGUI() {}

    // Starts a timed task owned by this component: it runs at once up to its first wait and is
    // dropped when the component is destroyed or its object deactivated.
    void StartCoroutine(Task task);
    void StopAllCoroutines();
    // Calls the registered operation `name` of this component `delaySeconds` of scaled time
    // from now. Dropped if the component is destroyed first.
    void Invoke(std::string_view name, float delaySeconds);

    // The registered class of this component (null for an unregistered class).
    const ClassInfo* classInfo() const { return classInfo_; }
    uint32_t callbackMask() const { return callbackMask_; }
    bool hasStarted() const { return started_; }

private:
    friend class SceneObject;
    friend class Engine;
    friend struct ClassInfo;
    friend class Registry;
    friend struct SceneIOAccess;
    SceneObject* owner_ = nullptr;
    const ClassInfo* classInfo_ = nullptr;
    uint32_t callbackMask_ = kCbAll;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable ran without a matching OnDisable
    size_t engineIndex_ = size_t(-1);
    size_t tickIndex_ = size_t(-1);
};


#define JW_CB_OVERRIDDEN(T, name)                                                                  \
    (!requires { requires std::is_same_v<decltype(&T::name), void (Component::*)()>; })
#define JW_CB_OVERRIDDEN_TRIGGER(T)                                                                \
    (!requires {                                                                                   \
        requires std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)> &&   \
                     std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>;  \
    })

template <class T> constexpr uint32_t callbackMaskOf() {
    uint32_t m = 0;
    if constexpr (JW_CB_OVERRIDDEN(T, FixedUpdate)) m |= kCbFixedUpdate;
    if constexpr (JW_CB_OVERRIDDEN(T, Update)) m |= kCbUpdate;
    if constexpr (JW_CB_OVERRIDDEN(T, LateUpdate)) m |= kCbLateUpdate;
    if constexpr (JW_CB_OVERRIDDEN(T, OnGUI)) m |= kCbOnGUI;
    if constexpr (JW_CB_OVERRIDDEN_TRIGGER(T)) m |= kCbTrigger;
    return m;
}

} // namespace jw
