#pragma once
// An SDL2 window with an OpenGL 3.3 core context (functions through libepoxy).

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace jw {

struct WindowOptions {
    std::string title = "Jaywalk";
    // Window size in screen units; zero: fit the screen (fitToScreen). Portrait, like the phone
    // the game imitates.
    glm::ivec2 size{540, 960};
    // Top-left corner on the desktop; none, or a place on no display: centred.
    std::optional<glm::ivec2> position{};
    bool fullscreen = false;   // desktop-sized borderless
    bool hidden = false;       // screenshots and tests: never shown on screen
    bool resizable = true;
    bool vsync = true;
    // The window's icon, a PNG under the asset folder; a missing one leaves the desktop's own.
    std::string icon = "icons/jaywalk_64.png";
};

class Window {
public:
    // Null with `error` set when SDL has no video (no display) or refuses a 3.3 core context.
    static std::unique_ptr<Window> create(const WindowOptions& options,
                                          std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void swap();
    glm::ivec2 sizeInPixels() const; // drawable size (differs from window size on high-DPI)
    void makeCurrent();
    void toggleFullscreen(); // desktop-sized borderless fullscreen (F11)
    bool fullscreen() const;
    void setTitle(const std::string& title);
    // Size and top-left corner in screen units, as the desktop places the window (not the
    // drawable pixels), for remembering them between runs.
    glm::ivec2 size() const;
    glm::ivec2 position() const;

    // The default window for a usable desktop area of `usable` screen units: 9:16, as tall as
    // 90% of the usable height allows, and narrower than 90% of its width.
    static glm::ivec2 fitToScreen(glm::ivec2 usable);

    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }

    // True when SDL can open a window here: an X or Wayland display is set and answers (SDL's
    // offscreen and dummy drivers count only when SDL_VIDEODRIVER names them). False with the
    // reason in `why` otherwise. Starts SDL's video on success.
    static bool displayAvailable(std::string* why = nullptr);
    // Whether buffer swaps wait for the screen (the swap interval took), and the screen's rate.
    bool vsync() const;
    int refreshRate() const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace jw
