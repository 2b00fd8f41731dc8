#pragma once
// A scene object: a transform, a name, a tag, an active flag and the components it carries.
// Scenes own their objects; objects own their components. Create objects with
// SceneObject::Create (or by loading / instantiating), remove them with Destroy (deferred to the
// end of the frame).

#include "platform/core/Object.h"
#include "platform/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jw {

class Component;
class Scene;
struct ClassInfo;

class SceneObject final : public Object {
public:
    // A new active root object in `scene` (the active scene when null), or a child of `parent`.
    static SceneObject* Create(std::string name, Scene* scene = nullptr);
    static SceneObject* Create(std::string name, Transform* parent);
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    // The slash-separated names from the scene root ("Street/Lane1/Car").
    std::string path() const;

    template <class T> T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Depth first in child order, this object first.
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        std::vector<T*> v;
        GetComponentsInChildren(v, includeInactive);
        return v.empty() ? nullptr : v.front();
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    template <class T, class... A> T* AddComponent(A&&... args);
    Component* AddComponent(const ClassInfo& info); // by registered class
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Identity in the file it was loaded from (0 for objects made at run time); kept so that
    // saving a loaded scene writes the same ids.
    int fileId() const { return fileId_; }
    void setFileId(int id) { fileId_ = id; }
    bool isDestroyPending() const { return destroyPending_; }

private:
    friend struct SceneIOAccess; // the loader builds objects before they join a scene
    friend class Transform;
    friend class Scene;
    friend class Engine;
    friend class Component;
    explicit SceneObject(std::string name);
    Component* attach(std::unique_ptr<Component> c, uint32_t callbackMask);
    void onParentChanged();
    int rootIndex() const;
    void applyHierarchyActive(bool parentActive);

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    int fileId_ = 0;
    Scene* scene_ = nullptr;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace jw

#include "platform/core/Component.h"

namespace jw {

template <class T> void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (const Transform* c : transform_.children())
        c->gameObject().GetComponentsInChildren(out, includeInactive);
}

template <class T, class... A> T* SceneObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(attach(std::make_unique<T>(std::forward<A>(args)...), callbackMaskOf<T>()));
}

} // namespace jw

namespace jw {

// A reference to a transform is a reference to its scene object.
template <> class Ref<Transform> {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(Transform* t) : h_(t ? t->gameObject().handle() : ObjectHandle{}) {}
    Ref(SceneObject* o) : h_(o ? o->handle() : ObjectHandle{}) {}
    Transform* get() const {
        auto* o = static_cast<SceneObject*>(Object::resolve(h_));
        return o ? &o->transform() : nullptr;
    }
    Transform* operator->() const {
        Transform* t = get();
        if (!t) fatalEmptyRef("Transform");
        return t;
    }
    Transform& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return h_ == o.h_ || (!get() && !o.get()); }
    ObjectHandle handle() const { return h_; }
    static Ref fromHandle(ObjectHandle h) {
        Ref r;
        r.h_ = h;
        return r;
    }
    void reset() { h_ = {}; }

private:
    ObjectHandle h_;
};

} // namespace jw
