#pragma once
// The self-balancing walking ragdoll. Nothing calls it: the engine runs its set-up when it is
// created (Awake), its frame update (Update: joystick, centre of mass, balance, standing up)
// and its leg stepping (FixedUpdate, every physics step). Steering only pushes the body; the
// controller watches the centre of mass run ahead of or behind the feet, leans the upper body,
// stiffens or releases the trunk and swings the legs after it.
//
// Body parts (PlayerParts, and JointParts for 0 to 9; every jointed part has a Rigidbody and a
// collider): 0 upper body, 1 hips, 2 right arm, 3 left arm, 4 right thigh, 5 right shin,
// 6 right foot, 7 left thigh, 8 left shin, 9 left foot, 10 the centre-of-mass marker "COM"
// (no joint; its second child is the drone point). Positions are world positions; ahead means
// a larger z.
//
// Target rotations are joint-space quaternions (ConfigurableJoint.h). Two edits are used:
//   lean(part, L, rate): target = quatLerp(q, (L, q.y, q.z, q.w), clamp01(rate × physics step))
//                        — the blend factor is the physics step length even in the frame update
//   addX(part, d):       target.x += d, not normalised (the joint normalises before use)
//
// [SECTION] Leg state, per physics step (FixedUpdate), d = LegsHeight, m = legRotateModifier
//   Ready ──WalkF & zR<zL / WalkB & zR>zL──▶ Right step ──timer > TimeStep──▶ Left step (next step)
//   Ready ──WalkF & zR>zL / WalkB & zR<zL──▶ Left step  ──timer > TimeStep──▶ Right step (same step)
//   any ──a frame with neither WalkF nor WalkB──▶ Ready (flags cleared, timers 0)
//   Forward step, per physics step: right: thigh +m·d, shin −0.08·d, left thigh −0.01·d;
//                                   left: thigh +m then −0.01·d, shin −0.08·d, right thigh −0.01·d
//   Backward step: the stepping thigh is left alone; its shin −0.08·d, the other thigh +0.01·d.
//   A leg not stepping blends back to rest: thigh at rate 8, shin at rate 17.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/ConfigurableJoint.h"
#include "player/Footfalls.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Joystick.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace jw {

class RagdallControlar : public Component {
public:
    // Authored
    std::vector<Ref<SceneObject>> PlayerParts;      // 11 parts, table above
    std::vector<Ref<ConfigurableJoint>> JointParts; // joints of parts 0 to 9
    Ref<Joystick> joystick;                         // found at run time when missing
    float movementModifier = 1;
    float TouchForce = 0;
    Ref<Rigidbody> palvice; // the pelvis body the joystick pushes
    float FallFactor = 0;   // forward margin of the falling test; backward is FallFactor + 0.2
    float TimeStep = 0;     // seconds per leg step
    float legRotateModifier = 0.6f;
    // Planted feet (off unless authored): every physics step, a leg that is not stepping takes
    // the stance drives on its hip's swing (thigh X) and its knee, and its foot the stance
    // friction; the stepping leg has the drives its joints were authored with and the swing
    // friction. A stiff standing leg would drag its foot along under a body passing over it.
    bool plantStance = false;
    JointDrive stanceThighDrive, stanceShinDrive;
    float stanceFootFriction = 1, swingFootFriction = 1;

    // Every frame
    glm::vec3 COM{0};
    float LegsHeight = 1;
    bool WalkF = false, WalkB = false, Falling = false, Fall = false;

    // Leg state (FixedUpdate; reset by a standing frame)
    bool StepR = false, StepL = false, Flag_Leg_R = false, Flag_Leg_L = false;
    float Step_R_Time = 0, Step_L_Time = 0;

    // At creation
    glm::quat StartLegR1{1, 0, 0, 0}, StartLegR2{1, 0, 0, 0}, StartLegL1{1, 0, 0, 0}, StartLegL2{1, 0, 0, 0};
    JointDrive Spring0, Spring100, Spring600, Spring640;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    // The lying test also holds for a figure that sits or kneels: its hips below this share of
    // their height above the lower foot at creation (standing). Such a figure keeps its trunk's
    // drives while it stands up; only one lying flat goes limp.
    static constexpr float kSittingShare = 0.55f;

private:
    float standingHipsHeight_ = 0; // at creation
    struct Swing {
        JointDrive thighX, shinX, shinYZ;
    };
    Swing swingR_, swingL_;          // the legs' authored drives, recorded at creation
    float feetFriction_[2] = {1, 1}; // the feet's authored friction (right, left)
    void plantStanceLegs();
    void readJoystick();
    void computeCentreOfMass();
    void balance();
    void standUp();
    float hipsAboveFeet() const;

    ConfigurableJoint& joint(int part) const { return *JointParts[size_t(part)]; }
    glm::vec3 partPosition(int part) const { return PlayerParts[size_t(part)]->transform().position(); }
    void lean(int part, float l, float rate);
    void blendTo(int part, glm::quat rest, float rate);
    void addX(int part, float d);
    void setDrives(int part, const JointDrive& x, const JointDrive& yz);
    Footfalls footfalls_;
};

} // namespace jw
