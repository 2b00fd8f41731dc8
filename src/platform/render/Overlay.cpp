/*
 * Records boxes and labels as commands in one shared list; a label's characters go into a common
 * buffer, with their start offset noted before they are appended.
 */
#include "platform/render/Overlay.h"

namespace jw {

void Overlay::Box(const PixelRect& rect) {
    OverlayCommand& c = s.commands.emplace_back();
    c.kind = OverlayCommand::Kind::Box;
    c.rect = rect;
}

void Overlay::Label(const PixelRect& rect, std::string_view text, const OverlayStyle& style) {
    OverlayCommand& c = s.commands.emplace_back();
    c.kind = OverlayCommand::Kind::Label;
    c.rect = rect;
    c.style = style;
    c.textOffset = uint32_t(s.text.size());
    c.textLength = uint32_t(text.size());
    s.text.append(text);
}

} // namespace jw
