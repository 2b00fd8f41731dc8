/*
 * Moves the live virtual camera toward its targets each frame and places the main camera from the
 * result. The brain runs in the engine's late update: it picks the live camera, snaps it if it is
 * not the one from the last frame, advances it and then applies it. Advance writes the virtual
 * camera's own transform and the noise clock; ApplyTo reads both and adds the shake on the way to
 * the real camera.
 */
#include "platform/camera/VirtualCamera.h"

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

#include <stb/stb_perlin.h>

#include <cmath>
#include <vector>

namespace jw {

float dampFraction(float dt, float T) {
    // Tested before dt, so an undamped stage jumps to its target even on a frame with dt = 0.
    if (T <= 0) return 1;
    if (dt <= 0) return 0;
    static const float kLn001 = std::log(0.01f);
    // With T = 1 and dt = 0.5 this is 1 - 0.1 = 0.9; a second such step leaves 0.1 of 0.1, the
    // same 1 % as a single step of one second.
    return 1.0f - std::exp(kLn001 * dt / T);
}

namespace {

// Builds the rotation that turns +z toward dir from three perpendicular axes: right is up x
// forward, then the true up is forward x right. A direction too short to normalize gives the
// identity.
glm::quat lookRotation(glm::vec3 dir, glm::vec3 up = {0, 1, 0}) {
    const float len = glm::length(dir);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = dir / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f); // looking straight up/down
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// Perlin noise in [0, 1].
float perlin01(float x, float y) {
    // The noise runs roughly from -1 to 1; halving and shifting puts 0 at 0.5, and the clamp
    // catches any overshoot.
    const float n = stb_perlin_noise3(x, y, 0.5f, 0, 0, 0);
    return glm::clamp(n * 0.5f + 0.5f, 0.0f, 1.0f);
}

// Places the main camera from the live virtual camera after every component's LateUpdate.
class CameraBrain final : public EngineSystem {
public:
    void lateUpdate() override {
        if (Engine::get().editMode()) return;
        VirtualCamera* vc = VirtualCamera::live();
        if (!vc) {
            // Forgetting the last camera makes the next live one snap, even if it is the same
            // camera again.
            last_ = {};
            return;
        }
        if (!(last_ == vc)) vc->Snap(); // a new live camera starts where it wants to be
        last_ = Ref<VirtualCamera>(vc);
        vc->Advance(Time::deltaTime());
        if (Camera* cam = Camera::main()) vc->ApplyTo(*cam);
    }
    void reset() override { last_ = {}; }

private:
    Ref<VirtualCamera> last_;
};

CameraBrain& brain() {
    static CameraBrain b;
    return b;
}

} // namespace

AimStage& VirtualCamera::AddAimStage() {
    aimStage = AimStage{};
    aimStage.enabled = true;
    return aimStage;
}

namespace {
std::vector<VirtualCamera*>& virtualCameras() {
    static std::vector<VirtualCamera*> v;
    return v;
}
} // namespace

VirtualCamera::VirtualCamera() { virtualCameras().push_back(this); }
VirtualCamera::~VirtualCamera() { std::erase(virtualCameras(), this); }

VirtualCamera* VirtualCamera::live() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* vc : virtualCameras()) {
        if (!vc->isActiveAndEnabled()) continue;
        // Strictly greater, so the earlier camera keeps a tie: with priorities 10, 20, 20 the
        // second one wins.
        if (!best || vc->priority > best->priority) best = vc;
    }
    return best;
}

void VirtualCamera::Awake() {
    // The first three seeds feed the position axes, the last three the rotation axes.
    for (float& s : seeds_) s = Random::Range(0.0f, 1000.0f);
}

void VirtualCamera::Advance(float dt) {
    const bool snap = snapNext_;
    // Cleared here after being read once, so one snap covers both follow and aim in this call and
    // the next call damps again.
    snapNext_ = false;
    Transform& t = transform();
    glm::vec3 pos = t.position();
    if (Transform* target = follow.get(); target && followStage.enabled) {
        const glm::vec3 want = target->position() + followStage.followOffset;
        for (int i = 0; i < 3; ++i) {
            const float k = snap ? 1.0f : dampFraction(dt, followStage.damping[i]);
            pos[i] += (want[i] - pos[i]) * k;
        }
    }
    glm::quat rot = t.rotation();
    if (Transform* target = lookAt.get(); target && aimStage.enabled) {
        // Aims from the position just computed; the position from the start of the call would
        // leave the aim one move behind.
        const glm::quat want = lookRotation(target->position() + aimStage.lookAtOffset - pos);
        const float k = snap ? 1.0f : dampFraction(dt, aimStage.damping);
        rot = glm::normalize(glm::slerp(rot, want, k));
    }
    t.setPositionAndRotation(pos, rot);
    // frequencyGain changes the speed of the clock, not its value, so altering it during a shake
    // causes no jump in the noise.
    if (noiseStage.enabled) noiseTime_ += double(dt) * double(noiseStage.frequencyGain);
}

