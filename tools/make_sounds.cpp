// Writes the game's sound effects into assets/audio/ from our synthesiser, so the files can be
// made again at any time and a designer can swap any one of them for a recording.
//
//   build/make_sounds [FOLDER]      (default: the source tree's assets/audio)
//   build/make_sounds --check FILE...   prints each file's figures; exit 1 if one would click,
//                                       hiss above 18 kHz or clip (a designer's own file too)
//
// Each file is 16-bit PCM at 48 kHz, its loudest sample at -1.5 dBFS: the mixer has headroom
// when several play at once, and how loud each event sounds in the game is set in
// data/sound_effects.json, not here. Effects are mono, except those whose movement is part of
// the sound (the near miss passes from left to right), which keep both channels.

#include "platform/audio/AudioMeasure.h"
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace jw;

namespace {

std::shared_ptr<AudioClip> atPeak(const std::shared_ptr<AudioClip>& in, float peak, bool stereo) {
    auto out = std::make_shared<AudioClip>();
    out->name = in->name;
    out->sampleRate = in->sampleRate;
    out->channels = stereo ? in->channels : 1;
    const size_t n = in->frames();
    out->samples.resize(n);
    if (stereo)
        out->samples = in->samples;
    else
        for (size_t i = 0; i < n; ++i) {
            float s = 0;
            for (int c = 0; c < in->channels; ++c)
                s += in->samples[i * size_t(in->channels) + size_t(c)];
            out->samples[i] = s / float(in->channels);
        }
    float loudest = 0;
    for (float s : out->samples) loudest = std::max(loudest, std::abs(s));
    const float k = loudest > 0 ? peak / loudest : 1.0f;
    for (float& s : out->samples) s *= k;
    return out;
}

} // namespace

int check(int argc, char** argv) {
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::string err;
        // From where the tool was started, not from the assets folder the game reads.
        const auto clip = AudioClip::loadWav(std::filesystem::absolute(argv[i]).string(), &err);
        if (!clip) {
            std::fprintf(stderr, "make_sounds: %s\n", err.c_str());
            status = 2;
            continue;
        }
        const measure::Edges e = measure::edges(*clip);
        const std::string faults = measure::effectFileFaults(*clip);
        std::printf("%s: %d ch, %.2f s, peak %.2f dBFS, rms %.1f dBFS, loudest 0.4 s %.1f LU, "
                    "edges %.2f %%, above 18 kHz %.1f dB%s%s\n",
                    argv[i], clip->channels, clip->seconds(),
                    20 * std::log10(std::max(measure::peak(*clip), 1e-9f)), measure::rmsDb(*clip),
                    measure::loudest(measure::windowLoudness(*clip)), e.worst() * 100.0,
                    measure::energyAboveDb(*clip, measure::kHighBandHz), faults.empty() ? "" : ": ",
                    faults.c_str());
        if (!faults.empty() && status == 0) status = 1;
    }
    return status;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--check") return check(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::string(JW_ASSET_DIR) + "/audio";
    if (argc > 2 || folder == "--help" || folder == "-h") {
        std::fprintf(stderr, "usage: make_sounds [FOLDER] | make_sounds --check FILE...\n");
        return folder == "--help" || folder == "-h" ? 0 : 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const float peak = std::pow(10.0f, -1.5f / 20.0f);
    for (const synth::EffectFile& s : synth::effectFiles()) {
        const std::string path = folder + "/" + s.name + ".wav";
        if (!atPeak(s.make(), peak, s.stereo)->saveWav(path)) {
            std::fprintf(stderr, "make_sounds: %s: cannot write\n", path.c_str());
            return 2;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
