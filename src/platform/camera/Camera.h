#pragma once
// The camera that draws the world. World convention: +x right, +y up; a camera looks along its
// own +z with its +y up. The main camera is the enabled Camera on an active object tagged
// "MainCamera", else the first enabled Camera found. The camera brain (VirtualCamera.h) places
// it every frame from the live virtual camera; the renderer reads its view through
// Camera::view().

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderFrame.h"

#include <glm/glm.hpp>

namespace jw {

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1}; // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 500;
    glm::vec4 backgroundColor{0.56f, 0.80f, 0.96f, 1}; // the sky at the horizon, and the fog
    // The sky straight up, and where the fog starts and where it hides everything (metres):
    // each level's weather sets its own.
    glm::vec3 skyTopColor{0.30f, 0.58f, 0.92f};
    float fogStart = 60, fogEnd = 220;

    Camera();
    ~Camera() override;

    // Walks the cameras alive (a short list), not every component.
    static Camera* main();

    // A ray from the camera through a window pixel (origin top left, y down), using the screen
    // size of jw::Input::screenSize(). The origin lies on the near plane.
    Ray ScreenPointToRay(glm::vec2 pixel) const;
    // Window pixel of a world point; z is the distance along the view axis (negative behind).
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    // This camera as the renderer's view.
    CameraView view() const;
};

} // namespace jw
