/*
 * Works out which mesh a filter shows and a bounding sphere for it, keeping both between calls.
 * mesh() takes a mesh set from code first, then the asset, then the primitive, and localBounds()
 * starts from its result. A process-wide counter moves with each construction and destruction.
 */
#include "platform/render/MeshFilter.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Primitives.h"

namespace jw {

namespace {
// Starts at 1 so that MeshRenderer's initial 0 cannot match and its first filter() call does a
// lookup.
uint64_t g_generation = 1;
} // namespace

MeshFilter::MeshFilter() {
    ++g_generation;
}

MeshFilter::~MeshFilter() {
    ++g_generation;
}

uint64_t MeshFilter::generation() {
    return g_generation;
}

const MeshPtr& MeshFilter::mesh() {
    if (custom_) return mesh_;
    if (meshAsset) return meshAsset.shared();
    // The last test repeats a lookup that gave no mesh on every call, which is why the warning
    // below is a once-only one.
    if (primitive != builtPrimitive_ || size != builtSize_ || (!mesh_ && !primitive.empty())) {
        builtPrimitive_ = primitive;
        builtSize_ = size;
        mesh_.reset();
        if (!primitive.empty()) {
            glm::vec3 s = size == glm::vec3(0) ? primitives::defaultSize(primitive) : size;
            mesh_ = primitives::byName(primitive, s);
            if (!mesh_)
                Log::warnOnce("meshfilter:" + primitive, "MeshFilter on ", gameObject().name(),
                              ": unknown primitive '", primitive, "'");
        }
    }
    return mesh_;
}

void MeshFilter::setMesh(MeshPtr m) {
    mesh_ = std::move(m);
    custom_ = true;
}

glm::vec4 MeshFilter::localBounds() {
    const MeshPtr& m = mesh();
    if (!m) return glm::vec4(0);
    // A different mesh shows in the pointer, an edit in place only in the revision.
    if (m.get() != boundsFor_ || m->revision != boundsRevision_) {
        boundsFor_ = m.get();
        boundsRevision_ = m->revision;
        glm::vec3 lo = m->boundsMin(), hi = m->boundsMax();
        // Centre in xyz, half the box diagonal in w: a 2 x 1 x 4 box gives sqrt(21) / 2, about
        // 2.29.
        bounds_ = glm::vec4((lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f);
    }
    return bounds_;
}

JW_REGISTRATION {
    registerComponent<MeshFilter>("MeshFilter")
        .field("primitive", &MeshFilter::primitive)
        .field("size", &MeshFilter::size)
        .field("mesh", &MeshFilter::meshAsset);
}

} // namespace jw
