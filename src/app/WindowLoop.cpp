#include "app/WindowLoop.h"

#include "app/Replay.h"
#include "app/LoadFailureWatch.h"
#include "app/Stats.h"

#include "feedback/FpsViewer.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/haptics/Vibration.h"
#include "platform/input/Input.h"
#include "platform/render/Font.h"
#include "platform/render/Overlay.h"
#include "platform/render/SceneRender.h"
#include "platform/render/gl/HeapWarmup.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Panels.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiInput.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace jw {

#ifndef __EMSCRIPTEN__
// Xlib ends the process from inside whatever call noticed the display is gone, in the middle of
// a frame; leave at once instead of running destructors on a half-done frame. Nothing is lost:
// every stored setting is on disk the moment it changes.
static int onDisplayGone(Display*) {
    std::fputs("jaywalk: the display went away\n", stderr);
    std::_Exit(1);
}
#endif

bool WindowLoop::open(const WindowLoopOptions& o, std::string* error) {
#ifndef __EMSCRIPTEN__
    XSetIOErrorHandler(onDisplayGone);
#endif
    options_ = o;
    GlAppOptions ao;
    ao.window.size = o.size;
    ao.window.position = o.position;
    ao.window.fullscreen = o.fullscreen;
    ao.window.hidden = o.hidden;
    ao.window.vsync = !o.fixedStep;
    {
        // While the window and its GL driver come up, a worker readies the memory the first
        // picture's targets and interface texture will take (a portrait window's worth).
        HeapWarmup warm(size_t(64) << 20);
        if (!app_.init(ao, error)) return false;
    }
    // Nothing else holds the loop back when the swap does not wait for the screen; with vsync
    // the cap sits well above the screen's rate, so it never makes a frame miss its slot and
    // only stops a driver that ignores the swap interval from spinning.
    const int hz = app_.window().refreshRate();
    minFrameSeconds_ = o.fixedStep ? 0.0 : 1.0 / (app_.window().vsync() ? 2.0 * hz : double(hz));
    // The renderer's view comes from the main camera: the camera module plugs itself in.
    Vibration::setHook([this](const VibrationRequest& r) {
        if (r.milliseconds <= 0) return;
#ifdef __EMSCRIPTEN__ // a phone's own motor, where the browser offers it
        EM_ASM({ if (navigator.vibrate) navigator.vibrate($0); }, int(r.milliseconds));
#endif
        app_.rumble(int(r.milliseconds));
    });
    return true;
}

void WindowLoop::close() {
    Vibration::setHook({});
}

namespace {

// The hold control whose pointer-down calls `op` (the forward and back tap controls call the
// steering's GoLeft and GoRight, the hop control StartJump), found by what it does rather than by
// its name so that any level's interface works.
EventTrigger* controlCalling(const char* op) {
    static std::vector<EventTrigger*> all; // kept: steady frames allocate nothing
    all.clear();
    Engine::get().FindObjectsOfType(all);
    for (EventTrigger* t : all)
        for (const auto& call : t->onPointerDown.persistent)
            if (call.op == op) return t;
    return nullptr;
}

// Holds a control for as long as its key or pad button is down, like a finger would.
struct HeldControl {
    const char* op;
    SDL_Scancode key; // the main key for it (the bot's window hands press this one)
    Ref<EventTrigger> held;
    void update(bool down) {
        if (down && !held) {
            if (EventTrigger* t = controlCalling(op)) {
                held = Ref<EventTrigger>(t);
                UiInput::showHeld(&t->gameObject(), true);
                t->onPointerDown.Invoke();
            }
        } else if (!down && held) {
            UiInput::showHeld(&held->gameObject(), false);
            held->onPointerUp.Invoke();
            held.reset();
        }
    }
};

HeldControl g_forward{"GoLeft", SDL_SCANCODE_UP, {}}, g_back{"GoRight", SDL_SCANCODE_DOWN, {}},
    g_hop{"StartJump", SDL_SCANCODE_SPACE, {}};

// Enter presses the button on top: the last one the interface draws.
void pressTopButton() {
    static std::vector<UiDrawItem> items;
    collectUiDraw(items);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->object) continue;
        auto* b = it->object->GetComponentInParent<Button>();
        if (b && b->interactable && b->isActiveAndEnabled()) {
            b->Press();
            return;
        }
    }
}

