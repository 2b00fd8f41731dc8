/*
 * Moves an object by formula instead of recorded clips. An integer parameter selects one of four
 * motions, StatePose computes that motion's offset at the current time, and Update blends it with
 * the previous pose and applies it on top of the rest transform. Start must have captured that
 * transform first; until then Update and OnDisable do nothing.
 */
#include "platform/anim/Animator.h"

#include "platform/core/MathUtil.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

#include <cmath>

namespace jw {

namespace {
constexpr float kTwoPi = 6.28318530718f;

Animator::Pose lerpPose(const Animator::Pose& a, const Animator::Pose& b, float k) {
    return {glm::mix(a.position, b.position, k), glm::mix(a.eulerDegrees, b.eulerDegrees, k),
            glm::mix(a.scale, b.scale, k)};
}
} // namespace

// An unknown name is added, so a parameter need not be declared before it is set. GetInteger reads
// a name never set as 0.
void Animator::SetInteger(std::string_view name, int value) {
    for (auto& p : parameters)
        if (p.name == name) {
            p.value = value;
            return;
        }
    parameters.push_back({std::string(name), value});
}

int Animator::GetInteger(std::string_view name) const {
    for (const auto& p : parameters)
        if (p.name == name) return p.value;
    return 0;
}

// Out-of-range values go to the nearest state: 7 plays the slump and -2 the idle.
int Animator::state() const { return glm::clamp(GetInteger(kStateParameter), 0, 3); }

Animator::Pose Animator::StatePose(int s, float t, float a) {
    Pose p;
    switch (s) {
    case 0: { // idle: slow sway and breathing
        p.eulerDegrees.y = 6.0f * a * std::sin(kTwoPi * 0.35f * t);
        p.position.y = 0.02f * a * std::sin(kTwoPi * 0.5f * t);
        break;
    }
    case 1: { // clap: quick small bounces, squash at each landing
        // The absolute value folds each sine wave into two bounces, so 1.5 waves give 3 bounces
        // per second. At landing b is 0 and the squash is strongest: with a = 1, height 0.94 and
        // width 1.04.
        const float b = std::abs(std::sin(kTwoPi * 1.5f * t));
        p.position.y = 0.08f * a * b;
        p.scale = glm::vec3(1.0f + 0.04f * a * (1 - b), 1.0f - 0.06f * a * (1 - b), 1.0f + 0.04f * a * (1 - b));
        break;
    }
    case 2: { // cheer: big jumps, stretched at the top
        const float b = std::abs(std::sin(kTwoPi * 0.9f * t));
        p.position.y = 0.45f * a * b;
        p.scale = glm::vec3(1.0f - 0.03f * a * b, 1.0f + 0.08f * a * b, 1.0f - 0.03f * a * b);
        p.eulerDegrees.y = 10.0f * a * std::sin(kTwoPi * 0.45f * t);
        break;
    }
    default: { // slump: lean forward, sink, slow sway
        p.eulerDegrees.x = 22.0f * a;
        p.eulerDegrees.z = 4.0f * a * std::sin(kTwoPi * 0.25f * t);
        p.position.y = -0.08f * a;
        break;
    }
    }
    return p;
}

void Animator::Start() {
    Transform& tr = transform();
    restPos_ = tr.localPosition();
    restRot_ = tr.localRotation();
    restScale_ = tr.localScale();
    hasRest_ = true;
    // A random starting phase keeps characters in the same state from moving in step.
    t_ = Random::Range(0.0f, 10.0f);
    playing_ = state();
    blend_ = 1;
}

void Animator::Update() {
    if (!hasRest_) return;
    const float dt = Time::deltaTime() * speed;
    // Because dt already includes speed, a faster animator also blends faster.
    t_ += dt;
    const int s = state();
    if (s != playing_) {
        // Blending starts from the pose last shown, even one halfway through another blend, so a
        // state change causes no jump.
        from_ = last_;
        playing_ = s;
        blend_ = 0;
    }
    Pose p = StatePose(playing_, t_, amplitude);
    if (blend_ < 1) {
        // With blendTime 0.25 and dt 0.05 the blend takes five frames. A blendTime of 0 switches
        // at once and avoids dividing by zero.
        blend_ = blendTime > 0 ? glm::min(1.0f, blend_ + dt / blendTime) : 1.0f;
        p = lerpPose(from_, p, blend_);
    }
    last_ = p;
    Transform& tr = transform();
    // Built from the rest pose every frame, so offsets never add up, but other changes to this
    // local transform are overwritten. Turning the offset by restRot_ keeps it along the object's
    // own axes.
    tr.setLocalPosition(restPos_ + restRot_ * p.position);
    tr.setLocalRotation(restRot_ * eulerToQuat(p.eulerDegrees));
    tr.setLocalScale(restScale_ * p.scale);
}

void Animator::OnDisable() {
    // Back to the rest pose, so a disabled controller leaves no half-played motion behind.
    if (!hasRest_) return;
    Transform& tr = transform();
    tr.setLocalPosition(restPos_);
    tr.setLocalRotation(restRot_);
    tr.setLocalScale(restScale_);
    // Forgetting the last pose makes a state change after re-enabling blend from rest.
    last_ = Pose{};
}

JW_REGISTRATION {
    registerRecord<AnimatorParameter>("AnimatorParameter")
        .field("name", &AnimatorParameter::name)
        .field("value", &AnimatorParameter::value);
    registerComponent<Animator>("Animator")
        .field("parameters", &Animator::parameters)
        .field("speed", &Animator::speed)
        .field("amplitude", &Animator::amplitude)
        .field("blendTime", &Animator::blendTime);
}

} // namespace jw
