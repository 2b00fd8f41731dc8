#include "app/WindowLoop.h"

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Overlay.h"
#include "platform/render/SceneRender.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace jw {

bool WindowLoop::open(const WindowLoopOptions& o, std::string* error) {
    options_ = o;
    GlAppOptions ao;
    ao.window.size = o.size;
    ao.window.hidden = o.hidden;
    ao.window.vsync = !o.fixedStep;
    return app_.init(ao, error);
}

void WindowLoop::mapKeysToControls() {
    // The on-screen controls read the same input whether it came from a finger or a key; the
    // key mapping lives with the interface (see UiInput) once it exists.
}

void WindowLoop::handlePausePointer() {}

void WindowLoop::drawPausePanel() {
    const glm::vec2 s = glm::vec2(app_.size());
    frame_.addImage({0, 0, s.x, s.y}, glm::vec4(0.05f, 0.08f, 0.15f, 0.55f));
    frame_.addText({0, s.y * 0.38f, s.x, s.y * 0.1f}, "Paused", s.y * 0.06f, glm::vec4(1));
    frame_.addText({0, s.y * 0.5f, s.x, s.y * 0.05f}, "Esc or tap: resume", s.y * 0.025f, glm::vec4(1, 1, 1, 0.85f));
}

void WindowLoop::drawFrame() {
    const glm::vec2 size = glm::vec2(app_.size());
    frame_.ui.clear();
    frame_.text.clear();
    collectScene(frame_, size);
    if (paused_) drawPausePanel();
    Overlay::clear();
    Engine::get().drawGui();
    app_.draw(frame_);
    app_.present();
}

void WindowLoop::run(long frames, const std::function<void()>& beforeFrame) {
    uint64_t last = SDL_GetPerformanceCounter();
    const double freq = double(SDL_GetPerformanceFrequency());
    for (long i = 0; frames <= 0 || i < frames; ++i) {
        if (!app_.pumpEvents()) break;
        const uint64_t now = SDL_GetPerformanceCounter();
        float dt = options_.fixedStep ? 1.0f / 60.0f : float(double(now - last) / freq);
        last = now;
        dt = std::clamp(dt, 0.0f, 0.25f);

        // Escape toggles the pause; losing the window pauses (and a tap resumes).
        const bool wantPause = Input::keyPressed(Key::Escape) || (app_.focusLost() && !paused_);
        if (wantPause || (paused_ && Input::pointerDown())) {
            paused_ = !paused_;
            Audio::mixer().setPaused(paused_);
        }
        if (beforeFrame) beforeFrame();
        mapKeysToControls();
        if (!paused_) Engine::get().runFrame(dt);
        Audio::update(dt);
        drawFrame();
    }
}

} // namespace jw
