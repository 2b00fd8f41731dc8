#pragma once

#include "platform/render/gl/Window.h"

#include <memory>
#include <string>

namespace jw::test {

// A hidden window, for tests that draw into their own targets; null, with the reason in `why`,
// when there is no display or no usable GL.
inline std::unique_ptr<Window> hiddenWindow(const char* title, glm::ivec2 size, std::string& why) {
    if (!Window::displayAvailable()) {
        why = "no display (./dev test runs this under xvfb-run)";
        return nullptr;
    }
    return Window::create({.title = title, .size = size, .hidden = true, .vsync = false}, &why);
}

} // namespace jw::test
