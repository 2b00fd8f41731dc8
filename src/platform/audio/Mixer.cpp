/*
 * Mixes a fixed table of voices into interleaved stereo, under one mutex shared by the game's
 * calls and the audio callback. play() fills a slot and returns an id; the setters only change
 * fields, and render() moves the audible gains towards them frame by frame, which avoids clicks.
 * Music is gathered in a block of its own so that effects can duck it before both are summed.
 * mix() produces sound, while advance() moves the same voices on without any. A voice that ends is
 * only marked finished; its slot and clip are let go later by releaseFinished().
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jw {

namespace {
// An id holds the slot in its low 8 bits and the slot's generation above them: slot 3 in
// generation 5 is 5 * 256 + 3 = 1283.
constexpr uint32_t slotBits = 8;
constexpr uint32_t slotMask = (1u << slotBits) - 1;
} // namespace

Mixer::Voice* Mixer::find(VoiceId id) {
    return const_cast<Voice*>(static_cast<const Mixer*>(this)->find(id));
}

// The caller must hold mutex_, and the pointer is good only while it does. The generation check
// makes an old id find nothing once its slot has been given to another sound. A finished voice is
// still found until it is released.
const Mixer::Voice* Mixer::find(VoiceId id) const {
    if (!id) return nullptr;
    uint32_t slot = id.value & slotMask;
    if (slot >= voices_.size()) return nullptr;
    const Voice& v = voices_[slot];
    if (!v.active || v.generation != id.value >> slotBits) return nullptr;
    return &v;
}

// Called with the lock held, from play() and advance(). mix() does not call it, so a clip's memory
// is not freed in the middle of mixing.
void Mixer::releaseFinished() {
    for (Voice& v : voices_) {
        if (v.active && v.finished) {
            v.clip.reset();
            v.active = false;
        }
    }
}

void Mixer::targetGains(const Voice& v, float& l, float& r) const {
    // Equal-power pan, scaled so the centre keeps full gain on both sides.
    float angle = (std::clamp(v.pan, -1.0f, 1.0f) + 1) * 0.25f * 3.14159265f;
    // Ducking is not part of this gain: mixBlock() applies it to the music as a whole.
    float g = v.volume * busVolume_[size_t(v.bus)] * busMix_[size_t(v.bus)].level * master_;
    if (v.bus == AudioBus::Effects && !effectsOn_) g = 0;
    l = std::cos(angle) * 1.41421356f * g;
    r = std::sin(angle) * 1.41421356f * g;
    // The cap turns the pan into a balance: the near side stays at g and only the far side drops.
    // At pan 0.5 the left gets 0.54 g and the right g rather than 1.31 g.
    l = std::min(l, g);
    r = std::min(r, g);
}

void Mixer::startFadeIn(Voice& v, float seconds) {
    // A fade of one frame or less is no fade, and the voice is left as it was. Half a second at 48
    // kHz gives a step of 1/24000.
    if (seconds * sampleRate > 1) {
        v.fade = 0;
        v.fadeStep = 1.0f / (seconds * sampleRate);
    }
}

VoiceId Mixer::play(AudioClipPtr clip, const PlayParams& p) {
    if (!clip || clip->frames() == 0) return {};
    std::lock_guard lock(mutex_);
    releaseFinished();
    Voice* slot = nullptr;
    for (Voice& v : voices_)
        if (!v.active) {
            slot = &v;
            break;
        }
    if (!slot) {
        // With the table full, the oldest voice that does not loop gives up its slot. Loops are
        // not taken, so if every voice loops the new sound is dropped and the id comes back empty.
        for (Voice& v : voices_)
            if (!v.loop && (!slot || v.startOrder < slot->startOrder)) slot = &v;
        if (!slot) return {};
    }
    // Worked out before the slot is wiped, since it builds on the old generation. It is kept to
    // the 24 bits an id has room for.
    uint32_t generation = ((slot->generation + 1) & (0xFFFFFFFFu >> slotBits));
    // Generation 0 in slot 0 would make an id of value 0, so the count wraps to 1.
    if (generation == 0) generation = 1;
    *slot = Voice{};
    slot->clip = std::move(clip);
    slot->generation = generation;
    slot->startOrder = ++order_;
    slot->volume = std::max(p.volume, 0.0f);
    slot->pan = p.pan;
    // A floor above zero keeps the position moving, so a sound that does not loop does reach its
    // end.
    slot->pitch = std::max(p.pitch, 0.01f);
    slot->loop = p.loop;
    slot->bus = p.bus;
    slot->duck = std::clamp(p.duck, 0.0f, 1.0f);
    slot->active = true;
    // A negative fadeIn asks for the bus's own. That is remembered so that setBusMix() can still
    // change the fade before the voice is first rendered.
    slot->busFadeIn = p.fadeIn < 0;
    startFadeIn(*slot, slot->busFadeIn ? busMix_[size_t(p.bus)].fadeIn : p.fadeIn);
    // Starts right at the target: without this, render() would ramp up from zero and soften the
    // attack.
    targetGains(*slot, slot->gainL, slot->gainR);
    return VoiceId{(generation << slotBits) | uint32_t(slot - voices_.data())};
}

// Only marks the voice; render() takes it down and ends it. A bus fade no longer than rampFrames
// leaves fadeStep alone, and the short gain ramp does the work. A longer one starts from the
// present fade, so a voice caught halfway through its fade-in is gone in half the time.
void Mixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) {
        v->stopping = true;
        const float out = busMix_[size_t(v->bus)].fadeOut;
        if (out * sampleRate > rampFrames) v->fadeStep = -1.0f / (out * sampleRate);
    }
}

void Mixer::stop(VoiceId id, float fadeSeconds) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) {
        v->stopping = true;
        if (fadeSeconds * sampleRate > rampFrames) v->fadeStep = -1.0f / (fadeSeconds * sampleRate);
    }
}

// Ignores the buses' fade-outs: voices go down over the short ramp, except those already in a
// longer fade, which finish it.
void Mixer::stopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.active) v.stopping = true;
}

bool Mixer::isPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // False from the moment stop() is called, even while the fade-out can still be heard.
    return v && !v->stopping && !v->finished;
}

void Mixer::setVolume(VoiceId id, float volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->volume = std::max(volume, 0.0f);
}

void Mixer::setPan(VoiceId id, float pan) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->pan = pan;
}

void Mixer::setLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->loop = loop;
}

double Mixer::position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // Seconds within the clip, whatever the pitch: frame 22050 of a 44.1 kHz clip is 0.5. A voice
    // that is found is active and so still has its clip.
    return v && !v->finished ? v->pos / v->clip->sampleRate : 0.0;
}

void Mixer::setBusVolume(AudioBus bus, float volume) {
    std::lock_guard lock(mutex_);
    busVolume_[size_t(bus)] = std::max(volume, 0.0f);
}

float Mixer::busVolume(AudioBus bus) const {
    std::lock_guard lock(mutex_);
    return busVolume_[size_t(bus)];
}

void Mixer::setBusMix(AudioBus bus, const BusMix& mix) {
    std::lock_guard lock(mutex_);
    BusMix& m = busMix_[size_t(bus)];
    // NaN and infinity become 0 here; they would otherwise spread into every gain and fade made
    // from this mix.
    m.level = std::isfinite(mix.level) ? std::max(mix.level, 0.0f) : 0.0f;
    m.fadeIn = std::isfinite(mix.fadeIn) ? std::max(mix.fadeIn, 0.0f) : 0.0f;
    m.fadeOut = std::isfinite(mix.fadeOut) ? std::max(mix.fadeOut, 0.0f) : 0.0f;
    // A voice started earlier in the same frame (the music of a scene whose mix is set by a later
    // object) has not been heard yet: it comes in as this mix says.
    for (Voice& v : voices_)
        if (v.active && v.fresh && v.busFadeIn && v.bus == bus) startFadeIn(v, m.fadeIn);
}

BusMix Mixer::busMix(AudioBus bus) const {
    std::lock_guard lock(mutex_);
    return busMix_[size_t(bus)];
}

float Mixer::musicDuck() const {
    std::lock_guard lock(mutex_);
    return duck_;
}

namespace {
// NaN reads as silence rather than slipping through a clamp.
float unitVolume(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }
} // namespace

void Mixer::setEffectsVolume(float volume) { setBusVolume(AudioBus::Effects, unitVolume(volume)); }

void Mixer::setMusicVolume(float volume) { setBusVolume(AudioBus::Music, unitVolume(volume)); }

void Mixer::setEffectsOn(bool on) {
    std::lock_guard lock(mutex_);
    // Effects already playing ramp to silence but keep moving, so switching back on brings them in
    // where they would have been.
    effectsOn_ = on;
}

bool Mixer::effectsOn() const {
    std::lock_guard lock(mutex_);
    return effectsOn_;
}

void Mixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::max(volume, 0.0f);
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void Mixer::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    // Only the wish is stored. mixBlock() ramps the sound down or up, whereas advance() stops at
    // once.
    paused_ = paused;
}

bool Mixer::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool Mixer::silent() const {
    std::lock_guard lock(mutex_);
    // Turns true only after the ramp has run out, not as soon as setPaused() is called.
    return paused_ && pauseGain_ <= 0;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_)
        n += v.active && !v.finished && !v.stopping;
    return n;
}

// Adds one voice to `out`, or with `produce` false only moves its position, gains and fades, in
// which case `out` may be null. The caller holds the lock and passes active, unfinished voices.
void Mixer::render(Voice& v, float* out, int frames, bool produce) {
    const AudioClip& c = *v.clip;
    const size_t n = c.frames();
    const double rate = double(c.sampleRate) / sampleRate * v.pitch;
    const float step = 1.0f / rampFrames;
    float tl = 0, tr = 0;
    // A stop has two forms. In a long one the gains stay at their targets and the fade curve
    // brings the voice down; in a short one the targets stay 0 and the gains ramp there.
    const bool longFadeOut = v.stopping && v.fadeStep < 0;
    if (!v.stopping || longFadeOut) targetGains(v, tl, tr);
    const float* s = c.samples.data();
    if (frames > 0) v.fresh = false;
    for (int f = 0; f < frames; ++f) {
        // At most 1/rampFrames per frame, so a change from 0 to 1 takes rampFrames and smaller
        // ones less.
        v.gainL += std::clamp(tl - v.gainL, -step, step);
        v.gainR += std::clamp(tr - v.gainR, -step, step);
        float fade = 1;
        if (v.fadeStep != 0) {
            v.fade = std::clamp(v.fade + v.fadeStep, 0.0f, 1.0f);
            if (v.fade >= 1) v.fadeStep = 0;
            // An S-shaped curve, flat at both ends, so the fade starts and stops without a corner:
            // a quarter of the way in gives 0.156.
            fade = v.fade * v.fade * (3 - 2 * v.fade);
        }
        if (produce) {
            size_t i0 = size_t(v.pos);
            float t = float(v.pos - double(i0));
            size_t i1 = i0 + 1;
            // The last frame has no successor: a loop blends into its first frame so the seam is
            // smooth, any other sound holds its last value.
            if (i1 >= n) i1 = v.loop ? 0 : i0;
            float l, r;
            if (c.channels == 2) {
                l = s[i0 * 2] + (s[i1 * 2] - s[i0 * 2]) * t;
                r = s[i0 * 2 + 1] + (s[i1 * 2 + 1] - s[i0 * 2 + 1]) * t;
            } else {
                l = r = s[i0] + (s[i1] - s[i0]) * t;
            }
            out[f * 2] += l * v.gainL * fade;
            out[f * 2 + 1] += r * v.gainR * fade;
        }
        // In clip frames: a 44.1 kHz clip at pitch 1 moves 0.91875 per output frame.
        v.pos += rate;
        if (v.pos >= double(n)) {
            if (v.loop) {
                // The remainder, not a single subtraction, because a fast pitch on a tiny clip can
                // pass the end more than once. The fraction is kept, so the loop stays in time.
                v.pos = std::fmod(v.pos, double(n));
            } else {
                v.finished = true;
                return;
            }
        }
        if (v.stopping && (longFadeOut ? v.fade <= 0 : v.gainL <= 0 && v.gainR <= 0)) {
            v.finished = true;
            return;
        }
    }
}

// Needs the lock held and at most blockFrames frames, which mix() sees to. The duck target is
// chosen once per block; the smoothing below hides the steps.
void Mixer::mixBlock(float* out, int frames) {
    float* music = musicBlock_.data();
    std::fill(music, music + frames * 2, 0.0f);
    // The music sits as low as the most demanding effect playing asks.
    float duckTarget = 1;
    for (Voice& v : voices_) {
        if (!v.active || v.finished) continue;
        // An effect that is stopping no longer holds the music down, so the music starts to
        // recover during its fade-out.
        if (v.bus != AudioBus::Music && !v.stopping) duckTarget = std::min(duckTarget, v.duck);
        render(v, v.bus == AudioBus::Music ? music : out, frames, true);
    }
    // Per-frame shares of the remaining distance: after duckAttackSeconds the duck has covered
    // about 63 % of the way.
    const float attack = 1 - std::exp(-1.0f / (duckAttackSeconds * sampleRate));
    const float release = 1 - std::exp(-1.0f / (duckReleaseSeconds * sampleRate));
    const float pauseStep = 1.0f / pauseRampFrames;
    for (int f = 0; f < frames; ++f) {
        duck_ += (duckTarget - duck_) * (duckTarget < duck_ ? attack : release);
        pauseGain_ = std::clamp(pauseGain_ + (paused_ ? -pauseStep : pauseStep), 0.0f, 1.0f);
        const float g = pauseGain_ * pauseGain_ * (3 - 2 * pauseGain_);
        out[f * 2] = (out[f * 2] + music[f * 2] * duck_) * g;
        out[f * 2 + 1] = (out[f * 2 + 1] + music[f * 2 + 1] * duck_) * g;
    }
}

void Mixer::mix(float* out, int frames) {
    // Cleared before anything else, so the early return while paused leaves silence in the buffer.
    std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
    std::lock_guard lock(mutex_);
    for (int done = 0; done < frames;) {
        // Paused and faded out: the voices hold their place.
        if (paused_ && pauseGain_ <= 0) return;
        const int n = std::min(blockFrames, frames - done);
        mixBlock(out + done * 2, n);
        done += n;
    }
}

void Mixer::advance(int frames) {
    std::lock_guard lock(mutex_);
    // Without output there is nothing to ramp: a pause holds every voice in place immediately.
    if (paused_) return;
    for (Voice& v : voices_)
        if (v.active && !v.finished) render(v, nullptr, frames, false);
    releaseFinished();
}

} // namespace jw
