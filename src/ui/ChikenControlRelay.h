#pragma once
// The hop control panel of the interface scene. The hopping player (ChikenMove) lives in the
// level scene, which the interface file cannot reference, so the panel's bindings call this
// relay and it forwards them to the level's ChikenMove. In a level without the hopping player
// the panel hides itself when the level starts; in a level with one it hides the walking
// controls (`steeringControls`: GO, BACK and the joystick) for good, so the hop control is the
// only one there. The interface switches the walking controls' parent on and off during a
// level, never the controls themselves, so hiding them once holds for the whole level.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <vector>

namespace jw {

class ChikenMove;

class ChikenControlRelay : public Component {
public:
    std::vector<Ref<SceneObject>> steeringControls;

    void StartJump();
    void FrontJump();
    void BackJump();
    void StopJump();

    void Start() override;

private:
    ChikenMove* target(const char* op);
};

} // namespace jw
