// The first window on a screen: portrait 9:16 and never taller than 90% of the usable height nor
// wider than 90% of the usable width, whatever the screen.

#include "platform/render/gl/Window.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jw;

TEST(WindowFit, PortraitAndInsideNinetyPercentOfEveryScreen) {
    const glm::ivec2 usable[] = {
        {1366, 728},  // a 768-pixel laptop under its panel
        {1920, 1050}, {2560, 1400}, {3840, 2120},
        {1080, 1860}, // a portrait monitor
        {600, 1400},  // so narrow that the width decides
        {800, 480},
    };
    for (glm::ivec2 u : usable) {
        const glm::ivec2 w = Window::fitToScreen(u);
        EXPECT_LE(w.y, 0.9 * u.y) << u.x << "x" << u.y;
        EXPECT_LE(w.x, 0.9 * u.x) << u.x << "x" << u.y;
        EXPECT_NEAR(double(w.x) / w.y, 9.0 / 16.0, 1.0 / w.y) << u.x << "x" << u.y;
        // It takes the room it may: one of the two limits is (nearly) reached.
        EXPECT_TRUE(w.y >= 0.9 * u.y - 2 || w.x >= 0.9 * u.x - 2) << u.x << "x" << u.y;
    }
    // The old fixed 540x960 would not fit the laptop at all.
    EXPECT_EQ(Window::fitToScreen({1366, 728}), glm::ivec2(368, 655));
}
