#pragma once
// A car hit: the balance controller is switched off at once and, one frame later, every joint of
// the body is let go so the parts tumble apart.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/tasks/Task.h"

#include <vector>

namespace jw {

class ConfigurableJoint;

class AccidentEffector : public Component {
public:
    std::vector<Ref<ConfigurableJoint>> joints;

    // Design-time command: every configurable joint of this object and its descendants, in
    // hierarchy order (inactive ones included: the skins are authored inactive).
    void GetJoints();
    void DisPlace();

private:
    Task Impectdisplacemence();
};

} // namespace jw
