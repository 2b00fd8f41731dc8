// Tweened obstacles against worked-out timelines. Frames of 1/64 s keep every duration used
// here a whole number of frames in binary, so each link of a chain starts exactly where the
// previous one ended and the expected positions are exact.

#include "hazards/ObstacleBhaviour.h"
#include "support/TestWorld.h"

#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace jw {
namespace {

constexpr float kDt = 1.0f / 64.0f;
constexpr float kEps = 1e-4f;

// The obstacle "Bar" under a parent "Rig" standing at x = 100, so local and world differ.
struct Rig {
    test::TestWorld w;
    ObstacleBhaviour* o = nullptr;
    double now = 0;

    explicit Rig(const std::string& fields, const std::string& extraObjects = "") {
        w.load(R"({"objects":[{"id":1,"name":"Rig","transform":{"position":[100,0,0]},"children":[
                   {"id":2,"name":"Bar","components":[{"type":"ObstacleBhaviour",)" +
               fields + R"(}]}]})" + extraObjects + "]}");
        o = w.get<ObstacleBhaviour>("Rig/Bar");
    }
    Transform& t() { return o->transform(); }
    float x() { return t().localPosition().x; }
    // Runs frames until `seconds` of game time have passed since the scene loaded.
    void until(double seconds) {
        const int n = int(std::lround((seconds - now) / kDt));
        w.frames(n, kDt);
        now += n * double(kDt);
    }
};

const char* kSlide =
    R"("behaviour":"Move","movementEase":"Linear","m_startValue":[0,0,0],"m_endValue":[4,0,0],
                        "movementTime":1.5,"m_stableTime":0.5)";

TEST(ObstacleFields, EveryFieldLoadsByItsName) {
    Rig r(
        R"("behaviour":"Rotate","rotationType":"local","rotationAxis":"Z","rotationEase":"InOutSine",
             "rotationMode":"FastBeyond360","duration":2,"RotateFromStart":false,"rotationAngle":360,
             "movementEase":"OutBounce","moveTween":"StayUntillMoved","moveToStart":false,
             "m_endValue":[1,2,3],"m_startValue":[4,5,6],"movementTime":3,"m_stableTime":0.25,
             "VFX":{"ref":3},"followTarget":{"ref":3},"endPoint":{"ref":3},"followOffset":[0,1,0],
             "followDuration":7,"FollowPointMovingTime":2,"followSpeed":5,"following":false)",
        R"(,{"id":3,"name":"Marker"})");
    ObstacleBhaviour& o = *r.o;
    EXPECT_EQ(o.behaviour, ObstacleBhaviour::Behaviour::Rotate);
    EXPECT_EQ(o.rotationType, ObstacleBhaviour::Type::local);
    EXPECT_EQ(o.rotationAxis, ObstacleBhaviour::Axis::Z);
    EXPECT_EQ(o.rotationEase, Ease::InOutSine);
    EXPECT_EQ(o.rotationMode, RotateMode::FastBeyond360);
    EXPECT_EQ(o.movementEase, Ease::OutBounce);
    EXPECT_EQ(o.moveTween, ObstacleBhaviour::TweenType::StayUntillMoved);
    EXPECT_EQ(o.m_endValue, glm::vec3(1, 2, 3));
    EXPECT_EQ(o.m_startValue, glm::vec3(4, 5, 6));
    EXPECT_EQ(o.VFX.get(), r.w.find("Marker"));
    EXPECT_EQ(o.endPoint.get(), &r.w.find("Marker")->transform());
    EXPECT_EQ(o.followDuration, 7);
    EXPECT_EQ(o.FollowPointMovingTime, 2);

