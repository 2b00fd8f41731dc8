#pragma once
// What the interface shows this frame, for the renderer: every visible image and label of every
// active canvas, in drawing order (canvases by sortingOrder, then hierarchy order; later items
// are on top). Rects are window pixels, origin top left.

#include "platform/render/RenderFrame.h"
#include "platform/render/Sprite.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace jw {

class SceneObject;

struct UiDrawItem {
    enum class Kind { Image, Text } kind = Kind::Image;
    const SceneObject* object = nullptr;
    PixelRect rect;
    glm::vec4 color{1};
    float rotation = 0;      // degrees, clockwise on screen, around the pivot
    glm::vec2 pivot{0.5f};   // in the rect, 0..1 from the top left
    // Image
    SpritePtr sprite;        // null: a plain coloured rectangle
    bool sliced = false;
    float borderScale = 1;   // window pixels per sprite pixel of the 9-slice borders
    FillMethod fill = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    float fillAmount = 1;
    // Text
    std::string text;
    float fontSize = 0;      // window pixels per em
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = false;
    glm::vec4 shadowColor{0};
};

// Clears `out` and fills it with this frame's interface.
void collectUiDraw(std::vector<UiDrawItem>& out);
// Appends the same as RenderFrame interface commands.
void appendUiDraw(RenderFrame& frame);

} // namespace jw
