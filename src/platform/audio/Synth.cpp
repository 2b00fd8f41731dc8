#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// [SECTION] building blocks
// [SECTION] instruments
// [SECTION] music
// [SECTION] effects

namespace jw::synth {

namespace {

// ---------------------------------------------------------------- [SECTION] building blocks

// Everything is drawn at twice the rate it is delivered at, and brought down through a steep
// low-pass: harmonics of bright notes, noise and saturation that would land above 18 kHz (or
// fold back from above 24 kHz) are filtered away instead of sounding as a fizz.
constexpr int kOutRate = 48000;
constexpr int kOversample = 2;
constexpr int kRate = kOutRate * kOversample;
constexpr double kTau = 6.283185307179586;
constexpr double kPi = kTau / 2;

double hz(double midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    float next() { // xorshift32, -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// Band-limited step correction for the saw and pulse, so high notes do not fizz with aliasing.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Osc {
    double phase = 0; // 0..1
    double step(double freq) {
        double dt = freq / kRate;
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return dt;
    }
    float sine(double freq) {
        float v = float(std::sin(kTau * phase));
        step(freq);
        return v;
    }
    float triangle(double freq) {
        float v = float(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
        step(freq);
        return v;
    }
    float saw(double freq) {
        double dt = freq / kRate;
        float v = float(2 * phase - 1 - polyBlep(phase, dt));
        step(freq);
        return v;
    }
    float pulse(double freq, double width) {
        double dt = freq / kRate;
        double v = phase < width ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        v -= polyBlep(std::fmod(phase + 1.0 - width, 1.0), dt);
        step(freq);
        return float(v);
    }
};

struct LowPass { // one pole
    float z = 0;
    double lastCutoff = -1;
    float a = 0;
    float process(float x, double cutoff) {
        if (cutoff != lastCutoff) { // most filters sit still; an exp per sample would dominate
            lastCutoff = cutoff;
            a = float(1.0 - std::exp(-kTau * cutoff / kRate));
        }
        z += a * (x - z);
        return z;
    }
};

struct BandPass { // state-variable filter (Chamberlin), fine below ~8 kHz at 48 kHz
    float low = 0, band = 0;
    float process(float x, double cutoff, float damping) {
        float f = float(2.0 * std::sin(3.14159265358979 * std::min(cutoff, 8000.0) / kRate));
        low += f * band;
        float high = x - low - damping * band;
        band += f * high;
        return band;
    }
};

// Two-pole filters (the audio cookbook's forms), for noise that must roll off on both sides.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;
    static Biquad lowPass(double cutoff, double q = 0.7071) { return make(cutoff, q, false); }
    static Biquad highPass(double cutoff, double q = 0.7071) { return make(cutoff, q, true); }
    float process(float x) { // transposed direct form II
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    static Biquad make(double cutoff, double q, bool high) {
        const double w = kTau * cutoff / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        Biquad f;
        const double side = high ? (1 + c) / 2 : (1 - c) / 2;
        f.b0 = float(side / a0);
        f.b1 = float((high ? -(1 + c) : 1 - c) / a0);
        f.b2 = f.b0;
        f.a1 = float(-2 * c / a0);
        f.a2 = float((1 - alpha) / a0);
        return f;
    }
};

// exp(-rate * t) stepped one sample at a time: the same curve for a multiply per sample.
struct Decay {
    float level = 1, factor;
    explicit Decay(double ratePerSecond) : factor(float(std::exp(-ratePerSecond / kRate))) {}
    float next() {
        float v = level;
        level *= factor;
        return v;
    }
};

// Attack, decay to a sustain level, hold until the note is released at `length`, then fade.
float envelope(double t, double length, double attack, double decay, float sustain,
               double release) {
    auto held = [&](double u) -> float {
        if (u < attack) return float(u / attack);
        if (u < attack + decay) return float(1.0 - (1.0 - sustain) * (u - attack) / decay);
        return sustain;
    };
    if (t < 0) return 0;
    if (t < length) return held(t);
    double r = (t - length) / release;
    return r >= 1 ? 0.0f : held(length) * float(1.0 - r);
}

// A stereo buffer that notes are added into. A looping track folds anything written past its
// end back onto its start, so reverb-like tails and late notes make the loop seamless.
struct Track {
    std::vector<float> lr;
    size_t frames;
    bool wrap;
    Track(double seconds, bool loop)
        : lr(size_t(seconds * kRate) * 2, 0.0f), frames(lr.size() / 2), wrap(loop) {}

    static void panGains(float pan, float& l, float& r) {
        float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
        l = std::cos(angle) * 1.41421356f;
        r = std::sin(angle) * 1.41421356f;
    }
    void addStereo(size_t frame, float l, float r) {
        if (frame >= frames) {
            if (!wrap) return;
            frame %= frames;
        }
        lr[frame * 2] += l;
        lr[frame * 2 + 1] += r;
    }
    void addPanned(size_t frame, float value, float pan) {
        float l, r;
        panGains(pan, l, r);
        addStereo(frame, value * l, value * r);
    }
    static size_t at(double seconds) { return size_t(std::max(0.0, seconds) * kRate + 0.5); }

    // Renders `seconds` of a voice starting at `start`; voice(t) gives the mono sample. Every
    // note opens and closes with a short fade, so one whose voice has not died away by its end
    // (or that starts on a step) does not click.
    template <class Voice> void note(double start, double seconds, float pan, Voice&& voice) {
        size_t first = at(start), n = size_t(seconds * kRate);
        float gl, gr;
        panGains(pan, gl, gr);
        const float in = 0.0005f * kRate, out = std::min(0.004f * kRate, float(n) / 4);
        for (size_t i = 0; i < n; ++i) {
            float v = voice(double(i) / kRate) * edge(float(i) / in) * edge(float(n - 1 - i) / out);
            addStereo(first + i, v * gl, v * gr);
        }
    }
    // 0 at 0, 1 from 1 on, smooth in between.
    static float edge(float u) { return u >= 1 ? 1.0f : u * u * (3 - 2 * u); }

    // Gentle saturation, then down to the delivered rate, the DC taken out, the ends of a one-shot
    // faded to silence, and scaled so the loudest sample sits at `peak`.
    std::shared_ptr<AudioClip> finish(const char* name, float peak, float drive = 1.0f) {
        if (drive > 1.0f)
            for (float& s : lr)
                s = std::tanh(s * drive) / std::tanh(drive);
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->sampleRate = kOutRate;
        clip->channels = 2;
        clip->samples = decimate();
        removeDc(clip->samples);
        const size_t n = clip->frames();
        if (!wrap) {
            const float in = 0.001f * kOutRate, out = std::min(0.005f * kOutRate, float(n) / 4);
            for (size_t i = 0; i < n; ++i) {
                const float g = edge(float(i) / in) * edge(float(n - 1 - i) / out);
                clip->samples[i * 2] *= g;
                clip->samples[i * 2 + 1] *= g;
            }
        }
        float loudest = 0;
        for (float s : clip->samples)
            loudest = std::max(loudest, std::abs(s));
        const float k = loudest > 0 ? peak / loudest : 1.0f;
        for (float& s : clip->samples)
            s *= k;
        return clip;
    }

private:
    // A windowed-sinc low-pass (Kaiser window) that passes up to about 15 kHz and is more than
    // 60 dB down from 17.5 kHz on, applied while keeping every other sample. A loop reads round
    // its ends; a one-shot reads silence beyond them.
    std::vector<float> decimate() const {
        constexpr int half = 64;
        static const std::array<float, 2 * half + 1> taps = [] {
            std::array<float, 2 * half + 1> h{};
            const double fc = 16000.0 / kRate, beta = 6.0;
            auto i0 = [](double x) { // modified Bessel function of the first kind, order 0
                double sum = 1, term = 1;
                for (int k = 1; k < 30; ++k) {
                    term *= (x / (2 * k)) * (x / (2 * k));
                    sum += term;
                }
                return sum;
            };
            double total = 0;
            for (int k = -half; k <= half; ++k) {
                const double r = double(k) / half;
                const double sinc = k == 0 ? 2 * fc : std::sin(kTau * fc * k) / (kPi * k);
                h[size_t(k + half)] = float(sinc * i0(beta * std::sqrt(1 - r * r)) / i0(beta));
                total += h[size_t(k + half)];
            }
            for (float& v : h)
                v = float(v / total);
            return h;
        }();
        const size_t outFrames = frames / kOversample;
        std::vector<float> out(outFrames * 2, 0.0f);
        for (size_t o = 0; o < outFrames; ++o) {
            const long centre = long(o) * kOversample;
            float l = 0, r = 0;
            if (centre >= half && centre + half < long(frames)) {
                const float* x = lr.data() + (centre - half) * 2;
                for (size_t k = 0; k < taps.size(); ++k) {
                    l += taps[k] * x[k * 2];
                    r += taps[k] * x[k * 2 + 1];
                }
            } else {
                for (int k = -half; k <= half; ++k) {
                    long i = centre + k;
                    if (wrap)
                        i = (i % long(frames) + long(frames)) % long(frames);
                    else if (i < 0 || i >= long(frames))
                        continue;
                    l += taps[size_t(k + half)] * lr[size_t(i) * 2];
                    r += taps[size_t(k + half)] * lr[size_t(i) * 2 + 1];
                }
            }
            out[o * 2] = l;
            out[o * 2 + 1] = r;
        }
        return out;
    }

    // A one-pole high-pass at 15 Hz. A loop is run through it twice and keeps the second pass, so
    // the filter enters the loop point in the state it leaves it.
    void removeDc(std::vector<float>& s) const {
        const float a = float(std::exp(-kTau * 15.0 / kOutRate));
        const size_t n = s.size() / 2;
        for (int c = 0; c < 2; ++c) {
            float x1 = 0, y1 = 0;
            if (wrap)
                for (size_t i = 0; i < n; ++i) {
                    const float x = s[i * 2 + size_t(c)];
                    y1 = x - x1 + a * y1;
                    x1 = x;
                }
            for (size_t i = 0; i < n; ++i) {
                const float x = s[i * 2 + size_t(c)];
                y1 = x - x1 + a * y1;
                x1 = x;
                s[i * 2 + size_t(c)] = y1;
            }
        }
    }
};

// ---------------------------------------------------------------- [SECTION] instruments
// Each adds one note to a track. Gains are relative: the track is normalised at the end.

void kick(Track& tr, double at, float gain) {
    Osc o;
    Decay drop(30), level(7);
    tr.note(at, 0.35, 0, [&](double t) {
        double f = 45 + 110 * drop.next(); // the pitch drop is the "thump"
        float click = t < 0.004 ? float(1 - t / 0.004) * 0.3f : 0.0f;
        return (o.sine(f) * level.next() + click) * gain;
    });
}

void snare(Track& tr, double at, float gain, uint32_t seed) {
    Osc o;
    Noise n(seed);
    // The rattle is noise in a band of about 1.5-8 kHz (no rumble, no hiss), struck within a
    // millisecond and left to die away to nothing before the note ends.
    Biquad hp = Biquad::highPass(1500), lp = Biquad::lowPass(8000);
    Decay tone(22), rattle(16);
    tr.note(at, 0.4, 0.05f, [&](double t) {
        float bright = lp.process(hp.process(n.next())) * 1.6f;
        float attack = float(std::min(1.0, t / 0.0015));
        float body = o.sine(190) * tone.next() * 0.5f;
        return (bright * rattle.next() * attack + body) * gain;
    });
}

void hat(Track& tr, double at, float gain, bool open, uint32_t seed) {
    Noise n(seed);
    LowPass lp;
    Biquad soft = Biquad::lowPass(13000);
    Decay level(open ? 9 : 45);
    tr.note(at, open ? 0.3 : 0.06, 0.25f, [&](double) {
        float x = n.next();
        float high = soft.process(x - lp.process(x, 7000));
        return high * level.next() * gain;
    });
}

void bass(Track& tr, double at, double length, int midi, float gain) {
    Osc body, sub;
    LowPass lp;
    double f = hz(midi);
    tr.note(at, length + 0.06, 0, [&](double t) {
        double cutoff = 250 + 1600 * std::exp(-t * 14); // plucky: bright attack, warm tail
        float x = body.pulse(f, 0.5) * 0.6f + sub.sine(f) * 0.7f;
        return lp.process(x, cutoff) * envelope(t, length, 0.004, 0.1, 0.6f, 0.05) * gain;
    });
}

void arp(Track& tr, double at, int midi, float pan, float gain) {
    Osc o;
    LowPass lp;
    double f = hz(midi);
    Decay level(13);
    tr.note(at, 0.2, pan,
            [&](double) { return lp.process(o.pulse(f, 0.25), 3500) * level.next() * gain; });
}

void pad(Track& tr, double at, double length, int midi, float gain) {
    Osc a, b;
    LowPass lp;
    double f = hz(midi);
    double detune = std::pow(2.0, 7.0 / 1200.0); // two saws 7 cents apart shimmer gently
    tr.note(at, length + 0.4, midi % 2 ? -0.3f : 0.3f, [&](double t) {
        float x = a.saw(f * detune) + b.saw(f / detune);
        return lp.process(x, 900) * envelope(t, length, 0.3, 0.5, 0.7f, 0.4) * gain;
    });
}

// A lead note and its echoes: rendered once, then added at each tap (delay, pan, gain).
struct Tap {
    double delay;
    float pan, gain;
};

void lead(Track& tr, double at, double length, int midi, const std::vector<Tap>& taps) {
    Osc tri, sq;
    LowPass lp;
    double f = hz(midi);
    std::vector<float> note(size_t((length + 0.12) * kRate));
    for (size_t i = 0; i < note.size(); ++i) {
        double t = double(i) / kRate;
        // Vibrato fades in after the attack, as a singer would.
        double depth = std::clamp((t - 0.12) / 0.2, 0.0, 1.0) * 0.007;
        double fv = f * (1.0 + depth * std::sin(kTau * 5.5 * t));
        float x = tri.triangle(fv) * 0.8f + sq.pulse(fv, 0.5) * 0.25f;
        note[i] = lp.process(x, 5000) * envelope(t, length, 0.01, 0.15, 0.75f, 0.1);
    }
    for (const Tap& tap : taps) {
        float l, r;
        Track::panGains(tap.pan, l, r);
        size_t first = Track::at(at + tap.delay);
        for (size_t i = 0; i < note.size(); ++i)
            tr.addStereo(first + i, note[i] * l * tap.gain, note[i] * r * tap.gain);
    }
}

void brass(Track& tr, double at, double length, int midi, float pan, float gain) {
    Osc a, b;
    LowPass lp;
    double f = hz(midi);
    tr.note(at, length + 0.25, pan, [&](double t) {
        double cutoff = 600 + 3400 * std::min(1.0, t / 0.06) * (0.6 + 0.4 * std::exp(-t * 4));
        double fv = f * (1.0 + 0.004 * std::sin(kTau * 5.0 * t) * std::min(1.0, t / 0.3));
        float x = a.saw(fv) + b.saw(fv * 1.003) * 0.6f;
        return lp.process(x, cutoff) * envelope(t, length, 0.02, 0.1, 0.8f, 0.25) * gain;
    });
}

void bell(Track& tr, double at, int midi, float pan, float gain) {
    double f = hz(midi);
    // Slightly inharmonic partials give the metallic shimmer.
    const std::array<std::pair<double, double>, 4> partials = {
        {{1.0, 1.0}, {2.76, 0.4}, {5.4, 0.2}, {8.9, 0.08}}};
    std::array<Osc, 4> o;
    tr.note(at, 0.9, pan, [&](double t) {
        float v = 0;
        for (size_t i = 0; i < partials.size(); ++i)
            v += o[i].sine(f * partials[i].first) *
                 float(partials[i].second * std::exp(-t * (4 + 3 * i)));
        return v * gain * float(std::min(1.0, t / 0.002)); // struck, not switched on
    });
}

} // namespace

// ---------------------------------------------------------------- [SECTION] music
//
// "Crosswalk Shuffle": C major, 120 bpm, 8 bars  | C  G  Am  F | C  Em  F  G |
// Pad holds the chords, the bass bounces root-octave-fifth in eighths, a 16th-note arpeggio
// sparkles above, and a lead melody states its hook in bars 1-4 and answers it in bars 5-8.

std::shared_ptr<AudioClip> musicLoop() {
    constexpr double bar = 2.0, eighth = 0.25, sixteenth = 0.125;
    Track tr(8 * bar, true);

    struct Chord {
        int bassRoot;             // MIDI note for the bass
        std::array<int, 3> tones; // pad voicing, kept close between chords
    };
    const std::array<Chord, 8> chords = {{
        {36, {60, 64, 67}}, // C
        {43, {59, 62, 67}}, // G
        {45, {57, 60, 64}}, // Am
        {41, {57, 60, 65}}, // F
        {36, {60, 64, 67}}, // C
        {40, {59, 64, 67}}, // Em
        {41, {57, 60, 65}}, // F
        {43, {59, 62, 67}}, // G
    }};

    struct Hit {
        int eighth, interval;
    };
    const std::array<Hit, 6> bassPattern = {{{0, 0}, {2, 12}, {3, 0}, {4, 7}, {6, 12}, {7, 7}}};
    const std::array<int, 4> arpOrder = {0, 1, 2, 1};

    struct Note {
        int bar;
        double eighth;
        int midi;
        double eighths;
    };
    const std::vector<Note> melody = {
        {0, 0, 76, 1}, {0, 1, 79, 1}, {0, 2, 84, 2}, {0, 4, 79, 1}, {0, 5, 76, 1}, {0, 6, 79, 2},
        {1, 0, 74, 1}, {1, 1, 79, 1}, {1, 2, 83, 2}, {1, 4, 81, 1}, {1, 5, 79, 1}, {1, 6, 74, 2},
        {2, 0, 72, 1}, {2, 1, 76, 1}, {2, 2, 81, 2}, {2, 4, 79, 1}, {2, 5, 76, 1}, {2, 6, 72, 2},
        {3, 0, 81, 1}, {3, 1, 79, 1}, {3, 2, 77, 1}, {3, 3, 81, 1}, {3, 4, 84, 3}, {4, 0, 76, 1},
        {4, 1, 79, 1}, {4, 2, 84, 1}, {4, 3, 86, 1}, {4, 4, 88, 2}, {4, 6, 86, 1}, {4, 7, 84, 1},
        {5, 0, 83, 2}, {5, 2, 79, 1}, {5, 3, 76, 1}, {5, 4, 79, 2}, {5, 6, 83, 2}, {6, 0, 81, 1},
        {6, 1, 84, 1}, {6, 2, 81, 1}, {6, 3, 77, 1}, {6, 4, 81, 1}, {6, 5, 79, 1}, {6, 6, 77, 1},
        {6, 7, 76, 1}, {7, 0, 74, 2}, {7, 2, 79, 2}, {7, 4, 83, 1}, {7, 5, 86, 3},
    };

    uint32_t seed = 1;
    for (int b = 0; b < 8; ++b) {
        const Chord& c = chords[b];
        double t0 = b * bar;
        for (int tone : c.tones)
            pad(tr, t0, bar - 0.05, tone, 0.05f);
        for (const Hit& h : bassPattern)
            bass(tr, t0 + h.eighth * eighth, 0.2, c.bassRoot + h.interval, 0.42f);
        for (int s = 0; s < 16; ++s) {
            int tone = c.tones[arpOrder[s % 4]] + 12 + (s % 8 == 7 ? 12 : 0);
            arp(tr, t0 + s * sixteenth, tone, s % 2 ? 0.35f : -0.35f, s % 4 == 0 ? 0.14f : 0.1f);
        }
        for (int e = 0; e < 8; ++e) {
            double t = t0 + e * eighth;
            if (e == 0 || e == 4 || (e == 7 && b % 4 == 3)) kick(tr, t, 0.9f);
            if (e == 2 || e == 6) snare(tr, t, 0.45f, seed++);
            bool open = b == 7 && e == 7; // opens up into the loop point
            hat(tr, t, e % 2 ? 0.16f : 0.1f, open, seed++);
        }
    }
    // Echoes as quieter repeats, a dotted eighth apart, bouncing between the sides.
    const std::vector<Tap> echo = {
        {0.0, 0.05f, 0.2f}, {0.375, -0.45f, 0.06f}, {0.75, 0.45f, 0.025f}};
    for (const Note& n : melody)
        lead(tr, n.bar * bar + n.eighth * eighth, n.eighths * eighth - 0.03, n.midi, echo);
    return tr.finish("music", 0.8f, 1.3f);
}

// ---------------------------------------------------------------- [SECTION] effects

namespace {
std::shared_ptr<AudioClip> coinRun(const std::array<int, 4>& notes, const char* name) {
    Track tr(0.45, false);
    for (size_t i = 0; i < notes.size(); ++i) {
        Osc sq, sn;
        double f = hz(notes[i]);
        bool last = i + 1 == notes.size();
        double len = last ? 0.3 : 0.05;
        tr.note(0.035 * i, len, 0, [&](double t) {
            float x = sq.pulse(f, 0.25) * 0.4f + sn.sine(f) * 0.6f;
            return x * envelope(t, len - 0.02, 0.002, 0.03, 0.7f, 0.02) *
                   float(last ? std::exp(-t * 9) : 1.0);
        });
    }
    return tr.finish(name, 0.7f);
}
} // namespace

std::shared_ptr<AudioClip> coin() {
    return coinRun({84, 88, 91, 96}, "coin"); // C6 E6 G6 C7: up the major chord, fast
}

std::shared_ptr<AudioClip> coinAlt() {
    return coinRun({79, 84, 88, 91}, "coin"); // G5 C6 E6 G6
}

std::shared_ptr<AudioClip> nearMiss() {
    const double len = 0.6;
    Track tr(len, false);
    Noise n(7);
    BandPass bp;
    for (size_t i = 0; i < tr.frames; ++i) {
        double t = double(i) / kRate, u = t / len;
        // The filter rises as the car closes in and falls as it passes; the level swells the same
        // way.
        double cutoff = 350 + 2600 * std::sin(3.14159265 * std::pow(u, 0.8));
        float x = bp.process(n.next(), cutoff, 0.6f);
        float level = float(std::pow(std::sin(3.14159265 * u), 2.0) * (1.0 - 0.3 * u));
        tr.addPanned(i, x * level, float(-0.8 + 1.6 * u));
    }
    return tr.finish("near_miss", 0.6f);
}

std::shared_ptr<AudioClip> hit() {
    Track tr(0.8, false);
    Osc thump, crunch;
    Noise n(11);
    LowPass lp;
    tr.note(0, 0.6, 0, [&](double t) {
        float body = thump.sine(38 + 80 * std::exp(-t * 18)) * float(std::exp(-t * 6));
        float noise = lp.process(n.next(), 1500) * float(std::exp(-t * 16)) * 1.6f;
        float grit = std::tanh(crunch.pulse(70, 0.5) * 3.0f) * float(std::exp(-t * 28)) * 0.35f;
        return body + noise + grit;
    });
    // A little sheet-metal clang on top.
    const std::array<double, 3> clang = {523, 1187, 1751};
    for (size_t i = 0; i < clang.size(); ++i) {
        Osc o;
        tr.note(0.005, 0.5, i == 1 ? -0.3f : 0.3f, [&](double t) {
            return o.sine(clang[i]) * float(std::exp(-t * (9 + 4 * i))) * 0.12f;
        });
    }
    return tr.finish("hit", 0.85f, 1.5f);
}

std::shared_ptr<AudioClip> win() {
    Track tr(2.4, false);
    // G4 C5 E5 G5 - E5 G5, then the whole C chord held; a cymbal swell under the last chord.
    struct Step {
        double at, length;
        int midi;
    };
    const std::array<Step, 6> run = {{{0.0, 0.11, 67},
                                      {0.12, 0.11, 72},
                                      {0.24, 0.11, 76},
                                      {0.36, 0.26, 79},
                                      {0.66, 0.11, 76},
                                      {0.78, 1.2, 79}}};
    for (const Step& s : run)
        brass(tr, s.at, s.length, s.midi, 0.1f, 0.3f);
    for (int m : {60, 64, 72})
        brass(tr, 0.78, 1.2, m, m == 64 ? -0.4f : 0.4f, 0.16f);
    Noise n(5);
    LowPass lp;
    Biquad soft = Biquad::lowPass(11000);
    tr.note(0.7, 1.6, 0, [&](double t) {
        float x = n.next();
        return soft.process(x - lp.process(x, 5000)) *
               float(std::min(1.0, t / 0.08) * std::exp(-t * 2.2)) * 0.25f;
    });
    for (double at : {0.0, 0.36, 0.78})
        kick(tr, at, 0.5f);
    return tr.finish("win", 0.8f, 1.2f);
}

std::shared_ptr<AudioClip> lose() {
    Track tr(1.8, false);
    const std::array<int, 4> fall = {67, 66, 65, 64}; // a semitone slide down
    for (size_t i = 0; i < fall.size(); ++i) {
        bool last = i + 1 == fall.size();
        Osc o;
        double f = hz(fall[i]), len = last ? 0.8 : 0.22;
        tr.note(0.26 * i, len + 0.1, 0, [&](double t) {
            double bend = last ? 1.0 - 0.03 * std::min(1.0, t / len) : 1.0;
            double fv = f * bend * (1 + 0.012 * std::sin(kTau * 6 * t) * (last ? 1 : 0));
            return o.triangle(fv) * envelope(t, len, 0.02, 0.1, 0.8f, 0.1);
        });
    }
    return tr.finish("lose", 0.6f);
}

std::shared_ptr<AudioClip> click() {
    Track tr(0.06, false);
    Osc o;
    Noise n(3);
    Biquad lp = Biquad::lowPass(8000);
    tr.note(0, 0.05, 0, [&](double t) {
        return (o.sine(1800 - 6000 * t) * 0.7f + lp.process(n.next()) * 0.3f) *
               float(std::exp(-t * 90));
    });
    return tr.finish("click", 0.5f);
}

std::shared_ptr<AudioClip> star() {
    Track tr(1.0, false);
    bell(tr, 0, 91, -0.1f, 1.0f);   // G6
    bell(tr, 0.06, 98, 0.2f, 0.5f); // D7
    return tr.finish("star", 0.6f);
}

std::shared_ptr<AudioClip> step(int variant) {
    // A heel on asphalt through a soft sole: mostly a low bump, a short scuff of filtered noise.
    const double pitch = 1.0 + 0.09 * variant;
    Track tr(0.16, false);
    Osc body;
    Noise n(uint32_t(21 + variant * 7));
    LowPass lp, lp2;
    tr.note(0, 0.15, 0, [&](double t) {
        float thud = body.sine((70 + 60 * std::exp(-t * 60)) * pitch) * float(std::exp(-t * 38));
        float scuff = lp2.process(lp.process(n.next(), 900 * pitch), 1400) *
                      float(std::min(1.0, t / 0.004) * std::exp(-t * (45 + 10 * variant)));
        return thud * 0.8f + scuff * 1.4f;
    });
    return tr.finish("step", 0.5f);
}

std::shared_ptr<AudioClip> hop() {
    Track tr(0.28, false);
    Osc o;
    double phase = 0;
    tr.note(0, 0.27, 0, [&](double t) {
        // The pitch springs up and wobbles as the spring settles.
        double f = 260 + 520 * (1 - std::exp(-t * 14)) + 40 * std::sin(kTau * 18 * t) * std::exp(-t * 8);
        phase += f / kRate;
        float x = float(std::sin(kTau * phase)) * 0.8f + o.triangle(f * 2) * 0.15f;
        return x * envelope(t, 0.2, 0.004, 0.05, 0.7f, 0.07);
    });
    return tr.finish("hop", 0.6f);
}

std::shared_ptr<AudioClip> unlock() {
    Track tr(1.8, false);
    // C6 E6 G6 C7 rung one after the other, then the top note again with its octave.
    const std::array<int, 4> run = {84, 88, 91, 96};
    for (size_t i = 0; i < run.size(); ++i)
        bell(tr, 0.09 * i, run[i], i % 2 ? 0.2f : -0.2f, 0.7f);
    bell(tr, 0.45, 96, 0, 0.8f);
    bell(tr, 0.45, 108, 0, 0.35f);
    Noise n(9);
    LowPass lp;
    Biquad soft = Biquad::lowPass(12000);
    tr.note(0.4, 1.2, 0, [&](double t) {
        float x = n.next();
        return soft.process(x - lp.process(x, 7000)) *
               float(std::min(1.0, t / 0.05) * std::exp(-t * 3.5)) * 0.15f;
    });
    return tr.finish("unlock", 0.7f);
}

std::shared_ptr<AudioClip> horn(int variant) {
    // Two reeds about a major third apart, as most car horns are tuned.
    const double low = variant == 0 ? 415 : 349, high = low * 1.26;
    Track tr(0.5, false);
    Osc a, b;
    BandPass bp;
    tr.note(0, 0.48, 0, [&](double t) {
        float x = a.saw(low) + b.saw(high) * 0.8f;
        float nasal = bp.process(x, 1100 + 150 * variant, 0.5f);
        return (nasal * 0.7f + x * 0.15f) * envelope(t, 0.38, 0.015, 0.05, 0.85f, 0.08);
    });
    return tr.finish("horn", 0.7f, 1.4f);
}

const std::vector<EffectFile>& effectFiles() {
    static const std::vector<EffectFile> files = {
        {"coin_1", coin},
        {"coin_2", coinAlt},
        {"near_miss", nearMiss, true},
        {"hit", hit},
        {"step_1", [] { return step(0); }},
        {"step_2", [] { return step(1); }},
        {"step_3", [] { return step(2); }},
        {"hop", hop},
        {"win", win},
        {"lose", lose},
        {"click", click},
        {"star", star},
        {"unlock", unlock},
        {"horn_1", [] { return horn(0); }},
        {"horn_2", [] { return horn(1); }},
    };
    return files;
}

} // namespace jw::synth
