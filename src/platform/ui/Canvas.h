#pragma once
// The interface canvas: the root of a tree of rect-laid-out widgets. Designers author in
// canvas units against a 1080 x 1920 portrait reference; the canvas scales that to the window
// (Input::screenSize()), matching the width, the height or a blend of both.
//
// Canvas units have their origin at the bottom left with y up (anchors (0,0) are the bottom
// left corner); screen rects handed to the renderer are window pixels, origin top left, y down.

#include "platform/core/Component.h"

#include <glm/glm.hpp>

namespace jw {

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1080, 1920};
    // 0 matches the width, 1 the height; in between blends the two scales logarithmically, so
    // 0.5 keeps the geometric mean.
    float matchWidthOrHeight = 0.5f;
    // True: the smaller of the two scales instead, so the whole reference fits the window and a
    // window of another shape only adds room around it (matchWidthOrHeight is then unused).
    bool expand = false;
    int sortingOrder = 0; // higher canvases are drawn later, so on top

    // Window pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    // The canvas' own size in canvas units (the screen divided by the scale factor).
    glm::vec2 size() const;

    // Routes the pointer once per frame for every canvas (the first canvas to update does it).
    void Update() override;
};

} // namespace jw
