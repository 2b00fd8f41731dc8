#pragma once
// A looping level counter that the level flow does not use; kept for event bindings.

#include "platform/assets/Assets.h"

#include <cstdint>

namespace jw {

class LevelProgressData : public DataAsset {
public:
    int32_t lastProgress = 0;
    int32_t startingLevel = 1;

    // Loads scene startingLevel asynchronously when the boot scene is the active one.
    void Initialize();
    int GetNextLevelNo();
    void LoadNextWithLoop();
};

} // namespace jw
