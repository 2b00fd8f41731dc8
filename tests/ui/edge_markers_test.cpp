// Reading traffic on the shipped interface scene: edge markers for cars still off the picture,
// the hints and the level strip leaving the screen when play starts, and the hop level's own
// controls.

#include "level/FlowWorld.h"
#include "platform/camera/Camera.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "ui/CarEdgeMarkers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jw::test {
namespace {

// A hop level cut to what the markers read: the player standing at z (a hopper slow enough to
// cross at the walker's pace), a camera behind it as the levels frame it, and lanes of traffic
// at z = 4 (one car, at car x, running the given way) and, with `busy`, three more cars in
// lanes at z = 4 and z = 7.6.
std::string markerLevel(float playerZ, float carX, int dir, float lapTime = 9.0f,
                        bool busy = false) {
    const float half = 34;
    char buf[8192];
    std::string more;
    if (busy) {
        const struct {
            int id;
            float x, z;
            int dir;
            float lap;
        } extra[] = {{20, 5, 4, -1, 9}, {21, -10, 7.6f, 1, 6}, {22, 18, 7.6f, 1, 6}};
        for (const auto& e : extra) {
            char c[1024];
            std::snprintf(c, sizeof c, R"(,
    {"id":%d,"name":"Start%d","transform":{"position":[%g,0,%g]}},
    {"id":%d,"name":"End%d","transform":{"position":[%g,0,%g]}},
    {"id":%d,"name":"Car%d","transform":{"position":[%g,0,%g],"rotation":[0,%d,0]},
     "components":[{"type":"BoxCollider","center":[0,0.8,0],"size":[1.9,1.6,4.2]},
       {"type":"CarMoverForworder","time":%g,"startPosition":{"ref":%d},"endPoisiton":{"ref":%d}}]})",
                          e.id + 10, e.id, -half * e.dir, e.z, e.id + 20, e.id, half * e.dir, e.z,
                          e.id, e.id, e.x, e.z, 90 * e.dir, e.lap, e.id + 10, e.id + 20);
            more += c;
        }
    }
    std::snprintf(buf, sizeof buf, R"({"objects":[
  {"id":1,"name":"LevelManager","components":[{"type":"LevelManager","winBackWall":{"ref":2},
     "activateTrigger":{"ref":3},"playerStatusManager":{"ref":4,"component":"PlayerStatusManager"}}]},
  {"id":2,"name":"WinBackWall","active":false},
  {"id":3,"name":"DroneTrigger","active":false},
  {"id":4,"name":"Player","transform":{"position":[0,0,%g]},"components":[{"type":"PlayerStatusManager"},
     {"type":"ChikenMove","chiken":{"ref":4},"jumpOffset":[0,0,1],"duration":1}]},
  {"id":5,"name":"Start"},
  {"id":6,"name":"End","transform":{"position":[0,0,50]}},
  {"id":7,"name":"Points","components":[{"type":"PlayerPositionDitector","startPoint":{"ref":5},"endPoint":{"ref":6}}]},
  {"id":9,"name":"Crowd","components":[{"type":"CrowedAnimationControler"}]},
  {"id":10,"name":"Main Camera","tag":"MainCamera","transform":{"position":[-3,8,%g],"rotation":[35,15,0]},
     "components":[{"type":"Camera","fieldOfView":60}]},
  {"id":8,"name":"Cars","components":[{"type":"CarManager"}],"children":[
    {"id":11,"name":"LaneStart","transform":{"position":[%g,0,4]}},
    {"id":12,"name":"LaneEnd","transform":{"position":[%g,0,4]}},
    {"id":13,"name":"Car","transform":{"position":[%g,0,4],"rotation":[0,%d,0]},
     "components":[{"type":"BoxCollider","center":[0,0.8,0],"size":[1.9,1.6,4.2]},
       {"type":"CarMoverForworder","time":%g,"startPosition":{"ref":11},"endPoisiton":{"ref":12}}]}%s]}
]})",
                  playerZ, playerZ - 9, -half * dir, half * dir, carX, 90 * dir, lapTime,
                  more.c_str());
    return buf;
}

// The screen box of a car's body as the test's camera shows it, and whether any of it is in
// the picture.
bool carOnScreen(SceneObject& car, glm::vec2 screen, glm::vec4& box) {
    const CameraView view = Camera::main()->view();
    const Transform& t = car.transform();
    box = glm::vec4(1e9f, 1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 k((i & 1) ? 0.95f : -0.95f, (i & 2) ? 1.6f : 0.0f, (i & 4) ? 2.1f : -2.1f);
        const glm::vec3 s = view.worldToScreen(t.position() + t.rotation() * k, screen);
        box = glm::vec4(glm::min(glm::vec2(box), glm::vec2(s)),
                        glm::max(glm::vec2(box.z, box.w), glm::vec2(s)));
    }
    return box.z >= 0 && box.x <= screen.x && box.w >= 0 && box.y <= screen.y;
}

