#pragma once
// Decoded sound: float PCM, interleaved when stereo.

#include <memory>
#include <string>
#include <vector>

namespace jw {

struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 1; // 1 or 2
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }

    // WAV files (any format SDL reads), converted to float at the file's own rate; the mixer
    // resamples. Path relative to the assets folder or absolute.
    static std::shared_ptr<AudioClip> loadWav(const std::string& path,
                                              std::string* error = nullptr);
    // 16-bit PCM WAV, for listening to synthesised sounds outside the game.
    bool saveWav(const std::string& path) const;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace jw
