#pragma once
// The cut of a scene object in two: sliceMesh (MeshSlicer.h) applied to an object in the world.
//
//   auto pieces = Slicer::Cut(car, blade.position(), blade.right(), *capMaterial);
//   if (pieces[1]) ...   // a cut was made (see "When nothing is cut" below)
//
// Element 0 is the victim itself, its mesh replaced by the half on the side opposite the
// normal; it keeps every component (colliders too, at their old size), its parent and its tag.
// Element 1 is a new object made of a MeshFilter and a MeshRenderer only, holding the half the
// normal points to, with the victim's world position and rotation and its local scale, a child
// of the victim's parent when it has one (so both pieces ride on whatever carried the victim).
// The cut faces are closed with the cap material. Both pieces get the victim's material list
// with the cap material appended, unless the last material of the list already has the cap
// material's name: then the cap faces join the last sub-mesh and the list stays as it was.
//
// When the plane misses the mesh, element 1 is still created, holding the empty half (or the
// whole mesh, when it all lies on the normal's side; element 0 is then the empty one). Callers
// that move or destroy both pieces need no special case for a miss.
//
// When nothing is cut: a victim without a MeshFilter, without a mesh or without a MeshRenderer
// is left untouched, a warning is logged once per object name, and both elements are null.
//
// Cost: sliceMesh's, linear in the victim's triangle count, plus one new object. The victim's
// shared mesh (a cached primitive, say) is never edited: both halves are new meshes.

#include "platform/render/Material.h"

#include <glm/glm.hpp>

#include <array>

namespace jw {

class SceneObject;

class Slicer {
public:
    // The plane passes through `anchorWorld` and is perpendicular to `normalWorld` (any
    // length; a zero normal defines no plane and counts as a miss).
    static std::array<SceneObject*, 2> Cut(SceneObject& victim, glm::vec3 anchorWorld,
                                           glm::vec3 normalWorld, const Material& capMaterial);
    // The same, sharing `capMaterial` itself in both material lists (no copy is made). A null
    // material cuts nothing, like a victim without a mesh.
    static std::array<SceneObject*, 2> Cut(SceneObject& victim, glm::vec3 anchorWorld,
                                           glm::vec3 normalWorld, const MaterialPtr& capMaterial);
};

} // namespace jw
