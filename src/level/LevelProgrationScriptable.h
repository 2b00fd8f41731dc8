#pragma once
// The countries and their five level scenes, in order of play. The position in
// levelProgrations is the stored country index.

#include "platform/assets/Assets.h"
#include "platform/render/Sprite.h"

#include <cstdint>
#include <vector>

namespace jw {

struct LevelProgration {
    AssetRef<Sprite> countrySprite;
    int32_t level1 = 0, level2 = 0, level3 = 0, level4 = 0, level5 = 0;

    // Scene index of level n (1..5); 0 for any other n.
    int32_t level(int n) const;
};

class LevelProgrationScriptable : public DataAsset {
public:
    std::vector<LevelProgration> levelProgrations;

    int countryCount() const { return int(levelProgrations.size()); }
    // Entry c, or entry 0 with one log line when c has no entry (a stored country from a
    // bigger asset); null only when the list is empty.
    const LevelProgration* country(int c) const;
    // The scene lookup: level n (1..5) of country c; -1 when n is outside 1..5.
    int sceneIndex(int c, int n) const;
};

} // namespace jw
