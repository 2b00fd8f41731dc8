/*
 * Mirrors scene components into a Bullet world and carries the results back. Adding or removing a
 * component mostly marks the topology dirty; the next sync turns components into entities, each
 * owning one Bullet object. A step compares fields, rebuilds what changed, reads moved transforms,
 * syncs joints, prepares drives, simulates, writes poses, then turns trigger overlaps into enter
 * and exit callbacks. Components, entities and joint states hold raw pointers to each other, so
 * destroying an entity must clear them, and generation numbers tell a rebuilt entity from its
 * predecessor.
 */
#include "platform/physics/detail/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/detail/BtMath.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

// [SECTION] Index
//   World life cycle ... creation, reset, settings
//   Registration ....... components joining and leaving
//   Shapes and mass .... collider geometry, centre of mass, inertia
//   Entities ........... building and removing Bullet objects, topology
//   The step ........... sync, drives, write-back
//   Joints ............. building, limits, read-back
//   Triggers ........... overlaps, enter/exit dispatch
//   Queries ............ raycast, ignored pairs

namespace jw::detail {

namespace {

// Statics and kinematic bodies never need to meet each other: no pair, no narrow phase.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;
constexpr int kMaskAll = btBroadphaseProxy::AllFilter;
// XOR clears the static and kinematic bits, so a fixed body still accepts dynamic bodies and
// triggers. Filter asks both sides, and a static and a kinematic body refuse each other from
// either side.
constexpr int kMaskFixed = btBroadphaseProxy::AllFilter ^ (kGroupStatic | kGroupKinematic);

// Bullet's damping is the share of speed lost per second: (1 − b)^t. Our drag is a rate:
// exp(−drag · t).
btScalar dampingOf(float drag) { return drag > 0 ? btScalar(1 - std::exp(-double(drag))) : 0; }

// One bad component condemns the whole pose. writePoses() depends on this check to keep NaN and
// infinity out of the scene's transforms.
bool finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(q.x()) &&
           std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

// q and −q are the same rotation, hence the absolute value of w. The limits allow an offset of
// about 1e-6 units and a turn of roughly 0.05°.
bool nearIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < btScalar(1e-12) && std::abs(q.w()) > btScalar(1 - 1e-7);
}

// The index is a compound's child index, which equals the position in e.colliders because
// buildEntity() adds children in that order. A plain shape has no child index (a ray reports −1),
// so anything else falls back to the first collider; an entity without colliders gives null.
Collider* colliderAt(const Entity& e, int index) {
    if (e.colliders.empty()) return nullptr;
    if (e.compound && index >= 0 && size_t(index) < e.colliders.size()) return e.colliders[size_t(index)].get();
    return e.colliders.front().get();
}

int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

} // namespace

// [SECTION] World life cycle

PhysicsWorld& PhysicsWorld::get() {
    static PhysicsWorld w;
    return w;
}

PhysicsWorld::PhysicsWorld() {
    // The handle table and the engine must outlive this world (its destructor resolves
    // references): statics die in reverse order of construction, so make them exist first.
    (void)Object::liveCount();
    // The filter asks the world about ignored pairs, so it needs this pointer before createWorld()
    // installs it.
    filter_.w = this;
    createWorld();
    Engine::get().addSystem(this);
}

// Leaving the engine first means it can no longer step a world that is being taken apart.
PhysicsWorld::~PhysicsWorld() {
    Engine::get().removeSystem(this);
    destroyWorld();
}

// Builds the Bullet objects in the order they depend on each other. It serves both the constructor
// and reset(), so gravity and iteration count come from the stored members instead of Bullet's
// defaults.
void PhysicsWorld::createWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    // Sweep and prune: cars and obstacles move a little every step, and an incremental sort
    // follows that for a fraction of what re-colliding a bounding-volume tree costs (the 40-car
    // benchmark: 88 µs against 117). Bodies outside these bounds still collide, but slowly.
    // Without the sweep's second, ray-only tree: every moving body would update it each step for
    // the few rays a level casts (a knife finding what it cuts), which test every body instead.
    broadphase_ = std::make_unique<bt32BitAxisSweep3>(btVector3(-5000, -500, -5000), btVector3(5000, 2000, 5000),
                                                      16384u, nullptr, true);
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    dispatcher_->setNearCallback(&PhysicsWorld::nearCallback);
    // Statics are left asleep and refreshed by hand when their transform moves.
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(toBt(gravity_));
    world_->getSolverInfo().m_numIterations = iterations_;
}

// Works from the dependents down: constraints refer to bodies, bodies to shapes and the world, and
// the world to its solver, broadphase, dispatcher and configuration. Changing the order would
// leave a Bullet destructor or remove call with a dangling pointer.
void PhysicsWorld::destroyWorld() {
    for (auto& s : joints_) {
        if (s->c && world_) world_->removeConstraint(s->c.get());
        s->c.reset();
        // The component's pointer is cleared here because the JointState behind it does not
        // outlive this teardown for long.
        if (ConfigurableJoint* j = s->joint.get()) j->state_ = nullptr;
    }
    for (auto& e : entities_) destroyEntity(*e);
    entities_.clear();
    writeOrder_.clear();
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
}

// Drops all registrations, pairs and queued events and returns the settings to their defaults. The
// defaults must be in place before createWorld() at the end, which hands them to Bullet.
void PhysicsWorld::reset() {
    destroyWorld();
    joints_.clear();
    // add() returns early while registered_ is set, so a body or collider that outlives the reset
    // could not join again without this.
    for (auto& r : bodies_)
        if (Rigidbody* rb = r.get()) rb->registered_ = false;
    for (auto& r : colliders_)
        if (Collider* c = r.get()) c->registered_ = false;
    bodies_.clear();
    colliders_.clear();
    ignored_.clear();
    overlaps_.clear();
    events_.clear();
    dispatching_ = false;
    topologyDirty_ = false;
    iterations_ = 30;
    gravity_ = glm::vec3(0, -9.81f, 0);
    stats_ = {};
    createWorld();
}

void PhysicsWorld::setIterations(int n) {
    // A count of zero or less becomes 1, so the solver makes at least one sweep.
    iterations_ = std::max(1, n);
    world_->getSolverInfo().m_numIterations = iterations_;
}

// The value is kept as well as passed on: createWorld() needs it after a reset, and checkFields()
// when a body switches gravity back on.
void PhysicsWorld::setGravity(glm::vec3 g) {
    gravity_ = g;
    world_->setGravity(toBt(g));
    // Bodies that opted out keep their zero gravity (setGravity above reset every body).
    for (auto& e : entities_)
        if (e->body && !e->params.useGravity) e->body->setGravity(btVector3(0, 0, 0));
}

// Running counters such as steps and broken poses are copied, while the population is counted
// afresh from the entities. Components added since the last sync are therefore not included, nor
// are joints whose constraint has not been built.
PhysicsStats PhysicsWorld::stats() const {
    PhysicsStats s = stats_;
    s.dynamicBodies = s.kinematicBodies = s.staticColliders = s.triggers = s.joints = 0;
    for (auto& e : entities_) {
        switch (e->kind) {
        case EntityKind::Dynamic: ++s.dynamicBodies; break;
        case EntityKind::Kinematic: ++s.kinematicBodies; break;
        case EntityKind::Static: ++s.staticColliders; break;
        case EntityKind::Trigger: ++s.triggers; break;
        }
    }
    for (auto& j : joints_)
        if (j->c) ++s.joints;
    return s;
}

