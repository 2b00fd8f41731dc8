#include "player/AccidentEffector.h"

#include "platform/physics/ConfigurableJoint.h"
#include "platform/reflect/Reflect.h"
#include "player/RagdallControlar.h"

namespace jw {

void AccidentEffector::GetJoints() {
    std::vector<ConfigurableJoint*> found;
    gameObject().GetComponentsInChildren(found, true);
    joints.assign(found.begin(), found.end());
}

void AccidentEffector::DisPlace() {
    if (auto* rc = gameObject().GetComponent<RagdallControlar>()) rc->setEnabled(false);
    StartCoroutine(Impectdisplacemence());
}

// One frame after the hit (the balance controller is off by then) every joint lets go: it is
// held to the world at its own position with every motion free, so nothing holds the parts.
Task AccidentEffector::Impectdisplacemence() {
    co_await WaitSeconds(0);
    for (auto& j : joints) {
        ConfigurableJoint* joint = j.get();
        if (!joint) continue;
        joint->connectedBody.reset();
        joint->connectedAnchor = joint->transform().position();
        joint->FreeAllMotions();
        Transform& t = joint->transform();
        if (t.childCount() > 0) t.GetChild(0)->gameObject().SetActive(true);
    }
}

JW_REGISTRATION {
    registerComponent<AccidentEffector>("AccidentEffector")
        .field("joints", &AccidentEffector::joints)
        .op("DisPlace", &AccidentEffector::DisPlace)
        .command("GetJoints", &AccidentEffector::GetJoints);
}

} // namespace jw
