#pragma once
// Triangle meshes as the renderer, the slicer and the primitive builders share them.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jw {

// Vertices are shared by all sub-meshes; each sub-mesh is a triangle list drawn with the
// material of the same index in the renderer's material list.
struct Mesh {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // same size as positions
    std::vector<glm::vec2> uvs;     // same size as positions
    std::vector<std::vector<uint32_t>> subMeshes;

    size_t triangleCount() const;
    // Axis-aligned bounds of the positions (both zero for an empty mesh).
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;
    // Bumped by whoever edits the mesh so GPU copies know to re-upload.
    uint64_t revision = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace jw
