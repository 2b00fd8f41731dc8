#pragma once
// The hop player's movement: while hopping is allowed, hop after hop along the world z axis on
// the line x = 0 (a squash, then a stretch back with a jump arc), forward or back.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

namespace jw {

class ChikenMove : public Component {
public:
    Ref<Transform> chiken;
    Ref<Transform> tapToPlay;
    glm::vec3 nextJumpPosition{0};
    glm::vec3 jumpOffset{0};
    glm::vec3 scaleOffset{0};
    bool canJump = false;
    float duration = 1;
    float jumpHeight = 1;
    float jumpModifier = 1;
    glm::vec3 scale{1};
    float watingtime = 0;

    void Player(Transform* t) { chiken = Ref<Transform>(t); }

    void StartJump();
    void StopJump();
    void FrontJump();
    void BackJump();
    void DeactivateTapToPlay();

    void Start() override;

private:
    void hop(float dz, bool forward);
};

} // namespace jw
