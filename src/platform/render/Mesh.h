#pragma once
// Triangle meshes as the renderer, the slicer and the primitive builders share them.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jw {

struct Mesh;

// A coarser stand-in for a mesh, drawn while the mesh's curve (Mesh::curveRadius, else its
// bounding sphere) covers fewer than `belowPixels` pixels of radius on screen. It has the same sub-mesh layout as the mesh.
struct MeshLod {
    std::shared_ptr<Mesh> mesh;
    float belowPixels = 0;
};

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
    // Bumped by whoever edits the mesh so what is worked out from it (bounds) is worked out again.
    uint64_t revision = 0;
    // A closed surface only ever seen from outside (the built-in solids): the shadow pass may
    // then skip the faces turned away from the light, as the camera pass does for the camera.
    bool solid = false;
    // Coarser stand-ins, finest first (largest `belowPixels` first). The coarsest one also
    // draws the mesh's shadow (one below 0 pixels draws nothing else): shadows are soft and
    // seen from afar, and with software GL every triangle costs the game's own thread. Whoever
    // edits the mesh drops these.
    std::vector<MeshLod> lods;
    // The radius of the round shape whose facets the stand-ins coarsen (a capsule's or a
    // cylinder's girth, not its length): what decides how many sides still look round. Zero:
    // the bounding sphere's.
    float curveRadius = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace jw
