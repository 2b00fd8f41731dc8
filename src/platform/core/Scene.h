#pragma once
// A loaded scene: owns its objects. Root objects keep their order (the order of the file).

#include <memory>
#include <string>
#include <vector>

namespace jw {

class SceneObject;

class Scene {
public:
    Scene(std::string name, int buildIndex, std::string file);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; } // -1 when not in the build list
    const std::string& file() const { return file_; } // asset-relative path, empty if none
    const std::vector<SceneObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // Every object of the scene in hierarchy order (depth first, roots in order).
    void collect(std::vector<SceneObject*>& out) const;
    // The object at a slash-separated name path from the roots ("Street/Lane1/Car"), or null.
    SceneObject* find(const std::string& path) const;

private:
    friend struct SceneIOAccess;
    friend class SceneObject;
    friend class Engine;
    friend class Transform;
    void adopt(std::unique_ptr<SceneObject> obj);   // takes ownership
    std::unique_ptr<SceneObject> release(SceneObject* obj);
    void rootAdded(SceneObject* obj);
    void rootRemoved(SceneObject* obj);

    std::string name_;
    int buildIndex_;
    std::string file_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
};

} // namespace jw
