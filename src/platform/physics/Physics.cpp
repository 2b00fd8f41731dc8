/*
 * A thin static front for the physics world: each call forwards to the one shared PhysicsWorld
 * instance, and no state is kept here. Settings, queries and steps therefore all act on the same
 * world that colliders, bodies and joints join when they are enabled.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/detail/PhysicsWorld.h"

namespace jw {

using detail::PhysicsWorld;

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    return PhysicsWorld::get().raycast(origin, direction, hit, maxDistance, hitTriggers);
}

void Physics::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    PhysicsWorld::get().ignore(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) { return PhysicsWorld::get().ignored(a, b); }

void Physics::setSolverIterations(int n) { PhysicsWorld::get().setIterations(n); }
int Physics::solverIterations() { return PhysicsWorld::get().iterations(); }
void Physics::setGravity(glm::vec3 g) { PhysicsWorld::get().setGravity(g); }
glm::vec3 Physics::gravity() { return PhysicsWorld::get().gravity(); }
void Physics::SyncTransforms() { PhysicsWorld::get().sync(); }
// Moves the shared world on by dt, so calling it adds to the engine's own fixed steps.
void Physics::Simulate(float dt) { PhysicsWorld::get().step(dt); }
PhysicsStats Physics::stats() { return PhysicsWorld::get().stats(); }

} // namespace jw
