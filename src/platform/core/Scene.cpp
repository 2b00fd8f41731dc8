/*
 * Keeps a scene's objects in two lists: objects_ owns them in no fixed order, while roots_ points
 * at the top-level ones in hierarchy order. collect() and find() start from roots_ and go down
 * through the transforms. An object moves to another scene by release() here and adopt() there.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

#include <algorithm>

namespace jw {

Scene::Scene(std::string name, int buildIndex, std::string file)
    : name_(std::move(name)), buildIndex_(buildIndex), file_(std::move(file)) {}

Scene::~Scene() {
    // Children before parents, so no object outlives the one it hangs from.
    roots_.clear();
    while (!objects_.empty()) objects_.pop_back();
}

void Scene::adopt(std::unique_ptr<SceneObject> obj) {
    obj->scene_ = this;
    Engine::livenessChanged();
    objects_.push_back(std::move(obj));
}

std::unique_ptr<SceneObject> Scene::release(SceneObject* obj) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [obj](auto& p) { return p.get() == obj; });
    if (it == objects_.end()) return nullptr;
    // The last object fills the gap, so nothing is shifted but the order changes: taking A out of
    // [A, B, C] leaves [C, B].
    std::unique_ptr<SceneObject> out = std::move(*it);
    *it = std::move(objects_.back());
    objects_.pop_back();
    rootRemoved(obj);
    out->scene_ = nullptr;
    Engine::livenessChanged();
    return out;
}

void Scene::rootAdded(SceneObject* obj) {
    if (std::find(roots_.begin(), roots_.end(), obj) == roots_.end()) roots_.push_back(obj);
}

void Scene::rootRemoved(SceneObject* obj) {
    auto it = std::find(roots_.begin(), roots_.end(), obj);
    if (it != roots_.end()) roots_.erase(it);
}

static void collectFrom(SceneObject* o, std::vector<SceneObject*>& out) {
    out.push_back(o);
    for (Transform* c : o->transform().children()) collectFrom(&c->gameObject(), out);
}

void Scene::collect(std::vector<SceneObject*>& out) const {
    for (SceneObject* r : roots_) collectFrom(r, out);
}

SceneObject* Scene::find(const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->name() != first) continue;
        if (slash == std::string::npos) return r;
        // When the rest of the path fails under this root, the loop goes on, so a later root with
        // the same name can still match.
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

} // namespace jw
