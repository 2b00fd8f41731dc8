#include "platform/audio/Audio.h"
#include "platform/audio/SoundEffects.h"

#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

using namespace jw;
using namespace jw::test;

namespace {

const char* kScene = R"({"objects":[{"id":1,"name":"Sfx","components":[
  {"type":"SoundEffects","table":{"asset":"data/sound_effects.json"}}]}]})";

// What a WAV file's header says, read byte by byte rather than through the loader the game
// uses, so a file SDL would quietly convert still fails here.
struct WavInfo {
    bool ok = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

WavInfo readWav(const std::string& path) {
    WavInfo w;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return w;
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(at + 4);
        if (!std::memcmp(b.data() + at, "fmt ", 4) && size >= 16) {
            w.format = u16(at + 8);
            w.channels = u16(at + 10);
            w.rate = u32(at + 12);
            w.bits = u16(at + 22);
        } else if (!std::memcmp(b.data() + at, "data", 4) && at + 8 + size <= b.size()) {
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
            w.ok = w.format != 0;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

// Frames of the world with the sound mixed offline, as `shot --audio` records it; `cue` plays
// the effects of frame i.
template <class Cue> AudioClip record(uint64_t seed, int frames, Cue cue) {
    TestWorld w;
    Audio::mixer().stopAll();
    Audio::update(0.1); // lets whatever an earlier test left fade out and go
    w.load(kScene);
    SoundEffects::seed(seed);
    Audio::startCapture(frames / 60.0);
    for (int i = 0; i < frames; ++i) {
        cue(i);
        w.frame();
        Audio::update(TestWorld::kFrame);
    }
    return Audio::takeCapture();
}

double rms(const AudioClip& c) {
    double s = 0;
    for (float v : c.samples) s += double(v) * v;
    return c.samples.empty() ? 0 : std::sqrt(s / double(c.samples.size()));
}

} // namespace

// Every event the game plays has a sound, and every file is what the mixer is tuned for: 16-bit
// PCM at 44.1 or 48 kHz, mono or (for a sound that moves across) stereo, with its peaks at or below
// -1 dBFS, so a designer's replacement that would clip or be converted on the fly is caught here.
TEST(SoundEffects, ShippedTableCoversEveryEventWithWellFormedFiles) {
    TestWorld w;
    w.load(kScene);
    auto* fx = w.get<SoundEffects>("Sfx");
    ASSERT_TRUE(fx && fx->table);
    const char* events[] = {"coin", "near_miss", "hit",  "step", "hop", "win",
                            "lose", "click",     "star", "unlock", "horn"};
    for (const char* e : events) {
        const SoundEffect* s = fx->table->find(e);
        ASSERT_TRUE(s) << e;
        EXPECT_FALSE(s->clips.empty()) << e;
        EXPECT_LE(s->pitchJitter, 0.05f) << e;
    }
    for (const char* often : {"coin", "step", "horn"}) { // heard again and again: never the same twice
        const SoundEffect* s = fx->table->find(often);
        EXPECT_TRUE(s->clips.size() >= 2 || s->pitchJitter > 0) << often;
    }
    const int16_t minusOneDb = int16_t(32767 * std::pow(10.0, -1.0 / 20));
    for (const SoundEffect& s : fx->table->effects)
        for (const auto& clip : s.clips) {
            const WavInfo info = readWav(Assets::fullPath(clip.path()));
            ASSERT_TRUE(info.ok) << clip.path();
            EXPECT_EQ(info.format, 1) << clip.path();
            EXPECT_TRUE(info.channels == 1 || info.channels == 2) << clip.path();
            EXPECT_EQ(info.bits, 16) << clip.path();
            EXPECT_TRUE(info.rate == 44100 || info.rate == 48000) << clip.path();
            int peak = 0;
            for (int16_t v : info.samples) peak = std::max(peak, std::abs(int(v)));
            EXPECT_LE(peak, minusOneDb) << clip.path();
            EXPECT_GT(peak, minusOneDb / 8) << clip.path() << " is nearly silent";
        }
}

// The recording is the same sample for sample when run again with the same seed; another seed
// picks other variants and pitches.
TEST(SoundEffects, AnOfflineMixRepeatsExactlyAndFollowsTheSeed) {
    auto cues = [](int i) {
        if (i % 15 == 0) SoundEffects::Play("step", i % 30 ? 0.15f : -0.15f);
        if (i % 40 == 5) SoundEffects::Play("coin");
        if (i == 70) SoundEffects::Play("horn", 0.5f);
    };
    const AudioClip a = record(7, 120, cues), b = record(7, 120, cues), c = record(8, 120, cues);
    ASSERT_EQ(a.samples.size(), size_t(120 * 800 * 2));
    EXPECT_GT(rms(a), 0.01);
    EXPECT_TRUE(a.samples == b.samples);
    EXPECT_FALSE(a.samples == c.samples);
}

TEST(SoundEffects, RepeatsInsideTheGapAreDroppedAndUnknownEventsAreQuiet) {
    TestWorld w;
    w.load(kScene);
    const float gap = w.get<SoundEffects>("Sfx")->table->find("click")->minInterval;
    ASSERT_GT(gap, 0);
    EXPECT_TRUE(SoundEffects::Play("click"));
    EXPECT_FALSE(SoundEffects::Play("click")); // a button that fires twice clicks once
    w.seconds(gap + 0.02);
    EXPECT_TRUE(SoundEffects::Play("click"));
    EXPECT_FALSE(SoundEffects::Play("no_such_event"));
    EXPECT_TRUE(TestWorld::logged("no_such_event"));
    w.load(R"({"objects":[]})"); // the interface scene is gone: nothing to play with
    EXPECT_FALSE(SoundEffects::Play("coin"));
}

// The interface scene is loaded again with each level; the click of the button that left the last
// one and a click as the new one starts are still one click.
TEST(SoundEffects, TheGapHoldsAcrossAReloadedInterfaceScene) {
    TestWorld w;
    w.load(kScene);
    const float gap = w.get<SoundEffects>("Sfx")->table->find("click")->minInterval;
    w.seconds(1);
    EXPECT_TRUE(SoundEffects::Play("click"));
    w.load(kScene);
    EXPECT_FALSE(SoundEffects::Play("click"));
    w.seconds(gap + 0.02);
    EXPECT_TRUE(SoundEffects::Play("click"));
}

// Once the end sting has sounded, the level's own action (a coin still rolling in, a footstep of
// the tumbling body) stays quiet; the interface's sounds go on, and the next level starts afresh.
TEST(SoundEffects, AfterTheEndStingTheLevelsOwnEffectsAreQuietUntilTheNextLevel) {
    for (const char* sting : {"win", "lose"}) {
        SCOPED_TRACE(sting);
        SoundEffects::seed(1); // a session of its own: the clock starts again
        TestWorld w;
        w.load(kScene);
        w.seconds(1);
        EXPECT_TRUE(SoundEffects::Play("coin"));
        EXPECT_TRUE(SoundEffects::Play(sting));
        w.seconds(0.5);
        for (const char* action : {"coin", "step", "hop", "near_miss", "horn", "hit"})
            EXPECT_FALSE(SoundEffects::Play(action)) << action;
        for (const char* ui : {"click", "star", "unlock"})
            EXPECT_TRUE(SoundEffects::Play(ui)) << ui;
        w.load(kScene);
        EXPECT_TRUE(SoundEffects::Play("coin"));
    }
}

// A designer's typo in the table stops the interface scene from loading, with one message that
// names the table, the entry and the missing file.
TEST(SoundEffects, AMissingClipNamesTheTableTheEntryAndTheFile) {
    TempAssets assets;
    assets.write("data/sfx.json", R"({"type":"SoundEffectTable","effects":[
      {"name":"coin","clips":[{"asset":"audio/coin_9.wav"}],"volume":1,"pitchJitter":0,"minInterval":0}]})");
    TestWorld w;
    try {
        w.load(R"({"objects":[{"id":1,"name":"Sfx","components":[{"type":"SoundEffects",
          "table":{"asset":"data/sfx.json"}}]}]})");
        FAIL() << "a table naming a missing file was accepted";
    } catch (const AssetError& e) {
        const std::string m = e.what();
        for (const char* part : {"data/sfx.json", "/effects/0/clips/0", "audio/coin_9.wav"})
            EXPECT_NE(m.find(part), std::string::npos) << part << " not in: " << m;
    }
}
