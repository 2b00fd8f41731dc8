#pragma once
// The shape a MeshRenderer draws: a built-in primitive described by name and size,
//   {"type": "MeshFilter", "primitive": "box", "size": [2, 1, 4]}
// (size omitted or zero: the primitive's default size, see Primitives.h), a mesh file,
//   {"type": "MeshFilter", "mesh": {"asset": "meshes/car_body.obj"}}
// or a mesh set from code (slice pieces, generated shapes). A mesh set from code wins over the
// other two and is not written to scene files.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

#include <glm/glm.hpp>

#include <string>

namespace jw {

class MeshFilter final : public Component {
public:
    MeshFilter();
    ~MeshFilter() override;
    MeshFilter(const MeshFilter&) = delete; // a copy would slip past generation()
    MeshFilter& operator=(const MeshFilter&) = delete;
    // Grows whenever a MeshFilter is made or destroyed anywhere: what an object's MeshFilter is
    // can only change then, so a renderer may keep the one it found until this moves.
    static uint64_t generation();

    std::string primitive;
    glm::vec3 size{0};
    AssetRef<Mesh> meshAsset; // "mesh" in scene files; used instead of the primitive when set

    // The mesh to draw (null when there is none). Cheap to call every frame: the primitive is
    // looked up again only when `primitive` or `size` changed.
    const MeshPtr& mesh();
    // Replaces the shape with `m` (the primitive fields are kept but no longer used).
    void setMesh(MeshPtr m);
    // Local-space bounding sphere of the mesh, for culling (radius 0 without a mesh).
    glm::vec4 localBounds();

private:
    MeshPtr mesh_;
    bool custom_ = false;
    std::string builtPrimitive_;
    glm::vec3 builtSize_{0};
    const Mesh* boundsFor_ = nullptr;
    uint64_t boundsRevision_ = 0;
    glm::vec4 bounds_{0};
};

} // namespace jw
