#pragma once
// The engine's random generator: one seedable stream for the whole game, so a headless run with
// the same seed and inputs replays exactly.

#include <cstdint>

namespace jw {

class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [min, max], both ends reachable.
    static float Range(float min, float max);
    static float value() { return Range(0.0f, 1.0f); }
    static uint64_t next(); // raw 64 random bits
    // One seed from several numbers, each of which changes it thoroughly.
    static uint64_t mix(uint64_t a, uint64_t b, uint64_t c);
};

} // namespace jw
