#pragma once
// Game events as short device vibrations of fixed lengths.

#include "platform/core/Component.h"

namespace jw {

class VibrationMenager : public Component {
public:
    static constexpr long kCoinMs = 50;
    static constexpr long kHitMs = 100;
    static constexpr long kHitLongMs = 300;

    void CoinVibrate();
    void HitVibrate();
    void HitLongVibrate();
    void CancleVibrate();

private:
    void VibrateWithGetTime(long val);
};

} // namespace jw
