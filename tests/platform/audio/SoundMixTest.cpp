// The game's sound as a player hears it, checked offline: every effect file and every sound the
// synthesiser makes starts and ends on silence and keeps out of the top octave, the shipped
// balance puts the feedback over the music, and a pile-up of everything at once stays under full
// scale through the real output path.
#include "platform/audio/Audio.h"
#include "platform/audio/AudioMeasure.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/SoundEffects.h"
#include "platform/audio/Synth.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace jw;
using namespace jw::test;

namespace {

const char* kScene = R"({"objects":[{"id":1,"name":"Sfx","components":[
  {"type":"SoundEffects","table":{"asset":"data/sound_effects.json"}}]}]})";

// The volume the interface scene gives its music source: the table's music level is on top of it.
float authoredMusicVolume() {
    std::ifstream in(Assets::fullPath("scenes/UI.scene.json"));
    const nlohmann::json scene = nlohmann::json::parse(in);
    float volume = -1;
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "AudioSource" && c.value("music", false))
                volume = c.value("volume", 1.0f);
        for (const auto& child : o.value("children", nlohmann::json::array()))
            visit(child);
    };
    for (const auto& o : scene["objects"])
        visit(o);
    return volume;
}

AudioClip scaled(const AudioClip& c, float gain) {
    AudioClip out = c;
    for (float& s : out.samples)
        s *= gain;
    return out;
}

} // namespace

// A designer's new file in assets/audio is covered as soon as it is there, and so is any change to
// the synthesiser, which tools/make_sounds turns into those files.
TEST(SoundMix, EveryEffectStartsAndEndsOnSilenceAndKeepsOutOfTheTopOctave) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Assets::fullPath("audio"))) {
        if (entry.path().extension() != ".wav") continue;
        ++files;
        std::string err;
        const auto clip = AudioClip::loadWav(entry.path().string(), &err);
        ASSERT_TRUE(clip) << err;
        EXPECT_EQ(measure::effectFileFaults(*clip), "") << entry.path().filename();
    }
    EXPECT_GT(files, 0);
    for (const synth::EffectFile& f : synth::effectFiles())
        EXPECT_EQ(measure::effectFileFaults(*f.make()), "") << f.name << " as made";
}

// The loop has no edges to fade, but it has the same top octave, and no DC under it.
TEST(SoundMix, TheMusicIsCleanAndCentred) {
    const AudioClipPtr music = Sounds::get("music");
    ASSERT_TRUE(music);
    EXPECT_LE(measure::energyAboveDb(*music, measure::kHighBandHz), measure::kHighBandDb);
    for (double dc : measure::dcOffset(*music))
        EXPECT_LT(std::abs(dc), 1e-4);
}

// The figures a player hears: the shipped table's levels against the music's loudest moment.
TEST(SoundMix, TheShippedBalancePutsTheFeedbackOverTheMusic) {
    TestWorld w;
    w.load(kScene);
    const SoundEffectTable& table = *w.get<SoundEffects>("Sfx")->table;
    const AudioClipPtr musicClip = Sounds::get("music");
    ASSERT_TRUE(musicClip);
    const float sceneVolume = authoredMusicVolume();
    ASSERT_GT(sceneVolume, 0) << "no music source in the interface scene";
    const AudioClip music = scaled(*musicClip, table.music.volume * sceneVolume);
    EXPECT_LE(measure::rmsDb(music), -18.0);
    const double musicLevel = measure::loudest(measure::windowLoudness(music));
    auto level = [&](const char* event) {
        const SoundEffect* e = table.find(event);
        double quietest = 1e9;
        for (const auto& clip : e->clips)
            quietest = std::min(
                quietest, measure::loudest(measure::windowLoudness(scaled(*clip, e->volume))));
        return quietest;
    };
    for (const char* event : {"coin", "star", "hop", "unlock"}) {
        const double under = table.find(event)->duck; // the music under it, ducked or not
        EXPECT_GE(level(event) - (musicLevel - under), 6.0) << event;
        std::printf("%s %.1f over music %.1f\n", event, level(event) - (musicLevel - under),
                    musicLevel);
    }
    // Footsteps are heard, under the music rather than over it.
    const double steps = level("step") - musicLevel;
    EXPECT_LE(steps, -2.0);
    EXPECT_GE(steps, -18.0);
    std::printf("steps %.1f music rms %.1f\n", steps, measure::rmsDb(music));
    for (const char* event : {"near_miss", "horn", "hit", "win", "lose", "click"})
        std::printf("%s %.1f\n", event, level(event) - musicLevel);
}

// Everything at once over the music, through the path the sound card and `shot --audio` take:
// far more than full scale summed, and still under -1 dBFS coming out, with the music ducked
// under the stings and back after them, and a pause in the middle that fades instead of cutting.
TEST(SoundMix, APileUpOfEveryEffectOverTheMusicStaysUnderFullScale) {
    setenv("JW_AUDIO", "none", 1);
    TestWorld w;
    w.load(kScene);
    SoundEffects::seed(3);
    Audio::mixer().stopAll();
    Audio::update(0.1);
    const AudioClipPtr music = Sounds::get("music");
    Audio::play(music, {.volume = authoredMusicVolume(), .loop = true, .bus = AudioBus::Music});
    Audio::startCapture(6);
    float duckUnderStings = 1;
    for (int frame = 0; frame < 360; ++frame) {
        if (frame == 60 || frame == 62)
            for (const char* e :
                 {"coin", "near_miss", "horn", "hit", "star", "unlock", "step", "hop", "click"})
                SoundEffects::Play(e, frame == 60 ? -0.8f : 0.8f);
        if (frame == 61) SoundEffects::Play("win");
        if (frame == 90) duckUnderStings = Audio::mixer().musicDuck();
        if (frame == 240) Audio::mixer().setPaused(true);
        if (frame == 270) Audio::mixer().setPaused(false);
        w.frame();
        Audio::update(TestWorld::kFrame);
    }
    const AudioClip mix = Audio::takeCapture();
    Audio::mixer().stopAll();
    EXPECT_LE(measure::peak(mix), Limiter::ceiling);
    EXPECT_GT(measure::peak(mix), 0.5f); // it was a pile-up
    EXPECT_LT(duckUnderStings, 0.5f);
    EXPECT_GT(Audio::mixer().musicDuck(), 0.95f);
    // Around the pause, the output moves no faster than the music itself does elsewhere.
    auto largestStep = [&](size_t from, size_t to) {
        float step = 0;
        for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
            step = std::max(step, std::abs(mix.samples[i * 2] - mix.samples[(i - 1) * 2]));
        return step;
    };
    const size_t perFrame = Mixer::sampleRate / 60;
    EXPECT_LE(largestStep(240 * perFrame, 300 * perFrame),
              largestStep(150 * perFrame, 230 * perFrame));
    for (float s : mix.samples)
        ASSERT_TRUE(std::isfinite(s));
}
