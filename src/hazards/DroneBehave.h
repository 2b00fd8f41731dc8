#pragma once
// On the drone: the first time its trigger touches a collider whose parent is the player's
// centre-of-mass object ("COM"), the drone's slicer and ray switch on. SlicherOFF hides them
// again, and `triggerOneTime` stays set so a later touch does not bring them back.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace jw {

class DroneBehave : public Component {
public:
    Ref<Transform> slicher;
    Ref<Transform> ray;
    bool triggerOneTime = false; // run-time only; never saved, never cleared

    void OnTriggerEnter(Collider& other) override;
    void SlicherON();
    void SlicherOFF();

private:
    void show(bool on);
};

} // namespace jw
