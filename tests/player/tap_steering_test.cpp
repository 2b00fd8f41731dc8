// Tap steering: impulses along the steering object's forward direction while a direction is
// held, and the tap-to-play hints.

#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "player/TapContorls.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

const char* kSteer = R"({"objects":[
  {"id":1,"name":"Body","components":[{"type":"Rigidbody","mass":2,"useGravity":false,"drag":0,"angularDrag":0},
                                      {"type":"SphereCollider","radius":0.3}]},
  {"id":2,"name":"Hints","children":[{"id":3,"name":"TapToPlay"},{"id":4,"name":"Hand"}]},
  {"id":5,"name":"Steering","transform":{"rotation":[0,90,0]},"components":[{"type":"TapContorls","speed":10,
     "bodyRb":{"ref":1,"component":"Rigidbody"},"taptoPlay":{"ref":3},"hand":{"ref":4}}]}]})";

struct Steer {
    TestWorld w;
    TapContorls* tap;
    Rigidbody* body;
    Steer() {
        w.load(kSteer);
        tap = w.get<TapContorls>("Steering");
        body = w.get<Rigidbody>("Body");
        w.frame();
    }
};

TEST(TapSteering, AHeldPushTotalsSpeedPerScaledSecond) {
    struct Case {
        float timeScale;
        double realSeconds;
    } cases[] = {{1, 1.0}, {0.2f, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeScale);
        Steer s;
        s.w.setTimeScale(c.timeScale);
        if (c.timeScale != 1) Time::setFixedDeltaTime(0.02f * c.timeScale);
        const double t0 = Time::time();
        s.tap->GoLeft();
        s.w.seconds(c.realSeconds);
        s.tap->DontMove();
        const double pushed = Time::time() - t0; // scaled seconds the push was held
        // Forward of the steering object turned 90 degrees about y is +x; force 10 on 2 kg.
        const glm::vec3 v = s.body->velocity();
        EXPECT_NEAR(v.x, 10.0 / 2.0 * pushed, 0.15);
        EXPECT_NEAR(v.z, 0, 1e-3);
        s.w.seconds(0.5);
        EXPECT_NEAR(s.body->velocity().x, v.x, 1e-3) << "DontMove stops the push";
    }
}

TEST(TapSteering, NeverBothDirections) {
    Steer s;
    s.tap->GoLeft();
    s.tap->GoRight();
    EXPECT_FALSE(s.tap->goLeft);
    EXPECT_TRUE(s.tap->goRight);
    s.w.seconds(0.5);
    EXPECT_LT(s.body->velocity().x, 0) << "the push reversed at the next step";
    s.tap->GoLeft();
    EXPECT_TRUE(s.tap->goLeft);
    EXPECT_FALSE(s.tap->goRight);
    s.tap->DontMove();
    s.w.seconds(TapContorls::kShortestPush + 0.05);
    EXPECT_FALSE(s.tap->goLeft || s.tap->goRight);
}

// A press let go at once (both in one frame, or a click quicker than a physics step) is a short
// push of the shortest length, not nothing; a longer hold stops when it is let go.
TEST(TapSteering, AQuickTapIsAShortPush) {
    struct Case {
        double heldSeconds;
        double pushedSeconds;
    } cases[] = {{0, TapContorls::kShortestPush}, {0.3, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heldSeconds);
        Steer s;
        s.tap->GoLeft();
        if (c.heldSeconds > 0) s.w.seconds(c.heldSeconds);
        s.tap->DontMove();
        s.w.seconds(0.5);
        EXPECT_FALSE(s.tap->goLeft);
        EXPECT_NEAR(s.body->velocity().x, 10.0 / 2.0 * c.pushedSeconds, 0.06);
    }
}

TEST(TapSteering, FirstPressHidesTheHints) {
    Steer s;
    s.tap->GoRight();
    EXPECT_FALSE(s.w.find("Hints/TapToPlay")->activeSelf());
    EXPECT_FALSE(s.w.find("Hints/Hand")->activeSelf());
    // A hand shown again later is left alone while the hint stays hidden.
    s.w.find("Hints/Hand")->SetActive(true);
    s.tap->GoLeft();
    EXPECT_TRUE(s.w.find("Hints/Hand")->activeSelf());
    // A hint whose parent is inactive is not "active in the scene": no test passes.
    Steer p;
    p.w.find("Hints/TapToPlay")->SetActive(true);
    p.w.find("Hints")->SetActive(false);
    p.tap->GoLeft();
    EXPECT_TRUE(p.w.find("Hints/TapToPlay")->activeSelf());
    EXPECT_TRUE(p.w.find("Hints/Hand")->activeSelf());
}

TEST(TapSteering, TwoBoostsGiveTwoAndAQuarterTimesTheSpeed) {
    Steer s;
    for (int i = 0; i < 2; ++i) s.tap->setSpeed(s.tap->Speed() * 1.5f);
    EXPECT_FLOAT_EQ(s.tap->Speed(), 22.5f);
}

TEST(TapSteering, WithoutSkinsTheSteeringIdles) {
    Steer s;
    EXPECT_TRUE(TestWorld::logged("no active ragdoll skin"));
    EXPECT_TRUE(s.tap->bodyRb) << "an authored body is kept";
}

} // namespace
} // namespace jw::test
