#pragma once
// A virtual camera: a description of where the real camera should be, which the camera brain
// turns into the main camera's pose and field of view every frame.
//
// Stages, each present or not (a record with `enabled`):
//   follow stage  keeps the camera at `follow` + followOffset (world-space offset), damped per
//                 axis;
//   aim stage     turns the camera to look at `lookAt` + lookAtOffset, damped;
//                 without an aim stage the camera keeps its own rotation;
//   noise stage   procedural Perlin shake on top of the result (never fed back into the
//                 virtual camera's own transform, so it does not drift).
//
// Damping is exponential decay that covers 99 % of the remaining gap in the damping time T:
// each frame moves by gap * (1 - exp(ln(0.01) * dt / T)), so the result is the same at any
// frame rate; T <= 0 snaps at once. dt is the scaled frame time, so slow motion slows the
// camera too.
//
// Noise: the noise clock advances by dt * frequencyGain; each channel (three position axes in
// metres, three rotation axes in degrees) is (perlin01(frequency * t + seed) - 0.5) *
// amplitude, scaled by amplitudeGain, applied in camera space. Every channel has its own
// random seed, drawn when the component is created.
//
// The camera brain is an EngineSystem: its lateUpdate (frame step 8, after every component's
// LateUpdate) advances the live virtual camera (highest priority among the enabled ones on
// active objects; the first found wins a tie) and places Camera::main() from it.
//
//   {"type": "VirtualCamera", "priority": 10, "lens": {"FieldOfView": 60},
//    "follow": {"ref": 7}, "lookAt": {"ref": 7},
//    "followStage": {"enabled": true, "followOffset": [0, 7, -9], "damping": [0.3, 0.3, 0.3]},
//    "aimStage": {"enabled": true, "lookAtOffset": [0, 0, 3], "damping": 0.2},
//    "noiseStage": {"enabled": true, "amplitudeGain": 0, "frequencyGain": 0}}

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>

namespace jw {

class Camera;

struct LensSettings {
    float FieldOfView = 60; // vertical, degrees
    float NearClipPlane = 0.3f;
    float FarClipPlane = 500;
};

struct FollowStage {
    bool enabled = false;
    glm::vec3 followOffset{0, 5, -10};
    glm::vec3 damping{1, 1, 1}; // seconds per axis
};

struct AimStage {
    bool enabled = false;
    glm::vec3 lookAtOffset{0};
    float damping = 0.5f; // seconds
};

struct NoiseStage {
    bool enabled = false;
    float amplitudeGain = 0;
    float frequencyGain = 0;
    glm::vec3 positionAmplitude{0.15f, 0.15f, 0.05f}; // metres
    glm::vec3 positionFrequency{0.8f, 0.9f, 0.5f};    // per noise second
    glm::vec3 rotationAmplitude{1.5f, 1.5f, 1.0f};    // degrees
    glm::vec3 rotationFrequency{0.6f, 0.7f, 0.4f};
};

class VirtualCamera : public Component {
public:
    int priority = 10;
    LensSettings lens;
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    FollowStage followStage;
    AimStage aimStage;
    NoiseStage noiseStage;

    // The stage, or null when the camera does not carry it.
    FollowStage* GetFollowStage() { return followStage.enabled ? &followStage : nullptr; }
    AimStage* GetAimStage() { return aimStage.enabled ? &aimStage : nullptr; }
    NoiseStage* GetNoiseStage() { return noiseStage.enabled ? &noiseStage : nullptr; }
    // A fresh aim stage (default settings) in place of any aim stage there.
    AimStage& AddAimStage();

    VirtualCamera();
    ~VirtualCamera() override;

    // The live virtual camera (see above), or null. Walks the virtual cameras alive only.
    static VirtualCamera* live();

    // Advances follow and aim by dt (moves this object's transform) and the noise clock.
    // The brain calls it once per frame for the live camera; the first call after
    // Snap() (or the first call ever) jumps straight to the target.
    void Advance(float dt);
    void Snap() { snapNext_ = true; }
    // The noise offset for the current noise clock, in camera space.
    glm::vec3 noisePositionOffset() const;
    glm::quat noiseRotationOffset() const;
    // Places `cam` from this virtual camera: pose, noise and lens.
    void ApplyTo(Camera& cam) const;

    void Awake() override;

private:
    double noiseTime_ = 0;
    std::array<float, 6> seeds_{};
    bool snapNext_ = true;
};

// Fraction of a gap that damping with time `T` closes in `dt` (1 when T <= 0).
float dampFraction(float dt, float T);

} // namespace jw
