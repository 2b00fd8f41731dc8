// The game window fed through SDL's own event queue, as a player's mouse and keyboard feed it on a
// slow frame: a press and its release that both arrive before the frame are a tap, never a press
// that sticks or nothing at all. Also what starts play, and the keys on the interface's panels.

#include "app/Session.h"
#include "app/WindowLoop.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/render/gl/Window.h"
#include "platform/ui/UiInput.h"
#include "player/ChikenMove.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "player/TapContorls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jw::test {
namespace {

SDL_Event keyEvent(bool down, SDL_Scancode k, Uint32 at) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = at;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = k;
    return e;
}

// A key pressed and released 30 ms later: both in the queue before the next frame looks.
std::vector<SDL_Event> keyTap(SDL_Scancode k) {
    return {keyEvent(true, k, 1000), keyEvent(false, k, 1030)};
}

// A click at the centre of an interface object: move, press, release, all before one frame.
std::vector<SDL_Event> click(const std::string& path) {
    std::vector<SDL_Event> out;
    const auto c = UiInput::centerOf(path);
    if (!c) return out;
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = int(c->x);
    m.motion.y = int(c->y);
    out.push_back(m);
    for (bool down : {true, false}) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = 1;
        b.button.x = m.motion.x;
        b.button.y = m.motion.y;
        out.push_back(b);
    }
    return out;
}

bool shown(const std::string& path) {
    SceneObject* o = UiInput::findObject(path);
    return o && o->activeInHierarchy();
}

RagdallControlar* walker() {
    auto* skins = FindObjectOfType<PlayerSkinControlManger>();
    return skins ? skins->currentRagdall.get() : nullptr;
}

float walkerZ() {
    RagdallControlar* rc = walker();
    return rc && rc->PlayerParts.size() > 10 && rc->PlayerParts[10]
               ? rc->PlayerParts[10]->transform().position().z
               : 0;
}

class WindowTaps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Window::displayAvailable())
            GTEST_SKIP() << "no display (./dev test runs this under xvfb-run)";
    }
    void TearDown() override {
        loop.reset();
        endSession();
    }

    // A fresh window on build index `scene`; `ads` as --ads gives it.
    void open(int scene, const char* ads = "none") {
        loop.reset();
        endSession();
        SessionOptions s;
        s.memoryOnly = true;
        s.ads = ads;
        startSession(s);
        loop = std::make_unique<WindowLoop>();
        WindowLoopOptions o;
        o.size = {270, 480};
        o.hidden = true;
        o.fixedStep = true;
        std::string err;
        ASSERT_TRUE(loop->open(o, &err)) << err;
        Engine::get().loadSceneNow(scene, false);
    }

    // Runs `frames` frames; at each frame `feed` may hand events for the queue, which the next
    // frame reads. Returns the frames run (fewer when the game quit).
    long play(long frames, const std::function<std::vector<SDL_Event>(long)>& feed) {
        long frame = 0;
        loop->run(frames, [&] {
            for (SDL_Event e : feed(frame))
                SDL_PushEvent(&e);
            ++frame;
        });
        return frame;
    }

    std::unique_ptr<WindowLoop> loop;
};

// A click on GO whose press and release came in one frame: the walker takes one short step and
// stands. Taking only the press held GO down, and one click walked the figure across the street.
TEST_F(WindowTaps, AClickOnGoWithinOneFrameIsOneShortStep) {
    open(1);
    float before = 0;
    play(20 + 180, [&](long f) -> std::vector<SDL_Event> {
        if (f != 20) return {};
        before = walkerZ();
        return click("Canvas/TapControl/Forward");
    });
    RagdallControlar* rc = walker();
    ASSERT_NE(rc, nullptr);
    const float moved = walkerZ() - before;
    EXPECT_GT(moved, 0.02f) << "the tap was lost";
    EXPECT_LT(moved, 1.2f) << "the tap held GO down"; // a step is about 0.6 m
    auto* steer = FindObjectOfType<TapContorls>();
    ASSERT_NE(steer, nullptr);
    EXPECT_FALSE(steer->goLeft || steer->goRight);
    EXPECT_FALSE(rc->Fall);
}

// A 30 ms tap of Space on the hop level, press and release read in one frame: one hop. Keys read
// as held-or-not once a frame never saw it.
TEST_F(WindowTaps, AShortSpaceTapOnTheHopLevelIsOneHop) {
    open(SceneManager::buildIndexOf("HopTest"));
    auto hopperZ = [] {
        auto* m = FindObjectOfType<ChikenMove>();
        return m && m->chiken ? m->chiken->position().z : -1000.0f;
    };
    float before = 0, step = 0;
    play(20 + 180, [&](long f) -> std::vector<SDL_Event> {
        if (f != 20) return {};
        before = hopperZ();
        auto* m = FindObjectOfType<ChikenMove>();
        step = m ? m->jumpOffset.z : 0;
        return keyTap(SDL_SCANCODE_SPACE);
    });
    ASSERT_GT(step, 0);
    EXPECT_NEAR(hopperZ() - before, step, 0.01f) << "hops: " << (hopperZ() - before) / step;
}

