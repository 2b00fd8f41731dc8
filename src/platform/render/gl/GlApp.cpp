#include "platform/render/gl/GlApp.h"

#include "platform/input/Input.h"

#include <SDL.h>
#include "platform/render/gl/GlDialect.h"
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace jw {

GlApp::GlApp() = default;
GlApp::~GlApp() {
    shutdown();
}

bool GlApp::ready() const {
    return window_ != nullptr;
}

bool GlApp::init(const GlAppOptions& options, std::string* error) {
    if (window_) return true;
    options_ = options;
    // Game controllers start once the first frame is shown (see startPads()).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 && !SDL_WasInit(SDL_INIT_VIDEO)) {
        if (error) *error = std::string("no video: ") + SDL_GetError();
        return false;
    }
    window_ = Window::create(options.window, error);
    if (!window_) return false;
    if (!renderer_.init(options.renderer, error)) {
        window_.reset();
        return false;
    }
    if (options.renderer.overlay) {
        renderer_.makeOverlayCurrent();
        imguiSdl_ = ImGui_ImplSDL2_InitForOpenGL(window_->sdl(), window_->glContext());
        if (imguiSdl_) renderer_.beforeOverlayFrame = [] { ImGui_ImplSDL2_NewFrame(); };
    }
    Input::setScreenSize(size());
    return true;
}

void GlApp::shutdown() {
    if (!window_) return;
    window_->makeCurrent();
    renderer_.beforeOverlayFrame = nullptr;
    renderer_.makeOverlayCurrent();
    if (imguiSdl_) ImGui_ImplSDL2_Shutdown();
    imguiSdl_ = false;
    renderer_.shutdown();
    if (pad_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad_));
    pad_ = nullptr;
    padsStarted_ = presented_ = false;
    window_.reset();
}

glm::ivec2 GlApp::size() const {
    return window_ ? window_->sizeInPixels() : glm::ivec2(0);
}

void GlApp::openFirstPad() {
    if (pad_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
            pad_ = c;
            padInstance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            return;
        }
    }
}

