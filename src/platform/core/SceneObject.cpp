/*
 * Creates scene objects, attaches their components and keeps active state and scene membership in
 * step with the hierarchy. activeInHierarchy_ is a cached result that combines the object's own
 * flag with its parent's cached value. For an object in a scene, SetActive() and onParentChanged()
 * both end in applyHierarchyActive(), which updates that cache, has the engine run the callbacks
 * and goes on to the children.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/reflect/Reflect.h"

namespace jw {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

// The hierarchy is taken apart by the engine before an object is freed; a scene being freed
// frees all its objects at once, so nothing here touches parents or children.
SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Scene* scene) {
    if (!scene) scene = &Engine::get().ensureActiveScene();
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    SceneObject* raw = obj.get();
    scene->adopt(std::move(obj));
    scene->rootAdded(raw);
    return raw;
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    // The object starts as a root of the parent's scene; SetParent() then takes it off the root
    // list and applies the parent's active state. Passing false keeps the default local pose, so
    // the child sits at the parent's origin.
    SceneObject* o = Create(std::move(name), parent ? parent->gameObject().scene() : nullptr);
    if (parent) o->transform_.SetParent(parent, false);
    return o;
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

Component* SceneObject::attach(std::unique_ptr<Component> c, uint32_t callbackMask) {
    Component* raw = c.get();
    raw->owner_ = this;
    Engine::livenessChanged();
    if (!raw->classInfo_) raw->classInfo_ = Registry::find(typeid(*raw));
    raw->callbackMask_ = callbackMask;
    components_.push_back(std::move(c));
    if (scene_) { // a live object: the component joins the frame at once
        Engine& e = Engine::get();
        e.registerComponent(raw);
        // In edit mode, or while the object is inactive, the component is registered but gets no
        // callbacks here.
        if (activeInHierarchy_ && !e.editMode()) {
            raw->awoken_ = true;
            raw->Awake();
            // Awake() may have disabled the component or deactivated the object, so both are
            // checked again. enabledCalled_ is set before OnEnable() runs, which keeps a nested
            // pass from calling it twice.
            if (raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_) {
                raw->enabledCalled_ = true;
                raw->OnEnable();
            }
        }
    }
    return raw;
}

Component* SceneObject::AddComponent(const ClassInfo& info) {
    auto c = Registry::create(info);
    if (!c) return nullptr;
    return attach(std::move(c), info.callbackMask);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Outside a scene only the flags change: no callbacks run and the children are not visited.
    if (!scene_) {
        activeInHierarchy_ = active;
        Engine::livenessChanged();
        return;
    }
    const Transform* p = transform_.parent();
    applyHierarchyActive(p ? p->gameObject().activeInHierarchy_ : true);
}

void SceneObject::applyHierarchyActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // The children depend only on this value and their own flags, so an unchanged value ends the
    // walk here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    Engine::livenessChanged();
    Engine& e = Engine::get();
    if (now) e.activateCallbacks(*this);
    else e.deactivateCallbacks(*this);
    // Callbacks may have changed this object again; children follow what holds now. They are
    // copied first (callbacks may re-parent them), on the stack for the usual handful.
    const std::vector<Transform*>& live = transform_.children();
    constexpr size_t kInline = 32;
    Transform* inlineKids[kInline];
    std::vector<Transform*> manyKids;
    Transform** kids = inlineKids;
    const size_t n = live.size();
    if (n > kInline) {
        manyKids = live;
        kids = manyKids.data();
    } else {
        std::copy(live.begin(), live.end(), inlineKids);
    }
    for (size_t i = 0; i < n; ++i) kids[i]->gameObject().applyHierarchyActive(activeInHierarchy_);
}

void SceneObject::onParentChanged() {
    if (!scene_) return;
    Transform* p = transform_.parent();
    if (!p) {
        scene_->rootAdded(this);
    } else {
        scene_->rootRemoved(this);
        Scene* target = p->gameObject().scene_;
        if (target && target != scene_) { // moving under an object of another scene
            std::vector<SceneObject*> subtree;
            std::vector<Transform*> stack{&transform_};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                subtree.push_back(&t->gameObject());
                for (Transform* c : t->children()) stack.push_back(c);
            }
            // Ownership moves one object at a time, so each descendant must go too; one left
            // behind would be freed with its old scene while still linked to a parent in the new
            // one.
            for (SceneObject* o : subtree) {
                Scene* from = o->scene_;
                auto owned = from->release(o);
                target->adopt(std::move(owned));
            }
        }
    }
    applyHierarchyActive(p ? p->gameObject().activeInHierarchy_ : true);
}

int SceneObject::rootIndex() const {
    if (!scene_) return 0;
    const auto& r = scene_->roots();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i] == this) return int(i);
    // Also 0 when the object is not in the list, so 0 alone does not prove that it is the first
    // root.
    return 0;
}

} // namespace jw
