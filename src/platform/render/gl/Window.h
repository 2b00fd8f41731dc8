#pragma once
// An SDL2 window with an OpenGL 3.3 core context (functions through libepoxy).

#include <glm/glm.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace jw {

struct WindowOptions {
    std::string title = "Jaywalk";
    glm::ivec2 size{540, 960}; // portrait, like the phone it imitates
    bool hidden = false;       // screenshots and tests: never shown on screen
    bool resizable = true;
    bool vsync = true;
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

    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }

    // True when SDL can open a window here (an X or Wayland display is reachable).
    static bool displayAvailable();

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace jw
