/*
 * Stores the local pose and derives the world pose from it on demand. Setters change local values
 * and call markDirty(), which flags the transform and its descendants; world getters call
 * refresh(), which brings the ancestors up to date first. Both rely on one rule: below a dirty
 * transform everything is dirty. The cached world fields are mutable, so even const getters may
 * write to them.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace jw {

void Transform::markDirty() {
    if (dirty_) return; // children of a dirty transform are dirty already
    dirty_ = true;
    for (Transform* c : children_) c->markDirty();
}

void Transform::refresh() const {
    if (!dirty_) return;
    if (parent_) {
        parent_->refresh();
        worldRot_ = glm::normalize(parent_->worldRot_ * localRot_);
        worldScale_ = parent_->worldScale_ * localScale_;
        // Scale, then rotate, then move: with the parent at x = 10, scale 2 and no rotation, local
        // x = 3 becomes 10 + 2 * 3 = 16.
        worldPos_ = parent_->worldPos_ + parent_->worldRot_ * (parent_->worldScale_ * localPos_);
    } else {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
    // Counts recomputations, not changed values: setting the same position again still raises it
    // at the next refresh, while several sets between two refreshes raise it once.
    ++version_;
}

void Transform::setLocalPosition(glm::vec3 p) {
    localPos_ = p;
    dirty_ = false; // force the propagation below even if already flagged
    markDirty();
}
void Transform::setLocalRotation(glm::quat q) {
    localRot_ = q;
    dirty_ = false;
    markDirty();
}
void Transform::setLocalScale(glm::vec3 s) {
    localScale_ = s;
    dirty_ = false;
    markDirty();
}

glm::vec3 Transform::position() const {
    refresh();
    return worldPos_;
}
glm::quat Transform::rotation() const {
    refresh();
    return worldRot_;
}
glm::vec3 Transform::lossyScale() const {
    refresh();
    return worldScale_;
}

void Transform::setPosition(glm::vec3 p) {
    setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::setRotation(glm::quat q) {
    setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

void Transform::setPositionAndRotation(glm::vec3 p, glm::quat q) {
    setPosition(p);
    setRotation(q);
}

glm::mat4 Transform::localToWorldMatrix() const {
    refresh();
    glm::mat4 m = glm::translate(glm::mat4(1), worldPos_) * glm::mat4_cast(worldRot_);
    return glm::scale(m, worldScale_);
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(glm::vec3 p) const {
    refresh();
    return worldPos_ + worldRot_ * (worldScale_ * p);
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
    refresh();
    glm::vec3 local = glm::inverse(worldRot_) * (p - worldPos_);
    // An axis scaled to zero cannot be inverted, so it yields 0 instead of infinity or NaN.
    for (int i = 0; i < 3; ++i) local[i] = worldScale_[i] != 0 ? local[i] / worldScale_[i] : 0.0f;
    return local;
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // IsChildOf() is true for the transform itself, so making it its own parent stops here too.
    if (parent && parent->IsChildOf(*this)) return; // would make a cycle
    // The world pose has to be read while the old parent is still linked; later a dirty cache
    // would be rebuilt from the new one.
    const glm::vec3 p = position();
    const glm::quat q = rotation();
    const glm::vec3 s = lossyScale();
    detachFromParent();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            const glm::vec3 ps = parent->lossyScale();
            // World scale 6 under a parent scale of 2 gives local 3; where the parent's axis is 0,
            // the world value is kept to avoid dividing by zero.
            localScale_ = glm::vec3(ps.x ? s.x / ps.x : s.x, ps.y ? s.y / ps.y : s.y, ps.z ? s.z / ps.z : s.z);
            localRot_ = glm::normalize(glm::inverse(parent->rotation()) * q);
            dirty_ = false;
            markDirty();
            localPos_ = parent->InverseTransformPoint(p);
        } else {
            localPos_ = p;
            localRot_ = q;
            localScale_ = s;
        }
    }
    dirty_ = false;
    markDirty();
    // Comes last because it can run activation callbacks, which should find the links and the pose
    // complete.
    owner_.onParentChanged();
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_.rootIndex();
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // The index counts positions after the removal: moving A in [A, B, C] to 2 gives [B, C, A],
    // and 9 is clamped to the same place.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, this);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first child with the name is taken for good: if it lacks the rest of the path, a
        // later sibling of the same name is not tried.
        for (Transform* c : cur->children_)
            if (c->owner_.name() == name) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

} // namespace jw
