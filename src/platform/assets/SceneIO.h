#pragma once
// Reading, writing and copying scene objects. Scenes, templates and copies of live objects go
// through the same code, so a copy is exactly what a saved-and-loaded object would be, with the
// references inside the copied tree pointing into the copy.
//
// File format (assets/scenes/<Name>.scene.json, assets/templates/<Name>.json):
//   {"objects": [ {"id": 1, "name": "Car", "tag": "Car", "active": false,
//                  "transform": {"position": [x,y,z], "rotation": [ex,ey,ez] or [x,y,z,w],
//                                "scale": [x,y,z]},
//                  "components": [{"type": "BoxCollider", "size": [2,1,4]}, ...],
//                  "children": [ ...objects... ]}, ...]}
// Objects nest at most kMaxChildDepth (256) levels deep, and every file passes the text limits of
// platform/assets/JsonText.h (nesting, number range) before it is read.
// Keys at their defaults are left out when saving (tag "Untagged", active true, identity
// transform values, component fields equal to a fresh component's), so files stay small and a
// load followed by a save reproduces a saved file byte for byte.

#include "platform/assets/Assets.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>

namespace jw {

class Scene;
class Transform;

// A scene file read and checked, ready to be built into objects.
struct SceneData {
    std::string file;
    Json json;
};

// Reads and parses a scene file (AssetError when missing or not JSON).
std::shared_ptr<SceneData> readSceneData(const std::string& assetPath);
// Builds the objects of `data` into `scene` (AssetError listing every problem; then nothing
// is added). Callbacks follow unless the engine is in edit mode.
void buildScene(const SceneData& data, Scene& scene);
// Checks a scene or template file without keeping anything.
std::vector<std::string> validateSceneFile(const std::string& assetPath);
// A load's error lines as one message, each broken asset once however many fields use it
// ("... (and 6 more uses)"); and a message back into its lines.
std::string joinLoadErrors(const std::vector<std::string>& errors);
std::vector<std::string> splitLoadErrors(const std::string& message);

// The scene as canonical JSON text (two-space indent, trailing newline).
std::string saveSceneText(const Scene& scene);
Json saveObjects(const std::vector<SceneObject*>& roots, SaveContext& ctx);

struct InstantiateOptions {
    Transform* parent = nullptr;
    std::optional<glm::vec3> position;  // world position of the copy's root
    std::optional<glm::quat> rotation;  // world rotation of the copy's root
    bool worldPositionStays = true;     // when parenting without a position
};
// Copies of a template (its first root object) or of a live object with its children. The copy
// goes into the parent's scene, else the active scene. Returns null when the template is bad.
SceneObject* Instantiate(const Template& t, const InstantiateOptions& o = {});
SceneObject* Instantiate(const SceneObject& original, const InstantiateOptions& o = {});
inline SceneObject* Instantiate(const Template& t, glm::vec3 position, glm::quat rotation,
                                Transform* parent = nullptr) {
    return Instantiate(t, InstantiateOptions{parent, position, rotation});
}

} // namespace jw
