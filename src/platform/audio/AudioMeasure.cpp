/*
 * Measures finished clips: peak, RMS level, DC offset, steps at the edges, high-frequency energy
 * and loudness over time. Each function reads the interleaved samples of a const clip and keeps
 * nothing between calls. effectFileFaults() puts several of these figures together and compares
 * them with the limits in the header. Levels in dB use minus infinity for no energy at all, so
 * comparisons with a limit still work on silence.
 */
#include "platform/audio/AudioMeasure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <string>

namespace jw::measure {

namespace {

// At least one, so that index arithmetic holds for a clip with no channels; frames() is 0 there
// and the loops over frames do not run.
int channelsOf(const AudioClip& c) {
    return std::max(c.channels, 1);
}

// As AudioClip::saveWav stores it.
int asFile(float s) {
    // The cast cuts towards zero, so anything smaller than 1/32767 counts as digital silence in
    // edges().
    return int(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
}

// In-place radix-2 Fourier transform, unscaled. The size must be a power of two; energyAboveDb()
// pads its input to one.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the samples in bit-reversed order, which the passes below need. j counts with its bits
    // mirrored: for n = 8 it runs 4, 2, 6 while i runs 1, 2, 3.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j keeps a pair from being swapped back later.
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 into one of len, until a single one spans
    // the whole array.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * 3.14159265358979323846 / double(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Second-order filter with a0 already divided out. z1 and z2 carry its memory from sample to
// sample, so each channel needs a fresh one, fed in order.
struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double process(double x) {
        const double y = b0 * x + z1;
        // z1 takes the old z2, so it has to be updated first.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace

float Edges::worst() const {
    return std::max({first, last, nextToSilence});
}

float peak(const AudioClip& c) {
    float p = 0;
    for (float s : c.samples)
        p = std::max(p, std::abs(s));
    return p;
}

double rmsDb(const AudioClip& c) {
    double sum = 0;
    for (float s : c.samples)
        sum += double(s) * s;
    // An all-zero clip gives minus infinity through log10(0); only the empty one needs a case of
    // its own, to avoid 0 / 0.
    return c.samples.empty() ? -std::numeric_limits<double>::infinity()
                             : 10 * std::log10(sum / double(c.samples.size()));
}

std::vector<double> dcOffset(const AudioClip& c) {
    const int ch = channelsOf(c);
    std::vector<double> mean(size_t(ch), 0.0);
    const size_t n = c.frames();
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < ch; ++k)
            mean[size_t(k)] += c.samples[i * size_t(ch) + size_t(k)];
    for (double& m : mean)
        m /= double(std::max<size_t>(n, 1));
    return mean;
}

Edges edges(const AudioClip& c, double silentSeconds) {
    Edges e;
    const int ch = channelsOf(c);
    // The default 0.001 s at 48 kHz makes a run of 48 frames; the floor of 1 keeps a zero length
    // from matching nothing at all.
    const size_t n = c.frames(), run = size_t(std::max(1.0, silentSeconds * c.sampleRate));
    if (n == 0) return e;
    auto at = [&](size_t i, int k) { return asFile(c.samples[i * size_t(ch) + size_t(k)]); };
    auto share = [](int v) { return float(std::abs(v)) / 32767.0f; };
    for (int k = 0; k < ch; ++k) {
        e.first = std::max(e.first, share(at(0, k)));
        e.last = std::max(e.last, share(at(n - 1, k)));
        for (size_t i = 0; i < n;) {
            if (at(i, k) != 0) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && at(j, k) == 0)
                ++j;
            // Shorter runs of zeros are ordinary zero crossings and are ignored. For a long one
            // both neighbours count, where they exist: a clip that opens with silence has only the
            // sample after it.
            if (j - i >= run) {
                if (i > 0) e.nextToSilence = std::max(e.nextToSilence, share(at(i - 1, k)));
                if (j < n) e.nextToSilence = std::max(e.nextToSilence, share(at(j, k)));
            }
            // Continues after the run, so each sample is scanned once as silence and not again for
            // every start inside it.
            i = j;
        }
    }
    return e;
}

double energyAboveDb(const AudioClip& c, double hz) {
    const int ch = channelsOf(c);
    const size_t n = c.frames();
    // Zero padding up to a power of two, for fft().
    size_t size = 1;
    while (size < n)
        size <<= 1;
    double above = 0, total = 0;
    std::vector<std::complex<double>> a(size);
    for (int k = 0; k < ch; ++k) {
        std::fill(a.begin(), a.end(), std::complex<double>(0));
        for (size_t i = 0; i < n; ++i)
            a[i] = c.samples[i * size_t(ch) + size_t(k)];
        fft(a);
        for (size_t b = 0; b < size; ++b) {
            // Bins past the middle mirror those below it: with 4 bins at 48 kHz, bin 3 is 12 kHz
            // just as bin 1 is. Both halves go into both sums, so the ratio is not affected.
            const double f = double(std::min(b, size - b)) * c.sampleRate / double(size);
            const double p = std::norm(a[b]);
            total += p;
            if (f > hz) above += p;
        }
    }
    return total > 0 ? 10 * std::log10(above / total) : -std::numeric_limits<double>::infinity();
}

std::vector<double> windowLoudness(const AudioClip& c, double seconds) {
    const int ch = channelsOf(c);
    const size_t n = c.frames();
    // The two stages of the K weighting at 48 kHz: a shelf of about +4 dB above 2 kHz, then a
    // high-pass of about 38 Hz.
    std::vector<double> weighted(n, 0.0); // summed over channels, squared
    for (int k = 0; k < ch; ++k) {
        // Filters are made anew per channel, so no channel hears the tail of the one before.
        Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                     0.73248077421585};
        Biquad high{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
        for (size_t i = 0; i < n; ++i) {
            const double y = high.process(shelf.process(c.samples[i * size_t(ch) + size_t(k)]));
            weighted[i] += y * y;
        }
    }
    // A mono sound is heard from both sides: count it as both channels.
    const double channelsHeard = ch == 1 ? 2.0 : 1.0;
    // 0.4 s at 48 kHz is a window of 19200 frames moved by 4800, so one second of sound gives 7
    // levels.
    const size_t window = size_t(seconds * c.sampleRate), hop = std::max<size_t>(window / 4, 1);
    std::vector<double> levels;
    if (window == 0) return levels;
    // A sound shorter than the window is heard as one window with silence after it.
    const size_t span = std::max(n, window);
    // Running sums: the energy of any window is the difference of two entries, however long the
    // window is.
    std::vector<double> prefix(span + 1, 0.0);
    for (size_t i = 0; i < span; ++i)
        prefix[i + 1] = prefix[i] + (i < n ? weighted[i] : 0.0);
    for (size_t start = 0; start + window <= span; start += hop) {
        const double mean =
            (prefix[start + window] - prefix[start]) / double(window) * channelsHeard;
        levels.push_back(mean > 0 ? -0.691 + 10 * std::log10(mean)
                                  : -std::numeric_limits<double>::infinity());
    }
    return levels;
}

// The comparisons are strict, so a figure exactly on its limit passes. Several faults are joined
// with "; ".
std::string effectFileFaults(const AudioClip& c) {
    std::string faults;
    auto add = [&](const std::string& f) { faults += (faults.empty() ? "" : "; ") + f; };
    const Edges e = edges(c);
    auto percent = [](float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f %%", double(v) * 100);
        return std::string(b);
    };
    if (e.first > kEdgeShare) add("starts at " + percent(e.first) + " of full scale");
    if (e.last > kEdgeShare) add("ends at " + percent(e.last) + " of full scale");
    if (e.nextToSilence > kEdgeShare)
        add("jumps to or from silence by " + percent(e.nextToSilence) + " of full scale");
    const double high = energyAboveDb(c, kHighBandHz);
    // A clip with nothing up there gives minus infinity and passes. The sign is turned for the
    // text: -30.2 reads as 30 dB under the whole.
    if (high > kHighBandDb)
        add("energy above 18 kHz only " + std::to_string(int(std::lround(-high))) +
            " dB under the whole");
    if (peak(c) > kPeakLimit) add("peaks over -1 dBFS");
    return faults;
}

double loudest(const std::vector<double>& levels) {
    // An empty list therefore gives minus infinity.
    double m = -std::numeric_limits<double>::infinity();
    for (double v : levels)
        m = std::max(m, v);
    return m;
}

} // namespace jw::measure
