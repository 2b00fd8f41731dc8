#pragma once
// A data asset with a coin count and a level number. Nothing in the game reads or writes it.

#include "platform/assets/Assets.h"

#include <cstdint>

namespace jw {

class PlayerStatus : public DataAsset {
public:
    int32_t coinStatus() const { return coinCount; }
    void setCoinStatus(int32_t v) { coinCount = v; }
    int32_t levelStatus() const { return lastLevelPlayed; }
    void setLevelStatus(int32_t v) { lastLevelPlayed = v; }

    int32_t coinCount = 0;
    int32_t lastLevelPlayed = 0;
};

} // namespace jw
