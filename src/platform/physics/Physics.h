#pragma once
// The physics world: one Bullet world stepped once per engine fixed step with the step length of
// that moment (0.02 s normally, 0.004 s in the fail slow motion), then trigger enter/exit
// callbacks. Bodies, colliders and joints register themselves when enabled; nothing is built
// before the first step (or a query) after that.
//
// [SECTION] One physics step (EngineSystem::fixedStep, after every FixedUpdate)
//   1. New, changed or removed bodies, colliders and joints are (re)built; kinematic bodies,
//      triggers and static colliders take their transforms' poses; a dynamic body whose
//      transform was set from outside is teleported there.
//   2. Joint drives are prepared for this step length (see ConfigurableJoint.h).
//   3. Bullet steps once by exactly the step length.
//   4. Dynamic bodies write their poses to their transforms.
//   5. Trigger overlaps of this step are compared with the last step's; every collider pair
//      that started or stopped touching gets OnTriggerExit / OnTriggerEnter(other) on the
//      components of both objects (exits first). A trigger meets solid bodies, static colliders
//      and other triggers, but never a collider of its own rigid body.
// A collider that is disabled, destroyed or deactivated while it touches a trigger reports the
// exit at once, while it still exists.
//
// The world is meant to lie within ±5 km horizontally and −0.5 to 2 km vertically (the broad
// phase is a sweep and prune over those bounds); beyond them things still collide, slowly.

#include <glm/glm.hpp>

#include <limits>

namespace jw {

class Collider;
class Rigidbody;
class SceneObject;

struct RaycastHit {
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;   // the body the collider moves with, if any
    SceneObject* gameObject = nullptr; // the collider's object
};

struct PhysicsStats {
    int dynamicBodies = 0, kinematicBodies = 0, staticColliders = 0, triggers = 0, joints = 0;
    int driveRows = 0, explicitDriveRows = 0; // last step: drive rows solved softly / explicitly
    int nonFinite = 0; // bodies found with a broken pose (reset to their transforms) so far
    long steps = 0;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Closest hit along the ray (direction need not be unit). Triggers are skipped unless asked.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
                        float maxDistance = kInfinity, bool hitTriggers = false);

    // No contacts and no trigger reports between the objects that carry these colliders. On a
    // body made of several colliders this ignores the pair of bodies as a whole.
    static void IgnoreCollision(const Collider& a, const Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);

    // Constraint solver iterations (default 30; the ragdoll needs 25 or more to keep its joints
    // together and its height).
    static void setSolverIterations(int n);
    static int solverIterations();
    static void setGravity(glm::vec3 g);
    static glm::vec3 gravity();

    // Builds what is pending and reads moved transforms, outside a step (queries do this).
    static void SyncTransforms();
    // One physics step of `dt` now, exactly as the engine's fixed step does it (benchmarks).
    static void Simulate(float dt);
    static PhysicsStats stats();
};

} // namespace jw
