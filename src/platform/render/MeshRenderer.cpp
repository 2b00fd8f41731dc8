#include "platform/render/MeshRenderer.h"

#include "platform/core/SceneObject.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/MeshFilter.h"

namespace jw {

namespace {
std::vector<MeshRenderer*>& registry() {
    static std::vector<MeshRenderer*> r;
    return r;
}
} // namespace

// Renderers list themselves from birth to death rather than from OnEnable, so the list is right
// in every mode (edit mode runs no callbacks) and the collector never scans all components.
MeshRenderer::MeshRenderer() {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

MeshRenderer::~MeshRenderer() {
    auto& r = registry();
    MeshRenderer* last = r.back();
    r[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    r.pop_back();
}

const std::vector<MeshRenderer*>& MeshRenderer::all() {
    return registry();
}

MeshFilter* MeshRenderer::filter() {
    if (filterGeneration_ != MeshFilter::generation()) {
        filter_ = gameObject().GetComponent<MeshFilter>();
        filterGeneration_ = MeshFilter::generation();
    }
    return filter_;
}

const Material* MeshRenderer::materialAt(size_t i) const {
    if (materials.empty()) return Material::fallback().get();
    const Material* m = materials[std::min(i, materials.size() - 1)].get();
    return m ? m : Material::fallback().get();
}

Material* MeshRenderer::material(size_t i) {
    if (i >= materials.size() || !materials[i]) return nullptr;
    if (ownCopy_.size() < materials.size()) ownCopy_.resize(materials.size(), false);
    if (!ownCopy_[i]) {
        auto copy = std::make_shared<Material>(*materials[i]);
        materials[i] = AssetRef<Material>(copy, materials[i].path());
        ownCopy_[i] = true;
    }
    return materials[i].get();
}

void MeshRenderer::setMaterial(size_t i, MaterialPtr m) {
    if (materials.size() <= i) materials.resize(i + 1);
    std::string path = Assets::pathOf(m.get());
    materials[i] = AssetRef<Material>(std::move(m), path);
    if (ownCopy_.size() <= i) ownCopy_.resize(i + 1, false);
    ownCopy_[i] = false;
}

JW_REGISTRATION {
    registerComponent<MeshRenderer>("MeshRenderer")
        .field("materials", &MeshRenderer::materials)
        .field("castShadows", &MeshRenderer::castShadows)
        // Scenes switch single renderers off (a car model hidden until it is restored).
        .property("enabled", static_cast<bool (MeshRenderer::*)() const>(&Component::enabled),
                  static_cast<void (MeshRenderer::*)(bool)>(&Component::setEnabled));
}

} // namespace jw