// [SECTION] Registration

void PhysicsWorld::add(Rigidbody& rb) {
    if (rb.registered_) return;
    rb.registered_ = true;
    bodies_.push_back(&rb);
    topologyDirty_ = true;
}

void PhysicsWorld::remove(Rigidbody& rb) {
    if (!rb.registered_) return;
    rb.registered_ = false;
    // Also sweeps out references that have died in the meantime. The Bullet body itself stays in
    // the world until the next rebuild finds that nobody wants its entity.
    std::erase_if(bodies_, [&](const Ref<Rigidbody>& r) { return r.get() == &rb || !r; });
    rb.entity_ = nullptr;
    topologyDirty_ = true;
}

void PhysicsWorld::add(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    // A collider that leaves and joins again gets a new, higher serial. Overlap keys and the order
    // of trigger callbacks are built on it, so they follow the order of registration.
    c.serial_ = nextSerial_++;
    colliders_.push_back(&c);
    topologyDirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
    if (!c.registered_) return;
    c.registered_ = false;
    std::erase_if(colliders_, [&](const Ref<Collider>& r) { return r.get() == &c || !r; });
    c.entity_ = nullptr;
    topologyDirty_ = true;
    // The exits go out now, since testTriggerPair() skips this collider from here on. Taking its
    // overlaps off the list also stops updateTriggers() from reporting the same exits again. If a
    // callback caused the removal, dispatch() returns at once and the loop already running
    // delivers them.
    queueExitsOf(c);
    dispatch();
}

// The state starts without a constraint, because the bodies may not have entities yet;
// syncJoints() builds it when they do. It lives behind a unique_ptr, so state_ stays valid when
// the vector grows.
void PhysicsWorld::add(ConfigurableJoint& j) {
    if (j.registered_) return;
    j.registered_ = true;
    auto s = std::make_unique<JointState>();
    s->joint = &j;
    j.state_ = s.get();
    joints_.push_back(std::move(s));
}

void PhysicsWorld::remove(ConfigurableJoint& j) {
    if (!j.registered_) return;
    j.registered_ = false;
    for (size_t i = 0; i < joints_.size(); ++i) {
        if (joints_[i].get() != j.state_) continue;
        // The constraint has to leave the Bullet world before erasing the state frees it.
        dropJoint(*joints_[i]);
        joints_.erase(joints_.begin() + long(i));
        break;
    }
    j.state_ = nullptr;
}

// [SECTION] Shapes and mass

namespace {

// One collider on its way into an entity. Its scale is already worked into the shape and the
// offset, and its volume serves as its share of the body's mass.
struct PlacedShape {
    std::unique_ptr<btCollisionShape> shape;
    btTransform local = btTransform::getIdentity(); // in the entity's object frame, unscaled
    btScalar volume = 0;
    btVector3 inertia{0, 0, 0}; // principal, per kg, about its own centre, in `local`'s axes
};

// Bakes the scale into a new Bullet shape. A negative scale mirrors the centre, but sizes use
// absolute values. Each extent is raised to at least 1e-4, so even a collider of size zero has a
// volume above zero; buildEntity() divides by the sum of these volumes.
PlacedShape makeShape(const ColliderShape& s, glm::vec3 scale) {
    PlacedShape p;
    const glm::vec3 as = glm::abs(scale);
    const float maxScale = std::max({as.x, as.y, as.z});
    p.local.setOrigin(toBt(s.center * scale));
    constexpr btScalar kMin = btScalar(1e-4);
    constexpr btScalar kPi = SIMD_PI;
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        // Bullet takes half extents: a size of 2 at scale −3 gives 3.
        const glm::vec3 h = glm::max(glm::abs(s.size) * as * 0.5f, glm::vec3(kMin));
        auto box = std::make_unique<btBoxShape>(toBt(h));
        // Bullet keeps the margin inside the box; a thin box (a foot) needs a thinner one.
        box->setMargin(std::min(btScalar(0.04), btScalar(0.2) * std::min({h.x, h.y, h.z})));
        p.volume = 8 * h.x * h.y * h.z;
        // Solid box, written with half extents: a cube of side 1 has 0.5 on each axis, so each
        // moment is (0.25 + 0.25) / 3 = 1/6 per kg.
        p.inertia = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3;
        p.shape = std::move(box);
        break;
    }
    case ColliderShape::Kind::Sphere: {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 1)
        // becomes 1.
        const btScalar r = std::max(btScalar(std::abs(s.radius) * maxScale), kMin);
        p.shape = std::make_unique<btSphereShape>(r);
        p.volume = 4 * kPi * r * r * r / 3;
        p.inertia = btVector3(1, 1, 1) * (btScalar(0.4) * r * r);
        break;
    }
    case ColliderShape::Kind::Capsule: {
        // An out-of-range direction is pulled back to X, Y or Z. The other two axes follow
        // cyclically; the larger of their scales widens the radius, while the capsule's own axis
        // scales only the height.
        const int a = std::clamp(s.direction, 0, 2);
        const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
        const btScalar r = std::max(btScalar(std::abs(s.radius) * std::max(as[o1], as[o2])), kMin);
        const btScalar len = std::abs(s.height) * as[a] - 2 * r; // the straight part
        // The height includes both caps. Height 2 with radius 0.5 leaves a straight part of 1;
        // height 1 or less leaves none, and the capsule becomes a sphere.
        if (len <= kMin) {
            p.shape = std::make_unique<btSphereShape>(r);
            p.volume = 4 * kPi * r * r * r / 3;
            p.inertia = btVector3(1, 1, 1) * (btScalar(0.4) * r * r);
            break;
        }
        // Bullet has one class per axis, the unmarked one being Y, and expects the length of the
        // straight part, not the full height.
        if (a == 0) p.shape = std::make_unique<btCapsuleShapeX>(r, len);
        else if (a == 1) p.shape = std::make_unique<btCapsuleShape>(r, len);
        else p.shape = std::make_unique<btCapsuleShapeZ>(r, len);
        // The mass is split by volume between the cylinder and the two caps, which together make
        // one sphere. With radius 0.5 and a straight part of 1 the shares are 0.6 and 0.4.
        const btScalar vc = kPi * r * r * len, vh = 4 * kPi * r * r * r / 3;
        p.volume = vc + vh;
        const btScalar mc = vc / p.volume, mh = vh / p.volume;
        const btScalar axial = mc * r * r / 2 + mh * btScalar(0.4) * r * r;
        // Across the axis, each cap counts from its own centre of mass, 3/8 of the radius beyond
        // its flat face; that is where the term in len · r comes from. The capsule of radius 0.5
        // and straight part 1 gets 0.3025 per kg here, against 0.115 about its axis.
        const btScalar perp = mc * (len * len / 12 + r * r / 4) +
                              mh * (btScalar(0.4) * r * r + len * len / 4 + btScalar(0.375) * len * r);
        p.inertia[a] = axial;
        p.inertia[o1] = perp;
        p.inertia[o2] = perp;
        break;
    }
    }
    return p;
}

} // namespace

// [SECTION] Entities

Rigidbody* PhysicsWorld::bodyFor(const Collider& c) const {
    // The nearest registered body at or above the collider wins, so a nested body keeps its own
    // colliders and an unregistered one is passed over. rebuildTopology() needs that, as it looks
    // the result up among the registered bodies.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->registered_) return rb;
    return nullptr;
}

