#include "hazards/MeshCutterKnife.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/reflect/Reflect.h"
#include "platform/slicer/Slicer.h"
#include "platform/tween/Tween.h"

namespace jw {

void MeshCutterKnife::OnTriggerEnter(Collider& other) {
    if (cutOnetime) return;
    if (!other.gameObject().CompareTag("CarMesh")) return;
    Transform* blade = blead.get();
    if (!blade || !cutMatrial) {
        Log::warnOnce("knife:" + gameObject().path(), "MeshCutterKnife on ", gameObject().path(),
                      ": ", blade ? "cutMatrial" : "blead", " is not set; not cutting");
        return;
    }
    // Cut returns nulls (and says why) for a model without a mesh: nothing to slide then.
    const auto pieces =
        Slicer::Cut(other.gameObject(), blade->position(), blade->right(), cutMatrial.shared());
    if (!pieces[0] || !pieces[1]) return;

    if (Transform* car = pieces[0]->transform().parent()) {
        std::vector<BoxCollider*> boxes;
        car->gameObject().GetComponents(boxes);
        for (BoxCollider* b : boxes)
            b->setEnabled(false);
    }
    Tweens::LocalMoveX(pieces[0]->transform(), swiftDistince, duration);
    Tweens::LocalMoveX(pieces[1]->transform(), -swiftDistince, duration);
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
