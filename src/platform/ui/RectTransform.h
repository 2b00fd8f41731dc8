#pragma once
// Rect layout of an interface object. The anchored position IS the object's transform local
// position (x, y; in canvas units, relative to the anchor reference point), so position and
// scale tweens of the transform move widgets exactly like any other object. The local scale
// scales the rect and its children around the pivot.
//
// Layout of a child inside its parent's rect (all in the parent's units):
//   anchor box = parent.min + anchorMin * parent.size .. parent.min + anchorMax * parent.size
//   size       = anchor box size + sizeDelta
//   pivot point= anchor box min + pivot * anchor box size + anchoredPosition
//   rect       = pivot point - pivot * size .. + size
// With anchorMin == anchorMax (a point anchor), sizeDelta is simply the size.

#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"

#include <glm/glm.hpp>

namespace jw {

class Canvas;

// A rect in canvas units, origin bottom left, y up.
struct UiRect {
    glm::vec2 min{0}, max{0};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100, 100};

    glm::vec2 anchoredPosition() const;
    void setAnchoredPosition(glm::vec2 p);
    // The rect's size in its own (unscaled) units.
    glm::vec2 rectSize() const;
};

// Where an interface object ends up on the canvas. Every object under a canvas has one, with or
// without a RectTransform (an object without one fills its parent's rect and keeps its
// transform's offset and scale).
struct UiPlacement {
    Canvas* canvas = nullptr;
    UiRect rect;                 // canvas units (scale applied)
    glm::vec2 scale{1};          // accumulated local scale
    float rotation = 0;          // accumulated z rotation, degrees, counter-clockwise
    glm::vec2 pivot{0.5f};
};

// Null canvas when the object is not under an active canvas.
UiPlacement placementOf(const SceneObject& obj);
// The screen rect of an object (window pixels, origin top left). Zero rect when not on a canvas.
PixelRect screenRectOf(const SceneObject& obj);
// Canvas units <-> window pixels for a canvas.
glm::vec2 canvasToScreen(const Canvas& c, glm::vec2 p);
glm::vec2 screenToCanvas(const Canvas& c, glm::vec2 px);

} // namespace jw
