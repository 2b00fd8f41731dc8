#pragma once
// The drone offer zone. The player walking in opens the drone offer at once and, half a second
// of game time later, switches on the zone's front and back collider objects. The zone joins
// LevelManager's OnVideoAdActivate at level start and switches itself off the first time that
// fires (any boost offer taken or declined), which also drops a delay still waiting: its two
// collider objects then stay off. Walking in twice before then starts two delays and asks for
// the offer twice.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/tasks/Task.h"

namespace jw {

class DronTrigger : public Component {
public:
    Ref<SceneObject> frontcolider;
    Ref<SceneObject> backColider;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void DeactivateTrigger();
    // Waits `time` seconds of scaled game time, then activates both objects.
    Task FixedDelay(float time, Ref<SceneObject> colider, Ref<SceneObject> colider2);
};

} // namespace jw
