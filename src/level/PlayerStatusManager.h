#pragma once
// The level's coin and combo counts, on the player character. Every coin change goes to the
// coin label through LevelManager.

#include "platform/core/Component.h"

#include <cstdint>

namespace jw {

class PlayerStatusManager : public Component {
public:
    int32_t coin = 0;
    int32_t combo = 0;

    int32_t GetCoin() const { return coin; }
    int32_t GetCombo() const { return combo; }
    // +5 coins, shown.
    void IncreaseCoin();
    // +20 coins, shown, then +1 combo (the combo label is left alone).
    void IncreaseCombo();
};

} // namespace jw
