/*
 * Decides when a blade's plane is deep enough in a car body, then splits the body and its parts
 * with that one plane. A touch tries the cut at once; if it is too early the model goes into
 * m_touching, which Update retries each frame and OnTriggerExit prunes. tryCut measures the depth
 * and hands over to cut, and its true result means the model needs no further tries, whether or
 * not anything was cut.
 */
#include "hazards/MeshCutterKnife.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/slicer/Slicer.h"
#include "platform/tween/Tween.h"

#include <algorithm>
#include <limits>

namespace jw {

namespace {

// Signed depth of `model`'s mesh on either side of the plane, in metres along the unit normal.
bool depthAcross(SceneObject& model, glm::vec3 anchor, glm::vec3 unitNormal, float& lo,
                 float& hi) {
    auto* filter = model.GetComponent<MeshFilter>();
    const MeshPtr& mesh = filter ? filter->mesh() : MeshPtr();
    if (!mesh || mesh->positions.empty()) return false;
    const glm::mat4 m = model.transform().localToWorldMatrix();
    // Reversed extremes, so the first vertex replaces both.
    lo = std::numeric_limits<float>::max();
    hi = -lo;
    for (const glm::vec3& p : mesh->positions) {
        // With normal (1, 0, 0) and the anchor at x = 2, a vertex at world x = 5 gives 3 and one
        // at x = 1 gives -1.
        const float d = glm::dot(glm::vec3(m * glm::vec4(p, 1)) - anchor, unitNormal);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return true;
}

// Collects descendants depth first and leaves out `t` itself, which cut slices separately.
void drawnParts(Transform& t, std::vector<SceneObject*>& out) {
    for (int i = 0; i < t.childCount(); ++i) {
        Transform* c = t.GetChild(i);
        SceneObject& o = c->gameObject();
        if (o.GetComponent<MeshFilter>() && o.GetComponent<MeshRenderer>()) out.push_back(&o);
        drawnParts(*c, out);
    }
}

} // namespace

void MeshCutterKnife::OnTriggerEnter(Collider& other) {
    if (cutOnetime) return;
    SceneObject& model = other.gameObject();
    if (!model.CompareTag("CarMesh")) return;
    if (tryCut(model)) return;
    // Keeps one entry per model however often it enters.
    for (const Ref<SceneObject>& r : m_touching)
        if (r.get() == &model) return;
    m_touching.emplace_back(&model);
}

void MeshCutterKnife::OnTriggerExit(Collider& other) {
    SceneObject* model = &other.gameObject();
    std::erase_if(m_touching, [model](const Ref<SceneObject>& r) { return r.get() == model; });
}

void MeshCutterKnife::Update() {
    if (m_touching.empty()) return;
    // Models still waiting are forgotten, so clearing the flag later does not cut them without a
    // new touch.
    if (cutOnetime) {
        m_touching.clear();
        return;
    }
    // Cutting may destroy or reparent objects; work on a copy of the list.
    const std::vector<Ref<SceneObject>> touching = m_touching;
    for (const Ref<SceneObject>& r : touching) {
        SceneObject* model = r.get();
        if (!model || tryCut(*model))
            std::erase_if(m_touching, [&r](const Ref<SceneObject>& x) { return x == r; });
    }
}

bool MeshCutterKnife::tryCut(SceneObject& model) {
    Transform* blade = blead.get();
    if (!blade || !cutMatrial) {
        Log::warnOnce("knife:" + gameObject().path(), "MeshCutterKnife on ", gameObject().path(),
                      ": ", blade ? "cutMatrial" : "blead", " is not set; not cutting");
        // True drops the model from the waiting list; false would retry it every frame with
        // nothing to cut with.
        return true;
    }
    const glm::vec3 n = blade->right();
    float lo = 0, hi = 0;
    if (!depthAcross(model, blade->position(), glm::normalize(n), lo, hi)) {
        cut(model, *blade); // no mesh: the slicer says why, once, and cuts nothing
        return true;
    }
    const float depth = hi - lo;
    // With lo = -1 and hi = 3 the depth is 4 and each side needs 1.33, so the 1 behind the plane
    // is too little and the model waits; at -1.5 and 2.5 it is cut. A plane still outside the body
    // fails too, as one side is then negative.
    if (!(depth > 0) || -lo < kMinShare * depth || hi < kMinShare * depth) return false;
    cut(model, *blade);
    return true;
}

void MeshCutterKnife::cut(SceneObject& model, Transform& blade) {
    // Gathered before the first cut, so the list holds the parts the car had and no new pieces.
    std::vector<SceneObject*> parts;
    drawnParts(model.transform(), parts);
    // Cut returns nulls (and says why) for a model without a mesh: nothing to slide then.
    const glm::vec3 anchor = blade.position(), normal = blade.right();
    const auto pieces = Slicer::Cut(model, anchor, normal, cutMatrial.shared());
    if (!pieces[0] || !pieces[1]) return;
    // The parts' far halves ride on the new piece, so the car comes apart as one picture.
    for (SceneObject* part : parts) {
        const auto halves = Slicer::Cut(*part, anchor, normal, cutMatrial.shared());
        if (halves[1]) halves[1]->transform().SetParent(&pieces[1]->transform(), true);
    }

    // The box colliders are looked for on the parent, so a model without one skips this step.
    if (Transform* car = pieces[0]->transform().parent()) {
        std::vector<BoxCollider*> boxes;
        car->gameObject().GetComponents(boxes);
        for (BoxCollider* b : boxes)
            b->setEnabled(false);
    }
    Tweens::LocalMoveX(pieces[0]->transform(), swiftDistince, duration);
    Tweens::LocalMoveX(pieces[1]->transform(), -swiftDistince, duration);
    // Same delay as the slide, so the halves last until it ends.
    Destroy(pieces[0], duration);
    Destroy(pieces[1], duration);
}

JW_REGISTRATION {
    registerComponent<MeshCutterKnife>("MeshCutterKnife")
        .field("blead", &MeshCutterKnife::blead)
        .field("cutMatrial", &MeshCutterKnife::cutMatrial)
        .field("cutOnetime", &MeshCutterKnife::cutOnetime)
        .field("swiftDistince", &MeshCutterKnife::swiftDistince)
        .field("forwordDistince", &MeshCutterKnife::forwordDistince)
        .field("duration", &MeshCutterKnife::duration);
}

} // namespace jw