// Presses and clicks as SDL events, so they travel the same road as a person's.
class WindowHands final : public BotHands {
public:
    explicit WindowHands(SDL_Window* w) : window_(w) {}

    bool press(const char* path) override {
        release();
        auto centre = UiInput::centerOf(path);
        if (!centre) return false;
        if (SDL_Scancode k = keyFor(path); k != SDL_SCANCODE_UNKNOWN) {
            key(SDL_KEYDOWN, k);
            heldKey_ = k;
        } else {
            mouse(SDL_MOUSEBUTTONDOWN, *centre);
            heldAt_ = *centre;
            mouseHeld_ = true;
        }
        return true;
    }
    void release() override {
        if (heldKey_ != SDL_SCANCODE_UNKNOWN) key(SDL_KEYUP, heldKey_);
        if (mouseHeld_) mouse(SDL_MOUSEBUTTONUP, heldAt_);
        heldKey_ = SDL_SCANCODE_UNKNOWN;
        mouseHeld_ = false;
    }
    bool tap(const char* path) override {
        if (!press(path)) return false;
        tapPending_ = true; // let go next frame: the press must be seen first
        return true;
    }
    void beginFrame() override {
        if (tapPending_) release();
        tapPending_ = false;
    }

private:
    // The key a player would use for the on-screen control at `path`: the one the window maps
    // onto what the control does.
    static SDL_Scancode keyFor(const char* path) {
        SceneObject* o = UiInput::findObject(path);
        EventTrigger* t = o ? o->GetComponent<EventTrigger>() : nullptr;
        if (!t) return SDL_SCANCODE_UNKNOWN;
        for (const auto& call : t->onPointerDown.persistent)
            for (const HeldControl* c : {&g_forward, &g_back, &g_hop})
                if (call.op == c->op) return c->key;
        return SDL_SCANCODE_UNKNOWN;
    }
    void key(Uint32 type, SDL_Scancode k) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = k;
        e.key.keysym.sym = SDL_GetKeyFromScancode(k);
        SDL_PushEvent(&e);
    }
    void mouse(Uint32 type, glm::vec2 px) {
        // Window coordinates from drawable pixels (they differ on high-DPI screens).
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GL_GetDrawableSize(window_, &pw, &ph);
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = SDL_GetWindowID(window_);
        m.motion.x = int(px.x * float(ww) / float(std::max(pw, 1)));
        m.motion.y = int(px.y * float(wh) / float(std::max(ph, 1)));
        SDL_PushEvent(&m);
        SDL_Event e{};
        e.type = type;
        e.button.windowID = m.motion.windowID;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = m.motion.x;
        e.button.y = m.motion.y;
        SDL_PushEvent(&e);
    }

    SDL_Window* window_;
    SDL_Scancode heldKey_ = SDL_SCANCODE_UNKNOWN;
    bool mouseHeld_ = false;
    glm::vec2 heldAt_{0};
    bool tapPending_ = false;
};

} // namespace

std::shared_ptr<BotHands> WindowLoop::hands() {
    return std::make_shared<WindowHands>(app_.window().sdl());
}

bool panelTakesBack() {
    PanelKeys* p = PanelKeys::topmost();
    return p && p->back;
}