    // A fresh component: the design's defaults.
    ObstacleBhaviour fresh;
    EXPECT_EQ(fresh.behaviour, ObstacleBhaviour::Behaviour::None);
    EXPECT_EQ(fresh.rotationEase, Ease::Unset);
    EXPECT_EQ(fresh.rotationMode, RotateMode::Fast);
    EXPECT_EQ(fresh.duration, 1);
    EXPECT_EQ(fresh.movementTime, 1);
    EXPECT_EQ(fresh.m_stableTime, 1);
    EXPECT_EQ(fresh.followSpeed, 1);
    EXPECT_FALSE(fresh.following);
}

TEST(ObstacleMove, NonePatternsDoNothing) {
    const char* cases[] = {
        R"("behaviour":"None","moveTween":"Loop","rotationAxis":"Y","rotationAngle":90)", // Activate:
                                                                                          // None
        R"("behaviour":"Move","moveTween":"None","m_endValue":[4,0,0])",    // Move: None
        R"("behaviour":"Rotate","rotationAxis":"None","rotationAngle":90)", // Rotate: no axis
        R"("behaviour":"Rotate","rotationType":"local","rotationAxis":"None","rotationAngle":90)",
    };
    for (const char* fields : cases) {
        SCOPED_TRACE(fields);
        Rig r(fields);
        r.o->Activate();
        r.until(2);
        EXPECT_EQ(Tweens::ActiveCount(), 0u);
        EXPECT_EQ(r.t().localPosition(), glm::vec3(0));
        EXPECT_EQ(r.t().localRotation(), glm::quat(1, 0, 0, 0));
    }
}

// Time table of the three patterns: movementTime 1.5, hold c = 0.5, end x = 4, linear slides.
TEST(ObstacleMove, PatternTimelines) {
    struct Sample {
        double t;
        float x;
    };
    struct Case {
        const char* pattern;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        // out 0-1.5, hold 1.5-2, back 2-3.5, hold 3.5-4, out again 4-5.5: a 4 s cycle.
        {"Loop",
         {{0.75, 2},
          {1.5, 4},
          {1.9, 4},
          {2.75, 2},
          {3.5, 0},
          {3.9, 0},
          {4.75, 2},
          {5.5, 4},
          {6.75, 2},
          {8.75, 2},
          {12.75, 2}}},
        // out, hold, back, then rest at the start for good.
        {"Onetime", {{0.75, 2}, {1.5, 4}, {1.9, 4}, {2.75, 2}, {3.5, 0}, {4.75, 0}, {10, 0}}},
        // out, then rest at the far end until called back.
        {"StayUntillMoved", {{0.75, 2}, {1.5, 4}, {2.75, 4}, {10, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Rig r(std::string(kSlide) + R"(,"moveToStart":true,"moveTween":")" + c.pattern + "\"");
        for (const Sample& s : c.samples) {
            r.until(s.t);
            EXPECT_NEAR(r.x(), s.x, kEps) << "at t = " << s.t;
            EXPECT_NEAR(r.t().position().x, 100 + s.x, kEps) << "local, under the parent";
        }
        EXPECT_EQ(r.o->m_stableTime, 0.5f) << "each hold puts its length back";
    }
}

TEST(ObstacleMove, HoldCountsTheFieldDownAndRestoresIt) {
    Rig r(std::string(kSlide) + R"(,"moveToStart":true,"moveTween":"Onetime")");
    r.until(1.5);
    EXPECT_EQ(r.o->m_stableTime, 0.5f);
    r.until(1.75); // half-way through the hold, default (out-quad) countdown: 0.5 - 0.5 * 0.75
    EXPECT_NEAR(r.o->m_stableTime, 0.125f, kEps);
    r.until(2.0);
    EXPECT_EQ(r.o->m_stableTime, 0.5f);
}

// Two Onetime chains (movementTime 1, hold 1), the second started 0.5 s after the first. Its
// slide lands at 1.5 s, in the middle of the first chain's hold, so it captures the partly
// counted-down m_stableTime (0.266: the first hold's out-quad countdown one frame before 1.5 s,
// as the landing runs before that hold's update) as its hold length, which whole frames round
// up to 0.281, and starts back at about 1.78 s instead of 2.5 s.
TEST(ObstacleMove, LateChainCapturesPartlyCountedDownHold) {
    Rig r(R"("behaviour":"Move","movementEase":"Linear","m_endValue":[4,0,0],"movementTime":1,
             "m_stableTime":1,"moveToStart":true,"moveTween":"Onetime")");
    r.until(0.5);
    r.o->Activate();
    EXPECT_EQ(Tweens::ActiveCount(&r.t()), 2u) << "the second chain runs beside the first";
    r.until(1.5);
    EXPECT_NEAR(r.x(), 4, kEps);
    r.until(2.0);
    // The second chain's return slide (4 units per second) has run for 2.0 - (1.5 + c).
    const float c = 2.0f - 1.5f - (4 - r.x()) / 4;
    EXPECT_NEAR(c, 0.27f, 0.02f);
    r.until(4.5);
    EXPECT_NEAR(r.x(), 0, kEps);
    EXPECT_EQ(r.o->m_stableTime, 1.0f) << "the first chain's hold ended last and restored its c";
}

TEST(ObstacleMove, StayUntillMovedShowsEffectAtTheFarEndOnly) {
    Rig r(std::string(kSlide) + R"(,"moveTween":"StayUntillMoved","VFX":{"ref":3})",
          R"(,{"id":3,"name":"Sparks","active":false})");
    SceneObject* vfx = r.w.find("Sparks");
    r.o->Activate();
    r.until(1.4);
    EXPECT_FALSE(vfx->activeSelf());
    r.until(1.5);
    EXPECT_TRUE(vfx->activeSelf());
    r.until(5);
    EXPECT_NEAR(r.x(), 4, kEps);
    r.o->MoveToStartAndStay();
    r.until(5.75);
    EXPECT_NEAR(r.x(), 2, kEps);
    EXPECT_TRUE(vfx->activeSelf()) << "the effect goes off when the blade is home, not before";
    r.until(6.5);
    EXPECT_NEAR(r.x(), 0, kEps);
    EXPECT_FALSE(vfx->activeSelf());
    // DeActivate of a Move obstacle is the same call back home.
    r.o->Activate();
    r.until(8);
    r.o->DeActivate();
    r.until(9.5);
    EXPECT_NEAR(r.x(), 0, kEps);
}

TEST(ObstacleMove, LoopWithStartAndPadRunsTwoChainsAndGoesHomeWhileLooping) {
    Rig r(std::string(kSlide) + R"(,"moveToStart":true,"moveTween":"Loop")");
    r.until(0.5);
    r.o->Activate();
    EXPECT_EQ(Tweens::ActiveCount(&r.t()), 2u);
    r.until(3);
    r.o->MoveToStartAndStay();
    r.until(4.5);
    EXPECT_GE(Tweens::ActiveCount(), 2u) << "sending it home kills neither loop";
    r.until(20);
    EXPECT_GE(Tweens::ActiveCount(), 2u);
}

// After every completed turn the local rotation goes back to identity, so the authored tilt
// is gone after the first turn. One loop over both variants, under a parent tilted 30° on x.
TEST(ObstacleRotate, RestartsFromIdentityAfterEachTurn) {
    for (const char* type : {"local", "world"}) {
        SCOPED_TRACE(type);
        const bool world = std::string(type) == "world";
        Rig r(
            std::string(R"("behaviour":"Rotate","rotationAxis":"Y","rotationAngle":90,"duration":1,
                              "rotationEase":"Linear","RotateFromStart":true,"rotationType":")") +
            type + "\"");
        r.w.find("Rig")->transform().setLocalEulerAngles({30, 0, 0});
        r.t().setLocalEulerAngles({0, 0, 45}); // authored tilt, before the level starts
        r.until(1.0);
        EXPECT_NEAR(std::abs(glm::dot(r.t().localRotation(), glm::quat(1, 0, 0, 0))), 1, kEps);
        r.until(1.5);
        // From identity half of the turn: local y 45; for the world variant the start is the
        // parent's rotation (30, 0, 0) and the shortest way to (0, 90, 0) is half done.
        const glm::quat expected = world ? eulerToQuat({15, 45, 0}) : eulerToQuat({0, 45, 0});
        const glm::quat got = world ? r.t().rotation() : r.t().localRotation();
        EXPECT_NEAR(std::abs(glm::dot(got, expected)), 1, kEps);
        r.until(2.0);
        EXPECT_NEAR(std::abs(glm::dot(r.t().localRotation(), glm::quat(1, 0, 0, 0))), 1, kEps);
        r.until(10.25);
        EXPECT_EQ(Tweens::ActiveCount(&r.t()), 1u) << "the turn goes on for ever";
    }
}

TEST(ObstacleRotate, FullSpinsBeyond360AreSeamless) {
    Rig r(
        R"("behaviour":"Rotate","rotationAxis":"Y","rotationAngle":360,"duration":2,"rotationEase":"Linear",
             "rotationMode":"FastBeyond360","rotationType":"local")");
    r.o->Activate();
    for (double t : {0.5, 2.5, 4.5}) {
        r.until(t);
        EXPECT_NEAR(std::abs(glm::dot(r.t().localRotation(), eulerToQuat({0, 90, 0}))), 1, kEps)
            << t;
    }
}

// Follow: flight to the target (1 s, linear), then trailing at the rate followSpeed.
struct FollowRig : Rig {
    FollowRig(float followSpeed)
        : Rig(R"("behaviour":"Follow","FollowPointMovingTime":1,"followOffset":[0,2,0],"followSpeed":)" +
                  std::to_string(followSpeed) + R"(,"followTarget":{"ref":3},"endPoint":{"ref":4})",
              R"(,{"id":3,"name":"Target","transform":{"position":[10,0,0]}},
                  {"id":4,"name":"Home","transform":{"position":[0,0,-20]}})") {}
    Transform& target() { return w.find("Target")->transform(); }
};

TEST(ObstacleFollow, FliesThenTrailsThenFliesHome) {
    FollowRig r(2);
    r.o->Activate();
    r.until(0.5);
    EXPECT_NEAR(glm::distance(r.t().position(), {55, 0, 0}), 0, kEps) << "linear flight, half-way";
    EXPECT_FALSE(r.o->following);
    r.until(1.0);
    EXPECT_TRUE(r.o->following);
    EXPECT_NEAR(glm::distance(r.t().position(), {10, 0, 0}), 0, kEps);
    // The flight went to where the target was; the target moves on and the drone trails it.
    r.target().setPosition({20, 0, 0});
    r.until(11);
    EXPECT_NEAR(glm::distance(r.t().position(), {20, 2, 0}), 0, 1e-3f);
    r.o->StopFolloing();
    EXPECT_FALSE(r.o->following);
    r.until(12);
    EXPECT_NEAR(glm::distance(r.t().position(), {0, 0, -20}), 0, kEps);
    r.target().setPosition({30, 0, 0});
    r.until(13);
    EXPECT_NEAR(glm::distance(r.t().position(), {0, 0, -20}), 0, kEps) << "idle at the end point";
}

TEST(ObstacleFollow, StopDuringFlightIsOverruledWhenTheFlightLands) {
    FollowRig r(2);
    r.o->Follow();
    r.until(0.5);
    r.o->StopFolloing();
    r.until(0.75);
    EXPECT_LT(r.t().position().z, -1) << "the later flight, home, wins while both run";
    r.until(1.0);
    EXPECT_TRUE(r.o->following) << "the first flight's landing switches trailing on again";
    r.until(30);
    EXPECT_NEAR(glm::distance(r.t().position(), {10, 2, 0}), 0, 1e-3f);
}

// One frame of trailing closes the share clamp(followSpeed * dt, 0, 1) of the gap.
TEST(ObstacleFollow, TrailingStepShare) {
    struct Case {
        float followSpeed, dt, share;
    };
    const Case cases[] = {
        {1, 1.0f / 64, 1.0f / 64}, {32, 1.0f / 64, 0.5f}, {64, 1.0f / 64, 1}, {640, 1.0f / 64, 1},
        {1.5f, 1.0f / 3, 0.5f},    {3, 1.0f / 3, 1}, // a third of a second: the longest frame there
                                                     // is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.followSpeed);
        FollowRig r(c.followSpeed);
        r.w.frame(kDt);
        r.o->following = true;
        const glm::vec3 p0 = r.t().position(), goal(10, 2, 0);
        r.w.frame(c.dt);
        EXPECT_NEAR(glm::distance(r.t().position(), p0 + (goal - p0) * c.share), 0, kEps);
    }
}

TEST(ObstacleFollow, LevelStartTakesTheSkinsDronePoint) {
    Rig r(
        R"("behaviour":"Follow","followTarget":{"ref":3})",
        R"(,{"id":3,"name":"Elsewhere"},{"id":4,"name":"DronePoint","transform":{"position":[1,2,3]}},
              {"id":5,"name":"Skins","components":[{"type":"PlayerSkinControlManger","dronFlower":{"ref":4}}]})");
    EXPECT_EQ(r.o->followTarget.get(), &r.w.find("Elsewhere")->transform());
    r.w.frame(kDt);
    EXPECT_EQ(r.o->followTarget.get(), &r.w.find("DronePoint")->transform());

    // Other behaviours leave their target alone.
    Rig mover(R"("behaviour":"Move","followTarget":{"ref":3})",
              R"(,{"id":3,"name":"Elsewhere"},{"id":4,"name":"DronePoint"},
                  {"id":5,"name":"Skins","components":[{"type":"PlayerSkinControlManger","dronFlower":{"ref":4}}]})");
    mover.w.frame(kDt);
    EXPECT_EQ(mover.o->followTarget.get(), &mover.w.find("Elsewhere")->transform());
}

TEST(ObstacleFollow, MissingReferencesDoNothingAndWarnOnce) {
    Rig r(R"("behaviour":"Follow")");
    r.o->Activate();
    r.o->following = true;
    r.until(1);
    r.o->StopFolloing();
    r.until(2);
    EXPECT_EQ(r.t().localPosition(), glm::vec3(0));
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_TRUE(r.w.logged("Follow without a followTarget"));
    EXPECT_TRUE(r.w.logged("StopFolloing without an endPoint"));
}

} // namespace
} // namespace jw
