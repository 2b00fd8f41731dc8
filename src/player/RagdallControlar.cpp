#include "player/RagdallControlar.h"

#include "platform/core/Engine.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jw {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kUpperBody = 0, kHips = 1, kArmR = 2, kArmL = 3, kThighR = 4, kShinR = 5, kFootR = 6, kThighL = 7,
              kShinL = 8, kFootL = 9, kMarker = 10;
} // namespace

// [SECTION] Target rotation edits

void RagdallControlar::lean(int part, float l, float rate) {
    ConfigurableJoint& j = joint(part);
    const glm::quat q = j.targetRotation;
    const glm::quat p(q.w, l, q.y, q.z); // same y, z, w; not normalised
    j.targetRotation = quatLerp(q, p, clamp01(rate * Time::fixedDeltaTime()));
}

void RagdallControlar::blendTo(int part, glm::quat rest, float rate) {
    ConfigurableJoint& j = joint(part);
    j.targetRotation = quatLerp(j.targetRotation, rest, clamp01(rate * Time::fixedDeltaTime()));
}

void RagdallControlar::addX(int part, float d) { joint(part).targetRotation.x += d; }

void RagdallControlar::setDrives(int part, const JointDrive& x, const JointDrive& yz) {
    joint(part).angularXDrive = x;
    joint(part).angularYZDrive = yz;
}

// [SECTION] Set-up

void RagdallControlar::Awake() {
    auto colliderOf = [&](int part) { return PlayerParts[size_t(part)]->GetComponent<Collider>(); };
    Physics::IgnoreCollision(*colliderOf(kArmR), *colliderOf(kThighR));
    Physics::IgnoreCollision(*colliderOf(kArmL), *colliderOf(kThighL));

    StartLegR1 = joint(kThighR).targetRotation;
    StartLegR2 = joint(kShinR).targetRotation;
    StartLegL1 = joint(kThighL).targetRotation;
    StartLegL2 = joint(kShinL).targetRotation;

    standingHipsHeight_ = hipsAboveFeet();
    swingR_ = {joint(kThighR).angularXDrive, joint(kShinR).angularXDrive, joint(kShinR).angularYZDrive};
    swingL_ = {joint(kThighL).angularXDrive, joint(kShinL).angularXDrive, joint(kShinL).angularYZDrive};
    for (int i : {0, 1})
        if (Collider* c = PlayerParts[size_t(i ? kFootL : kFootR)]->GetComponent<Collider>()) feetFriction_[i] = c->friction;

    Spring0 = {0, 0, kInf};
    Spring100 = {100, 0, kInf};
    Spring600 = {600, 100, kInf};
    Spring640 = {640, 0, kInf};
}

// A figure let go (a car hit) tumbles on the feet it was built with: a gliding swing foot would
// skate away from the rest of the body. The drives stay as they were.
void RagdallControlar::OnDisable() {
    if (!plantStance || PlayerParts.size() <= size_t(kFootL)) return;
    for (int i : {0, 1}) {
        const Ref<SceneObject>& foot = PlayerParts[size_t(i ? kFootL : kFootR)];
        if (!foot) continue; // the scene is ending and the foot has gone first
        if (Collider* c = foot->GetComponent<Collider>()) c->friction = feetFriction_[i];
    }
}

// [SECTION] Frame update

void RagdallControlar::Update() {
    readJoystick();
    computeCentreOfMass();
    PlayerParts[kMarker]->transform().setPosition(COM);
    balance();
    if (!WalkF && !WalkB) {
        // Standing: the centre of mass is between the feet along z.
        Flag_Leg_R = Flag_Leg_L = StepR = StepL = false;
        Step_R_Time = Step_L_Time = 0;
        lean(kUpperBody, -0.1f, 6);
    }
}

void RagdallControlar::readJoystick() {
    if (!joystick) {
        joystick = FindObjectOfType<Joystick>();
        if (!joystick) return; // searched again next frame
    }
    const float h = joystick->Horizontal();
    if (!(std::abs(h) > 0.2f)) return;
    palvice->AddForce(transform().forward() * h * movementModifier * TouchForce * Time::deltaTime(),
                      ForceMode::VelocityChange);
}