bool mapKeysToControls() {
    bool quit = false;
    // A shown panel takes Enter / A and Escape / B, and covers the controls as it does from a
    // finger: they let go and take no key until it closes.
    PanelKeys* panel = PanelKeys::topmost();
    const bool free = !panel;
    const bool forward = free && (Input::keyHeld(Key::Up) || Input::keyHeld(Key::W) ||
                                  Input::padHeld(PadButton::South));
    const bool back = free && (Input::keyHeld(Key::Down) || Input::keyHeld(Key::S) ||
                               Input::padHeld(PadButton::East));
    const bool hop = free && (Input::keyHeld(Key::Space) || Input::padHeld(PadButton::West));
    // A key pressed and let go within the frame is a tap: its control hears the press and then
    // the release, as from a finger, instead of nothing at all.
    const bool forwardTap = free && (Input::keyTapped(Key::Up) || Input::keyTapped(Key::W) ||
                                     Input::padTapped(PadButton::South));
    const bool backTap = free && (Input::keyTapped(Key::Down) || Input::keyTapped(Key::S) ||
                                  Input::padTapped(PadButton::East));
    const bool hopTap = free && (Input::keyTapped(Key::Space) || Input::padTapped(PadButton::West));
    // Releases first: letting go of one control stops the walk, so Down released and Up pressed
    // in the same frame must end with Up held, whatever order the keys came in.
    HeldControl* controls[] = {&g_forward, &g_back, &g_hop};
    const bool wanted[] = {forward, back, hop};
    const bool tapped[] = {forwardTap, backTap, hopTap};
    for (int i = 0; i < 3; ++i)
        if (!wanted[i]) controls[i]->update(false);
    bool anyTap = false;
    for (int i = 0; i < 3; ++i)
        if (tapped[i] && !wanted[i]) {
            controls[i]->update(true);
            controls[i]->update(false);
            anyTap = true;
        }
    for (int i = 0; i < 3; ++i)
        if (wanted[i]) controls[i]->update(true);
    // A tap's release stopped the walk; a control still held starts it again.
    if (anyTap)
        for (int i = 0; i < 3; ++i)
            if (wanted[i] && controls[i]->held) controls[i]->held->onPointerDown.Invoke();
    if (panel) {
        const Ref<PanelKeys> keep(panel);
        if (Input::keyPressed(Key::Enter) || Input::padPressed(PadButton::South)) {
            if (Button* b = panel->main.get()) b->Press();
        } else if (Input::keyPressed(Key::Escape) || Input::padPressed(PadButton::East)) {
            if (Button* b = panel->back.get()) b->Press();
        } else if (Input::keyPressed(Key::Q) && panel->quitKey) {
            quit = true;
        }
    } else if (Input::keyPressed(Key::Enter) || Input::padPressed(PadButton::North)) {
        pressTopButton();
    }
    float x = Input::padStickX();
    if (Input::keyHeld(Key::Left) || Input::keyHeld(Key::A)) x -= 1;
    if (Input::keyHeld(Key::Right) || Input::keyHeld(Key::D)) x += 1;
    static std::vector<Joystick*> sticks;
    sticks.clear();
    Engine::get().FindObjectsOfType(sticks);
    for (Joystick* j : sticks) j->setExternal({glm::clamp(x, -1.0f, 1.0f), 0});
    return quit;
}

// The pause panel: a dimmed game with two buttons, laid out from the window size.
struct PauseLayout {
    PixelRect panel, resume, quit;
    explicit PauseLayout(glm::vec2 s) {
        const float w = s.x * 0.62f, h = s.y * 0.075f;
        panel = {s.x * 0.14f, s.y * 0.3f, s.x * 0.72f, s.y * 0.36f};
        resume = {(s.x - w) * 0.5f, s.y * 0.44f, w, h};
        quit = {(s.x - w) * 0.5f, s.y * 0.54f, w, h};
    }
};

void WindowLoop::handlePausePointer() {
    if (!Input::pointerDown()) return;
    const PauseLayout l(glm::vec2(app_.size()));
    if (l.resume.contains(Input::pointerPosition())) setPaused(false);
    else if (l.quit.contains(Input::pointerPosition())) quit_ = true;
}

