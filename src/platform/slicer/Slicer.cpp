#include "platform/slicer/Slicer.h"

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/slicer/MeshSlicer.h"

#include <memory>

namespace jw {

namespace {

// A material loaded from a file is shared with everything else that uses that file; only a
// material made in code has to be copied to live in a renderer's list.
MaterialPtr shareOrCopy(const Material& m) {
    const std::string path = Assets::pathOf(&m);
    if (!path.empty()) {
        try {
            MaterialPtr shared = Assets::load<Material>(path);
            if (shared.get() == &m) return shared;
        } catch (const std::exception&) {
        }
    }
    return std::make_shared<Material>(m);
}

} // namespace

std::array<SceneObject*, 2> Slicer::Cut(SceneObject& victim, glm::vec3 anchorWorld,
                                        glm::vec3 normalWorld, const Material& capMaterial) {
    return Cut(victim, anchorWorld, normalWorld, shareOrCopy(capMaterial));
}

std::array<SceneObject*, 2> Slicer::Cut(SceneObject& victim, glm::vec3 anchorWorld,
                                        glm::vec3 normalWorld, const MaterialPtr& capMaterial) {
    auto* filter = victim.GetComponent<MeshFilter>();
    auto* renderer = victim.GetComponent<MeshRenderer>();
    const MeshPtr mesh = filter ? filter->mesh() : nullptr;
    if (!filter || !renderer || !mesh || !capMaterial) {
        Log::warnOnce(
            "slicer:" + victim.name(), "Slicer: ", victim.path(),
            !capMaterial
                ? " cut without a cap material"
                : " has no mesh to cut (needs a MeshFilter with a mesh and a MeshRenderer)",
            "; left whole");
        return {nullptr, nullptr};
    }

    // The plane in the mesh's own space. A point maps by the inverse matrix; the normal by the
    // transpose of the linear part, so a stretched object is still cut along the world plane.
    Transform& tr = victim.transform();
    const glm::mat4 toWorld = tr.localToWorldMatrix();
    SlicePlane plane;
    plane.point = glm::vec3(tr.worldToLocalMatrix() * glm::vec4(anchorWorld, 1.0f));
    plane.normal = glm::transpose(glm::mat3(toWorld)) * normalWorld;

    const bool capIsNew = renderer->materials.empty() || !renderer->materials.back() ||
                          renderer->materials.back()->name != capMaterial->name;
    SliceResult halves = sliceMesh(*mesh, plane, capIsNew);

    if (capIsNew) renderer->materials.emplace_back(capMaterial, Assets::pathOf(capMaterial.get()));
    filter->setMesh(std::make_shared<Mesh>(std::move(halves.below)));

    Transform* parent = tr.parent();
    SceneObject* other = parent ? SceneObject::Create(victim.name() + ".above", parent)
                                : SceneObject::Create(victim.name() + ".above", victim.scene());
    other->transform().setPositionAndRotation(tr.position(), tr.rotation());
    other->transform().setLocalScale(tr.localScale());
    auto* otherFilter = other->AddComponent<MeshFilter>();
    otherFilter->setMesh(std::make_shared<Mesh>(std::move(halves.above)));
    auto* otherRenderer = other->AddComponent<MeshRenderer>();
    otherRenderer->materials = renderer->materials;
    otherRenderer->castShadows = renderer->castShadows;
    return {&victim, other};
}

} // namespace jw
