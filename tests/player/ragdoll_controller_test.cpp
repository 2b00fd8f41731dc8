// RagdallControlar's logic on a figure whose parts are placed by hand: the parts are kinematic
// (they stay where a test puts them) and the controller's callbacks are called directly, so
// every frame update and physics step is exactly the one under test.
//
// Masses 4, 2, 1, 1 (upper body, hips, arms), 2, 1, 1 (right leg), 2, 1, 1 (left leg) make 16 kg,
// so a centre of mass of dyadic positions is exact and the boundary cases are the real ones.

#include "support/TestWorld.h"

#include "platform/core/MathUtil.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Joystick.h"
#include "player/RagdallControlar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

using namespace jw;
using jw::test::TestWorld;

namespace {

constexpr int kUpper = 0, kHips = 1, kArmR = 2, kArmL = 3, kThighR = 4, kShinR = 5, kFootR = 6, kThighL = 7,
              kShinL = 8, kFootL = 9;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Rest targets of the legs as authored: thighs ±0.07, shins −0.05 (x of an unnormalised quaternion
// is fine: the joint normalises).
std::string scene(const std::string& controllerExtra = "") {
    const float masses[10] = {4, 2, 1, 1, 2, 1, 1, 2, 1, 1};
    const char* targets[10] = {"", "", "", "", R"(,"targetRotation":[0.07,0,0,1])", R"(,"targetRotation":[-0.05,0,0,1])",
                               "", R"(,"targetRotation":[-0.07,0,0,1])", R"(,"targetRotation":[-0.05,0,0,1])", ""};
    std::string parts, refs, joints;
    for (int i = 0; i < 10; ++i) {
        const int id = 10 + i;
        parts += R"({"id":)" + std::to_string(id) + R"(,"name":"P)" + std::to_string(i) + R"(","components":[
            {"type":"Rigidbody","mass":)" + std::to_string(int(masses[i])) + (i == kHips ? R"(,"useGravity":false)" : R"(,"isKinematic":true)") + R"(},
            {"type":"BoxCollider","size":[0.1,0.1,0.1]},{"type":"ConfigurableJoint")" + targets[i] + "}]},";
        refs += R"({"ref":)" + std::to_string(id) + "},";
        joints += R"({"ref":)" + std::to_string(id) + R"(,"component":"ConfigurableJoint"})" + (i < 9 ? "," : "");
    }
    parts += R"({"id":20,"name":"COM","children":[{"id":21,"name":"CameraTarget"},{"id":22,"name":"DronePoint"}]})";
    refs += R"({"ref":20})";
    return R"({"objects":[{"id":1,"name":"Ragdoll","components":[{"type":"RagdallControlar",
        "PlayerParts":[)" + refs + R"(],"JointParts":[)" + joints + R"(],
        "palvice":{"ref":11,"component":"Rigidbody"},"TouchForce":4,"FallFactor":0.5,"TimeStep":0.09)" + controllerExtra + R"(}],
        "children":[)" + parts + "]}]}";
}

struct Figure : TestWorld {
    RagdallControlar* c = nullptr;

    explicit Figure(const std::string& controllerExtra = "") {
        load(scene(controllerExtra));
        c = get<RagdallControlar>("Ragdoll");
        stand();
    }
    Transform& part(int i) const { return c->PlayerParts[size_t(i)]->transform(); }
    ConfigurableJoint& joint(int i) const { return *c->JointParts[size_t(i)]; }
    glm::quat& target(int i) const { return joint(i).targetRotation; }