// Keys and pad on the pause panel: Up/Down choose, Enter presses the choice, Q quits; the pad's
// A or B resumes and its Back quits.
void WindowLoop::handlePauseKeys() {
    if (Input::keyPressed(Key::Up) || Input::keyPressed(Key::W)) pauseChoice_ = 0;
    if (Input::keyPressed(Key::Down) || Input::keyPressed(Key::S)) pauseChoice_ = 1;
    if (Input::keyPressed(Key::Q) || Input::padPressed(PadButton::Back)) quit_ = true;
    else if (Input::padPressed(PadButton::South) || Input::padPressed(PadButton::East))
        setPaused(false);
    else if (Input::keyPressed(Key::Enter)) {
        if (pauseChoice_ == 1) quit_ = true;
        else setPaused(false);
    }
}

// The readout is an object of each level scene, authored inactive; the choice outlives the level.
void WindowLoop::showFrameRate(bool show) {
    showFps_ = show;
    fpsScene_ = Engine::get().activeScene();
    for (Component* c : Engine::get().components())
        if (auto* f = dynamic_cast<FpsViewer*>(c)) f->gameObject().SetActive(show);
}

void WindowLoop::setPaused(bool p) {
    if (p == paused_) return;
    paused_ = p;
    pauseChoice_ = 0;
    Audio::mixer().setPaused(p);
    // The tap that resumes is not also a tap on the game.
    if (!p) Input::reset();
}

void WindowLoop::drawPausePanel() {
    const glm::vec2 s = glm::vec2(app_.size());
    const PauseLayout l(s);
    frame_.addImage({0, 0, s.x, s.y}, glm::vec4(0.05f, 0.08f, 0.15f, 0.6f));
    auto button = [&](const char* sprite, const PixelRect& r, const char* label) {
        auto& img = frame_.addImage(r, glm::vec4(1), Sprite::get(sprite));
        img.sliced = true;
        img.borderScale = r.h / 128.0f;
        auto& t = frame_.addText(r, label, r.h * 0.45f, glm::vec4(1));
        t.shadowColor = glm::vec4(0, 0, 0, 0.35f);
    };
    auto& panel = frame_.addImage(l.panel, glm::vec4(1), Sprite::get("sprites/panel.png"));
    panel.sliced = true;
    panel.borderScale = s.y / 1920.0f;
    auto& title = frame_.addText({l.panel.x, l.panel.y + s.y * 0.03f, l.panel.w, s.y * 0.08f}, "Paused", s.y * 0.055f,
                                 glm::vec4(0.18f, 0.22f, 0.35f, 1));
    (void)title;
    // The choice Enter would press stands out with a light rim.
    const PixelRect& chosen = pauseChoice_ == 0 ? l.resume : l.quit;
    const float rim = chosen.h * 0.08f;
    auto& ring = frame_.addImage({chosen.x - rim, chosen.y - rim, chosen.w + 2 * rim, chosen.h + 2 * rim},
                                 glm::vec4(1, 0.93f, 0.55f, 1), Sprite::get("sprites/rounded_white.png"));
    ring.sliced = true;
    ring.borderScale = chosen.h / 128.0f;
    button("sprites/button_green.png", l.resume, "Resume");
    button("sprites/button_red.png", l.quit, "Quit");
}

// The sizes of text this frame draws get their atlases baked side by side rather than one after
// another in the interface pass (the first frame meets several new sizes at once).
void WindowLoop::prepareTextAtlases() {
    if (frame_.ui.empty()) return;
    static std::vector<int> sizes; // kept: steady frames allocate nothing
    sizes.clear();
    for (const UiCommand& c : frame_.ui)
        if (c.kind == UiCommand::Kind::Text && c.textLength > 0 && c.color.a > 0) {
            const int s = Font::atlasSizeFor(c.fontSize);
            if (std::find(sizes.begin(), sizes.end(), s) == sizes.end()) sizes.push_back(s);
        }
    if (sizes.size() < 2) return;
    if (Font* f = Font::defaultFont()) f->prepareAtlases(sizes);
}

