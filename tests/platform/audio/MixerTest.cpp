#include "platform/audio/Mixer.h"
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace jw;

namespace {

// A mono clip whose sample i is `value` for i < n (constant, so mixing is easy to predict).
AudioClipPtr constant(float value, size_t n, int rate = Mixer::sampleRate) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = rate;
    c->samples.assign(n, value);
    return c;
}

// Sample i = i / 128 (exact in float, and below the output clamp at 1).
constexpr float step = 1.0f / 128;
AudioClipPtr ramp(size_t n) {
    auto c = std::make_shared<AudioClip>();
    for (size_t i = 0; i < n; ++i)
        c->samples.push_back(float(i) * step);
    return c;
}

std::vector<float> mixFrames(Mixer& m, int frames) {
    std::vector<float> out(size_t(frames) * 2, 99.0f);
    m.mix(out.data(), frames);
    return out;
}

} // namespace

TEST(Mixer, SumsVoicesWithVolumeAndPan) {
    Mixer m;
    VoiceId a = m.play(constant(0.25f, 1000), {.volume = 1.0f});
    VoiceId b = m.play(constant(0.1f, 1000), {.volume = 0.5f, .pan = 1.0f}); // hard right
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    auto out = mixFrames(m, 100);
    EXPECT_FLOAT_EQ(out[0], 0.25f);            // left: only a
    EXPECT_NEAR(out[1], 0.25f + 0.05f, 1e-6f); // right: a + half of b
    EXPECT_FLOAT_EQ(out[198], 0.25f);
    EXPECT_EQ(m.activeVoices(), 2);

    m.setBusVolume(AudioBus::Effects, 0.5f); // volume changes glide instead of jumping
    out = mixFrames(m, Mixer::rampFrames + 10);
    EXPECT_GT(out[0], 0.125f);
    EXPECT_NEAR(out[(Mixer::rampFrames + 5) * 2], 0.125f, 1e-5f);
}

