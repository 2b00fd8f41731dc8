// Integer parameters and the four procedural crowd states of Animator.

#include "platform/anim/Animator.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

TEST(Animator, IntegerParameters) {
    Animator a;
    EXPECT_EQ(a.GetInteger("AnimatoinState"), 0) << "missing reads 0";
    a.SetInteger("AnimatoinState", 3);
    // Setting a name again replaces its value instead of adding an entry, which is why two
    // parameters are counted below.
    a.SetInteger("AnimatoinState", 2);
    a.SetInteger("Other", -4);
    EXPECT_EQ(a.GetInteger("AnimatoinState"), 2);
    EXPECT_EQ(a.GetInteger("Other"), -4);
    EXPECT_EQ(a.parameters.size(), 2u);
    // A value past the last state is held at 3 when read through state().
    a.SetInteger("AnimatoinState", 9);
    EXPECT_EQ(a.state(), 3) << "states 0 to 3";
}

TEST(Animator, StatesAreDistinctMotionsAroundTheRestPose) {
    // Sampled over a few seconds: cheer jumps highest, slump leans forward and sinks, idle and
    // clap stay near the ground.
    float maxY[4] = {}, minY[4] = {}, lean[4] = {};
    // 300 samples at 1/60 s cover just under 5 seconds of each state. The extremes start at 0, the
    // rest pose, so a state that never rises or sinks keeps 0.
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 300; ++i) {
            const auto p = Animator::StatePose(s, i / 60.0f, 1);
            maxY[s] = std::max(maxY[s], p.position.y);
            minY[s] = std::min(minY[s], p.position.y);
            lean[s] = std::max(lean[s], p.eulerDegrees.x);
        }
    // The state numbers are 0 idle, 1 clap, 2 cheer and 3 slump.
    EXPECT_GT(maxY[2], 0.4f);
    EXPECT_LT(maxY[0], 0.05f);
    EXPECT_GT(maxY[1], 0.05f);
    EXPECT_LT(maxY[1], maxY[2]);
    EXPECT_LT(minY[3], -0.05f);
    EXPECT_GT(lean[3], 15);
    EXPECT_EQ(lean[0], 0);
}

TEST(Animator, PlaysOnTheTransformWithoutDrift) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Fan","transform":{"position":[3,0,40]},
      "components":[{"type":"Animator","parameters":[{"name":"AnimatoinState","value":2}]}]}]})");
    auto* a = w.get<Animator>("Fan");
    w.seconds(0.3);
    EXPECT_GT(w.find("Fan")->transform().position().y, 0.05f) << "cheering";
    a->SetInteger("AnimatoinState", 0);
    // Ten seconds are long enough for an error added every frame to show: the motion must be laid
    // over the rest position, not over the last frame's result.
    w.seconds(10);
    const glm::vec3 p = w.find("Fan")->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.z, 40, 1e-4);
    EXPECT_LT(std::abs(p.y), 0.03f) << "idle stays around the rest pose";
    a->setEnabled(false);
    // No frame runs after the disable, and the comparison is exact, so the rest position must be
    // back without waiting for an update.
    EXPECT_EQ(w.find("Fan")->transform().position(), glm::vec3(3, 0, 40)) << "disabled: back at rest";
}

} // namespace
} // namespace jw::test
