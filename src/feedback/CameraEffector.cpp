/*
 * Each operation first gets the virtual camera through camera(), which warns and returns null when
 * none is set, and then writes to it directly or starts tweens on it. The tweens read and write
 * the camera's own fields through a captured pointer and carry the camera as their target. Nothing
 * is stored between calls, so the camera's current values are the only state.
 */
#include "feedback/CameraEffector.h"

#include "platform/camera/VirtualCamera.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"

namespace jw {

// The warning key holds the object's path but not op, so one object warns once and names just the
// first operation that failed. Callers must test the result for null.
VirtualCamera* CameraEffector::camera(const char* op) const {
    VirtualCamera* vc = cvm.get();
    if (!vc) Log::warnOnce(std::string("CameraEffector.cvm:") + gameObject().path(), "CameraEffector on ",
                           gameObject().path(), ": no virtual camera set, ", op, " does nothing");
    return vc;
}

void CameraEffector::ChangeFOV(float fov, float time) {
    VirtualCamera* vc = camera("ChangeFOV");
    if (!vc) return;
    Tweens::To([vc] { return vc->lens.FieldOfView; }, [vc](float v) { vc->lens.FieldOfView = v; }, fov, time)
        .SetEase(Ease::Linear)
        .SetTarget(static_cast<const Object*>(vc));
}

void CameraEffector::CameraShake() {
    VirtualCamera* vc = camera("CameraShake");
    if (!vc) return;
    NoiseStage* noise = vc->GetNoiseStage();
    if (!noise) {
        Log::warnOnce(std::string("CameraEffector.noise:") + gameObject().path(), "CameraEffector on ",
                      gameObject().path(), ": the virtual camera has no noise stage, no shake");
        return;
    }
    // Both gains jump to full strength before the tweens bring them down linearly to zero. With
    // shakeAmpletute 2 the amplitude is about 1 after 0.05 s and 0 after 0.1 s.
    noise->amplitudeGain = shakeAmpletute;
    noise->frequencyGain = shakeFrequency;
    const Object* key = vc;
    Tweens::To([vc] { return vc->noiseStage.frequencyGain; }, [vc](float v) { vc->noiseStage.frequencyGain = v; },
               0.0f, 0.1f)
        .SetEase(Ease::Linear)
        .SetTarget(key);
    Tweens::To([vc] { return vc->noiseStage.amplitudeGain; }, [vc](float v) { vc->noiseStage.amplitudeGain = v; },
               0.0f, 0.1f)
        .SetEase(Ease::Linear)
        .SetTarget(key);
}

namespace {
// Shared by the three offset operations; vc must not be null. No ease is set here, so the tween
// library's default applies, unlike the linear tweens above.
void offsetTween(CameraEffector& self, VirtualCamera* vc, glm::vec3 offset, float time) {
    if (!vc->GetFollowStage()) {
        Log::warnOnce(std::string("CameraEffector.follow:") + self.gameObject().path(), "CameraEffector on ",
                      self.gameObject().path(), ": the virtual camera has no follow stage, offset left alone");
        return;
    }
    Tweens::To([vc] { return vc->followStage.followOffset; },
               [vc](glm::vec3 v) { vc->followStage.followOffset = v; }, offset, time)
        .SetTarget(static_cast<const Object*>(vc));
}
} // namespace

void CameraEffector::CameraOffsetChage(glm::vec3 offest, float time) {
    if (VirtualCamera* vc = camera("CameraOffsetChage")) offsetTween(*this, vc, offest, time);
}

void CameraEffector::WinCameraOffsetChange(glm::vec3 changeFolloeOffset, float time) {
    if (VirtualCamera* vc = camera("WinCameraOffsetChange")) offsetTween(*this, vc, changeFolloeOffset, time);
}

// Only the follow offset glides over time; the follow and look-at targets and the aim offset
// switch at once. If the follow stage is absent, offsetTween warns and returns, and the
// re-targeting below still happens.
void CameraEffector::WinViewlook(Transform* folowAndLookAtpoint, glm::vec3 changeFolloeOffset, glm::vec3 lookOffset,
                                 float time) {
    VirtualCamera* vc = camera("WinViewlook");
    if (!vc) return;
    offsetTween(*this, vc, changeFolloeOffset, time);
    vc->follow = Ref<Transform>(folowAndLookAtpoint);
    vc->lookAt = Ref<Transform>(folowAndLookAtpoint);
    vc->AddAimStage().lookAtOffset = lookOffset;
}

JW_REGISTRATION {
    registerComponent<CameraEffector>("CameraEffector")
        .field("cvm", &CameraEffector::cvm)
        .field("shakeFrequency", &CameraEffector::shakeFrequency)
        .field("shakeAmpletute", &CameraEffector::shakeAmpletute)
        .op("CameraShake", &CameraEffector::CameraShake);
}

} // namespace jw
