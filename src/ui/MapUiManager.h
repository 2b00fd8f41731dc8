#pragma once
// The country map shown between a country's fifth level and the next country. Each time its
// object is enabled it paints the icons from the stored country index c and moves the pointer:
//
//   0 s      pointer placed on entry c-1 (when c > 0); entry c at half scale, unlock sprite
//   0..1 s   entry c grows to full scale (out-bounce)
//   1..2 s   the pointer glides to entry c (linear)
//   3 s      the interface loads the next level

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

#include <vector>

namespace jw {

struct CountryStageIcons {
    std::vector<AssetRef<Sprite>> countrySprites;
};

class MapUiManager : public Component {
public:
    std::vector<Ref<Transform>> countrys;
    Ref<Transform> pointer;
    CountryStageIcons UnlockSpeites;
    CountryStageIcons CompleteSpeites;
    AssetRef<Sprite> lockedSprite;

    void OnEnable() override;
};

} // namespace jw
