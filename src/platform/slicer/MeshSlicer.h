#pragma once
// Plane cut of a triangle mesh into two closed halves, the cut faces filled ("capped").
//
// Cost: linear in the mesh (one pass over the vertices, one over the triangles) plus the cap
// fill, which is linear for convex sections and O(n·r) for a section of n points with r reflex
// ones. About 0.17 ms for a 10 000-triangle sphere cut through the middle and 1.4 ms for
// 100 000, on one core of the dev machine (bench/bench_slice.cpp).

#include "platform/render/Mesh.h"
#include "platform/slicer/MeshMeasure.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace jw {

// In the mesh's local space. The normal need not be unit length.
struct SlicePlane {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

struct SliceResult {
    // False when the plane does not pass through the mesh (also for a zero or non-finite
    // normal, and when every triangle lies on one side, touching the plane at most): then the
    // half on the mesh's side is a copy of the whole mesh and the other half is empty (no
    // vertices, no triangles). A mesh lying entirely in the plane counts as below. Either way
    // both halves have the sub-mesh layout of a real cut, so callers handle both alike.
    bool intersected = false;
    Mesh below; // the side opposite the normal: the piece that stays
    Mesh above; // the side the normal points to
};

// Index of the sub-mesh that receives the cap triangles, for a mesh of S sub-meshes:
//  - capIsNewSubMesh: S, a sub-mesh of its own, for a cap material appended to the material
//    list (each half then has S + 1 sub-meshes);
//  - otherwise S − 1: the cap triangles join the last sub-mesh, for a material list whose last
//    material already is the cap material (the halves keep S sub-meshes).
// A mesh without sub-meshes gets the cap in sub-mesh 0 either way.
uint32_t capSubMeshIndex(const Mesh& mesh, bool capIsNewSubMesh);

// Cuts `mesh` by `plane` into the part below the plane and the part above it.
//
// Triangles that cross the plane are split, the new vertices placed where the edge meets the
// plane with normal and UV interpolated along it; the new point depends only on the edge's two
// positions, so seams (vertices repeated with other UVs or normals) stay shut. Vertices within
// a millionth of the mesh's size of the plane count as on it, so near hits give no slivers.
// A triangle lying in the plane goes to the half it faces away from.
//
// Each half gets caps over its cut: the boundary edges on the plane are joined into closed
// loops (welded by position across seams) and filled, concave sections and sections with
// holes or islands included, with every loop filled. Cap vertices have the plane normal
// pointing out of their half (+normal on `below`, −normal on `above`), planar UVs (distances
// along two perpendicular axes in the plane, in mesh units, from plane.point; equal on both
// caps) and the winding of the input (counter-clockwise seen from outside for a usual mesh).
// Loops that do not close (the cut of an open mesh) get no cap.
//
// Vertices of the input that lie off the plane keep their order in their half; the halves are
// named "<name>.below" and "<name>.above" and carry revision + 1. Indices out of range and
// trailing indices that make no whole triangle are skipped.
SliceResult sliceMesh(const Mesh& mesh, const SlicePlane& plane, bool capIsNewSubMesh);

} // namespace jw
