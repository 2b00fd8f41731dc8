#pragma once
// The master limiter on the way out to the sound card: the mix is delayed a few milliseconds,
// and the gain for each sample is worked out from the loudest sample still to come, so a
// pile-up of effects is brought under the ceiling before it arrives instead of being clipped.
// Below the knee it does nothing at all; the gain it takes comes back over `releaseSeconds`, so
// the music under a short pile-up does not pump.

#include <array>
#include <cstdint>

namespace jw {

class Limiter {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int lookAheadFrames = 192; // 4 ms: also the latency it adds
    // -1 dBFS: room for the peaks a converter makes between samples.
    static constexpr float ceiling = 0.891251f;
    // The gain starts to give way this many dB under the ceiling.
    static constexpr float kneeDb = 3;
    static constexpr float releaseSeconds = 0.12f;

    Limiter() { held_.fill(1.0f); }
    // In place, interleaved stereo. The output is the input of lookAheadFrames earlier.
    void process(float* stereo, int frames);
    // The gain applied to the last sample put out (1: untouched).
    float gain() const { return gain_; }
    // What the limiter would let through of a steady level `peak` (the knee's curve).
    static float gainFor(float peak);

private:
    static constexpr int window = lookAheadFrames;
    std::array<float, window * 2> delay_{};
    std::array<float, window> held_{}; // the window's lowest gain, for the smoothing
    // Sliding minimum of the needs of the last window + 1 samples: gains, oldest first.
    std::array<float, window + 2> minGain_{};
    std::array<int64_t, window + 2> minAt_{};
    int minHead_ = 0, minSize_ = 0;
    double heldSum_ = window;
    int64_t t_ = 0;
    float gain_ = 1;
};

} // namespace jw
