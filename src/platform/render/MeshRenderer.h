#pragma once
// Draws the object's MeshFilter with a list of materials, one per sub-mesh (the last one
// repeats for extra sub-meshes):
//   {"type": "MeshRenderer", "materials": [{"asset": "materials/car_red.json"}]}
// Drawn while the object is active and the renderer enabled.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"

#include <vector>

namespace jw {

class MeshFilter;

class MeshRenderer final : public Component {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    std::vector<AssetRef<Material>> materials;
    bool castShadows = true;

    // The material drawn on sub-mesh i (the fallback look when there is none).
    const Material* materialAt(size_t i) const;
    // This renderer's own copy of material i, made on first call, so a colour change (a flash,
    // a fade) touches this object only. Null when the renderer has no material i.
    Material* material(size_t i = 0);
    void setMaterial(size_t i, MaterialPtr m);

    // Every MeshRenderer alive (active or not), for the scene collector. Order is not stable.
    static const std::vector<MeshRenderer*>& all();

    // The object's MeshFilter (null when it has none), looked up again only after a MeshFilter
    // was made or destroyed somewhere: the scene collector asks for every renderer every frame.
    MeshFilter* filter();

private:
    MeshFilter* filter_ = nullptr;
    uint64_t filterGeneration_ = 0; // of MeshFilter::generation() when filter_ was found
    size_t registryIndex_ = 0;
    std::vector<bool> ownCopy_;
};

} // namespace jw