// Creates the Bullet object for a body with its colliders, for a lone static or for one trigger.
// Without a body, cols must hold at least one collider. Bullet wants its origin at the centre of
// mass and its axes along the principal ones, so comLocal maps that frame into the scene object's
// frame and is applied or undone wherever poses cross over. The previous entity, if there is one,
// supplies the velocities.
std::unique_ptr<Entity> PhysicsWorld::buildEntity(EntityKind kind, Rigidbody* rb, std::vector<Collider*> cols,
                                                  Rigidbody* attached, const Entity* previous) {
    auto e = std::make_unique<Entity>();
    e->kind = kind;
    e->rb = rb;
    // Joints remember this number, since a new entity may be allocated at the address of a freed
    // one and a pointer comparison alone would miss the change.
    e->generation = nextGeneration_++;
    SceneObject& obj = rb ? rb->gameObject() : cols.front()->gameObject();
    e->object = &obj;
    e->owner = rb ? rb->handle() : cols.front()->handle();
    // A body counts as attached to itself and a trigger to the body above it. pairAllowed()
    // compares these handles to keep a trigger away from its own body.
    e->attached = rb ? rb->handle() : (attached ? attached->handle() : ObjectHandle{});
    const btTransform objPose = poseOf(obj.transform());
    const btTransform invObj = objPose.inverse();

    std::vector<PlacedShape> parts;
    for (Collider* c : cols) {
        e->colliders.push_back(c);
        const glm::vec3 scale = c->transform().lossyScale();
        const ColliderShape s = c->shape();
        // Snapshot for checkFields(), at the same index as the collider.
        e->seen.push_back({s, scale, c->friction});
        PlacedShape p = makeShape(s, scale);
        // A collider on a child object is placed relative to that child, so its offset is carried
        // over into the entity's frame. Both poses are without scale, which makeShape() has
        // already used.
        if (&c->gameObject() != &obj) p.local = invObj * poseOf(c->transform()) * p.local;
        parts.push_back(std::move(p));
    }

    // Centre of mass and principal axes from the colliders, each weighted by its volume.
    if (parts.empty()) {
        // With no colliders there is nothing to weigh, so the centre of mass is the object's
        // origin. The inertia is that of a solid sphere of radius 0.5 (0.4 × 0.25 = 0.1); zero
        // would stop Bullet from turning the body at all.
        e->comLocal.setIdentity();
        e->unitInertia = btVector3(1, 1, 1) * btScalar(0.1);
    } else {
        btScalar total = 0;
        for (auto& p : parts) total += p.volume;
        btVector3 com(0, 0, 0);
        // Volumes of 1 and 3 at x = 0 and x = 4 put the centre of mass at x = 3.
        for (auto& p : parts) com += p.local.getOrigin() * (p.volume / total);
        btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (auto& p : parts) {
            const btScalar w = p.volume / total;
            const btMatrix3x3& R = p.local.getBasis();
            // Turns the part's principal moments into the entity's axes. The shift below then
            // moves them from the part's centre to the common centre of mass (parallel axis
            // theorem), per kg, so the volume share can weigh both.
            const btMatrix3x3 local = R.scaled(p.inertia) * R.transpose();
            const btVector3 d = p.local.getOrigin() - com;
            btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                              d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                              d.dot(d) - d.z() * d.z());
            for (int r = 0; r < 3; ++r)
                tensor[r] += (local[r] + shift[r]) * w;
        }
        btMatrix3x3 rot;
        // Bullet stores only three moments per body, so the body frame is turned until the tensor
        // is diagonal. Afterwards the moments sit on the diagonal and rot leads from the turned
        // frame back to the object's.
        tensor.diagonalize(rot, btScalar(1e-6), 32);
        e->comLocal = btTransform(rot, com);
        e->unitInertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    }

    if (parts.empty()) {
        e->shapes.push_back(std::make_unique<btEmptyShape>());
        e->shape = e->shapes.back().get();
    } else if (parts.size() == 1 && nearIdentity(e->comLocal.inverse() * parts[0].local)) {
        // A single collider whose frame coincides with the body frame needs no compound. A sphere
        // with an offset centre qualifies too, because the centre of mass has moved to it.
        e->shapes.push_back(std::move(parts[0].shape));
        e->shape = e->shapes.back().get();
    } else {
        // The compound only points at its children, so e->shapes keeps them alive beside it. They
        // go in without a bounding-volume tree and in collider order, which lets colliderAt() use
        // a child index directly.
        auto compound = std::make_unique<btCompoundShape>(false, int(parts.size()));
        const btTransform inv = e->comLocal.inverse();
        for (auto& p : parts) {
            compound->addChildShape(inv * p.local, p.shape.get());
            e->shapes.push_back(std::move(p.shape));
        }
        e->compound = true;
        e->shape = compound.get();
        e->shapes.push_back(std::move(compound));
    }

    const btTransform start = objPose * e->comLocal;
    // A Bullet object has a single friction value, so the first collider speaks for all of them; a
    // body without colliders gets 0.6.
    const float friction = cols.empty() ? 0.6f : cols.front()->friction;
    if (kind == EntityKind::Dynamic || kind == EntityKind::Kinematic) {
        const bool kin = kind == EntityKind::Kinematic;
        e->params = {rb->mass, rb->drag, rb->angularDrag, friction, rb->useGravity};
        // Bullet reads mass 0 as immovable. That is wanted for a kinematic body, whereas a dynamic
        // one is kept just above it.
        const btScalar mass = kin ? 0 : std::max(rb->mass, 1e-4f);
        if (kin) {
            e->motion = std::make_unique<KinematicMotionState>();
            // The pose has to be in place before the body is constructed, because btRigidBody
            // takes its start pose from the motion state when it has one.
            e->motion->pose = start;
        }
        btRigidBody::btRigidBodyConstructionInfo ci(mass, e->motion.get(), e->shape,
                                                    kin ? btVector3(0, 0, 0) : e->unitInertia * mass);
        ci.m_startWorldTransform = start;
        ci.m_friction = friction;
        ci.m_restitution = 0;
        ci.m_linearDamping = dampingOf(rb->drag);
        ci.m_angularDamping = dampingOf(rb->angularDrag);
        auto body = std::make_unique<btRigidBody>(ci);
        if (kin) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Nothing sleeps: a ragdoll lying still must keep its drives working.
        body->setActivationState(DISABLE_DEACTIVATION);
        // Filters, near callbacks and ray hits get only the Bullet object and find the entity
        // through this pointer. The entity lives behind a unique_ptr, so its address does not
        // change when the lists are moved.
        body->setUserPointer(e.get());
        world_->addRigidBody(body.get(), kin ? kGroupKinematic : kGroupDynamic, kin ? kMaskFixed : kMaskAll);
        if (!rb->useGravity) {
            // Comes after addRigidBody(), which gives the body the world's gravity.
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        if (!kin) {
            // A rebuilt body carries on at its old speed, so changing a collider in mid-flight
            // does not stop it. Whatever is pending on the component comes on top: velocities and
            // the torque impulse act at once, forces and torques in the next step. Accelerations
            // are first multiplied by the mass or by the world inertia tensor.
            btVector3 v(0, 0, 0), w(0, 0, 0);
            if (previous && previous->body) {
                v = previous->body->getLinearVelocity();
                w = previous->body->getAngularVelocity();
            }
            body->setLinearVelocity(v + toBt(rb->pendingVelocity_));
            body->setAngularVelocity(w + toBt(rb->pendingAngular_));
            body->applyCentralForce(toBt(rb->pendingForce_ + rb->pendingAcceleration_ * float(mass)));
            body->applyTorque(toBt(rb->pendingTorque_));
            body->applyTorqueImpulse(toBt(rb->pendingTorqueImpulse_));
            if (rb->pendingAngularAcceleration_ != glm::vec3(0))
                body->applyTorque(body->getInvInertiaTensorWorld().inverse() * toBt(rb->pendingAngularAcceleration_));
        }
        // Cleared so that a later rebuild does not apply them twice. A kinematic body drops them
        // unused.
        rb->pendingVelocity_ = rb->pendingAngular_ = rb->pendingForce_ = rb->pendingTorque_ = glm::vec3(0);
        rb->pendingAcceleration_ = rb->pendingAngularAcceleration_ = rb->pendingTorqueImpulse_ = glm::vec3(0);
        e->body = body.get();
        e->co = std::move(body);
    } else {
        const bool trig = kind == EntityKind::Trigger;
        auto co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(e->shape);
        co->setWorldTransform(start);
        co->setFriction(friction);
        co->setRestitution(0);
        // Overlaps are still found, but nothing is pushed. raycast() recognises triggers by the
        // same flag.
        if (trig) co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Triggers stay awake so that they meet statics (two sleeping objects never do).
        co->setActivationState(trig ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        co->setUserPointer(e.get());
        world_->addCollisionObject(co.get(), trig ? kGroupTrigger : kGroupStatic, trig ? kMaskAll : kMaskFixed);
        e->co = std::move(co);
    }
    // Without this, readPoses() would take the starting pose for a move from outside.
    e->seenPose = obj.transform().poseVersion();
    return e;
}

// Joints go first, since Bullet constraints refer to the bodies they connect. Back pointers are
// cleared only where they still name this entity, and the collision object is released before the
// shapes it points at.
void PhysicsWorld::destroyEntity(Entity& e) {
    for (auto& s : joints_)
        if (s->a == &e || s->b == &e) dropJoint(*s);
    if (e.co && world_) {
        if (e.body) world_->removeRigidBody(e.body);
        else world_->removeCollisionObject(e.co.get());
    }
    for (auto& r : e.colliders)
        if (Collider* c = r.get(); c && c->entity_ == &e) c->entity_ = nullptr;
    if (Rigidbody* rb = e.rb.get(); rb && rb->entity_ == &e) rb->entity_ = nullptr;
    e.co.reset();
    e.body = nullptr;
    e.shapes.clear();
    e.shape = nullptr;
}

// Lists the entities the registered components call for, keeps each existing one that still fits,
// along with its Bullet object, and builds the rest. Matching goes by owner: the body's handle, or
// the collider's for statics and triggers.
void PhysicsWorld::rebuildTopology() {
    topologyDirty_ = false;
    std::erase_if(bodies_, [](const Ref<Rigidbody>& r) { return !r || !r->registered_; });
    std::erase_if(colliders_, [](const Ref<Collider>& r) { return !r || !r->registered_; });

    struct Want {
        EntityKind kind;
        Rigidbody* rb;
        std::vector<Collider*> cols;
        Rigidbody* attached;
    };
    std::vector<Want> wants;
    std::unordered_map<const Rigidbody*, size_t> bodyIndex;
    for (auto& r : bodies_) {
        Rigidbody* rb = r.get();
        // An index and not a pointer, because wants keeps growing and may reallocate.
        bodyIndex[rb] = wants.size();
        wants.push_back({rb->isKinematic ? EntityKind::Kinematic : EntityKind::Dynamic, rb, {}, nullptr});
    }
    for (auto& r : colliders_) {
        Collider* c = r.get();
        Rigidbody* rb = bodyFor(*c);
        // A trigger gets an entity of its own even below a body, so it adds neither mass nor
        // contacts to it; the body is only remembered as the one it is attached to.
        if (c->isTrigger) wants.push_back({EntityKind::Trigger, nullptr, {c}, rb});
        else if (rb) wants[bodyIndex.at(rb)].cols.push_back(c);
        else wants.push_back({EntityKind::Static, nullptr, {c}, nullptr});
    }

    std::unordered_map<uint64_t, size_t> old;
    for (size_t i = 0; i < entities_.size(); ++i) old[key(entities_[i]->owner)] = i;
    std::vector<bool> kept(entities_.size(), false);
    std::vector<std::unique_ptr<Entity>> next;
    std::vector<size_t> replaced;
    for (Want& w : wants) {
        const ObjectHandle owner = w.rb ? w.rb->handle() : w.cols.front()->handle();
        const ObjectHandle attached = w.rb ? w.rb->handle() : (w.attached ? w.attached->handle() : ObjectHandle{});
        auto it = old.find(key(owner));
        Entity* prev = it == old.end() ? nullptr : entities_[it->second].get();
        // The colliders must match in order as well as in number, because child indices depend on
        // it. stale is how checkFields() forces a rebuild when the same components have changed
        // shape or kind.
        bool same = prev && !prev->stale && prev->kind == w.kind && prev->attached == attached &&
                    prev->colliders.size() == w.cols.size() && prev->object.get() != nullptr;
        for (size_t k = 0; same && k < w.cols.size(); ++k) same = prev->colliders[k].get() == w.cols[k];
        if (same) {
            kept[it->second] = true;
            next.push_back(std::move(entities_[it->second]));
            continue;
        }
        // The old entity is still alive here, so its velocities can be read; it is destroyed only
        // after every replacement has been built.
        next.push_back(buildEntity(w.kind, w.rb, w.cols, w.attached, prev));
    }
    // Kept entities were moved out and left an empty slot, so what remains is either replaced or
    // no longer wanted.
    for (size_t i = 0; i < entities_.size(); ++i)
        if (!kept[i] && entities_[i]) destroyEntity(*entities_[i]);
    entities_ = std::move(next);

    writeOrder_.clear();
    for (auto& e : entities_) {
        // Back pointers are set after the old entities are gone, since destroyEntity() clears
        // those that still name the old one.
        if (Rigidbody* rb = e->rb.get()) rb->entity_ = e.get();
        for (size_t k = 0; k < e->colliders.size(); ++k)
            if (Collider* c = e->colliders[k].get()) {
                c->entity_ = e.get();
                c->childIndex_ = int(k);
            }
        if (e->kind == EntityKind::Dynamic) writeOrder_.push_back(e.get());
    }
    // Parents write their pose before their children, so that a child keeps its own.
    std::stable_sort(writeOrder_.begin(), writeOrder_.end(), [](const Entity* a, const Entity* b) {
        return depthOf(a->object->transform()) < depthOf(b->object->transform());
    });
}

// Finds changes by comparing the components with the values last seen, so plain field writes take
// effect without setters. A new shape, scale or kind marks the entity stale and leads to a
// rebuild; friction, mass, damping and gravity are changed on the live object, which keeps its
// contacts.
void PhysicsWorld::checkFields() {
    for (auto& ep : entities_) {
        Entity& e = *ep;
        if (!e.object) {
            topologyDirty_ = true;
            continue;
        }
        const bool isBody = e.kind == EntityKind::Dynamic || e.kind == EntityKind::Kinematic;
        if (isBody) {
            Rigidbody* rb = e.rb.get();
            if (!rb) {
                topologyDirty_ = true;
                continue;
            }
            if (rb->isKinematic != (e.kind == EntityKind::Kinematic)) {
                e.stale = topologyDirty_ = true;
                continue;
            }
        }
        bool frictionChanged = false;
        for (size_t k = 0; k < e.colliders.size(); ++k) {
            Collider* c = e.colliders[k].get();
            if (!c) {
                topologyDirty_ = true;
                break;
            }
            if (c->isTrigger != (e.kind == EntityKind::Trigger)) {
                e.stale = topologyDirty_ = true;
                break;
            }
            const ColliderSeen now{c->shape(), c->transform().lossyScale(), c->friction};
            if (now.shape != e.seen[k].shape || now.scale != e.seen[k].scale) {
                e.stale = topologyDirty_ = true;
                break;
            }
            if (now.friction != e.seen[k].friction) {
                e.seen[k].friction = now.friction;
                // Only the first collider sets the friction of the object. A change on another one
                // is noted in its snapshot and goes no further.
                frictionChanged = frictionChanged || k == 0;
            }
        }
        if (frictionChanged && e.co) e.co->setFriction(e.seen[0].friction);
        if (!isBody || !e.body || e.stale) continue;
        Rigidbody& rb = *e.rb;
        // Friction was dealt with above, so the old value is carried along and cannot make the
        // comparison fail.
        BodyParams p{rb.mass, rb.drag, rb.angularDrag, e.params.friction, rb.useGravity};
        if (p == e.params) continue;
        // The inertia per kg depends on the colliders alone, so it only needs multiplying by the
        // new mass: doubling the mass doubles each moment. The world tensor is derived from it and
        // has to be refreshed for the coming step.
        if (e.kind == EntityKind::Dynamic && p.mass != e.params.mass) {
            const btScalar m = std::max(p.mass, 1e-4f);
            e.body->setMassProps(m, e.unitInertia * m);
            e.body->updateInertiaTensor();
        }
        e.body->setDamping(dampingOf(p.drag), dampingOf(p.angularDrag));
        if (p.useGravity != e.params.useGravity) {
            if (p.useGravity) {
                e.body->setFlags(e.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                e.body->setGravity(toBt(gravity_));
            } else {
                e.body->setFlags(e.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                e.body->setGravity(btVector3(0, 0, 0));
            }
        }
        e.params = p;
    }
}

// [SECTION] The step

void PhysicsWorld::readPoses(bool beforeStep) {
    for (auto& ep : entities_) {
        Entity& e = *ep;
        SceneObject* o = e.object.get();
        if (!o || !e.co) continue;
        const uint64_t v = o->transform().poseVersion();
        if (v == e.seenPose) continue;
        e.seenPose = v;
        const btTransform t = poseOf(o->transform()) * e.comLocal;
        switch (e.kind) {
        case EntityKind::Dynamic:
            // Moved from outside: a teleport that keeps the velocity.
            e.body->setWorldTransform(t);
            e.body->setInterpolationWorldTransform(t);
            break;
        case EntityKind::Kinematic:
            // Bullet reads the motion state at the step and derives the velocity from the move;
            // the world transform is set too so that queries before the step see it.
            e.motion->pose = t;
            e.body->setWorldTransform(t);
            break;
        case EntityKind::Static:
        case EntityKind::Trigger:
            e.co->setWorldTransform(t);
            break;
        }
        // The step refreshes the bounds of everything awake itself; only sleeping statics, and
        // queries between steps, need it done here.
        if (!beforeStep || e.kind == EntityKind::Static) world_->updateSingleAabb(e.co.get());
    }
}

// The order matters: checkFields() may call for a rebuild, poses need the entities that rebuild
// creates, and joints need both bodies in their current place.
void PhysicsWorld::syncFor(bool beforeStep) {
    checkFields();
    if (topologyDirty_) rebuildTopology();
    readPoses(beforeStep);
    syncJoints();
}

void PhysicsWorld::step(float dt) {
    // Written this way round so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0)) return;
    syncFor(true);
    // Needs the constraints from syncFor() and must precede the simulation, which applies the
    // explicit torques and reads the soft rows.
    prepareDrives(dt);
    // nearCallback() fills this list while stepSimulation() runs, so it has to be empty just
    // before.
    stepOverlaps_.clear();
    // Zero substeps makes Bullet advance by exactly dt, with no time carried over to the next
    // call.
    world_->stepSimulation(btScalar(dt), 0, btScalar(dt));
    ++stats_.steps;
    writePoses();
    updateTriggers();
    dispatch();
}

// Hands the simulated poses of dynamic bodies back to the scene, parents first.
void PhysicsWorld::writePoses() {
    for (Entity* e : writeOrder_) {
        SceneObject* o = e->object.get();
        if (!o || !e->body) continue;
        const btTransform& t = e->body->getWorldTransform();
        if (!finite(t)) {
            ++stats_.nonFinite;
            Log::warnOnce("physics:nan:" + o->name(), "physics: ", o->path(),
                          " got a broken pose; put back where its transform is, at rest");
            // The transform still holds the last good pose, as a broken one is never written to
            // it. The velocities are zeroed too, since they may be just as broken and would spoil
            // the next step.
            const btTransform back = poseOf(o->transform()) * e->comLocal;
            e->body->setWorldTransform(back);
            e->body->setInterpolationWorldTransform(back);
            e->body->setLinearVelocity(btVector3(0, 0, 0));
            e->body->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        // Bullet's pose is that of the centre of mass; undoing comLocal gives the pose of the
        // object.
        const btTransform p = t * e->comLocal.inverse();
        o->transform().setPositionAndRotation(toGlm(p.getOrigin()), toGlm(p.getRotation()));
    }
    // Versions are read once all poses are written, so that neither these writes nor a parent's
    // move looks like a change from outside at the next readPoses().
    for (Entity* e : writeOrder_)
        if (SceneObject* o = e->object.get()) e->seenPose = o->transform().poseVersion();
}

// [SECTION] Joints

namespace {

// Settings that can change on a live constraint. syncJoints() compares this copy with the last one
// and reapplies the limits without rebuilding the joint.
JointLimits limitsOf(const ConfigurableJoint& j) {
    JointLimits l;
    l.motion[0] = j.xMotion;
    l.motion[1] = j.yMotion;
    l.motion[2] = j.zMotion;
    l.motion[3] = j.angularXMotion;
    l.motion[4] = j.angularYMotion;
    l.motion[5] = j.angularZMotion;
    l.linearLimit = j.linearLimit;
    l.lowX = j.lowAngularXLimit;
    l.highX = j.highAngularXLimit;
    l.y = j.angularYLimit;
    l.z = j.angularZLimit;
    return l;
}

// Settings that are fixed when the constraint is built, so a difference here means a rebuild.
JointSeen seenOf(const ConfigurableJoint& j) {
    JointSeen s;
    if (Rigidbody* c = j.connectedBody.get()) s.connected = c->handle();
    s.anchor = j.anchor;
    s.autoConfigure = j.autoConfigureConnectedAnchor;
    // With auto-configuration buildJoint() computes this field itself, so its value is left out of
    // the comparison.
    s.connectedAnchor = j.autoConfigureConnectedAnchor ? glm::vec3(0) : j.connectedAnchor;
    s.axis = j.axis;
    s.secondaryAxis = j.secondaryAxis;
    return s;
}

// Joint space axes as the columns of a basis in the object's frame.
btMatrix3x3 jointBasis(glm::vec3 axis, glm::vec3 secondary) {
    // An axis of zero length falls back to X. The secondary axis then loses its part along x, and
    // if nothing is left, Y or Z takes its place, whichever is not nearly parallel to x. With both
    // axes pointing up, x = (0, 1, 0) leads to y = (0, 0, 1) and z = (1, 0, 0).
    glm::vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1, 0, 0);
    glm::vec3 y = secondary - glm::dot(secondary, x) * x;
    if (glm::length(y) < 1e-6f) {
        y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
        y = y - glm::dot(y, x) * x;
    }
    y = glm::normalize(y);
    const glm::vec3 z = glm::cross(x, y);
    // The constructor takes its numbers row by row, so the three axes are interleaved to end up as
    // columns.
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

} // namespace

// Removes the constraint but keeps the reference rotation, from which buildJoint() restores the
// zero position later.
void PhysicsWorld::dropJoint(JointState& s) {
    if (s.c && world_) world_->removeConstraint(s.c.get());
    s.c.reset();
    s.a = s.b = nullptr;
}

void PhysicsWorld::syncJoints() {
    std::erase_if(joints_, [](const std::unique_ptr<JointState>& s) { return !s->joint; });
    for (auto& sp : joints_) {
        JointState& s = *sp;
        ConfigurableJoint& j = *s.joint;
        Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
        Entity* eb = own ? own->entity_ : nullptr;
        Rigidbody* conn = j.connectedBody.get();
        Entity* ea = conn ? conn->entity_ : nullptr;
        // A joint needs a body on its own object, and a second, different one if a connected body
        // is named; with none named it is tied to the world. Until that holds it stays without a
        // constraint and is tried again at each sync.
        if (!eb || !eb->body || (conn && (!ea || !ea->body)) || ea == eb) {
            if (!own) Log::warnOnce("joint:nobody:" + j.gameObject().path(), "ConfigurableJoint on ", j.gameObject().path(), " needs a Rigidbody on its object");
            if (s.c) dropJoint(s);
            continue;
        }
        // The generations catch a body that was rebuilt at the same address.
        const bool rebuild = !s.c || s.b != eb || s.a != ea || s.genB != eb->generation ||
                             (ea && s.genA != ea->generation) || !(seenOf(j) == s.seen);
        if (rebuild) buildJoint(s);
        const JointLimits l = limitsOf(j);
        // A new constraint has no limits yet, so they are applied after every build as well as
        // after a change.
        if (!s.limitsApplied || !(l == s.limits)) {
            s.limits = l;
            applyLimits(s);
        }
    }
}

// Builds the constraint at the current poses, but keeps the orientation that counts as zero angle.
// Without that, editing an anchor or rebuilding a body in mid-swing would turn the present bend
// into the new rest position.
void PhysicsWorld::buildJoint(JointState& s) {
    ConfigurableJoint& j = *s.joint;
    Entity* eb = j.gameObject().GetComponent<Rigidbody>()->entity_;
    Rigidbody* conn = j.connectedBody.get();
    Entity* ea = conn ? conn->entity_ : nullptr;

    // Where the reference frame is in the world now, when the old joint can still tell.
    bool haveWorldRef = false;
    btQuaternion refWorld;
    if (s.c) {
        // The transforms are cached, so they are refreshed before reading, and this has to happen
        // before dropJoint() deletes the joint.
        s.c->calculateTransforms();
        refWorld = s.c->getCalculatedTransformA().getRotation();
        haveWorldRef = true;
    }
    dropJoint(s);

    const Transform& tb = j.transform();
    const btTransform poseB = poseOf(tb);
    const glm::vec3 scaleB = tb.lossyScale();
    // Bullet's frames know no scale, so it goes into the anchor here.
    const btTransform frameB(jointBasis(j.axis, j.secondaryAxis), toBt(j.anchor * scaleB));
    const btTransform jointWorld = poseB * frameB;

    const btTransform poseA = conn ? poseOf(conn->transform()) : btTransform::getIdentity();
    const glm::vec3 scaleA = conn ? conn->transform().lossyScale() : glm::vec3(1);
    const ObjectHandle space = conn ? conn->gameObject().handle() : ObjectHandle{};
    if (!haveWorldRef) {
        // When the old constraint is already gone, the stored rotation serves instead. An empty
        // refSpace means it was relative to the world; otherwise it is turned by the old connected
        // object's present pose. A joint built for the first time takes its current orientation as
        // zero.
        if (s.haveRef) {
            // The old space may be gone (its body destroyed); then the pose of now is the reference.
            auto* old = static_cast<SceneObject*>(Object::resolve(s.refSpace));
            if (!s.refSpace) refWorld = s.refRot;
            else if (old) refWorld = poseOf(old->transform()).getRotation() * s.refRot;
            else refWorld = jointWorld.getRotation();
        } else {
            refWorld = jointWorld.getRotation();
        }
    }
    // Stored relative to the connected body, so the reference turns with it.
    s.refRot = poseA.getRotation().inverse() * refWorld;
    s.refSpace = space;
    s.haveRef = true;

    btVector3 anchorA;
    if (j.autoConfigureConnectedAnchor) {
        // Picks the point on the connected side that coincides with the joint's anchor now, so the
        // joint starts without a gap. The field receives it in unscaled local coordinates; an axis
        // with a scale near zero yields 0 instead of a division by it.
        anchorA = poseA.inverse() * jointWorld.getOrigin();
        glm::vec3 local = toGlm(anchorA);
        for (int k = 0; k < 3; ++k) local[k] = std::abs(scaleA[k]) > 1e-6f ? local[k] / scaleA[k] : 0;
        j.connectedAnchor = local;
    } else {
        anchorA = toBt(j.connectedAnchor * scaleA);
    }
    const btTransform frameA(btMatrix3x3(s.refRot), anchorA);

    // Both frames were in the objects' coordinates, while Bullet measures from the centre of mass.
    // The fixed body standing in for the world has no such offset.
    const btTransform fb = eb->comLocal.inverse() * frameB;
    const btTransform fa = ea ? ea->comLocal.inverse() * frameA : frameA;
    btRigidBody& ra = ea ? *ea->body : btTypedConstraint::getFixedBody();
    s.c = std::make_unique<DrivenJoint>(ra, *eb->body, fa, fb);
    // Connected parts do not collide with each other.
    world_->addConstraint(s.c.get(), ea != nullptr);
    s.a = ea;
    s.b = eb;
    s.genA = ea ? ea->generation : 0;
    s.genB = eb->generation;
    s.seen = seenOf(j);
    s.limitsApplied = false;
}

// Bullet's convention runs through all of this: equal ends lock an axis and a low end above the
// high end frees it. Linear axes come first, then the angular ones as indices 3 to 5 of motion.
void PhysicsWorld::applyLimits(JointState& s) {
    if (!s.c) return;
    DrivenJoint& c = *s.c;
    const JointLimits& l = s.limits;
    // Linear locks make up 80 % of their error per step, not Bullet's 20 %: with the ragdoll's
    // leg swings the ankles opened by 5.7 cm at 0.2 (2 cm at 0.8, with the gait unchanged).
    constexpr btScalar kLinearErp = btScalar(0.8);
    for (int i = 0; i < 3; ++i) {
        c.setParam(BT_CONSTRAINT_STOP_ERP, kLinearErp, i);
        switch (l.motion[i]) {
        case ConfigurableJointMotion::Locked: c.setLimit(i, 0, 0); break;
        case ConfigurableJointMotion::Limited: c.setLimit(i, -std::abs(l.linearLimit), std::abs(l.linearLimit)); break;
        case ConfigurableJointMotion::Free: c.setLimit(i, 1, -1); break;
        }
    }
    // Bullet measures the angles the other way round (turning this body by +20° reads −20°).
    const btScalar lo[3] = {btRadians(l.lowX), -btRadians(std::abs(l.y)), -btRadians(std::abs(l.z))};
    const btScalar hi[3] = {btRadians(l.highX), btRadians(std::abs(l.y)), btRadians(std::abs(l.z))};
    for (int i = 0; i < 3; ++i) {
        switch (l.motion[3 + i]) {
        case ConfigurableJointMotion::Locked: c.setAngularRange(i, 0, 0); break;
        case ConfigurableJointMotion::Limited: {
            // Sorting tolerates limits given in the wrong order. Changing the sign also swaps the
            // ends: a range of −20° to 70° is handed over as −70° to 20°.
            const btScalar a = btNormalizeAngle(std::min(lo[i], hi[i])), b = btNormalizeAngle(std::max(lo[i], hi[i]));
            c.setAngularRange(i, -b, -a);
            break;
        }
        case ConfigurableJointMotion::Free: c.setAngularRange(i, 1, -1); break;
        }
    }
    s.limitsApplied = true;
}

// Reads the drive settings from the components at every step, so changes to targets and gains need
// no comparison or rebuild.
void PhysicsWorld::prepareDrives(float dt) {
    int soft = 0, hard = 0;
    for (auto& sp : joints_) {
        JointState& s = *sp;
        ConfigurableJoint* j = s.joint.get();
        if (!s.c || !j) continue;
        AxisDrive d[3];
        for (int i = 0; i < 3; ++i) {
            const JointDrive& jd = i == 0 ? j->angularXDrive : j->angularYZDrive;
            d[i].spring = std::max(0.0f, jd.positionSpring);
            d[i].damper = std::max(0.0f, jd.positionDamper);
            // A NaN force becomes 0, which switches the drive off below; an infinite one is capped
            // at Bullet's own infinity.
            d[i].maxForce = std::isnan(jd.maximumForce) ? 0 : std::min<btScalar>(jd.maximumForce, SIMD_INFINITY);
            // A locked axis is already held by its limit row, so a drive on it would have nothing
            // to move.
            d[i].active = s.limits.motion[3 + i] != ConfigurableJointMotion::Locked &&
                          (d[i].spring > 0 || d[i].damper > 0) && d[i].maxForce > 0;
        }
        glm::quat q = j->targetRotation;
        const float n = std::sqrt(glm::dot(q, q));
        // prepareDrives() on the joint expects a unit quaternion. One of zero length or with NaN
        // in it counts as no rotation.
        q = (n > 1e-12f && std::isfinite(n)) ? q / n : glm::quat(1, 0, 0, 0);
        hard += s.c->prepareDrives(btScalar(dt), toBt(q), d);
        soft += s.c->softRows();
    }
    stats_.driveRows = soft;
    stats_.explicitDriveRows = hard;
}

// Negated because Bullet measures the opposite way, as in applyLimits(), and given in degrees. The
// cached transforms are refreshed first, so the angles match the bodies' current poses. Without a
// constraint the answer is zero.
glm::vec3 PhysicsWorld::jointAngles(const ConfigurableJoint& j) {
    JointState* s = j.state_;
    if (!s || !s->c) return glm::vec3(0);
    s->c->calculateTransforms();
    return -glm::degrees(glm::vec3(s->c->getAngle(0), s->c->getAngle(1), s->c->getAngle(2)));
}

glm::vec3 PhysicsWorld::jointAnchorWorld(const ConfigurableJoint& j, bool connectedSide) {
    JointState* s = j.state_;
    if (!s || !s->c) return connectedSide ? j.connectedAnchor : j.transform().TransformPoint(j.anchor);
    s->c->calculateTransforms();
    return toGlm((connectedSide ? s->c->getCalculatedTransformA() : s->c->getCalculatedTransformB()).getOrigin());
}

// [SECTION] Triggers

PhysicsWorld::Pair PhysicsWorld::pairOf(const Collider& a, const Collider& b) {
    const uint64_t ka = key(a.handle()), kb = key(b.handle());
    return ka < kb ? Pair{ka, kb} : Pair{kb, ka};
}

// Ordered by registration instead of by handle, which gives trigger events a reproducible order.
PhysicsWorld::Pair PhysicsWorld::serialPair(const Collider& a, const Collider& b) {
    return a.serial_ < b.serial_ ? Pair{a.serial_, b.serial_} : Pair{b.serial_, a.serial_};
}


// A trigger needs a yes or no, not contact points: its pairs skip Bullet's contact generation
// (a penetration depth by EPA for every body part inside the player's trigger) and get a GJK
// distance test here, at the poses of this step's collision detection. That also keeps them
// clear of Bullet's contact cache, which holds on to points for as long as they stay
// penetrating.
void PhysicsWorld::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const Entity* ea = entityOf(a);
    const Entity* eb = entityOf(b);
    if ((ea && ea->kind == EntityKind::Trigger) || (eb && eb->kind == EntityKind::Trigger)) {
        // Bullet calls a plain function pointer that carries no object, so the world comes from
        // get(). Returning afterwards keeps trigger pairs out of the contact generation below.
        if (d.needsCollision(a, b)) get().testTriggerPair(a, b);
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

namespace {

// The convex pieces of a collision object in the world, with the index of the collider each
// belongs to.
template <class F> void forEachConvex(const btCollisionObject* co, const Entity& e, F&& f) {
    const btCollisionShape* s = co->getCollisionShape();
    if (e.compound) {
        const auto* c = static_cast<const btCompoundShape*>(s);
        // The child index is passed on as the collider index. Shapes that are not convex, such as
        // the empty shape of a body without colliders, yield nothing.
        for (int i = 0; i < c->getNumChildShapes(); ++i)
            if (c->getChildShape(i)->isConvex())
                f(static_cast<const btConvexShape*>(c->getChildShape(i)), co->getWorldTransform() * c->getChildTransform(i), i);
    } else if (s->isConvex()) {
        f(static_cast<const btConvexShape*>(s), co->getWorldTransform(), 0);
    }
}

// Two spheres of radius 0.5 with centres 0.9 apart have point cores at distance 0.9, within the
// summed margins of 1, so they touch.
bool touching(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
    btGjkEpaSolver2::sResults r;
    // Measured between the shapes' cores; the margins (a sphere's whole radius) come off after.
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, tb.getOrigin() - ta.getOrigin(), r))
        return r.distance <= a->getMargin() + b->getMargin() + btScalar(1e-5);
    // Distance() also fails when the cores overlap, which counts as touching; a failure of the
    // solver does not.
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

} // namespace

// Tests every piece of one object against every piece of the other, so overlaps are recorded per
// collider and not per body.
void PhysicsWorld::testTriggerPair(const btCollisionObject* a, const btCollisionObject* b) {
    const Entity* ea = entityOf(a);
    const Entity* eb = entityOf(b);
    if (!ea || !eb) return;
    forEachConvex(a, *ea, [&](const btConvexShape* sa, const btTransform& ta, int ia) {
        forEachConvex(b, *eb, [&](const btConvexShape* sb, const btTransform& tb, int ib) {
            if (!touching(sa, ta, sb, tb)) return;
            Collider* ca = colliderAt(*ea, ia);
            Collider* cb = colliderAt(*eb, ib);
            if (!ca || !cb || ca == cb || !ca->registered_ || !cb->registered_) return;
            // The trigger's object hears first; between two triggers, the one enabled first.
            const bool swap = ca->isTrigger != cb->isTrigger ? !ca->isTrigger : cb->serial_ < ca->serial_;
            if (swap) std::swap(ca, cb);
            stepOverlaps_.push_back({serialPair(*ca, *cb), ca, cb});
        });
    });
}

void PhysicsWorld::updateTriggers() {
    // The two lists swap roles every step, so both keep their storage: no allocation per step.
    std::vector<Overlap>& now = stepOverlaps_;
    // Merging needs both lists sorted by key. overlaps_ already is, being the sorted list of the
    // previous step. Where it held A and B and now B and C touch, A exits, C enters and B causes
    // no event.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end(), [](const Overlap& x, const Overlap& y) { return x.key == y.key; }),
              now.end());
    // Exits first, then enters, each in a fixed order.
    size_t i = 0, k = 0;
    // Set aside during the merge, so that all exits can be queued before the first enter.
    std::vector<TriggerEvent>& enters = enterScratch_;
    enters.clear();
    while (i < overlaps_.size() || k < now.size()) {
        if (k == now.size() || (i < overlaps_.size() && overlaps_[i].key < now[k].key)) {
            events_.push_back({false, overlaps_[i].a, overlaps_[i].b});
            ++i;
        } else if (i == overlaps_.size() || now[k].key < overlaps_[i].key) {
            enters.push_back({true, now[k].a, now[k].b});
            ++k;
        } else {
            ++i;
            ++k;
        }
    }
    events_.insert(events_.end(), enters.begin(), enters.end());
    std::swap(overlaps_, stepOverlaps_); // the old list is cleared and refilled next step
}

// Erasing in place keeps the list sorted for the next merge; the index stays put after an erase
// because the next element has moved into it.
void PhysicsWorld::queueExitsOf(const Collider& c) {
    const uint64_t kc = c.serial_;
    for (size_t i = 0; i < overlaps_.size();) {
        if (overlaps_[i].key.first == kc || overlaps_[i].key.second == kc) {
            events_.push_back({false, overlaps_[i].a, overlaps_[i].b});
            overlaps_.erase(overlaps_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

namespace {
// `targets` is scratch space kept by the caller, so a trigger event allocates nothing.
void deliver(SceneObject& o, Collider& other, bool enter, std::vector<ObjectHandle>& targets) {
    // Handles: a callback may add or destroy components of this object.
    targets.clear();
    for (const auto& c : o.components())
        if (c->callbackMask() & kCbTrigger) targets.push_back(c->handle());
    for (ObjectHandle h : targets) {
        auto* c = static_cast<Component*>(Object::resolve(h));
        // Each handle is resolved just before its call, so a component that an earlier callback
        // destroyed or disabled is skipped. One added meanwhile is not in the list and misses this
        // event.
        if (!c || !c->isActiveAndEnabled() || o.isDestroyPending()) continue;
        if (enter) c->OnTriggerEnter(other);
        else c->OnTriggerExit(other);
    }
}
} // namespace

void PhysicsWorld::dispatch() {
    if (dispatching_) return; // the running loop below picks the new events up
    dispatching_ = true;
    // Callbacks may queue further events, which can reallocate the vector; hence the index and the
    // copy of the event. The list is emptied only once the loop has caught up.
    for (size_t i = 0; i < events_.size(); ++i) {
        const TriggerEvent ev = events_[i];
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        if (!a || !b) continue;
        deliver(a->gameObject(), *b, ev.enter, deliverTargets_);
        // The first side's callbacks may have destroyed either collider, so both are looked up
        // again before the second side hears of it.
        a = ev.a.get();
        b = ev.b.get();
        if (!a || !b) continue;
        deliver(b->gameObject(), *a, ev.enter, deliverTargets_);
    }
    events_.clear();
    dispatching_ = false;
}

// [SECTION] Queries

bool PhysicsWorld::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Each side's group must be in the other's mask. Bullet asks when a pair first appears and
    // then caches it, which is why ignore() has to update the cache itself.
    const bool collides = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                          (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    if (!collides) return false;
    return w->pairAllowed(entityOf(static_cast<const btCollisionObject*>(p0->m_clientObject)),
                          entityOf(static_cast<const btCollisionObject*>(p1->m_clientObject)));
}

bool PhysicsWorld::pairAllowed(const Entity* e0, const Entity* e1) const {
    if (!e0 || !e1) return true;
    // A trigger never meets the colliders of its own body.
    if (e0->attached && e0->attached == e1->attached) return false;
    if (ignored_.empty()) return true;
    for (const auto& a : e0->colliders)
        for (const auto& b : e1->colliders) {
            // A pair here means two whole Bullet objects, so one ignored pair of colliders keeps
            // the objects apart.
            const uint64_t ka = key(a.handle()), kb = key(b.handle());
            if (ignored_.count(ka < kb ? Pair{ka, kb} : Pair{kb, ka})) return false;
        }
    return true;
}

void PhysicsWorld::ignore(const Collider& a, const Collider& b, bool on) {
    if (&a == &b) return;
    const Pair p = pairOf(a, b);
    if (on) ignored_.insert(p);
    else ignored_.erase(p);
    btCollisionObject* ca = a.entity_ ? a.entity_->co.get() : nullptr;
    btCollisionObject* cb = b.entity_ ? b.entity_->co.get() : nullptr;
    if (!ca || !cb || ca == cb) return; // the filter sees it when the objects are built
    if (on) {
        // A pair already in the cache is not put to the filter again, so it has to be taken out by
        // hand.
        if (ca->getBroadphaseHandle() && cb->getBroadphaseHandle())
            world_->getPairCache()->removeOverlappingPair(ca->getBroadphaseHandle(), cb->getBroadphaseHandle(),
                                                          dispatcher_.get());
    } else {
        // Entering the proxy anew makes the broadphase find its overlaps again and ask the filter
        // about each; doing it for one side is enough.
        world_->refreshBroadphaseProxy(ca);
    }
}

bool PhysicsWorld::ignored(const Collider& a, const Collider& b) const { return ignored_.count(pairOf(a, b)) > 0; }

// The direction need not have unit length, but a zero or NaN one finds nothing. Syncing first lets
// the ray see components and moves from after the last step. The hit is filled in only on success.
bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 dir, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    const float len = glm::length(dir);
    if (!(len > 1e-9f) || !(maxDistance > 0)) return false;
    sync();
    // The cap turns an infinite maximum into an end point Bullet can work with.
    const float dist = std::min(maxDistance, 1e5f);
    const btVector3 from = toBt(origin), to = toBt(origin + dir / len * dist);

    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
        bool triggers = false;
        int child = -1;
        Callback(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
            const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return triggers || !(co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // For a compound, Bullet passes the child index in the triangle field. It is kept for
            // each accepted hit, so the closest one, accepted last, decides which collider is
            // reported.
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    } cb(from, to);
    cb.triggers = hitTriggers;
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const Entity* e = entityOf(cb.m_collisionObject);
    Collider* c = e ? colliderAt(*e, cb.child) : nullptr;
    if (!c) return false;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    // The fraction refers to the shortened ray: 0.25 of a 10-unit ray is 2.5.
    hit.distance = cb.m_closestHitFraction * dist;
    hit.collider = c;
    hit.rigidbody = e->rb.get();
    // A trigger has no body of its own and names the one it is attached to.
    if (!hit.rigidbody) hit.rigidbody = static_cast<Rigidbody*>(Object::resolve(e->attached));
    hit.gameObject = &c->gameObject();
    return true;
}

} // namespace jw::detail
