#pragma once
// Moves the level's virtual camera by tweens: field of view, a short shake, follow offset and a
// win view that re-targets the camera. Every operation starts its tweens and returns.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

namespace jw {

class VirtualCamera;

class CameraEffector : public Component {
public:
    Ref<VirtualCamera> cvm;
    float shakeFrequency = 0;
    float shakeAmpletute = 0;

    void ChangeFOV(float fov, float time);
    void CameraShake();
    void CameraOffsetChage(glm::vec3 offest, float time);
    void WinCameraOffsetChange(glm::vec3 changeFolloeOffset, float time);
    void WinViewlook(Transform* folowAndLookAtpoint, glm::vec3 changeFolloeOffset, glm::vec3 lookOffset,
                     float time);

private:
    VirtualCamera* camera(const char* op) const;
};

} // namespace jw
