#pragma once
// From the loaded scenes to a RenderFrame: the camera (from whoever places it), the light and
// every visible MeshRenderer. Reuses the frame's storage, so a steady scene allocates nothing.

#include "platform/render/RenderFrame.h"

#include <functional>

namespace jw {

// The camera module answers this with the main camera's view; false when it has none (then a
// default view over the start of the street is used).
using CameraSource = std::function<bool(CameraView& view, glm::vec2 screenSize)>;
void setCameraSource(CameraSource source);

// The view used when no camera source answers: behind and above the origin, looking along +Z.
CameraView defaultCameraView();

struct SceneRenderStats {
    int renderers = 0; // active and enabled with a mesh
    int culled = 0;    // of those, outside the view
};

// Clears the world part of `frame` (items and materials; the interface list is left alone),
// sets camera and light, and adds the visible renderers.
SceneRenderStats collectScene(RenderFrame& frame, glm::vec2 screenSize);

} // namespace jw
