// Writes the game's sound effects into assets/audio/ from our synthesiser, so the files can be
// made again at any time and a designer can swap any one of them for a recording.
//
//   build/make_sounds [FOLDER]      (default: the source tree's assets/audio)
//
// Each file is 16-bit PCM, mono, 48 kHz, its loudest sample at -1.5 dBFS: the mixer has
// headroom when several play at once, and how loud each event sounds in the game is set in
// data/sound_effects.json, not here.

#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace jw;

namespace {

std::shared_ptr<AudioClip> monoAtPeak(const std::shared_ptr<AudioClip>& in, float peak) {
    auto out = std::make_shared<AudioClip>();
    out->name = in->name;
    out->sampleRate = in->sampleRate;
    out->channels = 1;
    const size_t n = in->frames();
    out->samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        float s = 0;
        for (int c = 0; c < in->channels; ++c) s += in->samples[i * size_t(in->channels) + size_t(c)];
        out->samples[i] = s / float(in->channels);
    }
    float loudest = 0;
    for (float s : out->samples) loudest = std::max(loudest, std::abs(s));
    const float k = loudest > 0 ? peak / loudest : 1.0f;
    for (float& s : out->samples) s *= k;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : std::string(JW_ASSET_DIR) + "/audio";
    if (argc > 2 || folder == "--help" || folder == "-h") {
        std::fprintf(stderr, "usage: make_sounds [FOLDER]\n");
        return folder == "--help" || folder == "-h" ? 0 : 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const float peak = std::pow(10.0f, -1.5f / 20.0f);
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<AudioClip>()>>> sounds = {
        {"coin_1", synth::coin},
        {"coin_2", synth::coinAlt},
        {"near_miss", synth::nearMiss},
        {"hit", synth::hit},
        {"step_1", [] { return synth::step(0); }},
        {"step_2", [] { return synth::step(1); }},
        {"step_3", [] { return synth::step(2); }},
        {"hop", synth::hop},
        {"win", synth::win},
        {"lose", synth::lose},
        {"click", synth::click},
        {"star", synth::star},
        {"unlock", synth::unlock},
        {"horn_1", [] { return synth::horn(0); }},
        {"horn_2", [] { return synth::horn(1); }},
    };
    for (const auto& [name, make] : sounds) {
        const std::string path = folder + "/" + name + ".wav";
        if (!monoAtPeak(make(), peak)->saveWav(path)) {
            std::fprintf(stderr, "make_sounds: %s: cannot write\n", path.c_str());
            return 2;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
