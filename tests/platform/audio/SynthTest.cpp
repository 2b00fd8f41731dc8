#include "platform/audio/Synth.h"
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jw;

namespace {
struct Stats {
    float peak = 0;
    double rms = 0;
};
Stats stats(const AudioClip& c, size_t from = 0, size_t to = SIZE_MAX) {
    Stats s;
    to = std::min(to, c.samples.size());
    for (size_t i = from; i < to; ++i) {
        s.peak = std::max(s.peak, std::abs(c.samples[i]));
        s.rms += double(c.samples[i]) * c.samples[i];
    }
    s.rms = std::sqrt(s.rms / std::max<size_t>(1, to - from));
    return s;
}
} // namespace

TEST(Synth, EveryBuiltInSoundIsAudibleAndUnclipped) {
    Sounds::preloadInBackground(); // the asks below meet sounds still being made
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {{"music", 16, 16},    {"coin", 0.2, 0.6}, {"near_miss", 0.3, 1},
                          {"hit", 0.3, 1},      {"win", 1, 3},      {"lose", 0.8, 2},
                          {"click", 0.02, 0.1}, {"star", 0.3, 1.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClipPtr clip = Sounds::get(c.name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip, Sounds::get(c.name));
        EXPECT_EQ(clip->sampleRate, 48000);
        EXPECT_GE(clip->seconds(), c.minSeconds - 1e-3);
        EXPECT_LE(clip->seconds(), c.maxSeconds + 1e-3);
        Stats s = stats(*clip);
        EXPECT_LE(s.peak, 0.9f);
        EXPECT_GT(s.peak, 0.3f);
        EXPECT_GT(s.rms, 0.01);
        for (float v : clip->samples)
            ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(Sounds::get("no_such_sound"), nullptr);
}

// The effects that exist only as files made by tools/make_sounds.
TEST(Synth, EveryFileOnlyEffectIsAudibleUnclippedAndTheRightLength) {
    struct Case {
        const char* name;
        std::shared_ptr<AudioClip> clip;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {{"coinAlt", synth::coinAlt(), 0.2, 0.6}, {"step 0", synth::step(0), 0.05, 0.25},
                          {"step 2", synth::step(2), 0.05, 0.25},  {"hop", synth::hop(), 0.1, 0.4},
                          {"unlock", synth::unlock(), 0.8, 2.5},   {"horn 0", synth::horn(0), 0.2, 0.8},
                          {"horn 1", synth::horn(1), 0.2, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(c.clip->seconds(), c.minSeconds);
        EXPECT_LE(c.clip->seconds(), c.maxSeconds);
        Stats s = stats(*c.clip);
        EXPECT_LE(s.peak, 0.9f);
        EXPECT_GT(s.peak, 0.3f);
        EXPECT_GT(s.rms, 0.01);
        for (float v : c.clip->samples)
            ASSERT_TRUE(std::isfinite(v));
    }
    // Variants differ, so a run of footsteps is not one sound repeated.
    EXPECT_NE(synth::step(0)->samples, synth::step(1)->samples);
    EXPECT_NE(synth::horn(0)->samples, synth::horn(1)->samples);
}

TEST(Synth, MusicLoopsWithoutAJump) {
    AudioClipPtr music = Sounds::get("music");
    ASSERT_TRUE(music);
    ASSERT_EQ(music->channels, 2);
    // Across the loop point the wave moves no more than it does between neighbouring samples
    // anywhere else, i.e. there is no click.
    float largestStep = 0;
    const auto& s = music->samples;
    for (size_t i = 2; i < s.size(); ++i)
        largestStep = std::max(largestStep, std::abs(s[i] - s[i - 2]));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE(std::abs(s[ch] - s[s.size() - 2 + ch]), largestStep);
    // Every bar carries sound (no dead stretch).
    size_t bar = music->samples.size() / 8;
    for (int b = 0; b < 8; ++b)
        EXPECT_GT(stats(*music, b * bar, (b + 1) * bar).rms, 0.05) << "bar " << b;
    // Deterministic: made the same way every start.
    EXPECT_EQ(synth::musicLoop()->samples, music->samples);
}

TEST(Synth, NearMissSweepsLeftToRight) {
    AudioClipPtr w = synth::nearMiss(); // the synthesiser's own, not the mono file the game plays
    ASSERT_EQ(w->channels, 2);
    size_t n = w->frames();
    auto balance = [&](size_t from, size_t to) {
        double l = 0, r = 0;
        for (size_t i = from; i < to; ++i) {
            l += std::abs(w->samples[i * 2]);
            r += std::abs(w->samples[i * 2 + 1]);
        }
        return r / (l + r);
    };
    EXPECT_LT(balance(n / 10, n * 3 / 10), 0.4);
    EXPECT_GT(balance(n * 7 / 10, n * 9 / 10), 0.6);
}
