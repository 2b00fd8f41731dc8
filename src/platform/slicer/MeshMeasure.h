#pragma once
// Whole-mesh measures for checking cut results and authored meshes.

#include "platform/render/Mesh.h"

namespace jw {

// Signed volume enclosed by the mesh, by the divergence theorem (sum over all sub-meshes of
// the tetrahedra from the origin). Positive for a closed mesh wound counter-clockwise seen
// from outside; meaningless for an open one.
double meshVolume(const Mesh& mesh);

// Whether every edge, after welding positions closer than weldEpsilon (in each coordinate),
// is shared by exactly two triangles, over all sub-meshes. Triangles that welding collapses
// are left out. False for a mesh without triangles. Orientation is not checked.
bool isClosedManifold(const Mesh& mesh, double weldEpsilon);

} // namespace jw
