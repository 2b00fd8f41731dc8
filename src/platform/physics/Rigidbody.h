#pragma once
// A rigid body on a scene object. Dynamic bodies are moved by the physics step, which writes
// their pose back to the object's transform after every step; setting the transform of a
// dynamic body teleports it (its velocity is kept). Kinematic bodies follow their transform
// instead (tweens move cars and obstacles that way): each step the world reads the transform
// and hands it to Bullet through the body's motion state, so what they hit sees their speed.
//
// The body's centre of mass and inertia come from its colliders (by volume); a body without
// colliders keeps its centre at the object's pivot.

#include "platform/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace jw {

namespace detail {
class PhysicsWorld;
struct Entity;
} // namespace detail

enum class ForceMode {
    Force,          // N, spread over the next physics step (mass matters)
    Acceleration,   // m/s², over the next physics step (mass does not matter)
    Impulse,        // N·s, at once: Δv = impulse / mass
    VelocityChange, // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
public:
    float mass = 1;           // kg; a kinematic body ignores it
    float drag = 0;           // 1/s: the speed decays as exp(-drag · t)
    float angularDrag = 0.05f; // 1/s, likewise for the spin
    bool useGravity = true;
    bool isKinematic = false;

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const; // rad/s, world axes
    void setAngularVelocity(glm::vec3 w);
    // Both act on the centre of mass. Impulses and velocity changes change the velocity at
    // once; forces and accelerations are integrated by the next step. Kinematic bodies
    // ignore them all.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    // Where the body's centre of mass is in the world (the object's pivot until the body has
    // been built by the first physics step).
    glm::vec3 worldCenterOfMass() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsWorld;
    detail::Entity* entity_ = nullptr;
    bool registered_ = false;
    // Velocity changes and forces asked for before the body exists; applied when it is built.
    glm::vec3 pendingVelocity_{0}, pendingAngular_{0}, pendingForce_{0}, pendingTorque_{0};
    glm::vec3 pendingAcceleration_{0}, pendingAngularAcceleration_{0}, pendingTorqueImpulse_{0};
};

} // namespace jw
