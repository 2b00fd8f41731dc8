/*
 * Keeps one generator state that every draw advances, so the order of calls decides which numbers
 * each caller gets. A static object seeds it during start-up, and InitState restarts the stream.
 */
#include "platform/core/Random.h"

namespace jw {
namespace {
// splitmix64 seeds xoshiro256**: small, fast and identical on every platform.
uint64_t g_s[4];
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must lie in 1 to 63: a 0 would shift right by 64, which is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
struct Seeder {
    Seeder() { Random::InitState(0x4A415957414C4Bull); }
} g_seeder;
} // namespace

void Random::InitState(uint64_t seed) {
    for (auto& v : g_s) v = splitmix(seed);
}

uint64_t Random::next() {
    const uint64_t result = rotl(g_s[1] * 5, 7) * 9;
    const uint64_t t = g_s[1] << 17;
    g_s[2] ^= g_s[0];
    g_s[3] ^= g_s[1];
    g_s[1] ^= g_s[2];
    g_s[0] ^= g_s[3];
    g_s[2] ^= t;
    g_s[3] = rotl(g_s[3], 45);
    return result;
}

// Works on locals alone, so calling it does not advance the shared stream.
uint64_t Random::mix(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t x = a;
    uint64_t h = splitmix(x);
    x = h ^ b;
    h = splitmix(x);
    x = h ^ c;
    return splitmix(x);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, since INT_MIN to INT_MAX would overflow int. Range(-2, 3) has span 5, so
    // offsets 0 to 4 give -2 to 2.
    const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    return int(int64_t(minInclusive) + int64_t(next() % span));
}

float Random::Range(float min, float max) {
    // 2^24 + 1 equally likely steps so that both bounds can come out.
    constexpr uint64_t kSteps = (1u << 24);
    const uint64_t k = next() % (kSteps + 1);
    return min + (max - min) * float(double(k) / double(kSteps));
}

} // namespace jw
