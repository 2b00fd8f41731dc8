/*
 * Fades cars and obstacles that block the main camera's view of the player, and restores them when
 * the view clears. Each LateUpdate lets refresh rebuild the cached targets when due, gathers the
 * points to keep visible, tests sight lines against the targets' solid boxes and steps a target's
 * shown share towards its goal. apply multiplies that share into alphas recorded when the target
 * was first taken on, so repeated fading does not accumulate. Box tests run in the box's own
 * frame, where a rotated box is axis-aligned.
 */
#include "feedback/OccluderFade.h"

#include "hazards/ObstacleBhaviour.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/MeshRenderer.h"
#include "player/ChikenEffector.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "traffic/CarMoverForworder.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace jw {

namespace {
// A box's own frame: world points into the box's local space, centred on the box.
struct BoxFrame {
    glm::quat inv;
    glm::vec3 origin, scale, center, half;
    explicit BoxFrame(const BoxCollider& box) {
        const Transform& t = box.transform();
        inv = glm::inverse(t.rotation());
        origin = t.position();
        // The floor keeps the division in local finite when an axis is scaled to zero.
        scale = glm::max(glm::abs(t.lossyScale()), glm::vec3(1e-6f));
        center = box.center;
        half = box.size * 0.5f;
    }
    glm::vec3 local(glm::vec3 p) const { return inv * (p - origin) / scale - center; }
    // The segment from a to b (local) through the box: slabs, one axis at a time.
    bool hits(glm::vec3 la, glm::vec3 lb) const {
        const glm::vec3 d = lb - la;
        // t0 to t1 is the part of the segment still inside all slabs tested so far; it starts as
        // the whole segment, so a start point inside the box counts as a hit.
        float t0 = 0, t1 = 1;
        for (int k = 0; k < 3; ++k) {
            // Nearly parallel to this slab: dividing by d would blow up, so the start point alone
            // decides.
            if (std::abs(d[k]) < 1e-8f) {
                if (std::abs(la[k]) > half[k]) return false;
                continue;
            }
            // With half 1, la -3 and lb 1, d is 4 and the segment is inside from 0.5 to 1.
            float u0 = (-half[k] - la[k]) / d[k], u1 = (half[k] - la[k]) / d[k];
            if (u0 > u1) std::swap(u0, u1);
            t0 = std::max(t0, u0);
            t1 = std::min(t1, u1);
            if (t0 > t1) return false;
        }
        return true;
    }
};
} // namespace

bool OccluderFade::segmentHitsBox(const BoxCollider& box, glm::vec3 a, glm::vec3 b) {
    const BoxFrame f(box);
    return f.hits(f.local(a), f.local(b));
}

void OccluderFade::refresh() {
    // The counter starts at 0, so the first call scans; the next 60 calls return here.
    if (refreshIn_-- > 0) return;
    refreshIn_ = 60; // a level's cars and hazards are fixed; a new level comes with a new camera
    std::vector<SceneObject*> objects;
    {
        std::vector<CarMoverForworder*> cars;
        Engine::get().FindObjectsOfType(cars);
        for (auto* c : cars)
            objects.push_back(&c->gameObject());
        std::vector<ObstacleBhaviour*> walls;
        Engine::get().FindObjectsOfType(walls);
        for (auto* w : walls)
            objects.push_back(&w->gameObject());
    }
    std::vector<Target> next;
    for (SceneObject* o : objects) {
        auto old = std::find_if(targets_.begin(), targets_.end(),
                                [o](const Target& t) { return t.object.get() == o; });
        if (old != targets_.end()) {
            // A known target moves over whole: reading its materials again in mid-fade would
            // record the faded alpha as the base.
            next.push_back(std::move(*old));
            continue;
        }
        Target t;
        t.object = Ref<SceneObject>(o);
        std::vector<BoxCollider*> boxes;
        o->GetComponents(boxes);
        const glm::vec3 scale = glm::abs(o->transform().lossyScale());
        for (BoxCollider* b : boxes)
            if (!b->isTrigger) {
                t.boxes.emplace_back(b);
                // Centre distance plus half the diagonal bounds the box however the object is
                // turned. Size (2, 1.5, 4) centred 0.75 up at scale 1 gives 0.75 + 2.36 = 3.11.
                t.reach = std::max(t.reach, glm::length(b->center * scale) +
                                                glm::length(b->size * scale) * 0.5f);
            }
        std::vector<MeshRenderer*> renderers;
        o->GetComponentsInChildren(renderers);
        for (MeshRenderer* r : renderers) {
            Target::Faded& f = t.renderers.emplace_back();
            f.renderer = Ref<MeshRenderer>(r);
            for (size_t i = 0; i < std::max<size_t>(r->materials.size(), 1); ++i) {
                const Material* m = r->materialAt(i);
                f.baseAlpha.push_back(m ? m->color.a : 1.0f);
            }
        }
        if (!t.boxes.empty() && !t.renderers.empty()) next.push_back(std::move(t));
    }
    targets_ = std::move(next);
}

