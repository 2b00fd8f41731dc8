#include "platform/render/gl/Window.h"

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

#include <SDL.h>
#include "platform/render/gl/GlDialect.h"
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace jw {

namespace {

// A display server's drivers. SDL tries its others (offscreen, dummy, the bare console) when the
// X server does not answer, and a game in an offscreen window runs on unseen for ever; those
// only count when the user asked for one by name.
bool onScreenDriver(const char* d) {
    return d && (std::strcmp(d, "x11") == 0 || std::strcmp(d, "wayland") == 0 ||
                 std::strcmp(d, "emscripten") == 0); // a page's canvas
}

std::string noServer() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    std::string where = x && *x ? std::string("display '") + x + "'" : w && *w ? std::string("'") + w + "'" : "no display";
    return "cannot open a window on " + where + " (" + SDL_GetError() + ")";
}

bool initVideo(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!(asked && *asked)) {
        // Only the server that is named: a failed X connection then ends here, instead of in a
        // probe of the next driver that prints its own complaints.
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        const bool hasX = x && *x, hasWayland = w && *w;
        if (hasX != hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX ? "x11" : "wayland");
    }
    // Xlib prints its own reasons (a server that wants a key we lack) straight to stderr: keep
    // them aside, to be told in the one line of the error, or passed on when all is well.
    std::FILE* aside = std::tmpfile();
    const int savedErr = aside ? ::dup(2) : -1;
    if (savedErr >= 0) {
        std::fflush(stderr);
        ::dup2(::fileno(aside), 2);
    }
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::string said;
    if (savedErr >= 0) {
        std::fflush(stderr);
        ::dup2(savedErr, 2);
        ::close(savedErr);
        std::rewind(aside);
        char buf[512];
        while (std::fgets(buf, sizeof buf, aside)) said += buf;
    }
    if (aside) std::fclose(aside);
    if (up && !said.empty()) std::fputs(said.c_str(), stderr);
    if (!up) {
        if (error) {
            *error = noServer();
            const size_t end = said.find('\n');
            if (const std::string first = said.substr(0, end); !first.empty()) *error += ": " + first;
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!(asked && *asked) && !onScreenDriver(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = noServer();
        return false;
    }
    return true;
}

} // namespace

bool Window::displayAvailable(std::string* why) {
#ifndef __EMSCRIPTEN__ // a page always has its canvas
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if (!(x && *x) && !(w && *w)) {
        if (why) *why = "no display to open a window on (DISPLAY is not set)";
        return false;
    }
#endif
    return initVideo(why);
}

glm::ivec2 Window::fitToScreen(glm::ivec2 usable) {
    float h = std::floor(float(usable.y) * 0.9f);
    h = std::min(h, std::floor(float(usable.x) * 0.9f) * 16.0f / 9.0f);
    const int height = std::max(int(h), 64);
    return {std::max(height * 9 / 16, 36), height};
}

namespace {

// The display whose usable area holds `p`, or -1.
int displayAt(glm::ivec2 p) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h)
            return i;
    }
    return -1;
}

void setIcon(SDL_Window* window, const std::string& rel) {
    if (rel.empty()) return;
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(Assets::fullPath(rel).c_str(), &w, &h, &n, 4);
    if (!px) {
        Log::warnOnce("window-icon", "window: no icon (", rel, ": ", stbi_failure_reason(), ")");
        return;
    }
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, s); // SDL keeps its own copy
        SDL_FreeSurface(s);
    }
    stbi_image_free(px);
}

} // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& o, std::string* error) {
    if (!initVideo(error)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl::kContextMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kContextMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kContextProfile);
    if (gl::kWindowAlphaBits) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, gl::kWindowAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The renderer draws into its own multisampled target, so the window needs none.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen && !o.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A remembered place counts only while a display still shows it (a monitor may be gone), and
    // a remembered or default size never exceeds the screen it opens on.
    int display = o.position ? displayAt(*o.position) : -1;
    glm::ivec2 pos{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED)};
    if (display >= 0) pos = *o.position;
    glm::ivec2 size = o.size;
    SDL_Rect usable;
    if (!o.hidden && SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) == 0) {
        const glm::ivec2 fit = fitToScreen({usable.w, usable.h});
        if (size.x <= 0 || size.y <= 0) size = fit;
        size = glm::min(size, glm::ivec2(usable.w, usable.h));
    } else if (size.x <= 0 || size.y <= 0) {
        size = {540, 960};
    }
    std::unique_ptr<Window> w(new Window);
    w->window_ = SDL_CreateWindow(o.title.c_str(), pos.x, pos.y, size.x, size.y, flags);
    if (!w->window_) {
        if (error) *error = std::string("cannot create window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        if (error) *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    setIcon(w->window_, o.icon);
    if (gl::contextVersion() < 33) {
        if (error) *error = "OpenGL 3.3 or newer is needed";
        return nullptr;
    }
    // Adaptive vsync where offered (no stutter on a missed frame), plain vsync otherwise.
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::vsync() const {
    return SDL_GL_GetSwapInterval() != 0;
}

int Window::refreshRate() const {
    SDL_DisplayMode m{};
    return SDL_GetWindowDisplayMode(window_, &m) == 0 && m.refresh_rate > 0 ? m.refresh_rate : 60;
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

void Window::makeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

glm::ivec2 Window::sizeInPixels() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::toggleFullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::position() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return {x, y};
}

void Window::setTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

} // namespace jw
