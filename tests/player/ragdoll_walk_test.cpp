// The authored character: its template loads as the controller needs it, it walks, it gets up
// when it sits, and a car hit lets it tumble. The walk is measured with wide margins: this fails
// when a change breaks walking, not when it retunes the gait.

#include "support/TestWorld.h"

#include "platform/assets/SceneIO.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Physics.h"
#include "player/AccidentEffector.h"
#include "player/RagdallControlar.h"
#include "player/RagdollLab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace jw;
using jw::test::TestWorld;

TEST(RagdollTemplate, HasTheElevenPartsTheTriggerAndTheMarker) {
    TestWorld w;
    SceneObject* root = Instantiate(*Assets::load<Template>("templates/Ragdoll.json"));
    ASSERT_TRUE(root);
    auto* c = root->GetComponent<RagdallControlar>();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->PlayerParts.size(), 11u);
    ASSERT_EQ(c->JointParts.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        SceneObject& part = *c->PlayerParts[size_t(i)];
        EXPECT_EQ(c->JointParts[size_t(i)].get(), part.GetComponent<ConfigurableJoint>());
        ASSERT_TRUE(part.GetComponent<Rigidbody>());
        EXPECT_GT(part.GetComponent<Rigidbody>()->mass, 0);
        EXPECT_TRUE(part.GetComponent<Collider>());
    }
    EXPECT_EQ(c->palvice.get(), c->PlayerParts[1]->GetComponent<Rigidbody>());
    SceneObject& marker = *c->PlayerParts[10];
    EXPECT_EQ(marker.name(), "COM");
    ASSERT_GE(marker.transform().childCount(), 2);
    EXPECT_EQ(marker.transform().GetChild(1)->gameObject().name(), "DronePoint");
    SceneObject* trigger = w.find("Ragdoll/Hips/PlayerTrigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->tag(), "Player");
    ASSERT_TRUE(trigger->GetComponent<Collider>());
    EXPECT_TRUE(trigger->GetComponent<Collider>()->isTrigger);
}

TEST(RagdollTemplate, WalksForwardWhenPushedAndStaysTogether) {
    RagdollLabOptions o;
    o.push = RagdollLabOptions::Push::Forward;
    o.seconds = 10;
    const RagdollLabResult r = runRagdollLab(o);
    EXPECT_GE(r.distance, 3.0);
    EXPECT_GE(r.upright, 0.9);
    EXPECT_GE(r.stepsRight, 3);
    EXPECT_GE(r.stepsLeft, 3);
    EXPECT_FALSE(r.nan);
    EXPECT_LT(r.separation, 0.1);
    // The body passes over planted feet: a foot that skids along under it reads as half the walk.
    EXPECT_LT(r.footSlip, 0.3);
}

namespace {

// The character standing on a ground box, with the accident a skin carries.
struct Standing : TestWorld {
    RagdallControlar* c = nullptr;
    AccidentEffector* accident = nullptr;

    Standing() {
        load(R"({"objects":[{"id":1,"name":"Ground","transform":{"position":[0,-0.5,0]},
            "components":[{"type":"BoxCollider","size":[40,1,40],"friction":1}]}]})");
        SceneObject* root = Instantiate(*Assets::load<Template>("templates/Ragdoll.json"));
        c = root->GetComponent<RagdallControlar>();
        accident = root->AddComponent<AccidentEffector>();
        accident->GetJoints();
        seconds(1);
    }
    Transform& part(int i) const { return c->PlayerParts[size_t(i)]->transform(); }
    float height() const {
        float sum = 0, mass = 0;
        for (int i = 0; i < 10; ++i) {
            const float m = c->PlayerParts[size_t(i)]->GetComponent<Rigidbody>()->mass;
            sum += m * part(i).position().y;
            mass += m;
        }
        return sum / mass;
    }
};

float degreesBetween(glm::quat a, glm::quat b) {
    return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

} // namespace

// A car hit frees every joint; a freed joint must drive nothing, or each part keeps the
// orientation it had in the world and the body slides apart standing up instead of tumbling.
TEST(RagdollTemplate, ACarHitLetsEveryPartTumble) {
    Standing s;
    ASSERT_GT(Physics::stats().driveRows + Physics::stats().explicitDriveRows, 0) << "standing, the drives work";
    // The car's knock at the hit: every part thrown sideways, the upper body fastest.
    glm::quat before[10];
    for (int i = 0; i < 10; ++i) {
        before[i] = s.part(i).rotation();
        s.c->PlayerParts[size_t(i)]->GetComponent<Rigidbody>()->AddForce({i == 0 ? 5.0f : 3.0f, 0, 0}, ForceMode::VelocityChange);
    }
    s.accident->DisPlace();
    s.frame(); // the joints let go in the frame after the hit
    s.frame();
    EXPECT_EQ(Physics::stats().driveRows, 0);
    EXPECT_EQ(Physics::stats().explicitDriveRows, 0);
    s.seconds(3);
    for (int i : {0, 1, 4, 5, 7, 8}) { // trunk, thighs and shins: the pegs of a body held by its drives
        SCOPED_TRACE(s.c->PlayerParts[size_t(i)]->name());
        EXPECT_GT(degreesBetween(before[i], s.part(i).rotation()), 20.0f);
    }
    const float tilt = glm::degrees(std::acos(glm::clamp(s.part(0).up().y, -1.0f, 1.0f)));
    EXPECT_GT(tilt, 60.0f) << "the upper body ends lying";
    EXPECT_LT(s.height(), 0.3f);
}

// A car at lane speed from the side: the body goes down and along the car's way, and the parts
// come to rest near each other rather than across the street.
TEST(RagdollTemplate, ASideHitThrowsTheBodyDownAndKeepsThePiecesTogether) {
    RagdollLabOptions o;
    o.hit = true;
    o.seconds = 4;
    const RagdollLabResult r = runRagdollLab(o);
    EXPECT_NEAR(r.hitAt, kHitTime, 0.1);
    EXPECT_GE(r.torsoTiltEnd, 60.0);
    EXPECT_LT(r.comHeightEnd, 0.3);
    EXPECT_LT(r.partsSpread, 6.0);
    EXPECT_FALSE(r.nan);
}

// Pressed down into a sit, the figure keeps its upper body above its hips: the lying test by the
// upper body alone never fires, and it would stay sitting. Its hips sunk towards its feet count
// as lying too, so it stands up once let go.
TEST(RagdollTemplate, StandsUpAfterBeingPressedIntoASit) {
    Standing s;
    const float standing = s.height();
    Rigidbody& hips = *s.c->PlayerParts[1]->GetComponent<Rigidbody>();
    float lowest = standing;
    bool lay = false;
    for (int f = 0; f < 48; ++f) { // 0.8 s of a heavy push down on the hips
        hips.AddForce({0, -900, 0});
        s.frame();
        lowest = std::min(lowest, s.height());
    }
    ASSERT_LT(lowest, 0.4f) << "it sat down";
    ASSERT_GT(s.part(0).position().y, s.part(1).position().y + 0.15f) << "sitting, not lying";
    for (int f = 0; f < 240; ++f) {
        s.frame();
        lay = lay || s.c->Fall;
    }
    EXPECT_TRUE(lay) << "sitting counted as lying";
    EXPECT_GT(s.height(), 0.6f) << "standing again after 4 s";
    EXPECT_FALSE(s.c->Fall);
    EXPECT_GT(s.part(0).position().y, s.part(1).position().y + 0.2f) << "upright, not lying";
}
