#pragma once
// Picks the level's player among the authored (inactive) skins, points the virtual camera at its
// centre-of-mass marker and publishes the drone point.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <vector>

namespace jw {

class RagdallControlar;
class VirtualCamera;

// The levels of one weather theme.
struct LevelWeater {
    std::vector<int> LevelIndex;
};

class PlayerSkinControlManger : public Component {
public:
    std::vector<Ref<RagdallControlar>> playerSkinList;
    Ref<VirtualCamera> virtualCamera;
    Ref<RagdallControlar> currentRagdall;
    Ref<Transform> dronFlower;
    LevelWeater city;
    LevelWeater desert;
    LevelWeater snow;

    // Skin `index`, or the last skin when index is past the end (a negative index is taken as
    // 0). With no skins at all nothing happens (logged once).
    void ActivateSkin(int index);
    void ActivateSkinatLevels(int levelIndex);
    void AssignToCamera(Transform* com);

private:
    void activate(int index);
};

} // namespace jw
