// What the human-like bot can see: only cars whose bodies are in the picture, judged with the
// renderer's projection at the run's screen size, and speeds from two sightings of a car.

#include "app/HumanBot.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace jw::test {
namespace {

// A play camera like the levels': above and behind the walker, looking down the street (+z).
CameraView playCamera() {
    CameraView v;
    v.position = {0, 7.5f, -8.5f};
    v.rotation = glm::quatLookAtLH(glm::normalize(glm::vec3(0, -7.5f, 10.0f)), glm::vec3(0, 1, 0));
    v.fovY = 60;
    return v;
}

CarBody car(const void* id, glm::vec3 at, glm::vec3 half = {2.2f, 0.8f, 1.0f}) {
    CarBody b;
    b.id = id;
    b.center = at;
    b.halfExtents = half;
    return b;
}

constexpr glm::vec2 kPortrait{540, 960};

// How far along x the picture reaches at a lane's depth, found independently of boxInView: walk
// outwards from the middle until the renderer's own worldToScreen puts the point off screen.
float visibleHalfWidth(const CameraView& v, glm::vec2 screen, float z, float y = 0.8f) {
    float x = 0;
    while (x < 100) {
        const glm::vec3 s = v.worldToScreen({x, y, z}, screen);
        if (s.z <= 0 || s.x > screen.x) break;
        x += 0.01f;
    }
    return x;
}

TEST(HumanBotSight, SeesExactlyTheCarsWhoseBodiesAreInThePicture) {
    const CameraView v = playCamera();
    const float z = 3.0f;
    const float edge = visibleHalfWidth(v, kPortrait, z);
    ASSERT_GT(edge, 2.0f);
    ASSERT_LT(edge, 10.0f);
    int id = 0;
    struct Case {
        const char* name;
        glm::vec3 at;
        bool seen;
    } cases[] = {
        {"in the middle of the lane", {0, 0.8f, z}, true},
        {"nose just inside the right edge", {edge + 2.2f - 0.3f, 0.8f, z}, true},
        {"tail a metre beyond the right edge", {edge + 2.2f + 1.0f, 0.8f, z}, false},
        {"nose just inside the left edge", {-(edge + 2.2f - 0.3f), 0.8f, z}, true},
        {"far off to the left", {-30, 0.8f, z}, false},
        {"behind the camera", {0, 0.8f, -12}, false},
        {"beyond the far plane", {0, 0.8f, 900}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boxInView(v, kPortrait, car(&id, c.at)), c.seen) << c.name;
}

TEST(HumanBotSight, AWiderScreenShowsMoreOfTheLane) {
    // At 1080x1920 portrait the picture is the same; in landscape it only gets wider.
    const CameraView v = playCamera();
    int id = 0;
    const glm::vec3 at{visibleHalfWidth(v, kPortrait, 3) + 3.0f, 0.8f, 3};
    EXPECT_FALSE(boxInView(v, kPortrait, car(&id, at)));
    EXPECT_FALSE(boxInView(v, {1080, 1920}, car(&id, at)));
    EXPECT_TRUE(boxInView(v, {1920, 1080}, car(&id, at)));
}

TEST(HumanBotSight, KnowsOnlyWhatItHasSeenAndSpeedsFromTwoSightings) {
    const CameraView v = playCamera();
    const float edge = visibleHalfWidth(v, kPortrait, 3);
    int a = 0, b = 0;
    Sight s;
    const float dt = 1.0f / 60.0f;
    // Car a drives in from the right at 8 m/s; car b waits out of the picture on the left.
    float x = edge + 1.0f;
    for (int frame = 0; frame < 30; ++frame, x -= 8 * dt)
        s.look(v, kPortrait, {car(&a, {x, 0.8f, 3}), car(&b, {-40, 0.8f, 6})}, {}, frame * dt, {0, 0, 0});
    ASSERT_EQ(s.cars().size(), 1u) << "the car off screen is not known";
    EXPECT_NEAR(s.cars()[0].speed, 8.0f, 0.05f);
    EXPECT_EQ(s.cars()[0].dir, -1.0f);
    EXPECT_NEAR(s.cars()[0].z, 3.0f, 1e-4f);
    // It has no lap to read: predicting ahead is driving on in a straight line.
    EXPECT_NEAR(Bot::predictX(s.cars()[0], 2.0f), s.cars()[0].x - 16.0f, 0.2f);

    // A car first seen this frame: its speed is not known yet, so it is taken as coming at the
    // player fast.
    s.look(v, kPortrait, {car(&b, {-1.0f, 0.8f, 6})}, {}, 30 * dt, {0, 0, 0});
    ASSERT_EQ(s.cars().size(), 1u);
    EXPECT_EQ(s.cars()[0].speed, Sight::kUnknownSpeed);
    EXPECT_EQ(s.cars()[0].dir, 1.0f);
    // A car that jumps back to the start of its lane is a new sighting, not a fast car.
    s.look(v, kPortrait, {car(&b, {-1.0f + 0.1f, 0.8f, 6})}, {}, 31 * dt, {0, 0, 0});
    s.look(v, kPortrait, {car(&b, {-1.0f + 0.2f, 0.8f, 6})}, {}, 40 * dt, {0, 0, 0});
    s.look(v, kPortrait, {car(&b, {4.0f, 0.8f, 6})}, {}, 41 * dt, {0, 0, 0});
    EXPECT_EQ(s.cars()[0].speed, Sight::kUnknownSpeed);
}

TEST(HumanBotSight, AnEdgeMarkerIsACarJustOffThatEdge) {
    const CameraView v = playCamera();
    const float z = 3.0f;
    // Where the lane leaves the picture on the right, as a marker there would sit.
    const glm::vec3 onEdge = v.worldToScreen({visibleHalfWidth(v, kPortrait, z, 0), 0, z}, kPortrait);
    Sight s;
    s.look(v, kPortrait, {}, {EdgeMarkerView{+1, z, onEdge.y}}, 0, {0, 0, 0});
    ASSERT_EQ(s.cars().size(), 1u);
    const Bot::CarView& c = s.cars()[0];
    EXPECT_EQ(c.dir, -1.0f) << "a car from the right drives left";
    EXPECT_EQ(c.z, z);
    // At the edge of the road plane, at least as far out as the lane is visible there.
    const float edgeOnRoad = v.worldToScreen({c.x, 0, z}, kPortrait).x;
    EXPECT_NEAR(edgeOnRoad, kPortrait.x, 2.0f);
}

} // namespace
} // namespace jw::test