    // Upper body, hips and arms (8 kg) at z = trunk, thighs and shins (6 kg) at z = legs, the
    // feet (1 kg each) at zR and zL: the centre of mass is (8 trunk + 6 legs + zR + zL) / 16.
    void place(float trunk, float legs, float zR, float zL) const {
        for (int i : {kUpper, kHips, kArmR, kArmL}) setZ(i, trunk);
        for (int i : {kThighR, kShinR, kThighL, kShinL}) setZ(i, legs);
        setZ(kFootR, zR);
        setZ(kFootL, zL);
    }
    void setZ(int i, float z) const {
        glm::vec3 p = part(i).position();
        p.z = z;
        part(i).setPosition(p);
    }
    void setY(int i, float y) const {
        glm::vec3 p = part(i).position();
        p.y = y;
        part(i).setPosition(p);
    }
    // Upright: the upper body a metre above the hips, everything level at z = 0.
    void stand() const {
        for (int i = 0; i < 10; ++i) part(i).setPosition({0, i == kUpper ? 2.0f : 1.0f, 0});
    }
    void frameUpdate() const { c->Update(); }
    void physicsStep() const { c->FixedUpdate(); }
};

} // namespace

TEST(RagdallControlar, SetUpRecordsRestPosesBuildsPresetsAndIgnoresArmThighPairs) {
    Figure f;
    EXPECT_EQ(f.c->StartLegR1, glm::quat(1, 0.07f, 0, 0));
    EXPECT_EQ(f.c->StartLegR2, glm::quat(1, -0.05f, 0, 0));
    EXPECT_EQ(f.c->StartLegL1, glm::quat(1, -0.07f, 0, 0));
    EXPECT_EQ(f.c->StartLegL2, glm::quat(1, -0.05f, 0, 0));
    EXPECT_EQ(f.c->Spring0, (JointDrive{0, 0, kInf}));
    EXPECT_EQ(f.c->Spring100, (JointDrive{100, 0, kInf}));
    EXPECT_EQ(f.c->Spring600, (JointDrive{600, 100, kInf}));
    EXPECT_EQ(f.c->Spring640, (JointDrive{640, 0, kInf}));
    auto col = [&](int i) -> Collider& { return *f.c->PlayerParts[size_t(i)]->GetComponent<Collider>(); };
    EXPECT_TRUE(Physics::GetIgnoreCollision(col(kArmR), col(kThighR)));
    EXPECT_TRUE(Physics::GetIgnoreCollision(col(kArmL), col(kThighL)));
    EXPECT_FALSE(Physics::GetIgnoreCollision(col(kArmR), col(kThighL)));
}

