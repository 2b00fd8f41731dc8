#pragma once
// What the app's window loop needs from the platform in one place: a window with GL and the
// overlay, SDL events turned into jw::Input, drawing a RenderFrame, swapping, screenshots and
// gamepad rumble. Sound is separate (platform/audio: Audio::openDevice()).
//
// A window frame:
//   app.pumpEvents();              // Input::beginFrame() + this frame's events
//   Engine::get().runFrame(dt);
//   ...fill a RenderFrame (collectScene, interface), Overlay::clear(); Engine::get().drawGui();
//   app.draw(frame);
//   app.present();

#include "platform/render/Overlay.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Window.h"

#include <memory>
#include <string>

namespace jw {

struct GlAppOptions {
    WindowOptions window;
    GlRendererOptions renderer;
    bool f11TogglesFullscreen = true;
    float stickDeadZone = 0.2f;
};

class GlApp {
public:
    GlApp();
    ~GlApp();
    GlApp(const GlApp&) = delete;
    GlApp& operator=(const GlApp&) = delete;

    // Window, GL 3.3 core context, renderer and the overlay's SDL side. False with `error` set
    // when there is no display or no suitable GL.
    bool init(const GlAppOptions& options = {}, std::string* error = nullptr);
    void shutdown();
    bool ready() const;

    // Starts the input frame (Input::beginFrame) and feeds it everything SDL queued since the
    // last call: pointer (mouse or first touch), keys, gamepad, window size. Returns false once
    // the window has been closed.
    bool pumpEvents();
    bool quitRequested() const { return quit_; }
    // The window is in the background or minimised (the game pauses).
    bool focusLost() const { return focusLost_; }

    void draw(const RenderFrame& frame,
              const std::vector<OverlayCommand>* overlay = &Overlay::commands());
    void present();
    bool screenshot(const std::string& pngPath) const { return renderer_.saveScreenshot(pngPath); }

    // Rumbles the gamepad for `ms` milliseconds; false when there is no pad or it cannot.
    bool rumble(int ms, float strength = 0.75f);
    bool padConnected() const { return pad_ != nullptr; }

    glm::ivec2 size() const;
    Window& window() { return *window_; }
    GlRenderer& renderer() { return renderer_; }

private:
    void openFirstPad();
    void startPads();
    GlAppOptions options_;
    std::unique_ptr<Window> window_;
    GlRenderer renderer_;
    void* pad_ = nullptr; // SDL_GameController*
    int padInstance_ = -1;
    bool padsStarted_ = false, presented_ = false;
    long fingerId_ = -1; // the touch that acts as the pointer
    bool pointerHeld_ = false;
    glm::vec2 pointer_{0};
    bool imguiSdl_ = false;
    bool quit_ = false;
    bool focusLost_ = false;
    bool dpadLeft_ = false, dpadRight_ = false;
};

} // namespace jw
