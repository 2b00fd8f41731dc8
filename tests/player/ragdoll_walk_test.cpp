// The authored character: its template loads as the controller needs it, and it walks. The walk
// is measured with a wide margin (the lab gives about 12 m in 10 s): this fails when a change
// breaks walking, not when it retunes the gait.

#include "support/TestWorld.h"

#include "platform/assets/SceneIO.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "player/RagdallControlar.h"
#include "player/RagdollLab.h"

#include <gtest/gtest.h>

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
}