void WindowLoop::drawFrame() {
    const glm::vec2 size = glm::vec2(app_.size());
    frame_.ui.clear();
    frame_.text.clear();
    collectScene(frame_, size);
    appendUiDraw(frame_);
    if (paused_) drawPausePanel();
    prepareTextAtlases();
    Overlay::clear();
    Engine::get().drawGui();
    app_.draw(frame_);
}

void WindowLoop::showMessage(const std::string& title, const std::string& text, long frames) {
    for (long i = 0; frames <= 0 || i < frames; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(33));
        if (!app_.pumpEvents() || quit_) break;
        if (i > 0 && (Input::pointerDown() || Input::keyPressed(Key::Enter) || Input::keyPressed(Key::Escape) ||
                      Input::padPressed(PadButton::South)))
            break;
        const glm::vec2 s = glm::vec2(app_.size());
        const PixelRect box{s.x * 0.07f, s.y * 0.22f, s.x * 0.86f, s.y * 0.56f};
        frame_ = RenderFrame{};
        frame_.addImage({0, 0, s.x, s.y}, glm::vec4(0.05f, 0.08f, 0.15f, 1));
        auto& panel = frame_.addImage(box, glm::vec4(1), Sprite::get("sprites/panel.png"));
        panel.sliced = true;
        panel.borderScale = s.y / 1920.0f;
        const glm::vec4 ink(0.18f, 0.22f, 0.35f, 1);
        const float margin = box.w * 0.07f;
        frame_.addText({box.x, box.y + s.y * 0.025f, box.w, s.y * 0.07f}, title, s.y * 0.042f, ink);
        auto& body = frame_.addText({box.x + margin, box.y + s.y * 0.11f, box.w - 2 * margin, box.h - s.y * 0.13f}, text,
                                    s.y * 0.022f, ink, HAlign::Center, VAlign::Top);
        body.wrap = true;
        prepareTextAtlases();
        app_.draw(frame_);
        app_.present();
    }
}

void WindowLoop::waitForNextFrame(double sinceLastFrame) {
    // A paused game shows a still picture: a few frames a second keep the pause panel answering.
    const double least = paused_ && !options_.fixedStep ? 1.0 / 30.0 : minFrameSeconds_;
    if (sinceLastFrame < least)
        std::this_thread::sleep_for(std::chrono::duration<double>(least - sinceLastFrame));
}

struct WindowLoop::Running {
    long frames = 0;
    long i = 0;
    std::function<void()> beforeFrame;
    LoadFailureWatch loads;
    uint64_t last = 0;
    double freq = 1;
};

WindowLoop::WindowLoop() = default;
WindowLoop::~WindowLoop() {
    close();
}

void WindowLoop::begin(long frames, std::function<void()> beforeFrame) {
    // The figures' own storage must not show up as the game allocating. A game played without
    // asking for figures keeps none, so an evening's play does not grow them.
    if (options_.keepFigures) {
        const size_t expected = frames > 0 ? size_t(frames) : 36000;
        stats_.cpuMs.reserve(stats_.cpuMs.size() + expected);
        stats_.logicMs.reserve(stats_.logicMs.size() + expected);
        stats_.allocs.reserve(stats_.allocs.size() + expected);
    }
    running_ = std::make_unique<Running>();
    running_->frames = frames;
    running_->beforeFrame = std::move(beforeFrame);
    running_->last = SDL_GetPerformanceCounter();
    running_->freq = double(SDL_GetPerformanceFrequency());
}