// However play starts, the same start: the hint and the hand go, the coin counter and the
// progress bar come up, the title goes. Only TAP TO PLAY used to bring the HUD.
TEST_F(WindowTaps, EveryWayOfStartingShowsTheHud) {
    struct Case {
        const char* what;
        int scene;
        std::function<std::vector<SDL_Event>()> start;
    } cases[] = {
        {"GO clicked", 1, [] { return click("Canvas/TapControl/Forward"); }},
        {"BACK clicked", 1, [] { return click("Canvas/TapControl/Back"); }},
        {"Up tapped", 1, [] { return keyTap(SDL_SCANCODE_UP); }},
        {"TAP TO PLAY clicked", 1, [] { return click("Canvas/TapToPlay"); }},
        {"Enter", 1, [] { return keyTap(SDL_SCANCODE_RETURN); }},
        {"HOP clicked", SceneManager::buildIndexOf("HopTest"),
         [] { return click("Canvas/ChikenControl/HopForward"); }},
        {"Space tapped", SceneManager::buildIndexOf("HopTest"),
         [] { return keyTap(SDL_SCANCODE_SPACE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.scene);
        bool before = true;
        play(40, [&](long f) -> std::vector<SDL_Event> {
            if (f != 20) return {};
            before = shown("Canvas/TapToPlay") && !shown("Canvas/CoinPanal/CoinImage");
            return c.start();
        });
        EXPECT_TRUE(before) << "play had started by itself";
        EXPECT_FALSE(shown("Canvas/TapToPlay"));
        EXPECT_FALSE(shown("Canvas/Hand"));
        EXPECT_FALSE(shown("Canvas/LevelImage"));
        EXPECT_TRUE(shown("Canvas/CoinPanal/CoinImage"));
        EXPECT_TRUE(shown("Canvas/ProgressSlider"));
    }
}

// Keys on the interface's panels: Enter takes the main button, Escape the way back; the lose
// panel answers Q (quit) and Escape (the pause panel, from which Down and Enter quit).
TEST_F(WindowTaps, PanelsAnswerTheKeyboard) {
    struct Case {
        const char* what;
        int scene;
        const char* ads;
        const char* panel; // opened at frame 10
        std::vector<std::pair<long, SDL_Scancode>> keys;
        bool quits;
        std::vector<const char*> hiddenAfter;
    } cases[] = {
        {"Q on the lose panel", 1, "none", "Canvas/LosePanal", {{20, SDL_SCANCODE_Q}}, true, {}},
        {"Escape, Down, Enter on the lose panel",
         1,
         "none",
         "Canvas/LosePanal",
         {{20, SDL_SCANCODE_ESCAPE}, {24, SDL_SCANCODE_DOWN}, {28, SDL_SCANCODE_RETURN}},
         true,
         {}},
        {"Escape declines the start offer",
         2,
         "instant",
         nullptr,
         {{20, SDL_SCANCODE_ESCAPE}},
         false,
         {"Canvas/RewardPanal"}},
        {"Enter closes the package's panel, Escape the game's",
         1,
         "none",
         "settings",
         {{20, SDL_SCANCODE_RETURN}, {24, SDL_SCANCODE_ESCAPE}},
         false,
         {"QuillopManager/PackageCanvas/SettingsPanel", "Canvas/SettingsPanal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.scene, c.ads);
        const long ran = play(60, [&](long f) -> std::vector<SDL_Event> {
            if (f == 10 && c.panel) {
                if (std::string(c.panel) == "settings")
                    return click("Canvas/CoinPanal/SettingsButton");
                UiInput::findObject(c.panel)->SetActive(true);
            }
            for (const auto& [at, key] : c.keys)
                if (f == at) return keyTap(key);
            return {};
        });
        EXPECT_EQ(ran < 60, c.quits) << "ran " << ran;
        for (const char* p : c.hiddenAfter)
            EXPECT_FALSE(shown(p)) << p;
    }
}

// The settings panels hold the street: the time scale is 0 while they are open and comes back as
// it was, and the level's clock does not move behind them.
TEST_F(WindowTaps, TheSettingsPanelsHoldTheStreet) {
    open(1);
    double clockOpen = -1, clockLater = -1;
    float scaleOpen = -1;
    play(90, [&](long f) -> std::vector<SDL_Event> {
        if (f == 10) return click("Canvas/CoinPanal/SettingsButton");
        if (f == 20) {
            scaleOpen = Time::timeScale();
            clockOpen = Time::time();
        }
        if (f == 50) {
            clockLater = Time::time();
            return click("QuillopManager/PackageCanvas/SettingsPanel/Card/Close");
        }
        if (f == 55) return click("Canvas/SettingsPanal/Card/Close");
        return {};
    });
    EXPECT_EQ(scaleOpen, 0);
    EXPECT_EQ(clockLater, clockOpen);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

} // namespace
} // namespace jw::test
