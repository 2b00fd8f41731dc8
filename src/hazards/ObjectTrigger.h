#pragma once
// A floor pad. While the player stands on it, it shows `greenMat` and drives a slicer blade or
// the drone (both ObstacleBhaviour obstacles); when the player steps off it shows `whiteMat` and
// lets go. It counts nothing: every entry and every exit of a collider tagged "Player" repeats
// the whole reaction, so a second entry starts a second tween chain on the blade.
//
//   Slicher  on: Activate the blade          off: a Move blade slides home (MoveToStartAndStay)
//   Drone    on: Activate the drone (Follow)  off: slicer off, drone to its end point, and the
//                                                  pad switches itself off for good

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"

namespace jw {

class MeshRenderer;

class ObjectTrigger : public Component {
public:
    enum class TriggerType { None = 0, Slicher = 1, Drone = 2 };

    TriggerType objectTrigger = TriggerType::None;
    Ref<SceneObject> Blead;
    Ref<SceneObject> Dron;
    Ref<MeshRenderer> selfMesh;
    AssetRef<Material> greenMat;
    AssetRef<Material> whiteMat;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void ActivateSlicher();
    void ActivateDrone();

private:
    void show(const AssetRef<Material>& m);
    template <class T> T* on(const Ref<SceneObject>& o, const char* field, const char* className);
};

} // namespace jw
