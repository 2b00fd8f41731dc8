#pragma once
// Colliders: the shapes the physics world sees. A collider belongs to the nearest enabled
// Rigidbody on its object or a parent (all of that body's solid colliders form one compound
// shape); without one it is static. A trigger collider never pushes anything: it is a separate
// sensor that follows its own transform every physics step and reports OnTriggerEnter /
// OnTriggerExit to the components of both objects (see Physics.h for the rules).
//
// Changes to the fields take effect at the next physics step (the world compares them every
// step; a change of shape rebuilds the body it belongs to).

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace jw {

class Rigidbody;
namespace detail {
class PhysicsWorld;
struct Entity;
} // namespace detail

// The geometry of one collider in its object's frame, before the object's scale is applied.
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 center{0};
    glm::vec3 size{1};  // box: full extents
    float radius = 0.5f; // sphere, capsule
    float height = 2;    // capsule: end to end, caps included
    int direction = 1;   // capsule: 0 = X, 1 = Y, 2 = Z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    bool isTrigger = false;
    // Bullet multiplies the frictions of the two touching objects. A body made of several
    // colliders takes the friction of its first one.
    float friction = 0.6f;

    // The rigid body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    const std::string& tag() const { return gameObject().tag(); }
    virtual ColliderShape shape() const = 0;

    // The component's enabled flag, as an authored field.
    bool enabledField() const { return enabled(); }
    void setEnabledField(bool e) { setEnabled(e); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsWorld;
    detail::Entity* entity_ = nullptr;
    int childIndex_ = 0;
    bool registered_ = false;
    uint64_t serial_ = 0; // order of registration: fixes the order of trigger reports
};

} // namespace jw
