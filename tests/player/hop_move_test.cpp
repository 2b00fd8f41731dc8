// Hop timings of ChikenMove: one hop is a 0.1 s squash then a `duration` jump arc.

#include "platform/tween/Tween.h"
#include "player/ChikenMove.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// A fine step keeps rounding to whole frames small: the slack below comes to 0.005 s against a hop
// of 0.6 s.
constexpr float kDt = 1.0f / 600.0f;
constexpr double kSlack = 3 * kDt; // each chained tween starts on the frame after the last one ends

// The hop length is jumpOffset.z = 2, multiplied by modifier, which the expected positions below
// rely on.
std::string hopScene(glm::vec3 start, float modifier = 1) {
    return R"({"objects":[
      {"id":1,"name":"Chicken","transform":{"position":[)" + std::to_string(start.x) + "," +
           std::to_string(start.y) + "," + std::to_string(start.z) + R"(]}},
      {"id":2,"name":"Hint"},
      {"id":3,"name":"Controls","components":[{"type":"ChikenMove","chiken":{"ref":1},"tapToPlay":{"ref":2},
        "jumpOffset":[0,0,2],"scaleOffset":[0,0.3,0],"scale":[1,1,1],"duration":0.5,"jumpHeight":1,
        "jumpModifier":)" + std::to_string(modifier) + "}]}]}";
}

struct Hop {
    TestWorld w;
    ChikenMove* m;
    Transform* body;
    explicit Hop(glm::vec3 start = {0, 0, 0}, float modifier = 1) {
        w.load(hopScene(start, modifier));
        m = w.get<ChikenMove>("Controls");
        body = &w.find("Chicken")->transform();
        // Runs Start while almost no time passes, so timings in the tests count from zero.
        w.frame(1e-6f); // Start
    }
    glm::vec3 pos() const { return body->position(); }
    void run(double s) { w.seconds(s, kDt); }
};

// The start is off the line on purpose: x 1.5 and height 0.4 must both end at 0, while z goes from
// 3 to 5. The checks fall at 0.095 s, just before the squash ends, at 0.395 s in the arc, and at
// 0.605 s after landing.
TEST(HopMove, OneHopLastsSquashPlusDurationAndLandsOnTheLine) {
    Hop h({1.5f, 0.4f, 3});
    h.m->StartJump();
    h.m->FrontJump();
    h.run(0.1 - kSlack);
    EXPECT_EQ(h.pos(), glm::vec3(1.5f, 0.4f, 3)) << "squashing in place";
    EXPECT_LT(h.body->localScale().y, 1);
    h.run(0.3);
    EXPECT_GT(h.pos().y, 0.4f) << "in the arc";
    h.m->StopJump(); // lets this hop land, starts no other
    h.run(0.2 + 2 * kSlack);
    EXPECT_NEAR(glm::distance(h.pos(), glm::vec3(0, 0, 5)), 0, 1e-5) << "x = 0, height 0, z + hop length";
    h.run(1);
    EXPECT_NEAR(glm::distance(h.pos(), glm::vec3(0, 0, 5)), 0, 1e-5);
    EXPECT_EQ(h.body->localScale(), glm::vec3(1));
}

TEST(HopMove, LoopRepeatsEveryHopWhileAllowed) {
    Hop h;
    h.m->StartJump();
    h.m->FrontJump();
    // 1.85 s lies inside the fourth squash (1.8 to 1.9 s), so z still shows three hops, 6. That
    // hop has begun and therefore completes to 8 after StopJump.
    h.run(3 * 0.6 + 0.05); // three hops and a bit of the fourth's squash
    EXPECT_NEAR(h.pos().z, 6, 1e-4);
    h.m->StopJump();
    h.run(1);
    EXPECT_NEAR(h.pos().z, 8, 1e-4) << "the hop under way lands";
}

// 2 * 1.5 = 3 is applied at start; applying it again in a later frame would give 4.5.
TEST(HopMove, JumpModifierScalesTheHopOnce) {
    Hop h({0, 0, 0}, 1.5f);
    EXPECT_FLOAT_EQ(h.m->jumpOffset.z, 3);
    h.w.frames(5);
    EXPECT_FLOAT_EQ(h.m->jumpOffset.z, 3);
}

// From 3 the landings are 1 and -1, from 4 they are 2 and 0. Starting at or behind the line gives
// no hop at all.
TEST(HopMove, BackJumpOnlyInFrontOfTheStartLine) {
    struct Case {
        float z;
        float landZ; // after the loop ends by itself
    } cases[] = {{0, 0}, {-1, -1}, {3, -1}, {4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        Hop h({0, 0, c.z});
        h.m->StartJump();
        h.m->BackJump();
        h.run(5);
        EXPECT_NEAR(h.pos().z, c.landZ, 1e-4) << "backward hops stop at the first landing at z <= 0";
    }
}

TEST(HopMove, FrontJumpInTheAirCutsTheHop) {
    Hop h;
    h.m->StartJump();
    h.m->FrontJump();
    h.run(0.35);
    const float z = h.pos().z;
    EXPECT_GT(h.pos().y, 0);
    // The new hop starts from the point reached in the air, so it lands at z + 2 and not at a
    // multiple of the hop length, and it still comes down to height 0.
    h.m->FrontJump();
    h.m->StopJump();
    h.run(1);
    EXPECT_NEAR(glm::distance(h.pos(), glm::vec3(0, 0, z + 2)), 0, 1e-4);
}

TEST(HopMove, StartJumpCoolDown) {
    Hop h;
    h.m->StartJump();
    EXPECT_TRUE(h.m->canJump);
    EXPECT_FLOAT_EQ(h.m->watingtime, 0.5f);
    h.m->StopJump();
    h.run(0.2);
    // Just 0.2 s of the 0.5 s wait have passed, so this call is ignored and canJump stays as
    // StopJump left it.
    h.m->StartJump();
    EXPECT_FALSE(h.m->canJump) << "still cooling down, even after StopJump";
    h.m->FrontJump();
    h.run(1);
    EXPECT_EQ(h.pos(), glm::vec3(0)) << "no hop without canJump";
    EXPECT_EQ(h.m->watingtime, 0) << "the cool-down tween ends on exactly 0";
    h.m->StartJump();
    EXPECT_TRUE(h.m->canJump);
}

TEST(HopMove, TapToPlayHintHidesOnce) {
    Hop h;
    h.m->DeactivateTapToPlay();
    EXPECT_FALSE(h.w.find("Hint")->activeSelf());
    // A second call must leave the hint hidden and not toggle it back.
    h.m->DeactivateTapToPlay();
    EXPECT_FALSE(h.w.find("Hint")->activeSelf());
}

} // namespace
} // namespace jw::test
