#pragma once
// The immediate-mode overlay: components call these while the overlay is being drawn (the
// frame's last step); the calls are recorded into a per-frame list that the GL back end draws
// with Dear ImGui and that headless tests read back. Rectangles are window pixels. Main thread
// only.

#include "platform/render/RenderFrame.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace jw {

struct OverlayStyle {
    int fontSize = 0; // pixels; 0 means the overlay's default size
    glm::vec4 color{1, 1, 1, 1};
};

struct OverlayCommand {
    enum class Kind : uint8_t { Box, Label } kind = Kind::Box;
    PixelRect rect;
    OverlayStyle style;
    uint32_t textOffset = 0, textLength = 0; // into Overlay::text()
};

class Overlay {
public:
    static constexpr int defaultFontSize = 14;

    // A plain panel in the overlay's default box look (dark, translucent, rounded).
    static void Box(const PixelRect& rect);
    // Text from the top left of `rect`, clipped to it.
    static void Label(const PixelRect& rect, std::string_view text, const OverlayStyle& style = {});

    // The commands recorded since the last clear, in call order.
    static const std::vector<OverlayCommand>& commands() { return s.commands; }
    static std::string_view text(const OverlayCommand& c) {
        return std::string_view(s.text).substr(c.textOffset, c.textLength);
    }
    // Called by the frame loop before the overlay step; keeps capacity, so a steady frame
    // allocates nothing.
    static void clear() {
        s.commands.clear();
        s.text.clear();
    }

private:
    struct State {
        std::vector<OverlayCommand> commands;
        std::string text;
    };
    static inline State s;
};

} // namespace jw
