#pragma once
// A blade with a trigger collider that slices car models. When a collider tagged "CarMesh"
// enters, the model is cut along the plane through `blead`'s position with `blead`'s right
// direction as its normal, the car root's box colliders go off (the car restores its model and
// colliders at a later lap start), the two halves slide to local x +swiftDistince (the model
// itself) and -swiftDistince (the new piece) over `duration`, and both are destroyed
// `duration` from now. The halves stay children of the car, so they drive on with it.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"

namespace jw {

class MeshCutterKnife : public Component {
public:
    Ref<Transform> blead;
    AssetRef<Material> cutMatrial;
    bool cutOnetime = false; // while set the knife cuts nothing
    float swiftDistince = 1;
    float forwordDistince = 0; // kept for the authored scenes; nothing reads it
    float duration = 1;

    void OnTriggerEnter(Collider& other) override;
};

} // namespace jw