TEST(EdgeMarkers, ShowTheCarsThatCouldReachTheCrossingBeforeTheWalkerIsClear) {
    Input::setScreenSize({540, 960});
    // A 9 s lap over 68 m is 7.6 m/s; from the kerb (z = 1.9) the lane is clear after
    // (4 + 1.8 - 1.9) / 1.3 = 3 s, and with half a second to react that is past the 2.8 s a
    // marker looks ahead: a car whose front is up to 2.8 s (21 m) away is coming, its middle up
    // to 23 m. From in the lane (z = 3.5) the lane is clear after 1.6 s: 2.1 s with the reaction.
    struct Case {
        const char* what;
        float playerZ, carX;
        int dir;
        int side; // 0: no marker
        float lapTime = 9;
    } cases[] = {
        {"from the right, 20 m off", 1.9f, 20, -1, 1},
        {"from the left, 20 m off", 1.9f, -20, 1, -1},
        {"too far to matter yet", 1.9f, 30, -1, 0},
        {"just near enough", 1.9f, 22.5f, -1, 1},
        {"just too far", 1.9f, 24.5f, -1, 0},
        {"driving away (it comes round again only after a full lap)", 1.9f, 15, 1, 0},
        // 17 m/s: 14 m to its lane's end, a jump back to x = 34, and 32 m to the crossing is
        // 2.7 s. It comes in from the right, whatever side it went out by.
        {"just passed, and back from its lane's start within the horizon", 1.9f, -20, -1, 1, 4},
        {"just passed the other way", 1.9f, 20, 1, -1, 4},
        {"in the picture", 1.9f, 1, -1, 0},
        {"walker well back from the kerb", -5.0f, 20, -1, 0},
        {"walker across the street", 6.5f, 20, -1, 0},
        {"walker in the lane", 3.5f, 16, -1, 1},
        {"walker in the lane, the car beyond the time it needs to clear it", 3.5f, 20, -1, 0},
    };
    for (const Case& k : cases) {
        FlowWorld f(markerLevel(k.playerZ, k.carX, k.dir, k.lapTime));
        f.startLevel(2);
        f.w.frames(3);
        const auto& shown = CarEdgeMarkers::shown();
        if (k.side == 0) {
            EXPECT_TRUE(shown.empty()) << k.what;
            EXPECT_FALSE(f.shown("Canvas/EdgeMarkers/Marker0")) << k.what;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << k.what;
        EXPECT_EQ(shown[0].side, k.side) << k.what;
        EXPECT_EQ(shown[0].lane, 0) << k.what;
        EXPECT_FLOAT_EQ(shown[0].laneZ, 4) << k.what;
        // The arrow points the way the car drives: into the picture from its edge.
        EXPECT_LT(float(k.side) * std::cos(glm::radians(shown[0].angle)), -0.5f) << k.what;
        // At the edge it comes from, within the picture.
        EXPECT_NEAR(shown[0].screen.x, k.side > 0 ? 540 - 35 : 35, 2) << k.what;
        EXPECT_GT(shown[0].screen.y, 0) << k.what;
        EXPECT_LT(shown[0].screen.y, 960) << k.what;
        ASSERT_TRUE(f.shown("Canvas/EdgeMarkers/Marker0")) << k.what;
        EXPECT_FALSE(f.shown("Canvas/EdgeMarkers/Marker1")) << k.what;
    }
}

TEST(EdgeMarkers, GrowAsTheCarComesAndGoWhenItComesIntoViewOrTheLevelEnds) {
    Input::setScreenSize({540, 960});
    FlowWorld f(markerLevel(1.9f, 22, -1));
    f.startLevel(2);
    f.w.frames(2);
    ASSERT_EQ(CarEdgeMarkers::shown().size(), 1u);
    SceneObject* marker = f.w.find("Canvas/EdgeMarkers/Marker0");
    ASSERT_NE(marker, nullptr);
    const float firstScale = marker->transform().localScale().x;
    float lastUrgency = CarEdgeMarkers::shown()[0].urgency, lastScale = firstScale;
    // 7.6 m/s: in the picture within about three seconds; the marker goes the frame any of the
    // car is.
    SceneObject* car = f.w.find("Cars/Car");
    ASSERT_NE(car, nullptr);
    bool gone = false;
    for (int i = 0; i < 240 && !gone; ++i) {
        f.w.frame();
        glm::vec4 box;
        const bool inView = carOnScreen(*car, {540, 960}, box);
        gone = CarEdgeMarkers::shown().empty();
        EXPECT_EQ(gone, inView) << "frame " << i;
        if (gone) break;
        EXPECT_GE(CarEdgeMarkers::shown()[0].urgency, lastUrgency);
        EXPECT_GE(marker->transform().localScale().x, lastScale - 1e-6f);
        lastUrgency = CarEdgeMarkers::shown()[0].urgency;
        lastScale = marker->transform().localScale().x;
    }
    EXPECT_TRUE(gone);
    EXPECT_GT(lastScale, firstScale * 1.2f);
    FlowWorld g(markerLevel(1.9f, 22, -1));
    g.startLevel(2);
    g.w.frames(2);
    ASSERT_EQ(CarEdgeMarkers::shown().size(), 1u);
    g.lm().GameOver();
    g.w.frames(2);
    EXPECT_TRUE(CarEdgeMarkers::shown().empty());
    EXPECT_FALSE(g.shown("Canvas/EdgeMarkers/Marker0"));
}

TEST(EdgeMarkers, OnABusyStreetStandOnTheirLanesEntryEdgeAndNeverOverACarInView) {
    // Two lanes, one each way, four cars with different laps: for twenty seconds every marker
    // is on the edge its lane's traffic comes in by, off every car in the picture, and its lane
    // has a car out of the picture.
    Input::setScreenSize({540, 960});
    FlowWorld f(markerLevel(1.9f, 26, -1, 9, true));
    f.startLevel(2);
    std::vector<SceneObject*> cars;
    for (const char* name : {"Cars/Car", "Cars/Car20", "Cars/Car21", "Cars/Car22"}) {
        cars.push_back(f.w.find(name));
        ASSERT_NE(cars.back(), nullptr) << name;
    }
    size_t markerFrames = 0;
    for (int i = 0; i < 1200; ++i) {
        f.w.frame();
        for (const CarEdgeMarkers::Marker& m : CarEdgeMarkers::shown()) {
            ++markerFrames;
            // Lane z = 4 drives leftwards (in from the right), z = 7.6 rightwards.
            EXPECT_EQ(m.side, m.laneZ < 5 ? 1 : -1) << "frame " << i;
            const float half = 35 * 0.6f;
            const glm::vec4 r(m.screen - glm::vec2(half), m.screen + glm::vec2(half));
            bool laneOffScreen = false;
            for (SceneObject* c : cars) {
                glm::vec4 b;
                const bool inView = carOnScreen(*c, {540, 960}, b);
                if (inView) {
                    EXPECT_FALSE(r.x < b.z && b.x < r.z && r.y < b.w && b.y < r.w)
                        << "frame " << i << ": over " << c->name();
                }
                laneOffScreen |= !inView && std::abs(c->transform().position().z - m.laneZ) < 0.5f;
            }
            EXPECT_TRUE(laneOffScreen) << "frame " << i;
        }
    }
    EXPECT_GT(markerFrames, 100u);
}

TEST(PlayStart, TapToPlayTakesTheHandAndTheLevelStripOffTheScreen) {
    FlowWorld f;
    PublisherConfig::mapAndBonus = true;
    f.startLevel(1);
    ASSERT_TRUE(f.shown("Canvas/Hand"));
    ASSERT_TRUE(f.shown("Canvas/LevelStrip"));
    f.ui().TapToPlay();
    f.w.frames(2);
    EXPECT_FALSE(f.shown("Canvas/TapToPlay"));
    EXPECT_FALSE(f.shown("Canvas/Hand"));
    EXPECT_FALSE(f.shown("Canvas/LevelStrip"));
}

TEST(HopLevel, OnlyTheHopControlShowsEvenAfterTheStartOffer) {
    FlowWorld f(markerLevel(0, 20, -1));
    f.startLevel(2); // a level with the start boost offer
    f.w.frames(2);
    ASSERT_TRUE(f.shown("Canvas/RewardPanal"));
    f.ui().DeactivateRewardPanal();
    f.w.frames(2);
    EXPECT_TRUE(f.shown("Canvas/ChikenControl/HopForward"));
    EXPECT_FALSE(f.shown("Canvas/TapControl/Forward"));
    EXPECT_FALSE(f.shown("Canvas/TapControl/Back"));
    EXPECT_FALSE(f.shown("Canvas/Joystick"));
    // A walking level keeps its walking controls and has no hop control.
    FlowWorld g;
    g.startLevel(1);
    EXPECT_TRUE(g.shown("Canvas/TapControl/Forward"));
    EXPECT_TRUE(g.shown("Canvas/Joystick"));
    EXPECT_FALSE(g.shown("Canvas/ChikenControl"));
}

} // namespace
} // namespace jw::test
