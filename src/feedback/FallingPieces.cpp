/*
 * OnEnable turns the object's children into a list of pieces with seeded random motion, and Update
 * then moves each one by its own velocity and writes the result to its transform. A piece's path
 * is kept apart from its flutter, which is added only when the transform is written. The box is
 * placed afresh each frame from centre(), so it can travel with the camera while the pieces keep
 * world positions.
 */
#include "feedback/FallingPieces.h"

#include "platform/camera/Camera.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace jw {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kAirDrag = 1.6f; // per second: how fast the air takes a burst's sideways speed

// Wraps v into [lo, lo + size).
float wrap(float v, float lo, float size) {
    // A flat box has nothing to wrap into, and fmod by zero would give NaN.
    if (size <= 0) return v;
    // fmod keeps the sign of its first argument, hence the second pass: v = -7, lo = -5, size = 10
    // gives -2, then 8, and the result is 3.
    return lo + std::fmod(std::fmod(v - lo, size) + size, size);
}
} // namespace

float FallingPieces::random01() {
    // xorshift64*: small, fast and our own stream.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1.
    return float((rng_ * 0x2545F4914F6CDD1DULL) >> 40) / float(1 << 24);
}

// Falls back to the object's own position when there is no main camera.
glm::vec3 FallingPieces::centre() const {
    if (followCamera)
        if (const Camera* cam = Camera::main()) return cam->transform().position() + cameraOffset;
    return transform().position();
}

// The velocity is reset too, so a piece thrown by a burst comes back without its leftover sideways
// speed.
void FallingPieces::respawnAtTop(Piece& p, glm::vec3 c) {
    const glm::vec3 h = glm::max(area, glm::vec3(0)) * 0.5f;
    p.pos = {c.x + random(-h.x, h.x), c.y + h.y, c.z + random(-h.z, h.z)};
    p.vel = {0, -fallSpeed, 0};
}

// Restarting the generator and the clock makes every enable draw the same sequence again. Children
// added later are not picked up until the next enable.
void FallingPieces::OnEnable() {
    rng_ = 0x9E3779B97F4A7C15ULL ^ (uint64_t(uint32_t(seed)) * 0xBF58476D1CE4E5B9ULL);
    // A zero state would stay zero through every shift and xor.
    if (rng_ == 0) rng_ = 1;
    clock_ = 0;
    pieces_.clear();
    const Transform& self = transform();
    const glm::vec3 c = centre();
    const glm::vec3 h = glm::max(area, glm::vec3(0)) * 0.5f;
    for (int i = 0; i < self.childCount(); ++i) {
        Piece p;
        p.t = self.GetChild(i);
        // The small z offset keeps three zero draws from handing normalize a zero vector.
        p.axis = glm::normalize(glm::vec3(random(-1, 1), random(-1, 1), random(-1, 1)) + glm::vec3(0, 0, 0.01f));
        p.rate = random(0.4f, 1.0f) * spin;
        // Without spin a piece keeps the object's facing (flat flakes stay turned to the camera).
        p.angle = spin > 0 ? random(0, 360) : 0;
        p.phase = random(0, 6.2832f);
        p.swayRate = random(1.2f, 2.4f);
        // A burst starts at the object itself, even when the box follows the camera. With burst 9
        // the upward speed is 4.95 to 9.
        if (burst > 0) {
            const glm::vec3 o = self.position();
            p.pos = o + glm::vec3(random(-0.4f, 0.4f), random(-0.2f, 0.2f), random(-0.4f, 0.4f));
            p.vel = {random(-0.45f, 0.45f) * burst, random(0.55f, 1.0f) * burst, random(-0.3f, 0.3f) * burst};
        } else {
            p.pos = c + glm::vec3(random(-h.x, h.x), random(-h.y, h.y), random(-h.z, h.z));
            p.vel = {0, -fallSpeed * random(0.8f, 1.2f), 0};
        }
        pieces_.push_back(p);
    }
}

void FallingPieces::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0 || pieces_.empty()) return;
    clock_ += dt;
    const glm::vec3 c = centre();
    const glm::vec3 size = glm::max(area, glm::vec3(0));
    const glm::vec3 lo = c - size * 0.5f;
    // Exponential decay makes the drag independent of the frame rate: about 20% of the sideways
    // speed is left after one second, however many frames that took.
    const float keep = std::exp(-kAirDrag * dt);
    for (Piece& p : pieces_) {
        if (!p.t) continue;
        // Gravity until the air holds the piece at its falling speed, then a steady drift down.
        p.vel.y = std::max(p.vel.y - kGravity * dt, -fallSpeed);
        p.vel.x *= keep;
        p.vel.z *= keep;
        p.pos += p.vel * dt;
        if (p.pos.y < lo.y) respawnAtTop(p, c);
        // When the camera moves, the box moves past the pieces; wrapping brings those left behind
        // in on the far side.
        if (followCamera) {
            p.pos.x = wrap(p.pos.x, lo.x, size.x);
            p.pos.z = wrap(p.pos.z, lo.z, size.z);
        }
        const float s = clock_ * p.swayRate + p.phase;
        const glm::vec3 flutter{sway * std::sin(s), 0, sway * 0.5f * std::cos(s * 0.7f)};
        // The rate is zero when spin is zero; the transform's rotation is then left untouched.
        if (p.rate == 0) {
            p.t->setPosition(p.pos + flutter);
            continue;
        }
        p.angle = std::fmod(p.angle + p.rate * dt, 360.0f);
        p.t->setPositionAndRotation(p.pos + flutter, glm::angleAxis(glm::radians(p.angle), p.axis));
    }
}

JW_REGISTRATION {
    registerComponent<FallingPieces>("FallingPieces")
        .field("area", &FallingPieces::area)
        .field("fallSpeed", &FallingPieces::fallSpeed)
        .field("sway", &FallingPieces::sway)
        .field("spin", &FallingPieces::spin)
        .field("burst", &FallingPieces::burst)
        .field("followCamera", &FallingPieces::followCamera)
        .field("cameraOffset", &FallingPieces::cameraOffset)
        .field("seed", &FallingPieces::seed);
}

} // namespace jw
