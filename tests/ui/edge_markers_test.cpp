// Reading traffic on the shipped interface scene: edge markers for cars still off the picture,
// the hints and the level strip leaving the screen when play starts, and the hop level's own
// controls.

#include "level/FlowWorld.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "ui/CarEdgeMarkers.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// A hop level cut to what the markers read: the player standing at z (a hopper slow enough to
// cross at the walker's pace), a camera behind it as the levels frame it, and one lane of
// traffic at z = 4 running the given way from car x.
std::string markerLevel(float playerZ, float carX, int dir, float lapTime = 9.0f) {
    const float half = 34;
    char buf[4096];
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
       {"type":"CarMoverForworder","time":%g,"startPosition":{"ref":11},"endPoisiton":{"ref":12}}]}]}
]})",
                  playerZ, playerZ - 9, -half * dir, half * dir, carX, 90 * dir, lapTime);
    return buf;
}

TEST(EdgeMarkers, ShowTheCarsThatCouldReachTheCrossingBeforeTheWalkerIsClear) {
    Input::setScreenSize({540, 960});
    // A 9 s lap over 68 m is 7.6 m/s; from the kerb (z = 1.9) the lane is clear after
    // (4 + 1.8 - 1.9) / 1.3 = 3 s, so with half a second to react a car whose front is up to
    // 3.5 s (26 m) away is coming: its middle up to 28 m.
    struct Case {
        const char* what;
        float playerZ, carX;
        int dir;
        int side; // 0: no marker
    } cases[] = {
        {"from the right, 20 m off", 1.9f, 20, -1, 1},
        {"from the left, 20 m off", 1.9f, -20, 1, -1},
        {"too far to matter yet", 1.9f, 30, -1, 0},
        {"just near enough", 1.9f, 27, -1, 1},
        {"driving away (it comes round again only after a full lap)", 1.9f, 15, 1, 0},
        {"in the picture", 1.9f, 1, -1, 0},
        {"walker well back from the kerb", -5.0f, 20, -1, 0},
        {"walker across the street", 6.5f, 20, -1, 0},
        {"walker in the lane", 3.5f, 16, -1, 1},
    };
    for (const Case& k : cases) {
        FlowWorld f(markerLevel(k.playerZ, k.carX, k.dir));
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
        // At the edge it comes from, within the picture.
        EXPECT_NEAR(shown[0].screen.x, k.side > 0 ? 540 - 35 : 35, 2) << k.what;
        EXPECT_GT(shown[0].screen.y, 0) << k.what;
        EXPECT_LT(shown[0].screen.y, 960) << k.what;
        ASSERT_TRUE(f.shown("Canvas/EdgeMarkers/Marker0")) << k.what;
        EXPECT_FALSE(f.shown("Canvas/EdgeMarkers/Marker1")) << k.what;
    }
}

TEST(EdgeMarkers, GoWhenTheCarComesIntoViewAndWhenTheLevelEnds) {
    Input::setScreenSize({540, 960});
    FlowWorld f(markerLevel(1.9f, 24, -1));
    f.startLevel(2);
    f.w.frames(2);
    ASSERT_EQ(CarEdgeMarkers::shown().size(), 1u);
    // 7.6 m/s: in the picture within about three seconds.
    bool gone = false;
    for (int i = 0; i < 240 && !gone; ++i) {
        f.w.frame();
        gone = CarEdgeMarkers::shown().empty();
    }
    EXPECT_TRUE(gone);
    FlowWorld g(markerLevel(1.9f, 24, -1));
    g.startLevel(2);
    g.w.frames(2);
    ASSERT_EQ(CarEdgeMarkers::shown().size(), 1u);
    g.lm().GameOver();
    g.w.frames(2);
    EXPECT_TRUE(CarEdgeMarkers::shown().empty());
    EXPECT_FALSE(g.shown("Canvas/EdgeMarkers/Marker0"));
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