void OccluderFade::apply(Target& t) {
    for (const auto& f : t.renderers) {
        MeshRenderer* r = f.renderer.get();
        if (!r) continue;
        // A renderer's materials can change under it (a knife's cut gives a car its cap
        // material): only those it had when it was taken on are faded.
        const size_t n = std::min(std::max<size_t>(r->materials.size(), 1), f.baseAlpha.size());
        for (size_t i = 0; i < n; ++i)
            if (Material* m = r->material(i)) m->color.a = f.baseAlpha[i] * t.shown;
    }
}

void OccluderFade::LateUpdate() {
    refresh();
    Camera* cam = Camera::main();
    if (!cam || targets_.empty()) return;
    eyesOn_.clear();
    if (auto* skins = FindObjectOfType<PlayerSkinControlManger>()) {
        if (RagdallControlar* rc = skins->currentRagdall.get())
            for (const auto& part : rc->PlayerParts)
                if (part) eyesOn_.push_back(part->transform().position());
    } else if (auto* hop = FindObjectOfType<ChikenEffector>()) {
        eyesOn_.push_back(hop->transform().position() + glm::vec3(0, 0.4f, 0));
    }
    // Without a point to look at, targets keep their present share; a skin manager with no current
    // ragdoll ends here too, as the hopper is tried only when there is no manager.
    if (eyesOn_.empty()) return;
    const glm::vec3 eye = cam->view().position;
    const float step = fadeSeconds > 0 ? Time::deltaTime() / fadeSeconds : 1.0f;
    // Only what stands between the camera and the walker along z can hide it: most of a level's
    // traffic is out ahead.
    float nearZ = eye.z, farZ = eye.z;
    for (const glm::vec3& p : eyesOn_) {
        nearZ = std::min(nearZ, p.z);
        farZ = std::max(farZ, p.z);
    }
    for (Target& t : targets_) {
        if (!t.object || !t.object->activeInHierarchy()) continue;
        const float z = t.object->transform().position().z;
        bool hides = false;
        // A target outside the z band skips the box tests but still gets goal 1 below, so it fades
        // back in.
        if (z - t.reach <= farZ && z + t.reach >= nearZ)
            for (const auto& box : t.boxes) {
                BoxCollider* b = box.get();
                if (!b || hides) continue;
                const BoxFrame f(*b);
                const glm::vec3 le = f.local(eye);
                // Short of each part: a car touching the walker does not hide it.
                for (const glm::vec3& p : eyesOn_) {
                    const glm::vec3 d = p - eye;
                    const float len = glm::length(d);
                    // The sight line stops 0.5 short of the point: at distance 10 it is tested up
                    // to 9.5. Requiring more than 1 also avoids dividing by a zero length.
                    if (len > 1 && f.hits(le, f.local(p - d * (0.5f / len)))) {
                        hides = true;
                        break;
                    }
                }
            }
        const float goal = hides ? alpha : 1.0f;
        // Exact comparison works because the clamps below land on goal itself.
        if (t.shown == goal) continue;
        // Scaling by 1 - alpha makes the full fade last fadeSeconds: with alpha 0.35, 0.15 s and a
        // 0.015 s frame, step is 0.1 and the share moves 0.065, ten frames from 1 to 0.35.
        t.shown = goal < t.shown ? std::max(goal, t.shown - step * (1 - alpha))
                                 : std::min(goal, t.shown + step * (1 - alpha));
        apply(t);
    }
}

JW_REGISTRATION {
    registerComponent<OccluderFade>("OccluderFade")
        .field("alpha", &OccluderFade::alpha)
        .field("fadeSeconds", &OccluderFade::fadeSeconds);
}

} // namespace jw