TEST(Mixer, OneShotEndsLoopWrapsStopFades) {
    Mixer m;
    VoiceId once = m.play(ramp(10));
    auto out = mixFrames(m, 16);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(out[i * 2], float(i) * step);
    for (int i = 10; i < 16; ++i)
        EXPECT_FLOAT_EQ(out[i * 2], 0.0f); // silent after its end
    EXPECT_FALSE(m.isPlaying(once));

    VoiceId loop = m.play(ramp(10), {.loop = true});
    out = mixFrames(m, 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_FLOAT_EQ(out[i * 2], float(i % 10) * step) << i;
    EXPECT_TRUE(m.isPlaying(loop));
    EXPECT_NEAR(m.position(loop), 5.0 / Mixer::sampleRate, 1e-9);

    m.stop(loop);
    EXPECT_FALSE(m.isPlaying(loop)); // at once, although the sound fades out over a few ms
    out = mixFrames(m, Mixer::rampFrames + 20);
    EXPECT_GT(out[2 * 2], 0.0f);
    EXPECT_FLOAT_EQ(out[(Mixer::rampFrames + 10) * 2], 0.0f);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, ResamplesOtherRates) {
    Mixer m;
    // A 24 kHz clip of 100 frames lasts 200 output frames; linear interpolation fills between.
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = 24000;
    for (int i = 0; i < 100; ++i)
        c->samples.push_back(float(i) * step);
    VoiceId v = m.play(c);
    auto out = mixFrames(m, 199);
    EXPECT_FLOAT_EQ(out[1 * 2], 0.5f * step);
    EXPECT_FLOAT_EQ(out[21 * 2], 10.5f * step);
    EXPECT_TRUE(m.isPlaying(v));
    out = mixFrames(m, 1); // the 200th frame is its last
    EXPECT_FALSE(m.isPlaying(v));
}

TEST(Mixer, StaleIdsAndStealing) {
    Mixer m;
    VoiceId first = m.play(constant(0.1f, 5));
    m.advance(10);
    EXPECT_FALSE(m.isPlaying(first));
    // The same slot comes back with a new generation; the old id must not reach it.
    VoiceId second = m.play(constant(0.1f, 1000));
    EXPECT_NE(first, second);
    m.stop(first);
    EXPECT_TRUE(m.isPlaying(second));
    EXPECT_FALSE(m.isPlaying(VoiceId{}));

    std::vector<VoiceId> ids{second};
    for (int i = 1; i < Mixer::maxVoices; ++i)
        ids.push_back(m.play(constant(0.1f, 1000)));
    VoiceId extra = m.play(constant(0.1f, 1000)); // full: the oldest one-shot gives way
    EXPECT_TRUE(extra);
    EXPECT_FALSE(m.isPlaying(ids[0]));
    EXPECT_TRUE(m.isPlaying(ids[1]));

    Mixer loops;
    for (int i = 0; i < Mixer::maxVoices; ++i)
        loops.play(constant(0.1f, 100), {.loop = true});
    EXPECT_FALSE(loops.play(constant(0.1f, 100))); // music and ambience are never cut off
}

// Largest change between neighbouring left samples: what a click would show.
float largestStep(const std::vector<float>& out) {
    float step = 0;
    for (size_t i = 2; i < out.size(); i += 2)
        step = std::max(step, std::abs(out[i] - out[i - 2]));
    return step;
}

// Pausing takes the mix down over a few tens of milliseconds instead of cutting it, then holds
// every voice where it was; resuming brings it back up the same way.
TEST(Mixer, PauseFadesOutHoldsPlaceAndFadesBackIn) {
    Mixer m;
    VoiceId v = m.play(constant(0.5f, 48000));
    m.advance(10);
    m.setPaused(true);
    EXPECT_FALSE(m.silent()); // still fading
    auto out = mixFrames(m, Mixer::pauseRampFrames + 600);
    EXPECT_GT(out[0], 0.45f);
    EXPECT_LT(largestStep(out), 0.5f * 2.0f / Mixer::pauseRampFrames);
    EXPECT_FLOAT_EQ(out[out.size() - 2], 0.0f);
    EXPECT_TRUE(m.silent());
    const double held = m.position(v);
    mixFrames(m, 1000);
    m.advance(1000);
    EXPECT_DOUBLE_EQ(m.position(v), held);

    m.setPaused(false);
    out = mixFrames(m, Mixer::pauseRampFrames + 10);
    EXPECT_LT(out[0], 0.01f);
    EXPECT_LT(largestStep(out), 0.5f * 2.0f / Mixer::pauseRampFrames);
    EXPECT_FLOAT_EQ(out[(Mixer::pauseRampFrames + 5) * 2], 0.5f);
    EXPECT_TRUE(m.isPlaying(v));
    EXPECT_GT(m.position(v), held);
}

TEST(Audio, WithoutDeviceVoicesStillEndOnTime) {
    setenv("JW_AUDIO", "none", 1);
    EXPECT_FALSE(Audio::openDevice());
    EXPECT_FALSE(Audio::hasDevice());
    VoiceId v = Audio::play(constant(0.5f, Mixer::sampleRate / 2)); // half a second
    for (int frame = 0; frame < 29; ++frame)
        Audio::update(1.0 / 60);
    EXPECT_TRUE(Audio::isPlaying(v));
    Audio::update(1.0 / 60);
    Audio::update(1.0 / 60);
    EXPECT_FALSE(Audio::isPlaying(v));
}

// The player's effects and music volumes act on their own bus only, and a volume from outside
// (a hand-edited config) is kept within 0..1.
TEST(Mixer, EffectsAndMusicVolumesAreSeparateAndKeptInRange) {
    Mixer m;
    m.play(constant(0.5f, 48000));
    m.play(constant(0.25f, 48000), {.bus = AudioBus::Music});
    m.setEffectsVolume(0);
    auto out = mixFrames(m, Mixer::rampFrames + 10);
    EXPECT_FLOAT_EQ(out[(Mixer::rampFrames + 5) * 2], 0.25f); // the music alone
    m.setEffectsVolume(1);
    m.setMusicVolume(0.5f);
    out = mixFrames(m, Mixer::rampFrames + 10);
    EXPECT_FLOAT_EQ(out[(Mixer::rampFrames + 5) * 2], 0.5f + 0.125f);

    struct Case {
        float in, kept;
    };
    for (Case c : {Case{2, 1}, Case{-1, 0}, Case{std::nanf(""), 0}, Case{0.3f, 0.3f}}) {
        m.setEffectsVolume(c.in);
        m.setMusicVolume(c.in);
        EXPECT_FLOAT_EQ(m.effectsVolume(), c.kept) << c.in;
        EXPECT_FLOAT_EQ(m.musicVolume(), c.kept) << c.in;
    }
}

// The music falls while an effect that asks for it plays, and comes back after it without a
// jump; an effect that does not ask leaves it alone.
TEST(Mixer, MusicDucksUnderAnEffectThatAsksAndComesBackSmoothly) {
    Mixer m;
    m.play(constant(0.2f, 1000), {.loop = true, .bus = AudioBus::Music});
    const int tenth = Mixer::sampleRate / 10;
    m.play(constant(0.0f, size_t(tenth) * 3)); // heard or not, it asks for nothing
    auto out = mixFrames(m, tenth);
    EXPECT_FLOAT_EQ(out[size_t(tenth - 1) * 2], 0.2f);

    m.play(constant(0.0f, size_t(tenth) * 3), {.duck = 0.5f}); // 0.3 s, music down 6 dB
    out = mixFrames(m, tenth * 3);
    EXPECT_NEAR(out[size_t(tenth * 2) * 2], 0.1f, 0.002f); // down within a fraction of a second
    EXPECT_LT(largestStep(out), 0.11f / (Mixer::duckAttackSeconds * Mixer::sampleRate));
    out = mixFrames(m, tenth * 25);
    EXPECT_LT(out[size_t(tenth / 2) * 2], 0.19f); // on its way back, not back at once
    EXPECT_NEAR(out[out.size() - 2], 0.2f, 0.001f);
    EXPECT_LT(largestStep(out), 0.11f / (Mixer::duckReleaseSeconds * Mixer::sampleRate));
    EXPECT_NEAR(m.musicDuck(), 1.0f, 0.005f);
}

// A bus's mix from the game's data: its level under the player's volume, a fade-in for voices
// that start (even one started earlier in the same frame) and a fade-out for voices stopped.
TEST(Mixer, ABusMixSetsItsLevelAndHowItsVoicesComeAndGo) {
    Mixer m;
    VoiceId music = m.play(constant(0.4f, 48000), {.loop = true, .bus = AudioBus::Music});
    m.setBusMix(AudioBus::Music, {.level = 0.5f, .fadeIn = 0.1f, .fadeOut = 0.2f});
    m.setMusicVolume(0.5f);
    const int tenth = Mixer::sampleRate / 10;
    auto out = mixFrames(m, tenth + 10);
    EXPECT_LT(out[2], 0.001f);
    EXPECT_GT(out[size_t(tenth / 2) * 2], 0.02f);
    EXPECT_LT(out[size_t(tenth / 2) * 2], 0.08f);
    EXPECT_NEAR(out[size_t(tenth + 5) * 2], 0.4f * 0.5f * 0.5f, 1e-5f);
    EXPECT_LT(largestStep(out), 0.1f * 2 / tenth);

    m.stop(music);
    EXPECT_FALSE(m.isPlaying(music));
    out = mixFrames(m, tenth * 2 + 10);
    EXPECT_GT(out[size_t(tenth) * 2], 0.02f); // half way through its fade-out
    EXPECT_FLOAT_EQ(out[size_t(tenth * 2 + 5) * 2], 0.0f);
    EXPECT_EQ(m.activeVoices(), 0);

    // An effect is not the music: it starts at once, and stop() with a time overrides the bus's.
    VoiceId fx = m.play(constant(0.3f, 48000));
    out = mixFrames(m, 10);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    m.stop(fx, 0.05f);
    out = mixFrames(m, tenth);
    EXPECT_GT(out[size_t(tenth / 4) * 2], 0.05f);
    EXPECT_FLOAT_EQ(out[size_t(tenth - 1) * 2], 0.0f);
}