bool GlApp::pumpEvents() {
    Input::beginFrame();
    if (!window_) return false;
    if (presented_ && !padsStarted_) startPads();
    // Window coordinates to drawable pixels (they differ on high-DPI screens).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_->sdl(), &ww, &wh);
    glm::ivec2 px = size();
    glm::vec2 scale(float(px.x) / float(std::max(ww, 1)), float(px.y) / float(std::max(wh, 1)));

    auto key = [](SDL_Scancode sc, Key& out) {
        switch (sc) {
        case SDL_SCANCODE_UP:
            out = Key::Up;
            return true;
        case SDL_SCANCODE_DOWN:
            out = Key::Down;
            return true;
        case SDL_SCANCODE_LEFT:
            out = Key::Left;
            return true;
        case SDL_SCANCODE_RIGHT:
            out = Key::Right;
            return true;
        case SDL_SCANCODE_W:
            out = Key::W;
            return true;
        case SDL_SCANCODE_A:
            out = Key::A;
            return true;
        case SDL_SCANCODE_S:
            out = Key::S;
            return true;
        case SDL_SCANCODE_D:
            out = Key::D;
            return true;
        case SDL_SCANCODE_SPACE:
            out = Key::Space;
            return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            out = Key::Enter;
            return true;
        case SDL_SCANCODE_ESCAPE:
            out = Key::Escape;
            return true;
        case SDL_SCANCODE_F11:
            out = Key::F11;
            return true;
        case SDL_SCANCODE_F3:
            out = Key::F3;
            return true;
        case SDL_SCANCODE_Q:
            out = Key::Q;
            return true;
        default:
            return false;
        }
    };
    auto padButton = [](Uint8 b, PadButton& out) {
        switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            out = PadButton::South;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = PadButton::East;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = PadButton::West;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = PadButton::North;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = PadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            out = PadButton::Back;
            return true;
        default:
            return false;
        }
    };

    renderer_.makeOverlayCurrent();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (imguiSdl_) ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                focusLost_ = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                focusLost_ = false;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            break;
        // SDL also reports touches as mouse events; those are skipped so a finger counts once.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointerHeld_ = e.type == SDL_MOUSEBUTTONDOWN;
            pointer_ = glm::vec2(float(e.button.x), float(e.button.y)) * scale;
            Input::setPointer(pointerHeld_, pointer_);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointer_ = glm::vec2(float(e.motion.x), float(e.motion.y)) * scale;
            Input::setPointer(pointerHeld_, pointer_);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            bool down = e.type == SDL_FINGERDOWN;
            if (down && fingerId_ < 0) fingerId_ = long(e.tfinger.fingerId);
            if (long(e.tfinger.fingerId) != fingerId_) break; // only the first finger steers
            pointer_ = glm::vec2(e.tfinger.x * float(px.x), e.tfinger.y * float(px.y));
            if (e.type == SDL_FINGERUP) {
                pointerHeld_ = false;
                fingerId_ = -1;
            } else {
                pointerHeld_ = true;
            }
            Input::setPointer(pointerHeld_, pointer_);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            Key k;
            if (!key(e.key.keysym.scancode, k)) break;
            bool held = e.type == SDL_KEYDOWN;
            Input::setKey(k, held);
            if (held && k == Key::F11 && options_.f11TogglesFullscreen) window_->toggleFullscreen();
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            openFirstPad();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && e.cdevice.which == padInstance_) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(pad_));
                pad_ = nullptr;
                padInstance_ = -1;
                dpadLeft_ = dpadRight_ = false;
                for (int b = 0; b < int(PadButton::Count); ++b)
                    Input::setPadButton(PadButton(b), false);
                openFirstPad();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (e.cbutton.which != padInstance_) break;
            bool held = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) dpadLeft_ = held;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) dpadRight_ = held;
            PadButton b;
            if (padButton(e.cbutton.button, b)) Input::setPadButton(b, held);
            break;
        }
        default:
            break;
        }
    }

    // The stick is read as a level each frame; the dead zone is cut out and the rest rescaled so
    // the value still reaches 1 at the rim.
    float stick = 0;
    if (auto* c = static_cast<SDL_GameController*>(pad_)) {
        float raw = float(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f;
        float dz = std::clamp(options_.stickDeadZone, 0.0f, 0.95f);
        float mag = std::abs(raw);
        stick = mag <= dz ? 0.0f : std::copysign(std::min((mag - dz) / (1 - dz), 1.0f), raw);
        if (dpadLeft_ != dpadRight_) stick = dpadLeft_ ? -1.0f : 1.0f;
    }
    Input::setPad(pad_ != nullptr, stick);
    Input::setScreenSize(px);
    return !quit_;
}

void GlApp::draw(const RenderFrame& frame, const std::vector<OverlayCommand>* overlay) {
    if (!window_) return;
    // Nobody sees a hidden window (screenshots): its picture stays in the read-back target.
    renderer_.render(frame, size(), overlay, !options_.window.hidden);
}

void GlApp::present() {
    if (!window_) return;
    // A hidden window's back buffer is never drawn (its picture stays in the read-back target):
    // swapping it would copy a window's worth of nothing to the display server every frame.
    // The flush still sends the frame to the rasteriser, as the swap would have.
    if (options_.window.hidden) glFlush();
    else window_->swap();
    presented_ = true;
}

// Looking for game controllers (device enumeration, the HID drivers) would hold back the first
// picture by milliseconds to tens of them, so it waits until that picture is up: the second
// frame's events are the first to read a pad. A pad already plugged in is opened here; one
// plugged in later arrives as a device event.
void GlApp::startPads() {
    padsStarted_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return; // no pads, the rest plays on
    openFirstPad();
}

bool GlApp::rumble(int ms, float strength) {
    auto* c = static_cast<SDL_GameController*>(pad_);
    if (!c || ms <= 0) return false;
    auto level = Uint16(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    // Heavier low-frequency motor, lighter high one: a short buzz rather than a rattle.
    return SDL_GameControllerRumble(c, level, Uint16(level * 0.6f), Uint32(ms)) == 0;
}

} // namespace jw
