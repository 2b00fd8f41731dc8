#pragma once
// Objects built from JSON but not yet part of any scene: the loader's middle step, shared by the
// engine's scene loads and Instantiate.

#include "platform/assets/SceneIO.h"

#include <memory>
#include <string>
#include <vector>

namespace jw::detail {

struct StagedObjects {
    std::vector<std::unique_ptr<SceneObject>> owned; // hierarchy order
    std::vector<SceneObject*> roots;
    struct PendingFields {
        Component* component;
        const Json* json;
        std::string path;
    };
    std::vector<PendingFields> fields;
};

// Builds and checks everything; throws AssetError listing every problem.
std::unique_ptr<StagedObjects> stageJson(const Json& j, const std::string& file, bool allowExternal);
std::unique_ptr<StagedObjects> stageScene(const SceneData& data);
// Hands the objects to `scene` and registers their components; returns them in hierarchy order
// (the caller runs awakeBatch on it).
std::vector<SceneObject*> commitStaged(StagedObjects& staged, Scene& scene);

} // namespace jw::detail
