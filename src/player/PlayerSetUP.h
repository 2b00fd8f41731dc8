#pragma once
// Authoring tool: dresses a tuned jointed character in the meshes and materials of a new model
// whose parts bear the same names.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <vector>

namespace jw {

class PlayerSetUP : public Component {
public:
    Ref<Transform> oldPlayer;
    Ref<Transform> newPlayer;
    std::vector<Ref<Transform>> newPlayerChielden;
    std::vector<Ref<Transform>> oldPlayerChielden;

    // Design-time commands.
    void GetAllChild();
    void SetUp();

private:
    static void SetToNew(Transform& oldPart, Transform& newPart);
};

} // namespace jw
