#pragma once
// Built-in meshes. Every solid is closed and outward-wound: for each triangle (a, b, c),
// cross(b - a, c - a) points out of the solid, so the signed volume is positive. Sizes are in
// metres and every shape is centred on its local origin.
//
// Instances are shared and cached by their parameters: treat the returned mesh as read-only
// (copy it before editing, e.g. before slicing in place).

#include "platform/render/Mesh.h"

#include <string>

namespace jw::primitives {

// Scene primitives (MeshFilter's "primitive", byName below) are coarser than the defaults: the
// game's spheres and capsules are small on a phone screen, and with software GL every vertex is
// processed on the game's own thread (level 0-1 on llvmpipe: 9.1 ms a frame at the defaults).
inline constexpr int kSceneSphereSegments = 16, kSceneSphereRings = 10;
inline constexpr int kSceneCapsuleSegments = 12, kSceneCapsuleRings = 4;
inline constexpr int kSceneCylinderSegments = 16;
// They also carry three coarser stand-ins (Mesh::lods), drawn when their girth (the sphere's,
// capsule's or cylinder's radius) is below these many pixels on screen; the coarsest also draws
// their shadows. A crowd at the far end of a street is a few pixels a head.
inline constexpr float kSceneLodNearPixels = 28, kSceneLodFarPixels = 12, kSceneLodTinyPixels = 6;

MeshPtr box(glm::vec3 size = glm::vec3(1));
MeshPtr sphere(float radius = 0.5f, int segments = 32, int rings = 16);
// Along local Y; `height` is the full length including both caps (at least 2 * radius).
MeshPtr capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
// Along local Y, capped at both ends.
MeshPtr cylinder(float radius = 0.5f, float height = 2.0f, int segments = 32);
// Flat on XZ facing +Y (one-sided): ground, roads, pads, with `cells` subdivisions per side.
// Scene planes are one cell: the renderer lights and fogs every pixel, so more vertices would
// only cost (a 64 x 64 ground was three quarters of level 0-1's triangles).
MeshPtr plane(glm::vec2 size = glm::vec2(10), int cells = 1);
// Flat on XY facing -Z, i.e. towards a camera that looks along +Z (one-sided).
MeshPtr quad(glm::vec2 size = glm::vec2(1));

// By name, for data files: "box", "sphere", "capsule", "cylinder", "plane", "quad". `size` is
// read as each shape's natural dimensions: box (x, y, z); sphere (diameter); capsule and
// cylinder (diameter, height); plane (x, z); quad (x, y). Null for an unknown name.
MeshPtr byName(const std::string& name, glm::vec3 size);
// Default size for byName (the sizes of the functions above).
glm::vec3 defaultSize(const std::string& name);

// Geometry checks shared by the tests and the level tool.
double signedVolume(const Mesh& mesh);
// True when every edge, welded by position, is used by exactly two triangles in opposite
// directions (a closed, consistently wound surface).
bool isClosed(const Mesh& mesh, float weldEpsilon = 1e-5f);

} // namespace jw::primitives
