#include "platform/audio/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace jw;

// A steady level makes the gain the limiter applies readable sample by sample: out / in.
TEST(Limiter, LeavesQuietSoundAloneAndBringsAPileUpUnderTheCeilingAheadOfIt) {
    constexpr int L = Limiter::lookAheadFrames;
    const int n = 48000, burst = 4800, burstLength = 2400; // 0.1 s in, 50 ms of +9.5 dBFS
    std::vector<float> in(size_t(n) * 2, 0.3f);
    for (int i = burst; i < burst + burstLength; ++i)
        in[size_t(i) * 2] = in[size_t(i) * 2 + 1] = 3.0f;
    std::vector<float> out = in;
    Limiter lim;
    for (int at = 0; at < n; at += 317)
        lim.process(out.data() + at * 2, std::min(317, n - at)); // odd blocks
    for (int i = 0; i < L; ++i)
        EXPECT_EQ(out[size_t(i) * 2], 0.0f);
    float largestGainStep = 0, gainBefore = 1;
    for (int i = 0; i + L < n; ++i) {
        const float o = out[size_t(i + L) * 2];
        ASSERT_LE(std::abs(o), Limiter::ceiling) << i;
        if (i < burst - L) {
            ASSERT_EQ(o, in[size_t(i) * 2]) << i; // bit for bit until it must act
        }
        const float gain = o / in[size_t(i) * 2];
        if (i >= burst && i < burst + burstLength)
            EXPECT_LT(gain, 0.3f);
        else
            largestGainStep = std::max(largestGainStep, std::abs(gain - gainBefore));
        gainBefore = gain;
    }
    // It slides down over the look-ahead and back up over its release: no step in the quiet part.
    EXPECT_LT(largestGainStep, 2.0f / L);
    EXPECT_NEAR(out[size_t(n - 1) * 2], 0.3f, 0.003f); // fully back within the second
    EXPECT_GT(lim.gain(), 0.99f);
}

TEST(Limiter, TheKneeBendsTowardsTheCeilingWithoutReachingIt) {
    struct Case {
        float peak, least, most;
    };
    // Under the knee: untouched. Over it: under the ceiling, and more so the louder it is.
    for (Case c : {Case{0.5f, 1, 1}, Case{0.6f, 1, 1}, Case{0.89f, 0.85f, 1}, Case{2, 0, 0.45f},
                   Case{100, 0, 0.009f}}) {
        const float g = Limiter::gainFor(c.peak);
        EXPECT_GE(g, c.least) << c.peak;
        EXPECT_LE(g, c.most) << c.peak;
        EXPECT_LE(c.peak * g, Limiter::ceiling) << c.peak;
    }
    EXPECT_EQ(Limiter::gainFor(0), 1.0f);
    EXPECT_EQ(Limiter::gainFor(std::nanf("")), 1.0f);
}
