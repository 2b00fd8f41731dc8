#include "player/AccidentEffector.h"

#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"
#include "player/RagdallControlar.h"

#include <algorithm>

namespace jw {

namespace {
// 1/s, given to the freed parts. Capsules and boxes roll and slide on a road for ever, a body
// does not: a car throws the parts at up to 12 m/s, and without these they were 10 to 16 m down
// the road two seconds later, out of the picture (with them they lie within about 5 m of each
// other). Much more spin drag and a torso dropped on its end stays standing there, like a peg.
constexpr float kLimbSpinDrag = 2.5f, kLimbDrag = 1.0f;
} // namespace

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
// Its drives go too. A joint on the world that kept them would hold its part at the orientation
// it had in the world, so the upper body and the legs would slide away standing up, like pegs,
// instead of tumbling.
Task AccidentEffector::Impectdisplacemence() {
    co_await WaitSeconds(0);
    for (auto& j : joints) {
        ConfigurableJoint* joint = j.get();
        if (!joint) continue;
        joint->connectedBody.reset();
        joint->connectedAnchor = joint->transform().position();
        joint->FreeAllMotions();
        joint->angularXDrive = joint->angularYZDrive = JointDrive{0, 0, joint->angularXDrive.maximumForce};
        if (auto* rb = joint->gameObject().GetComponent<Rigidbody>()) {
            rb->angularDrag = std::max(rb->angularDrag, kLimbSpinDrag);
            rb->drag = std::max(rb->drag, kLimbDrag);
        }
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
