#pragma once
// The Bullet world behind Physics.h and the physics components. Internal to platform/physics.

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/DrivenJoint.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace jw::detail {

enum class EntityKind : uint8_t { Dynamic, Kinematic, Static, Trigger };

// Kinematic bodies hand their pose to Bullet here, so that Bullet derives their velocity from
// the move (bullet3 issue 334: setting a kinematic body's transform directly blew up).
struct KinematicMotionState final : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform&) override {}
};

struct BodyParams {
    float mass = 1, drag = 0, angularDrag = 0, friction = 0;
    bool useGravity = true;
    bool operator==(const BodyParams&) const = default;
};

struct ColliderSeen {
    ColliderShape shape;
    glm::vec3 scale{1};
    float friction = 0;
    bool operator==(const ColliderSeen&) const = default;
};

// One Bullet collision object: a rigid body with all its solid colliders, one static collider
// or one trigger.
struct Entity {
    EntityKind kind = EntityKind::Static;
    Ref<Rigidbody> rb;                  // bodies
    std::vector<Ref<Collider>> colliders; // compound child order (one for static and trigger)
    std::vector<ColliderSeen> seen;
    Ref<SceneObject> object;            // whose transform gives or takes the pose
    ObjectHandle attached;              // rigid body this entity moves with (filtering)
    std::unique_ptr<btCollisionObject> co;
    btRigidBody* body = nullptr;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    btCollisionShape* shape = nullptr;
    bool compound = false;
    std::unique_ptr<KinematicMotionState> motion;
    btTransform comLocal = btTransform::getIdentity(); // object frame -> Bullet frame
    btVector3 unitInertia{1, 1, 1};                    // principal inertia per kg
    BodyParams params;
    uint64_t seenPose = ~uint64_t(0);
    uint32_t generation = 0;
    ObjectHandle owner; // the rigid body, or the collider of a static or trigger entity
    bool stale = false;  // a field changed that needs a rebuild
};

struct JointSeen {
    ObjectHandle connected;
    glm::vec3 anchor{0}, connectedAnchor{0}, axis{0}, secondaryAxis{0};
    bool autoConfigure = true;
    bool operator==(const JointSeen&) const = default;
};

struct JointLimits {
    ConfigurableJointMotion motion[6]{};
    float linearLimit = 0, lowX = 0, highX = 0, y = 0, z = 0;
    bool operator==(const JointLimits&) const = default;
};

struct JointState {
    Ref<ConfigurableJoint> joint;
    std::unique_ptr<DrivenJoint> c;
    Entity* a = nullptr; // null: the world
    Entity* b = nullptr;
    uint32_t genA = 0, genB = 0;
    // The reference orientation of the joint frame, in the connected object's frame (or the
    // world's), kept across rebuilds.
    bool haveRef = false;
    btQuaternion refRot = btQuaternion::getIdentity();
    ObjectHandle refSpace;
    JointSeen seen;
    JointLimits limits;
    bool limitsApplied = false;
};

class PhysicsWorld final : public EngineSystem {
public:
    static PhysicsWorld& get();
    ~PhysicsWorld() override;

    void fixedStep(float dt) override { step(dt); }
    void reset() override;

    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);
    void add(Collider& c);
    void remove(Collider& c);
    void add(ConfigurableJoint& j);
    void remove(ConfigurableJoint& j);

    void sync() { syncFor(false); }
    void step(float dt);

    bool raycast(glm::vec3 origin, glm::vec3 dir, RaycastHit& hit, float maxDistance, bool hitTriggers);
    void ignore(const Collider& a, const Collider& b, bool on);
    bool ignored(const Collider& a, const Collider& b) const;
    bool pairAllowed(const Entity* e0, const Entity* e1) const;

    void setIterations(int n);
    int iterations() const { return iterations_; }
    void setGravity(glm::vec3 g);
    glm::vec3 gravity() const { return gravity_; }
    PhysicsStats stats() const;

    btDiscreteDynamicsWorld& bt() { return *world_; }
    static Entity* entityOf(const btCollisionObject* co) {
        return co ? static_cast<Entity*>(co->getUserPointer()) : nullptr;
    }

    // Joint read-back (ConfigurableJoint's accessors).
    glm::vec3 jointAngles(const ConfigurableJoint& j);
    glm::vec3 jointAnchorWorld(const ConfigurableJoint& j, bool connectedSide);

private:
    PhysicsWorld();
    void createWorld();
    void destroyWorld();

    Rigidbody* bodyFor(const Collider& c) const;
    void rebuildTopology();
    std::unique_ptr<Entity> buildEntity(EntityKind kind, Rigidbody* rb, std::vector<Collider*> cols,
                                        Rigidbody* attached, const Entity* previous);
    void destroyEntity(Entity& e);
    void syncFor(bool beforeStep);
    void checkFields();
    void readPoses(bool beforeStep);
    void syncJoints();
    void buildJoint(JointState& s);
    void dropJoint(JointState& s);
    void applyLimits(JointState& s);
    void prepareDrives(float dt);
    void writePoses();
    void updateTriggers();

    using Pair = std::pair<uint64_t, uint64_t>; // collider handles, smaller first
    static uint64_t key(ObjectHandle h) { return (uint64_t(h.index) << 32) | h.generation; }
    static Pair pairOf(const Collider& a, const Collider& b); // by handle (ignored pairs)
    static Pair serialPair(const Collider& a, const Collider& b); // by registration (overlaps)
    struct TriggerEvent {
        bool enter;
        Ref<Collider> a, b;
    };
    void queueExitsOf(const Collider& c);
    void dispatch();

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
    void testTriggerPair(const btCollisionObject* a, const btCollisionObject* b);
    struct Filter final : btOverlapFilterCallback {
        PhysicsWorld* w = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    Filter filter_;

    std::vector<Ref<Rigidbody>> bodies_;
    std::vector<Ref<Collider>> colliders_;
    std::vector<std::unique_ptr<JointState>> joints_;
    std::vector<std::unique_ptr<Entity>> entities_;
    bool topologyDirty_ = false;
    uint32_t nextGeneration_ = 1;
    uint64_t nextSerial_ = 1;

    std::set<Pair> ignored_;
    struct Overlap {
        Pair key;
        Ref<Collider> a, b;
        bool operator<(const Overlap& o) const { return key < o.key; }
    };
    std::vector<Overlap> overlaps_; // sorted by key
    std::vector<Overlap> stepOverlaps_; // found by this step's collision detection
    std::vector<Entity*> writeOrder_; // dynamic entities, parents before children
    std::vector<TriggerEvent> events_;
    std::vector<TriggerEvent> enterScratch_; // kept between steps
    bool dispatching_ = false;
    std::vector<ObjectHandle> deliverTargets_; // scratch for dispatch(), which never nests

    int iterations_ = 30;
    glm::vec3 gravity_{0, -9.81f, 0};
    PhysicsStats stats_;
};

} // namespace jw::detail