TEST(RagdallControlar, WalkingFlagsCompareTheCentreOfMassStrictlyWithBothFeet) {
    struct Case {
        const char* what;
        float trunk, legs, zR, zL;
        float com;
        bool walkF, walkB;
    };
    const Case cases[] = {
        {"ahead of both feet", 1, 1, 0, 0.25f, 0.890625f, true, false},
        {"behind both feet", -1, -1, 0, 0.25f, -0.859375f, false, true},
        {"between the feet", 0.125f, 0.125f, 0, 0.25f, 0.125f, false, false},
        {"level with the front foot", 0.5625f, 0.5f, 0.5f, 0, 0.5f, false, false},
        {"level with both feet", 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Figure f;
        f.place(k.trunk, k.legs, k.zR, k.zL);
        f.frameUpdate();
        EXPECT_EQ(f.c->COM.z, k.com);
        EXPECT_EQ(f.part(10).position(), f.c->COM); // the marker is put on it
        EXPECT_EQ(f.c->WalkF, k.walkF);
        EXPECT_EQ(f.c->WalkB, k.walkB);
    }
}

TEST(RagdallControlar, FallingStartsBeyondTheMarginsAheadAndFurtherBehind) {
    struct Case {
        const char* what;
        float trunk; // legs at 0, both feet at 0: centre of mass = trunk / 2
        bool falling;
    };
    const float tiny = std::ldexp(1.0f, -10);
    const Case cases[] = {
        {"ahead by exactly FallFactor", 1, false},
        {"ahead by a bit more", 1 + tiny, true},
        {"behind by more than FallFactor, less than FallFactor + 0.2", -1.25f, false},
        {"behind by more than FallFactor + 0.2", -1.5f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Figure f;
        f.place(k.trunk, 0, 0, 0);
        f.frameUpdate();
        EXPECT_EQ(f.c->Falling, k.falling);
        EXPECT_EQ(f.c->LegsHeight, k.falling ? 5 : 1);
        // Falling makes the trunk limp; balanced it is held, and the arms relax.
        EXPECT_EQ(f.joint(kHips).angularXDrive, k.falling ? f.c->Spring0 : f.c->Spring600);
        EXPECT_EQ(f.joint(kHips).angularYZDrive, k.falling ? f.c->Spring0 : f.c->Spring600);
        if (!k.falling) {
            EXPECT_EQ(f.joint(kArmL).angularXDrive, f.c->Spring0);
            EXPECT_EQ(f.joint(kArmL).angularYZDrive, f.c->Spring100);
        }
    }
}

TEST(RagdallControlar, LyingIncludesEqualityAndStandsUpWithTheArms) {
    struct Case {
        const char* what;
        float trunk; // as above: 1.5 is beyond the falling margin ahead, −1.5 behind
        float hipsY; // the upper body is at 1
        float armBefore, armAfter;
        bool lying;
    };
    const float exactly = 1.0f - 0.1f; // computed as the controller computes it
    const Case cases[] = {
        {"upright", 1.5f, 0.0f, 1.69f, 1.69f, false},
        {"hips just more than 0.1 below", 1.5f, std::nextafter(exactly, 0.0f), 1.69f, 1.69f, false},
        {"hips exactly 0.1 below, falling forward", 1.5f, exactly, 1.69f, 1.76f, true},
        {"arms past the forward limit", 1.5f, exactly, 1.70f, 1.70f, true},
        {"hips above the upper body, falling backward", -1.5f, 1.3f, -1.69f, -1.78f, true},
        {"arms past the backward limit", -1.5f, 1.3f, -1.70f, -1.70f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Figure f;
        f.place(k.trunk, 0, 0, 0);
        f.setY(kUpper, 1.0f);
        f.setY(kHips, k.hipsY);
        f.target(kArmR).x = f.target(kArmL).x = k.armBefore;
        f.frameUpdate();
        EXPECT_EQ(f.c->Fall, k.lying);
        EXPECT_TRUE(f.c->Falling); // no arm blend: the additions show as they are
        EXPECT_NEAR(f.target(kArmR).x, k.armAfter, 1e-6f);
        EXPECT_NEAR(f.target(kArmL).x, k.armAfter, 1e-6f);
        EXPECT_EQ(f.joint(kHips).angularXDrive, f.c->Spring0);
        if (k.lying) {
            EXPECT_EQ(f.joint(kArmR).angularYZDrive, f.c->Spring640);
        }
    }
    // Lying with the centre of mass between the feet: only the hips go limp.
    Figure f;
    f.place(0.125f, 0.125f, 0, 0.25f);
    f.setY(kUpper, 1.0f);
    f.setY(kHips, 1.0f);
    f.target(kArmR).x = 0.5f;
    f.frameUpdate();
    EXPECT_TRUE(f.c->Fall);
    EXPECT_EQ(f.joint(kHips).angularXDrive, f.c->Spring0);
    EXPECT_EQ(f.joint(kArmR).angularXDrive, f.c->Spring0); // as balanced, not Spring640
    EXPECT_LT(f.target(kArmR).x, 0.5f);                  // blended towards 0, nothing added
}

TEST(RagdallControlar, JoystickPushesOutsideTheDeadZoneAndIsSearchedForUntilFound) {
    struct Case {
        float h;
        bool push;
    };
    for (const Case k : {Case{0.2f, false}, Case{-0.2f, false}, Case{0.21f, true}, Case{-0.21f, true}, Case{0, false}}) {
        SCOPED_TRACE(k.h);
        Figure f;
        // Frames of 5 ms: together shorter than a physics step, so only the push moves the pelvis.
        f.frame(0.005f); // no joystick anywhere yet: nothing, and no harm
        EXPECT_FALSE(f.c->joystick);
        SceneObject::Create("Pad")->AddComponent<Joystick>()->setExternal({k.h, 0});
        auto* palvice = f.c->palvice.get();
        const glm::vec3 before = palvice->velocity();
        f.frame(0.005f); // found this frame
        EXPECT_TRUE(f.c->joystick);
        const float dv = palvice->velocity().z - before.z;
        EXPECT_NEAR(dv, k.push ? k.h * 1 * 4 * 0.005f : 0, 1e-7f); // h × modifier × TouchForce × dt
    }
}

TEST(RagdallControlar, FirstStepGoesToTheTrailingLeg) {
    struct Case {
        const char* what;
        bool walkF, walkB;
        float zR, zL;
        bool stepR, stepL;
    };
    const Case cases[] = {
        {"forward, right foot behind", true, false, 0, 0.25f, true, false},
        {"forward, left foot behind", true, false, 0.25f, 0, false, true},
        {"backward, right foot ahead", false, true, 0.25f, 0, true, false},
        {"backward, left foot ahead", false, true, 0, 0.25f, false, true},
        {"forward, feet level", true, false, 0.25f, 0.25f, false, false},
        {"backward, feet level", false, true, 0.25f, 0.25f, false, false},
        {"standing", false, false, 0, 0.25f, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Figure f;
        f.setZ(kFootR, k.zR);
        f.setZ(kFootL, k.zL);
        f.c->WalkF = k.walkF;
        f.c->WalkB = k.walkB;
        f.physicsStep();
        EXPECT_EQ(f.c->StepR, k.stepR);
        EXPECT_EQ(f.c->StepL, k.stepL);
        EXPECT_EQ(f.c->Flag_Leg_R, k.stepR || k.stepL);
        EXPECT_EQ(f.c->Flag_Leg_L, k.stepR || k.stepL);
    }
}

TEST(RagdallControlar, StepsAlternateOnTheTimerUntilAStandingFrame) {
    for (float step : {0.02f, 0.004f}) {
        SCOPED_TRACE(step);
        Figure f;
        Time::setFixedDeltaTime(step);
        // A step lasts the first whole number of physics steps whose sum exceeds TimeStep (0.09 s).
        const int perStep = step > 0.01f ? 5 : 23;
        f.setZ(kFootR, 0);
        f.setZ(kFootL, 0.25f);
        f.c->WalkF = true;
        std::string legs;
        for (int i = 0; i < 3 * perStep + 1; ++i) {
            f.physicsStep();
            legs += f.c->StepR ? (f.c->StepL ? "?" : "R") : (f.c->StepL ? "L" : "-");
            if (i == 0) {
                // The feet passing each other changes nothing once stepping has begun.
                f.setZ(kFootR, 0.5f);
            }
        }
        // The state after each physics step: the right step's last physics step already shows
        // the left leg (which starts with the next one), the left step's last shows the right
        // (which starts in that same step).
        const std::string r(size_t(perStep - 1), 'R'), l(size_t(perStep), 'L');
        EXPECT_EQ(legs, r + l + r + "LLL");
        EXPECT_GT(f.c->Step_L_Time, 0);
        // A frame with the centre of mass between the feet resets everything.
        f.place(0.25f, 0.25f, 0, 0.5f);
        f.frameUpdate();
        EXPECT_FALSE(f.c->StepR || f.c->StepL || f.c->Flag_Leg_R || f.c->Flag_Leg_L);
        EXPECT_EQ(f.c->Step_R_Time, 0);
        EXPECT_EQ(f.c->Step_L_Time, 0);
    }
}

TEST(RagdallControlar, EveryPhysicsStepOfAStepAddsToTheTargets) {
    struct Case {
        const char* what;
        bool forward;
        bool rightStep;
        float d;
    };
    const Case cases[] = {
        {"forward right, balanced", true, true, 1},  {"forward right, falling", true, true, 5},
        {"forward left, balanced", true, false, 1},  {"forward left, falling", true, false, 5},
        {"backward right, balanced", false, true, 1}, {"backward left, falling", false, false, 5},
    };
    const float m = 0.6f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Figure f;
        f.c->WalkF = k.forward;
        f.c->WalkB = !k.forward;
        f.c->LegsHeight = k.d;
        (k.rightStep ? f.c->StepR : f.c->StepL) = true;
        f.c->Flag_Leg_R = f.c->Flag_Leg_L = true;
        const int thigh = k.rightStep ? kThighR : kThighL, shin = k.rightStep ? kShinR : kShinL;
        const int otherThigh = k.rightStep ? kThighL : kThighR;
        const glm::quat thigh0 = f.target(thigh), shin0 = f.target(shin), other0 = f.target(otherThigh);
        f.physicsStep();
        const float swing = !k.forward ? 0 : k.rightStep ? m * k.d : (m + -0.01f * k.d) - 0;
        EXPECT_NEAR(f.target(thigh).x, thigh0.x + swing, 1e-6f);
        EXPECT_NEAR(f.target(shin).x, shin0.x - 0.08f * k.d, 1e-6f);
        EXPECT_EQ(f.target(thigh).w, thigh0.w); // not normalised
        // The other thigh is nudged by ∓0.01 d; on the right it then blends back to rest in the
        // same physics step, on the left the blend came first.
        const float nudge = (k.forward ? -0.01f : 0.01f) * k.d;
        const glm::quat rest = otherThigh == kThighL ? f.c->StartLegL1 : f.c->StartLegR1;
        glm::quat expected;
        if (otherThigh == kThighL) {
            expected = quatLerp(other0, rest, 8 * 0.02f);
            expected.x += nudge;
        } else {
            expected = other0;
            expected.x += nudge;
            expected = quatLerp(expected, rest, 8 * 0.02f);
        }
        EXPECT_NEAR(f.target(otherThigh).x, expected.x, 1e-6f);
        EXPECT_NEAR(f.target(otherThigh).w, expected.w, 1e-6f);
    }
    // With d = 5 a forward step swings the right thigh by 3.0 and the left by 0.55 per step.
    EXPECT_FLOAT_EQ(m * 5, 3.0f);
    EXPECT_FLOAT_EQ(m + -0.01f * 5, 0.55f);
}

TEST(RagdallControlar, BlendsScaleWithThePhysicsStepEvenInTheFrameUpdate) {
    struct Case {
        float step;
        float leanFactor; // 6 × step
        float shinFactor; // 17 × step, clamped to 1
    };
    for (const Case k : {Case{0.02f, 0.12f, 0.34f}, Case{0.004f, 0.024f, 0.068f}, Case{0.1f, 0.6f, 1.0f}}) {
        SCOPED_TRACE(k.step);
        Figure f;
        Time::setFixedDeltaTime(k.step);
        f.place(0.125f, 0.125f, 0, 0.25f); // standing: the upper body leans towards −0.1
        f.frameUpdate();
        const glm::quat lean = quatLerp(glm::quat(1, 0, 0, 0), glm::quat(1, -0.1f, 0, 0), k.leanFactor);
        EXPECT_NEAR(f.target(kUpper).x, lean.x, 1e-7f);
        // A leg not stepping returns to rest at rate 17 (shin) per physics step.
        f.target(kShinR) = glm::quat(1, 0.5f, 0, 0);
        f.physicsStep();
        const glm::quat back = quatLerp(glm::quat(1, 0.5f, 0, 0), f.c->StartLegR2, k.shinFactor);
        EXPECT_NEAR(f.target(kShinR).x, back.x, 1e-7f);
    }
    // In the fail slow motion (0.004 s) a frame's lean is a fifth of the normal one.
    float lean[2];
    for (int i = 0; i < 2; ++i) {
        Figure f;
        Time::setFixedDeltaTime(i == 0 ? 0.02f : 0.004f);
        f.place(0.125f, 0.125f, 0, 0.25f);
        f.frameUpdate();
        lean[i] = f.target(kUpper).x;
    }
    EXPECT_NEAR(lean[1] / lean[0], 0.2f, 0.01f);
}

// Planted feet: the leg that is not stepping takes the stance drives and its foot grips; the
// stepping leg keeps the drives its joints were authored with (here none) and its foot glides.
// Let go, the feet get back the friction they were built with and the drives stay.
TEST(RagdallControlar, StanceLegsTakeTheStanceDrivesAndGripUntilLetGo) {
    const JointDrive stanceThigh{150, 6, kInf}, stanceShin{1300, 30, kInf}, authored{0, 0, kInf};
    const std::string planted = R"(,"plantStance":true,"stanceThighDrive":{"positionSpring":150,"positionDamper":6},
        "stanceShinDrive":{"positionSpring":1300,"positionDamper":30},"stanceFootFriction":1.5,"swingFootFriction":0.2)";
    struct Case {
        const char* what;
        bool stepR, stepL;
    };
    const Case cases[] = {{"standing: both legs bear the weight", false, false},
                          {"right step", true, false},
                          {"left step", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Figure f(planted);
        f.c->StepR = k.stepR;
        f.c->StepL = k.stepL;
        f.c->Flag_Leg_R = f.c->Flag_Leg_L = k.stepR || k.stepL;
        f.c->WalkF = k.stepR || k.stepL;
        f.setZ(kFootR, 0);
        f.setZ(kFootL, 0.25f);
        f.physicsStep();
        ASSERT_EQ(f.c->StepR, k.stepR) << "the step is still running";
        ASSERT_EQ(f.c->StepL, k.stepL);
        auto friction = [&](int i) { return f.c->PlayerParts[size_t(i)]->GetComponent<Collider>()->friction; };
        for (auto [thigh, shin, foot, stepping] : {std::tuple{kThighR, kShinR, kFootR, k.stepR}, std::tuple{kThighL, kShinL, kFootL, k.stepL}}) {
            SCOPED_TRACE(thigh == kThighR ? "right" : "left");
            EXPECT_EQ(f.joint(thigh).angularXDrive, stepping ? authored : stanceThigh);
            EXPECT_EQ(f.joint(thigh).angularYZDrive, authored) << "the thigh's sideways drive is never changed";
            EXPECT_EQ(f.joint(shin).angularXDrive, stepping ? authored : stanceShin);
            EXPECT_EQ(f.joint(shin).angularYZDrive, stepping ? authored : stanceShin);
            EXPECT_FLOAT_EQ(friction(foot), stepping ? 0.2f : 1.5f);
        }
        f.c->setEnabled(false);
        EXPECT_FLOAT_EQ(friction(kFootR), 0.6f);
        EXPECT_FLOAT_EQ(friction(kFootL), 0.6f);
        EXPECT_EQ(f.joint(kThighL).angularXDrive, k.stepL ? authored : stanceThigh) << "the drives stay";
    }
    // Not authored: the legs and feet are left as they are.
    Figure plain;
    plain.c->StepR = plain.c->Flag_Leg_R = plain.c->Flag_Leg_L = plain.c->WalkF = true;
    plain.physicsStep();
    EXPECT_EQ(plain.joint(kThighL).angularXDrive, authored);
    EXPECT_EQ(plain.joint(kShinL).angularXDrive, authored);
    EXPECT_FLOAT_EQ(plain.c->PlayerParts[kFootL]->GetComponent<Collider>()->friction, 0.6f);
}
