#include "platform/render/SceneRender.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace jw {

namespace {

CameraSource& cameraSource() {
    static CameraSource s;
    return s;
}

// Frustum planes (inward normals, w = offset) from a view-projection matrix.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
    // glm stores columns, so transposing makes t[i] a row. A point is inside when -w <= x, y, z <=
    // w, and each sum or difference of rows is one of those six tests. Dividing by the normal's
    // length makes the results distances in metres.
    glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                  t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& q : p)
        q /= glm::length(glm::vec3(q));
    return p;
}

} // namespace

void setCameraSource(CameraSource source) {
    cameraSource() = std::move(source);
}

CameraView defaultCameraView() {
    CameraView v;
    v.position = {0, 7, -9};
    v.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0, -5, 12)), glm::vec3(0, 1, 0));
    v.fovY = 50;
    return v;
}

SceneRenderStats collectScene(RenderFrame& frame, glm::vec2 screen) {
    SceneRenderStats stats;
    frame.items.clear();
    frame.materials.clear();

    if (!cameraSource() || !cameraSource()(frame.camera, screen)) {
        // Keep the sky colours a caller may have chosen; only the placement is defaulted.
        CameraView d = defaultCameraView();
        frame.camera.position = d.position;
        frame.camera.rotation = d.rotation;
        frame.camera.fovY = d.fovY;
    }

    // Reset each time, so without an active light the defaults apply instead of the last scene's
    // sun.
    frame.light = DirectionalLight{};
    const Light* sun = nullptr;
    // The lowest order wins; on a tie the one found first stays.
    for (const Light* l : Light::all())
        if (l->isActiveAndEnabled() && (!sun || l->order() < sun->order())) sun = l;
    if (sun) {
        DirectionalLight& l = frame.light;
        glm::vec3 f = sun->transform().forward();
        if (glm::length(f) > 0) l.direction = glm::normalize(f);
        l.color = sun->color;
        l.intensity = sun->intensity;
        l.shadows = sun->shadows;
        l.shadowStrength = sun->shadowStrength;
        l.skyAmbient = sun->skyAmbient;
        l.groundAmbient = sun->groundAmbient;
        l.ambientIntensity = sun->ambientIntensity;
    }

    float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    auto planes = frustumPlanes(frame.camera.projectionMatrix(aspect) * frame.camera.viewMatrix());
    // Pixels covered by one metre seen from one metre away: picks the meshes' coarser stand-ins.
    const float pixelsPerMetre =
        screen.y * 0.5f / std::tan(glm::radians(frame.camera.fovY) * 0.5f);
    // Things just outside the view still throw shadows into it.
    const float margin = frame.light.shadows ? 4.0f : 0.5f;

    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->isActiveAndEnabled()) continue;
        MeshFilter* mf = r->filter();
        if (!mf) continue;
        const MeshPtr& mesh = mf->mesh();
        if (!mesh) continue;
        // Counted before culling, so this total includes the culled ones.
        ++stats.renderers;
        const Transform& t = r->transform();
        glm::mat4 model = t.localToWorldMatrix();
        glm::vec4 b = mf->localBounds();
        glm::vec3 centre = glm::vec3(model * glm::vec4(glm::vec3(b), 1));
        glm::vec3 s = glm::abs(t.lossyScale());
        // The largest axis scale keeps the sphere big enough under uneven scaling.
        const float bodyRadius = b.w * std::max({s.x, s.y, s.z});
        float radius = bodyRadius + margin;
        bool outside = false;
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
                outside = true;
                break;
            }
        if (outside) {
            ++stats.culled;
            continue;
        }
        WorldItem& item = frame.items.emplace_back();
        item.mesh = mesh;
        if (!mesh->lods.empty()) {
            const float depth = glm::dot(centre - frame.camera.position, frame.camera.forward());
            // A long capsule's bounding sphere far exceeds its girth, so the curve radius is
            // preferred when the mesh has one.
            const float curve = mesh->curveRadius > 0 ? mesh->curveRadius * std::max({s.x, s.y, s.z})
                                                      : bodyRadius;
            // On a 1080-pixel-high screen with a 60 degree view, pixelsPerMetre is about 935, so a
            // 0.5 m radius at 20 m covers about 23 pixels. At or before the near plane the size
            // counts as huge, which keeps the full mesh.
            const float pixels = depth > frame.camera.nearClip ? curve / depth * pixelsPerMetre
                                                               : std::numeric_limits<float>::max();
            for (const MeshLod& l : mesh->lods)
                if (l.mesh && pixels < l.belowPixels) item.mesh = l.mesh;
            item.shadowMesh = mesh->lods.back().mesh;
        }
        item.model = model;
        item.source = r;
        item.castShadows = r->castShadows;
        item.bounds = glm::vec4(centre, bodyRadius);
        item.firstMaterial = uint32_t(frame.materials.size());
        item.materialCount = uint32_t(r->materials.size());
        for (size_t i = 0; i < r->materials.size(); ++i)
            frame.materials.push_back(r->materialAt(i));
    }
    return stats;
}

} // namespace jw
