// The game window driven by keys as a player presses them: the pause panel quits from the
// keyboard, and F3 shows and hides the level's frame-rate readout.

#include "app/Session.h"
#include "app/WindowLoop.h"
#include "feedback/FpsViewer.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/gl/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <memory>
#include <vector>

namespace jw::test {
namespace {

// Key presses by frame: {frame, scancode, down}. A press and its release sit on different frames,
// as fingers do, so that each is seen.
struct KeyEvent {
    long frame;
    SDL_Scancode key;
    bool down;
};

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Window::displayAvailable()) GTEST_SKIP() << "no display (./dev test runs this under xvfb-run)";
        SessionOptions s;
        s.memoryOnly = true;
        s.ads = "instant";
        startSession(s);
        std::string err;
        if (!open(&err)) GTEST_SKIP() << err;
    }
    void TearDown() override {
        loop.reset();
        endSession();
    }

    // A fresh window on level 0-1 (a loop that has quit stays quit).
    bool open(std::string* err = nullptr) {
        loop.reset();
        loop = std::make_unique<WindowLoop>();
        WindowLoopOptions o;
        o.size = {270, 480};
        o.hidden = true;
        o.fixedStep = true;
        if (!loop->open(o, err)) return false;
        Engine::get().loadSceneNow(1, false);
        return true;
    }

    // Runs up to `frames` frames pressing `keys`; `look` sees every frame. Returns the frames run.
    long play(long frames, const std::vector<KeyEvent>& keys, const std::function<void(long)>& look = {}) {
        long frame = 0;
        loop->run(frames, [&] {
            for (const KeyEvent& k : keys) {
                if (k.frame != frame) continue;
                SDL_Event e{};
                e.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.scancode = k.key;
                SDL_PushEvent(&e);
            }
            if (look) look(frame);
            ++frame;
        });
        return frame;
    }

    static int shownReadouts() {
        int n = 0, all = 0;
        for (Component* c : Engine::get().components())
            if (auto* f = dynamic_cast<FpsViewer*>(c)) {
                ++all;
                n += f->gameObject().activeSelf();
            }
        return all ? n : -1;
    }

    std::unique_ptr<WindowLoop> loop;
};

TEST_F(GameWindow, ThePausePanelQuitsFromTheKeyboard) {
    struct Case {
        const char* what;
        std::vector<KeyEvent> keys;
    } cases[] = {
        {"Escape, then Q", {{3, SDL_SCANCODE_ESCAPE, true}, {4, SDL_SCANCODE_ESCAPE, false}, {6, SDL_SCANCODE_Q, true}}},
        {"Escape, Down to Quit, Enter",
         {{3, SDL_SCANCODE_ESCAPE, true}, {4, SDL_SCANCODE_ESCAPE, false}, {6, SDL_SCANCODE_DOWN, true},
          {7, SDL_SCANCODE_DOWN, false}, {9, SDL_SCANCODE_RETURN, true}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open());
        const long ran = play(300, c.keys);
        EXPECT_LT(ran, 15) << c.what;
    }
}

TEST_F(GameWindow, EnterOnThePanelResumesByDefaultAndQOutsideItDoesNothing) {
    // Q while playing is no quit key; Escape then Enter resumes (Resume is the first choice).
    const long ran = play(60, {{2, SDL_SCANCODE_Q, true}, {3, SDL_SCANCODE_Q, false}, {5, SDL_SCANCODE_ESCAPE, true},
                               {6, SDL_SCANCODE_ESCAPE, false}, {8, SDL_SCANCODE_RETURN, true}});
    EXPECT_EQ(ran, 60);
}

TEST_F(GameWindow, F3ShowsAndHidesTheFrameRateReadout) {
    std::map<long, int> shown;
    play(40, {{5, SDL_SCANCODE_F3, true}, {6, SDL_SCANCODE_F3, false}, {20, SDL_SCANCODE_F3, true}, {21, SDL_SCANCODE_F3, false}},
         [&](long f) { shown[f] = shownReadouts(); });
    ASSERT_NE(shown[2], -1) << "level 0-1 has no frame-rate readout";
    EXPECT_EQ(shown[2], 0); // authored hidden
    EXPECT_GE(shown[15], 1);
    EXPECT_EQ(shown[30], 0);
}

// The notice a second game shows in its window (its data folder is another's): it stays until
// a key dismisses it, and it is drawn as a panel with the text on it.
TEST_F(GameWindow, AMessageStaysUntilAKeyDismissesIt) {
    const std::string png = testing::TempDir() + "/notice.png";
    loop->showMessage("Already running",
                      "Jaywalk is already running with this progress.\n\nanother jaywalk (process 4242) is running with "
                      "the progress in /home/player/.local/share/Jaywalk/Jaywalk/ (it holds the lock "
                      "/home/player/.local/share/Jaywalk/Jaywalk/.lock)",
                      3);
    ASSERT_TRUE(loop->screenshot(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    const auto t0 = std::chrono::steady_clock::now();
    std::thread([e]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_PushEvent(&e);
    }).detach();
    loop->showMessage("Already running", "Jaywalk is already running with this progress.", 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
}

} // namespace
} // namespace jw::test
