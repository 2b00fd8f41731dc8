#pragma once
// The windowed frame loop shared by `jaywalk play` and `jaywalk shot`.
//
// One window frame (the engine's own frame order is in platform/core/Engine.h):
//   1. SDL events become this frame's input (GlApp::pumpEvents); keys and the gamepad are mapped
//      onto the on-screen controls.
//   2. The engine runs its frame (loads, starts, physics, updates, tasks, tweens, late updates,
//      destruction) with the real time since the last frame, unless the game is paused.
//   3. Sound moves on; vibration requests become rumble.
//   4. The scene, the interface canvas and the overlay are gathered into a RenderFrame and drawn.

#include "app/Bot.h"
#include "app/Stats.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/gl/GlApp.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace jw {

class ReplayRecorder;
class ReplayReader;

// Keys and the gamepad onto the on-screen controls they stand for (Up/W and Down/S hold the tap
// controls, Space the hop control, Enter presses the button on top, Left/Right the joystick);
// on a shown panel Enter / A press its main button and Escape / B its way back. Runs once a frame
// before the engine's frame; a replay of a window run does the same. True when a key asked to
// end the game (Q on a panel that offers it).
bool mapKeysToControls();
// The topmost shown panel has a way back of its own, which Escape takes instead of the pause.
bool panelTakesBack();

class Scene;

struct WindowLoopOptions {
    glm::ivec2 size{540, 960}; // zero: fit the screen
    std::optional<glm::ivec2> position; // none: centred
    bool fullscreen = false;
    bool hidden = false;
    bool fixedStep = false; // screenshots: every frame advances exactly 1/60 s
    bool keepFigures = true; // per-frame CPU time and allocations, for stats()
    ReplayRecorder* record = nullptr; // every frame the engine runs is written down
    ReplayReader* replay = nullptr;   // the frames come from here (the window's own input is ignored)
};

class WindowLoop {
public:
    WindowLoop();
    ~WindowLoop();
    // False with `error` when no window can be opened (no display, no GL 3.3).
    bool open(const WindowLoopOptions& o, std::string* error);
    // Runs frames until the window closes, `frames` have run (0: no limit) or a scene fails to
    // load. `beforeFrame` runs after the input of each frame has been read (the bot plays there).
    void run(long frames, const std::function<void()>& beforeFrame = {});
    // A message on a panel instead of the game, until the window is closed, a key or a click
    // dismisses it, or `frames` have passed (0: no limit). No engine frame runs meanwhile.
    void showMessage(const std::string& title, const std::string& text, long frames);
    // The same run as a chain of frame callbacks, then `finish` and its exit status. On the
    // desktop it returns that status once the run is over; in the browser, whose main thread must
    // not block, it returns at once and the page calls one frame per display refresh: whatever
    // the run and `finish` use must outlive the caller.
    int run(long frames, std::function<void()> beforeFrame, std::function<int()> finish);
    // A run started in the browser is under way (its frames come after the command returned).
    static bool runsOnAfterReturn() { return browserRun_; }
    // `until` is asked after every frame: true ends the run there (the page's level decided).
    void setEndCondition(std::function<bool()> until) { until_ = std::move(until); }
    // A scene failed to load while running (its error is on stderr): the run is not a success.
    bool sceneLoadFailed() const { return sceneLoadFailed_; }
    bool screenshot(const std::string& png) const { return app_.screenshot(png); }
    GlApp& app() { return app_; }
    // The bot's way into this window: it presses the keys mapped to the controls it would touch
    // (Up, Down, Space) and clicks the mouse on buttons, as SDL events read at the next frame.
    std::shared_ptr<BotHands> hands();
    const RunStats& stats() const { return stats_; }
    // Writes down every frame the engine runs from now on (null: stop).
    void setRecord(ReplayRecorder* r) { options_.record = r; }

private:
    void drawFrame();
    void prepareTextAtlases();
    void drawPausePanel();
    void handlePausePointer();
    void handlePauseKeys();
    void showFrameRate(bool show);
    void setPaused(bool p);
    void waitForNextFrame(double sinceLastFrame);
    void close();
    void begin(long frames, std::function<void()> beforeFrame);
    bool step(); // one frame of the run; false once it is over
    static void stepFromBrowser(void* loop);

    struct Running; // the run's state between frames
    std::unique_ptr<Running> running_;
    std::function<bool()> until_;
    std::function<int()> finish_;
    static inline bool browserRun_ = false;

    GlApp app_;
    RenderFrame frame_;
    WindowLoopOptions options_;
    bool paused_ = false;
    int pauseChoice_ = 0; // 0 Resume, 1 Quit: what Enter presses on the pause panel
    bool showFps_ = false; // F3: the levels' frame-rate readout, authored hidden
    const Scene* fpsScene_ = nullptr; // the scene the readout was last shown or hidden in
    bool quit_ = false;
    bool sceneLoadFailed_ = false;
    double minFrameSeconds_ = 0; // the frame-rate cap (0: none)
    RunStats stats_;
};

} // namespace jw
