/*
 * Turns single calls into changes on the virtual camera held in cvm. Each operation gets the
 * camera through camera() and gives up if there is none, then sets values at once or hands tweens
 * a getter and setter for the camera's fields, which carry the move on after the call returns.
 * FrameBody also leaves lasting state: the parts and a focus object, which LateUpdate keeps moving
 * to the parts' weighted centre.
 */
#include "feedback/CameraEffector.h"

#include "platform/camera/VirtualCamera.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"
#include "platform/tween/Tween.h"

namespace jw {

VirtualCamera* CameraEffector::camera(const char* op) const {
    VirtualCamera* vc = cvm.get();
    // The key holds the object's path but not `op`, so the operations of one object share it.
    if (!vc) Log::warnOnce(std::string("CameraEffector.cvm:") + gameObject().path(), "CameraEffector on ",
                           gameObject().path(), ": no virtual camera set, ", op, " does nothing");
    return vc;
}

void CameraEffector::ChangeFOV(float fov, float time) {
    VirtualCamera* vc = camera("ChangeFOV");
    if (!vc) return;
    // The lambdas keep a raw pointer, so they must not run once the camera is gone; the target
    // names the object they belong to.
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
    // Both gains jump to full before the fade to zero: with shakeAmpletute 2, the amplitude passes
    // 1 after 0.05 s and reaches 0 at 0.1 s.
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
void offsetTween(CameraEffector& self, VirtualCamera* vc, glm::vec3 offset, float time) {
    // Only the offset is skipped here; WinViewlook still goes on to re-target the camera.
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

void CameraEffector::WinViewlook(Transform* folowAndLookAtpoint, glm::vec3 changeFolloeOffset, glm::vec3 lookOffset,
                                 float time) {
    VirtualCamera* vc = camera("WinViewlook");
    if (!vc) return;
    offsetTween(*this, vc, changeFolloeOffset, time);
    // Targets and look offset switch at once, while the follow offset is still moving over `time`.
    vc->follow = Ref<Transform>(folowAndLookAtpoint);
    vc->lookAt = Ref<Transform>(folowAndLookAtpoint);
    vc->AddAimStage().lookAtOffset = lookOffset;
}

void CameraEffector::FrameBody(std::vector<Ref<Transform>> parts, float time) {
    VirtualCamera* vc = camera("FrameBody");
    if (!vc) return;
    body_ = std::move(parts);
    // Made once and reused: a later call only swaps the parts.
    if (!bodyFocus_)
        bodyFocus_ = Ref<Transform>(&SceneObject::Create("BodyFocus", &transform())->transform());
    // Needs body_ and bodyFocus_ set first, and runs before the camera is given the focus, so the
    // camera never targets it at its creation point.
    LateUpdate(); // on the body from this frame on
    vc->follow = bodyFocus_;
    vc->lookAt = bodyFocus_;
    if (!vc->GetAimStage()) return;
    Tweens::To([vc] { return vc->aimStage.lookAtOffset; },
               [vc](glm::vec3 v) { vc->aimStage.lookAtOffset = v; }, glm::vec3(0), time)
        .SetTarget(static_cast<const Object*>(vc));
}

// The camera brain places the camera after every LateUpdate, so it sees this frame's parts.
void CameraEffector::LateUpdate() {
    Transform* focus = bodyFocus_.get();
    // Does nothing until FrameBody has supplied parts.
    if (!focus || body_.empty()) return;
    // The torso (the first part) and what is still near it along the ground: a body torn apart
    // (the torso carried off by the car, a foot left on the road) keeps its main piece, and what
    // lies around it, in the picture rather than the empty road between the pieces.
    const Transform* torso = body_.front().get();
    glm::vec3 sum(0);
    float mass = 0;
    for (const Ref<Transform>& r : body_) {
        const Transform* t = r.get();
        if (!t) continue;
        // With the torso gone there is nothing to measure from, so every remaining part counts.
        if (torso) {
            const glm::vec2 d(t->position().x - torso->position().x,
                              t->position().z - torso->position().z);
            // Squared distances, height ignored: a part 2 m and 1 m away in x and z gives 5,
            // within 6.25, and counts; 2 m and 2 m gives 8 and is skipped.
            if (glm::dot(d, d) > kNear * kNear) continue;
        }
        const Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
        // A part without a body or a positive mass weighs 1, so it still pulls the centre and the
        // sum stays above zero.
        const float m = rb && rb->mass > 0 ? rb->mass : 1.0f;
        sum += m * t->position();
        mass += m;
    }
    // Masses 3 at x = 0 and 1 at x = 2 put the focus at x = 0.5.
    if (mass > 0) focus->setPosition(sum / mass); // every part gone: it stays where it was
}

// CameraShake, which takes no arguments, is the one operation registered by name; the body parts
// and focus are run-time state and stay out.
JW_REGISTRATION {
    registerComponent<CameraEffector>("CameraEffector")
        .field("cvm", &CameraEffector::cvm)
        .field("shakeFrequency", &CameraEffector::shakeFrequency)
        .field("shakeAmpletute", &CameraEffector::shakeAmpletute)
        .op("CameraShake", &CameraEffector::CameraShake);
}

} // namespace jw
