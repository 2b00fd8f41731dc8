#pragma once
// A blade with a trigger collider that slices car models. When a collider tagged "CarMesh"
// touches it, the model waits until the blade's plane (through `blead`'s position, `blead`'s
// right direction as its normal) has reached well into the body, then the whole visible model
// is cut: the tagged object and every drawn part under it (cabin, roof, wheels, lights). The car
// root's box colliders go off (the car restores its model and colliders at a later lap start),
// the two halves slide to local x +swiftDistince (the model itself) and -swiftDistince (the new
// piece, which carries the far halves of the parts) over `duration`, and both are destroyed
// `duration` from now. The halves stay children of the car, so they drive on with it.
//
// Why wait: the trigger is touched the moment the car's nose meets the thin blade, when the
// plane has hardly entered the body; cutting then slid the whole car aside next to an empty
// half. A model that leaves the blade before the plane gets that far is not cut.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"

#include <vector>

namespace jw {

class MeshCutterKnife : public Component {
public:
    Ref<Transform> blead;
    AssetRef<Material> cutMatrial;
    bool cutOnetime = false; // while set the knife cuts nothing
    float swiftDistince = 1;
    float forwordDistince = 0; // kept for the authored scenes; nothing reads it
    float duration = 1;

    // The plane must have a third of the body's depth along the normal on each side before it
    // cuts: even a fast car spends several frames inside that middle third.
    static constexpr float kMinShare = 1.0f / 3;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Update() override;

private:
    std::vector<Ref<SceneObject>> m_touching; // tagged models on the blade, not cut yet
    // Cuts `model` when the plane is far enough into it; true when it was cut or cannot be.
    bool tryCut(SceneObject& model);
    void cut(SceneObject& model, Transform& blade);
};

} // namespace jw
