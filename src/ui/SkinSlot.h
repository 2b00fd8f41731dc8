#pragma once
// One character on the characters screen: its portrait (a silhouette while locked) and a mark
// on the one worn. Choosing an unlocked one stores it; it is worn from the next level on.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

namespace jw {

class Image;

class SkinSlot : public Component {
public:
    int32_t index = 0;
    Ref<Image> portrait;
    AssetRef<Sprite> unlockedSprite;
    AssetRef<Sprite> lockedSprite;
    Ref<SceneObject> wornMark;

    bool unlocked() const;
    void Refresh();
    void Choose();
    void OnEnable() override { Refresh(); }
};

} // namespace jw
