// The shipped interface laid out at phone sizes from 360 x 640 to 1080 x 1920 and in landscape:
// the controls shown together never overlap and stay on screen, the frame-rate readout stays
// clear of the settings button, and the drone offer leaves the progress bar in sight.

#include "level/FlowWorld.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jw::test {
namespace {

// Strict comparisons let rectangles that only share an edge pass: one ending at x = 10 and another
// starting at x = 10 do not overlap.
bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Truncates to whole pixels, so a failure over a fraction of a pixel can print two rectangles that
// seem only to touch.
std::string str(const PixelRect& r) {
    return "(" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " +
           std::to_string(int(r.w)) + "x" + std::to_string(int(r.h)) + ")";
}

const glm::ivec2 kSizes[] = {{360, 640}, {400, 900}, {540, 960},  {1080, 1920},
                             {640, 360}, {900, 400}, {1920, 1080}};

struct Layout {
    FlowWorld f;
    glm::ivec2 size;
    // The member f is built before the body sets the size, so a level has to be started after
    // construction to be laid out at that size.
    explicit Layout(glm::ivec2 s, const std::string& level = kTinyLevel) : f(level), size(s) {
        Input::setScreenSize(s);
    }
    // The screen size is static state that outlives the Layout, so it is put back for whatever
    // runs next.
    ~Layout() { Input::setScreenSize({1080, 1920}); }

    // A missing or hidden control is a non-fatal failure, and the remaining controls are still
    // measured. A missing one yields a default rectangle, which may set off further messages.
    PixelRect rect(const std::string& path) {
        SceneObject* o = UiInput::findObject(path);
        EXPECT_TRUE(o && o->activeInHierarchy()) << path << " is not shown";
        return o ? screenRectOf(*o) : PixelRect{};
    }
    // Every pair apart, every one inside the window.
    void apart(const std::vector<std::string>& paths) {
        std::vector<PixelRect> r;
        for (const auto& p : paths)
            r.push_back(rect(p));
        for (size_t i = 0; i < r.size(); ++i) {
            // The near edges must not be negative at all, while the far edges get half a pixel for
            // rounding: on a 360 wide screen a right edge at 360.4 passes and one at 360.6 fails.
            EXPECT_TRUE(r[i].x >= 0 && r[i].y >= 0 && r[i].x + r[i].w <= size.x + 0.5f &&
                        r[i].y + r[i].h <= size.y + 0.5f)
                << paths[i] << " " << str(r[i]) << " leaves the window";
            // Starting at i + 1 compares each pair once and never a control with itself; six
            // controls make 15 comparisons.
            for (size_t j = i + 1; j < r.size(); ++j)
                EXPECT_FALSE(overlap(r[i], r[j]))
                    << paths[i] << " " << str(r[i]) << " overlaps " << paths[j] << " " << str(r[j]);
        }
    }
};

TEST(Layout, ControlsShownTogetherStayApart) {
    for (glm::ivec2 s : kSizes) {
        SCOPED_TRACE(std::to_string(s.x) + "x" + std::to_string(s.y));
        {
            // Each block builds its own Layout, so no panel opened in one is still open in the
            // next.
            Layout l(s);
            l.f.startLevel(1);
            l.apart({"Canvas/CoinPanal/SettingsButton", "Canvas/TapControl/Back",
                     "Canvas/TapControl/Forward", "Canvas/Joystick", "Canvas/TapToPlay",
                     "Canvas/LevelImage"});
            l.f.ui().StartPlay();
            l.apart({"Canvas/CoinPanal/SettingsButton", "Canvas/CoinPanal/CoinImage",
                     "Canvas/CoinPanal/ComboImage", "Canvas/ProgressSlider",
                     "Canvas/TapControl/Back", "Canvas/TapControl/Forward", "Canvas/Joystick"});
            // The readout F3 shows, where FpsViewer puts it.
            const float longSide = float(std::max(s.x, s.y));
            // Integer division drops the fraction: for 360 x 640 the long side is 640, giving x 1,
            // y 64, width 64 and height 21. Landscape 640 x 360 gives the same rectangle.
            const PixelRect fps{1, float(int(longSide) / 10), float(int(longSide) / 10),
                                float(int(longSide) / 30)};
            const PixelRect gear = l.rect("Canvas/CoinPanal/SettingsButton");
            EXPECT_FALSE(overlap(fps, gear))
                << "readout " << str(fps) << " over the gear " << str(gear);
        }
        {
            Layout l(s);
            l.f.startLevel(1);
            l.f.ui().Settings();
            l.apart({"QuillopManager/PackageCanvas/SettingsPanel/Card/AnalyticsSwitch",
                     "QuillopManager/PackageCanvas/SettingsPanel/Card/Close"});
            // Settings opens two panels, the package's over the game's. The upper one is closed
            // first so that the game's card is measured as the player sees it.
            UiInput::tap("QuillopManager/PackageCanvas/SettingsPanel/Card/Close");
            const std::string card = "Canvas/SettingsPanal/Card/";
            l.apart({card + "SoundButton", card + "EffectsButton", card + "SoundVolume",
                     card + "EffectsVolume", card + "Close", card + "Title"});
        }
        {
            Layout l(s);
            l.f.startLevel(2);
            const std::string card = "Canvas/RewardPanal/Card/";
            l.apart({card + "Faster", card + "SlowCars", card + "Reward", card + "NoThanks"});
        }
        {
            // The drone offer during play: its card, and the progress bar above it.
            Layout l(s);
            l.f.startLevel(4);
            l.f.ui().StartPlay();
            l.f.w.seconds(1.1);
            l.f.ui().ActivateDronRewardPanal();
            l.apart({"Canvas/DronRewardUI", "Canvas/ProgressSlider",
                     "Canvas/CoinPanal/SettingsButton"});
        }
        {
            Layout l(s);
            l.f.startLevel(1);
            l.f.ui().ActivateLosePanal();
            l.f.w.seconds(3.1);
            // A single path forms no pairs, so this checks only that the card is shown by now and
            // lies inside the window.
            l.apart({"Canvas/LosePanal/Card"});
        }
    }
}

TEST(Layout, TheHopControlStaysApartFromTheGear) {
    std::string hopLevel = kTinyLevel;
    // Cuts off the last two closing brackets of the level text and appends one more object
    // followed by the same brackets, so the JSON stays well formed.
    hopLevel.replace(hopLevel.rfind("]}"), 2,
                     R"(,{"id":20,"name":"Hopper","components":[{"type":"ChikenMove"}]}]})");
    for (glm::ivec2 s : kSizes) {
        SCOPED_TRACE(std::to_string(s.x) + "x" + std::to_string(s.y));
        Layout l(s, hopLevel);
        l.f.startLevel(1);
        // The ChikenMove object makes this a hop level, where HopForward is shown and the usual
        // Forward control must be hidden.
        EXPECT_FALSE(UiInput::findObject("Canvas/TapControl/Forward")->activeInHierarchy());
        l.apart({"Canvas/CoinPanal/SettingsButton", "Canvas/ChikenControl/HopForward",
                 "Canvas/TapToPlay"});
    }
}

} // namespace
} // namespace jw::test