glm::vec3 VirtualCamera::noisePositionOffset() const {
    if (!noiseStage.enabled || noiseStage.amplitudeGain == 0) return glm::vec3(0);
    const float t = float(noiseTime_);
    glm::vec3 o;
    // Noise of 0.5 means no offset, so an axis swings by at most half its amplitude: 0.15 gives up
    // to 0.075 either way before amplitudeGain.
    for (int i = 0; i < 3; ++i)
        o[i] = (perlin01(noiseStage.positionFrequency[i] * t + seeds_[size_t(i)], 0.37f * float(i + 1)) - 0.5f) *
               noiseStage.positionAmplitude[i];
    return o * noiseStage.amplitudeGain;
}

glm::quat VirtualCamera::noiseRotationOffset() const {
    if (!noiseStage.enabled || noiseStage.amplitudeGain == 0) return glm::quat(1, 0, 0, 0);
    const float t = float(noiseTime_);
    glm::vec3 e;
    for (int i = 0; i < 3; ++i)
        e[i] = (perlin01(noiseStage.rotationFrequency[i] * t + seeds_[size_t(i + 3)], 0.53f * float(i + 1)) - 0.5f) *
               noiseStage.rotationAmplitude[i];
    return eulerToQuat(e * noiseStage.amplitudeGain);
}

void VirtualCamera::ApplyTo(Camera& cam) const {
    const Transform& t = transform();
    const glm::quat rot = t.rotation();
    // rot turns the position offset from camera space into world space; the rotation offset is
    // multiplied on the right so that it turns about the camera's own axes.
    cam.transform().setPositionAndRotation(t.position() + rot * noisePositionOffset(), rot * noiseRotationOffset());
    // The lens overwrites these on each call, so a value set directly on the main camera lasts
    // only until the next one.
    cam.fieldOfView = lens.FieldOfView;
    cam.nearClipPlane = lens.NearClipPlane;
    cam.farClipPlane = lens.FarClipPlane;
}

JW_REGISTRATION {
    registerRecord<LensSettings>("LensSettings")
        .field("FieldOfView", &LensSettings::FieldOfView)
        .field("NearClipPlane", &LensSettings::NearClipPlane)
        .field("FarClipPlane", &LensSettings::FarClipPlane);
    registerRecord<FollowStage>("FollowStage")
        .field("enabled", &FollowStage::enabled)
        .field("followOffset", &FollowStage::followOffset)
        .field("damping", &FollowStage::damping);
    registerRecord<AimStage>("AimStage")
        .field("enabled", &AimStage::enabled)
        .field("lookAtOffset", &AimStage::lookAtOffset)
        .field("damping", &AimStage::damping);
    registerRecord<NoiseStage>("NoiseStage")
        .field("enabled", &NoiseStage::enabled)
        .field("amplitudeGain", &NoiseStage::amplitudeGain)
        .field("frequencyGain", &NoiseStage::frequencyGain)
        .field("positionAmplitude", &NoiseStage::positionAmplitude)
        .field("positionFrequency", &NoiseStage::positionFrequency)
        .field("rotationAmplitude", &NoiseStage::rotationAmplitude)
        .field("rotationFrequency", &NoiseStage::rotationFrequency);
    registerComponent<VirtualCamera>("VirtualCamera")
        .field("priority", &VirtualCamera::priority)
        .field("lens", &VirtualCamera::lens)
        .field("follow", &VirtualCamera::follow)
        .field("lookAt", &VirtualCamera::lookAt)
        .field("followStage", &VirtualCamera::followStage)
        .field("aimStage", &VirtualCamera::aimStage)
        .field("noiseStage", &VirtualCamera::noiseStage);
    Engine::get().addSystem(&brain());
}

} // namespace jw