bool WindowLoop::step() {
    Running& r = *running_;
    const long i = r.i;
    const std::function<void()>& beforeFrame = r.beforeFrame;
    uint64_t& last = r.last;
    const double freq = r.freq;
    {
        if (r.frames > 0 && i >= r.frames) return false;
        if (r.loads.failed()) {
            sceneLoadFailed_ = true;
            return false;
        }
        if (!app_.pumpEvents()) return false;
        const uint64_t now = SDL_GetPerformanceCounter();
        float dt = options_.fixedStep ? 1.0f / 60.0f : float(double(now - last) / freq);
        last = now;
        dt = std::clamp(dt, 0.0f, 0.25f);

        if (options_.replay) {
            // A replay's frames carry their own time and input; nothing here pauses it.
            const auto d = options_.replay->feed();
            if (!d) return false;
            dt = *d;
        }
        // Escape toggles the pause; losing the window pauses (and a tap resumes).
        else if (Input::padPressed(PadButton::Start) ||
                 (Input::keyPressed(Key::Escape) && (paused_ || !panelTakesBack())))
            setPaused(!paused_);
        else if (app_.focusLost()) setPaused(true);
        else if (paused_) {
            handlePausePointer();
            handlePauseKeys();
        }
        if (quit_) return false;
        if (Input::keyPressed(Key::F3)) showFrameRate(!showFps_);
        else if (showFps_ && Engine::get().activeScene() != fpsScene_) showFrameRate(true);
        // The bot stands in for the player's hand: what it costs is not the game's.
        if (beforeFrame && !options_.replay) beforeFrame();
        static const long traceFrame = std::getenv("JW_TRACE_ALLOCS") ? std::atol(std::getenv("JW_TRACE_ALLOCS")) : -1;
        if (RunStats::traceAllocations) RunStats::traceAllocations->store(i == traceFrame);
        const double cpu0 = RunStats::threadCpuSeconds();
        const uint64_t allocs0 = RunStats::allocationCount();
        if (!paused_ && mapKeysToControls()) quit_ = true;
        if (!paused_ && options_.record) options_.record->frame(dt);
        if (!paused_) Engine::get().runFrame(dt);
        else Input::reset(); // the game sees nothing of what happens on the pause panel
        Audio::update(dt);
        const double cpu1 = RunStats::threadCpuSeconds();
        drawFrame();
        const double cpu2 = RunStats::threadCpuSeconds();
        if (options_.keepFigures) {
            stats_.cpuMs.push_back((cpu2 - cpu0) * 1000.0);
            stats_.logicMs.push_back((cpu1 - cpu0) * 1000.0);
            stats_.allocs.push_back(RunStats::allocationCount() - allocs0);
        }
        if (RunStats::traceAllocations) RunStats::traceAllocations->store(false);
        app_.present();
        const RenderStats& rs = app_.renderer().stats();
        stats_.drawCalls = rs.drawCalls;
        stats_.triangles = rs.triangles;
        stats_.shadowTriangles = rs.shadowTriangles;
        stats_.uiQuads = rs.uiQuads;
        if (stats_.firstFrameMs < 0) stats_.firstFrameMs = (RunStats::nowSeconds() - RunStats::processStart) * 1000.0;
    }
    ++r.i;
    return !(until_ && until_());
}

void WindowLoop::run(long frames, const std::function<void()>& beforeFrame) {
    begin(frames, beforeFrame);
    for (;;) {
        if (running_->i > 0) waitForNextFrame(double(SDL_GetPerformanceCounter() - running_->last) / running_->freq);
        if (!step()) break;
    }
    running_.reset();
}

int WindowLoop::run(long frames, std::function<void()> beforeFrame, std::function<int()> finish) {
#ifdef __EMSCRIPTEN__
    // The browser paces the frames (one per display refresh) and nothing may wait on its thread.
    finish_ = std::move(finish);
    browserRun_ = true;
    begin(frames, std::move(beforeFrame));
    emscripten_set_main_loop_arg(stepFromBrowser, this, 0, 0);
    return 0;
#else
    run(frames, beforeFrame);
    return finish();
#endif
}

void WindowLoop::stepFromBrowser(void* loop) {
    auto* self = static_cast<WindowLoop*>(loop);
    if (self->step()) return;
#ifdef __EMSCRIPTEN__
    emscripten_cancel_main_loop();
    self->running_.reset();
    const int status = self->finish_ ? self->finish_() : 0;
    // The page reads the status; the runtime stays, and the canvas keeps the last picture.
    EM_ASM({ if (Module.jwFinished) Module.jwFinished($0); }, status);
#endif
}

} // namespace jw
