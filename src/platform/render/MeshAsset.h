#pragma once
// Mesh files: Wavefront OBJ, the plain text format every modelling tool writes.
//   v x y z / vt u v / vn x y z / f a/b/c ... (triangles or convex polygons, which are fanned)
//   usemtl NAME: the faces that follow go to that name's sub-mesh (one material slot per name,
//   in order of first appearance)
// Positions are read as our world's axes (+X right, +Y up, +Z forward) and faces wound
// counter-clockwise seen from outside, the format's usual winding. Without normals a face gets
// its flat normal; without texture coordinates UVs are zero.
// Loaded through the asset database: {"asset": "meshes/car_body.obj"} in a MeshFilter's "mesh".

#include "platform/render/Mesh.h"

#include <string>
#include <string_view>

namespace jw {

// `name` labels errors ("meshes/car.obj:12: face refers to vertex 9 of 8").
MeshPtr parseObjMesh(std::string_view text, const std::string& name, std::string* error);
MeshPtr loadObjMesh(const std::string& path, std::string* error);

} // namespace jw