void RagdallControlar::computeCentreOfMass() {
    glm::vec3 sum(0);
    float mass = 0;
    for (int i = 0; i < 10; ++i) {
        const float m = PlayerParts[size_t(i)]->GetComponent<Rigidbody>()->mass;
        sum += m * partPosition(i); // the object's pivot, not the body's own centre of mass
        mass += m;
    }
    COM = sum / mass;
}

void RagdallControlar::balance() {
    const float zC = partPosition(kMarker).z;
    const float zR = partPosition(kFootR).z;
    const float zL = partPosition(kFootL).z;

    WalkB = zC < zR && zC < zL;
    if (WalkB) lean(kUpperBody, -0.1f, 6);
    WalkF = zC > zR && zC > zL;
    if (WalkF) lean(kUpperBody, 0, 6);

    const float back = FallFactor + 0.2f;
    Falling = (zC > zR + FallFactor && zC > zL + FallFactor) || (zC < zR - back && zC < zL - back);
    if (!Falling) {
        setDrives(kHips, Spring600, Spring600);
        LegsHeight = 1;
        lean(kArmR, 0, 6);
        lean(kArmL, 0, 6);
        setDrives(kArmR, Spring0, Spring100);
        setDrives(kArmL, Spring0, Spring100);
    } else {
        setDrives(kHips, Spring0, Spring0); // the trunk goes limp
        LegsHeight = 5;
    }

    // Lying: the upper body down at hip height. A figure that sits or kneels keeps its upper body
    // above its hips and would never count as lying, so it would never stand up again: it counts
    // too, by its hips having sunk towards its feet. Only a figure lying flat lets its trunk go
    // limp; a sitting one that did toppled over and lay there, one that keeps it stands up.
    const bool flat = partPosition(kHips).y >= partPosition(kUpperBody).y - 0.1f;
    Fall = flat || (standingHipsHeight_ > 0 && hipsAboveFeet() < kSittingShare * standingHipsHeight_);
    if (Fall) {
        if (flat) setDrives(kHips, Spring0, Spring0);
        standUp();
    }
}

float RagdallControlar::hipsAboveFeet() const {
    return partPosition(kHips).y - std::min(partPosition(kFootR).y, partPosition(kFootL).y);
}

// Once per frame while lying: the arms stiffen and swing up to push the body.
void RagdallControlar::standUp() {
    if (WalkF) {
        setDrives(kArmR, Spring640, Spring640);
        setDrives(kArmL, Spring640, Spring640);
        lean(kUpperBody, -0.1f, 6);
        if (joint(kArmR).targetRotation.x < 1.7f) addX(kArmR, 0.07f);
        if (joint(kArmL).targetRotation.x < 1.7f) addX(kArmL, 0.07f);
    }
    if (WalkB) {
        setDrives(kArmR, Spring640, Spring640);
        setDrives(kArmL, Spring640, Spring640);
        if (joint(kArmR).targetRotation.x > -1.7f) addX(kArmR, -0.09f);
        if (joint(kArmL).targetRotation.x > -1.7f) addX(kArmL, -0.09f);
    }
}

// [SECTION] Leg stepping

void RagdallControlar::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    const float zR = partPosition(kFootR).z;
    const float zL = partPosition(kFootL).z;
    footfalls_.step(partPosition(kFootR).y, partPosition(kFootL).y, Fall);
    const float d = LegsHeight;
    const float m = legRotateModifier;

    if (WalkF) {
        if (zR < zL && !StepL && !Flag_Leg_R) StepR = Flag_Leg_R = Flag_Leg_L = true;
        if (zR > zL && !StepR && !Flag_Leg_L) StepL = Flag_Leg_R = Flag_Leg_L = true;
    }
    if (WalkB) {
        if (zR > zL && !StepL && !Flag_Leg_R) StepR = Flag_Leg_R = Flag_Leg_L = true;
        if (zR < zL && !StepR && !Flag_Leg_L) StepL = Flag_Leg_R = Flag_Leg_L = true;
    }

    if (StepL) {
        Step_L_Time += dt;
        if (WalkF) {
            addX(kThighL, m);
            addX(kThighL, -0.01f * d);
            addX(kShinL, -0.08f * d);
            addX(kThighR, -0.01f * d);
        }
        if (WalkB) {
            addX(kShinL, -0.08f * d);
            addX(kThighR, 0.01f * d);
        }
        if (Step_L_Time > TimeStep) {
            Step_L_Time = 0;
            StepL = false;
            StepR = true;
        }
    } else {
        blendTo(kThighL, StartLegL1, 8);
        blendTo(kShinL, StartLegL2, 17);
    }

    if (StepR) {
        Step_R_Time += dt;
        if (WalkF) {
            addX(kThighR, m * d);
            addX(kShinR, -0.08f * d);
            addX(kThighL, -0.01f * d);
        }
        if (WalkB) {
            addX(kShinR, -0.08f * d);
            addX(kThighL, 0.01f * d);
        }
        if (Step_R_Time > TimeStep) {
            Step_R_Time = 0;
            StepR = false;
            StepL = true;
        }
    } else {
        blendTo(kThighR, StartLegR1, 8);
        blendTo(kShinR, StartLegR2, 17);
    }
    plantStanceLegs();
}

