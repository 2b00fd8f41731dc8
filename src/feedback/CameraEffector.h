#pragma once
// Moves the level's virtual camera by tweens: field of view, a short shake, follow offset and a
// win view that re-targets the camera. Every operation starts its tweens and returns.
//
// After a car hit the body comes apart and the parts tumble off, while the centre-of-mass marker
// the camera follows stays where the balance controller last put it, and the play framing's look
// offset aims metres ahead of it. FrameBody points the camera at the body itself: from then on
// it follows and looks at the parts' centre (weighted by their bodies' masses), and the look
// offset goes to zero, so the fail move's offset and field of view frame the accident.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

#include <vector>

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
    void WinViewlook(Transform* folowAndLookAtpoint, glm::vec3 changeFolloeOffset,
                     glm::vec3 lookOffset, float time);
    void FrameBody(std::vector<Ref<Transform>> parts, float time);

    void LateUpdate() override;

private:
    VirtualCamera* camera(const char* op) const;
    static constexpr float kNear = 2.5f; // m: within the picture's half width at the fail view
    std::vector<Ref<Transform>> body_;
    Ref<Transform> bodyFocus_;
};

} // namespace jw
