#pragma once
// Position, rotation and scale of a scene object, relative to its parent, with the ordered list of
// its children. World values are cached and recomputed lazily after a change up the chain.

#include "platform/core/MathUtil.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace jw {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& gameObject() const { return owner_; }

    glm::vec3 localPosition() const { return localPos_; }
    glm::quat localRotation() const { return localRot_; }
    glm::vec3 localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const { return quatToEuler(localRot_); }
    void setLocalPosition(glm::vec3 p);
    void setLocalRotation(glm::quat q);
    void setLocalScale(glm::vec3 s);
    void setLocalEulerAngles(glm::vec3 degrees) { setLocalRotation(eulerToQuat(degrees)); }

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    glm::vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setPosition(glm::vec3 p);
    void setRotation(glm::quat q);
    void setEulerAngles(glm::vec3 degrees) { setRotation(eulerToQuat(degrees)); }
    void setPositionAndRotation(glm::vec3 p, glm::quat q);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 p) const;
    glm::vec3 InverseTransformPoint(glm::vec3 p) const;
    glm::vec3 TransformDirection(glm::vec3 d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }

    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(size_t(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform& other) const; // true for itself too
    // A descendant by slash-separated names ("Body/Hips"), or null.
    Transform* Find(std::string_view path) const;

    // Grows on every change of this transform's world pose (own or inherited); physics and
    // renderers compare it to skip unchanged objects.
    uint64_t poseVersion() const {
        refresh();
        return version_;
    }

private:
    friend class SceneObject;
    friend struct SceneIOAccess;
    friend class Engine;
    void markDirty();
    void refresh() const;
    void detachFromParent();

    SceneObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPos_{0};
    glm::quat localRot_{1, 0, 0, 0};
    glm::vec3 localScale_{1};

    mutable bool dirty_ = true;
    mutable glm::vec3 worldPos_{0};
    mutable glm::quat worldRot_{1, 0, 0, 0};
    mutable glm::vec3 worldScale_{1};
    mutable uint64_t version_ = 0;
    // The Euler angles a file gave, kept so that saving an unchanged rotation writes them again.
    glm::vec3 authoredEuler_{0};
    bool hasAuthoredEuler_ = false;
};

} // namespace jw