// A leg that bears the weight (every leg but the stepping one) lets its hip give, so that the
// body passes over a planted foot instead of dragging it, and its foot grips; the stepping leg
// swings with the drives it was authored with and its foot glides.
void RagdallControlar::plantStanceLegs() {
    if (!plantStance) return;
    auto leg = [&](int thigh, int shin, int foot, bool stepping, const Swing& swing) {
        joint(thigh).angularXDrive = stepping ? swing.thighX : stanceThighDrive;
        joint(shin).angularXDrive = stepping ? swing.shinX : stanceShinDrive;
        joint(shin).angularYZDrive = stepping ? swing.shinYZ : stanceShinDrive;
        if (Collider* c = PlayerParts[size_t(foot)]->GetComponent<Collider>())
            c->friction = stepping ? swingFootFriction : stanceFootFriction;
    };
    leg(kThighR, kShinR, kFootR, StepR, swingR_);
    leg(kThighL, kShinL, kFootL, StepL, swingL_);
}

JW_REGISTRATION {
    registerComponent<RagdallControlar>("RagdallControlar")
        .field("PlayerParts", &RagdallControlar::PlayerParts)
        .field("JointParts", &RagdallControlar::JointParts)
        .field("joystick", &RagdallControlar::joystick)
        .field("movementModifier", &RagdallControlar::movementModifier)
        .field("TouchForce", &RagdallControlar::TouchForce)
        .field("palvice", &RagdallControlar::palvice)
        .field("COM", &RagdallControlar::COM)
        .field("FallFactor", &RagdallControlar::FallFactor)
        .field("LegsHeight", &RagdallControlar::LegsHeight)
        .field("TimeStep", &RagdallControlar::TimeStep)
        .field("legRotateModifier", &RagdallControlar::legRotateModifier)
        .field("plantStance", &RagdallControlar::plantStance)
        .field("stanceThighDrive", &RagdallControlar::stanceThighDrive)
        .field("stanceShinDrive", &RagdallControlar::stanceShinDrive)
        .field("stanceFootFriction", &RagdallControlar::stanceFootFriction)
        .field("swingFootFriction", &RagdallControlar::swingFootFriction)
        .field("WalkF", &RagdallControlar::WalkF)
        .field("WalkB", &RagdallControlar::WalkB)
        .field("Falling", &RagdallControlar::Falling)
        .field("Fall", &RagdallControlar::Fall)
        .field("StepR", &RagdallControlar::StepR)
        .field("StepL", &RagdallControlar::StepL)
        .field("Flag_Leg_R", &RagdallControlar::Flag_Leg_R)
        .field("Flag_Leg_L", &RagdallControlar::Flag_Leg_L)
        .field("Step_R_Time", &RagdallControlar::Step_R_Time)
        .field("Step_L_Time", &RagdallControlar::Step_L_Time)
        .field("StartLegR1", &RagdallControlar::StartLegR1)
        .field("StartLegR2", &RagdallControlar::StartLegR2)
        .field("StartLegL1", &RagdallControlar::StartLegL1)
        .field("StartLegL2", &RagdallControlar::StartLegL2)
        .field("Spring0", &RagdallControlar::Spring0)
        .field("Spring100", &RagdallControlar::Spring100)
        .field("Spring600", &RagdallControlar::Spring600)
        .field("Spring640", &RagdallControlar::Spring640);
}

} // namespace jw
