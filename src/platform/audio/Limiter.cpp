#include "platform/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace jw {

float Limiter::gainFor(float peak) {
    if (!(peak > 0)) return 1;
    const float in = 20 * std::log10(peak), top = 20 * std::log10(ceiling), start = top - kneeDb;
    if (in <= start) return 1;
    // Over the knee the level bends smoothly towards the ceiling and never reaches it.
    const float out = start + kneeDb * std::tanh((in - start) / kneeDb);
    return std::pow(10.0f, (out - in) / 20);
}

void Limiter::process(float* s, int frames) {
    const float release = 1 - std::exp(-1.0f / (releaseSeconds * sampleRate));
    constexpr int cap = window + 2;
    for (int f = 0; f < frames; ++f, ++t_) {
        const float l = s[f * 2], r = s[f * 2 + 1];
        float need = gainFor(std::max(std::abs(l), std::abs(r)));
        if (!std::isfinite(need)) need = 0; // a NaN or infinity in the mix reads as silence
        // The lowest need of the last window + 1 samples (a queue of rising gains): every average
        // below that meets a sample's own need was taken while the sample was in the queue.
        while (minSize_ > 0 && minGain_[size_t((minHead_ + minSize_ - 1) % cap)] >= need)
            --minSize_;
        minGain_[size_t((minHead_ + minSize_) % cap)] = need;
        minAt_[size_t((minHead_ + minSize_) % cap)] = t_;
        ++minSize_;
        while (minAt_[size_t(minHead_)] < t_ - window) {
            minHead_ = (minHead_ + 1) % cap;
            --minSize_;
        }
        const float lowest = minGain_[size_t(minHead_)];
        // Averaged over the window, the gain slides down in step with the look-ahead and is at
        // or under every sample's need by the time that sample leaves the delay.
        const size_t slot = size_t(t_ % window);
        heldSum_ += double(lowest) - double(held_[slot]);
        held_[slot] = lowest;
        const float smooth = float(heldSum_ / window);
        gain_ = smooth < gain_ ? smooth : gain_ + (smooth - gain_) * release;
        const float dl = delay_[slot * 2], dr = delay_[slot * 2 + 1];
        delay_[slot * 2] = std::isfinite(l) ? l : 0.0f;
        delay_[slot * 2 + 1] = std::isfinite(r) ? r : 0.0f;
        s[f * 2] = std::clamp(dl * gain_, -ceiling, ceiling);
        s[f * 2 + 1] = std::clamp(dr * gain_, -ceiling, ceiling);
    }
}

} // namespace jw
