#pragma once
// The software mixer: a fixed pool of voices mixed into 48 kHz float stereo. The game thread
// starts and stops voices; the audio thread (or, with no device, the frame loop) calls mix() or
// advance(). A short mutex guards the voices; mix() never allocates or frees memory, and clips
// of finished voices are let go on the game thread.
//
// Each bus has a mix level and fade times (the game's balance, from its data) on top of the
// player's volume. The music bus ducks while an effect that asks for it plays, and comes back
// smoothly after. mix() is the plain sum: the master limiter (Limiter.h) keeps it under full
// scale on its way out.

#include "platform/audio/AudioClip.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace jw {

// A playing sound. Zero is "none"; a stale id (its voice finished and was reused) reads as
// not playing and ignores commands.
struct VoiceId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const VoiceId&) const = default;
};

enum class AudioBus : uint8_t { Music, Effects, Count };

struct PlayParams {
    float volume = 1;
    float pan = 0;   // -1 left .. 1 right
    float pitch = 1; // playback rate multiplier
    bool loop = false;
    AudioBus bus = AudioBus::Effects;
    // While this voice plays the music falls to this gain (1: it does not duck).
    float duck = 1;
    // Seconds the voice takes to come in; below zero, its bus's fade-in.
    float fadeIn = -1;
};

// A bus's part in the mix, set by the game from its data (not the player's volume).
struct BusMix {
    float level = 1;
    float fadeIn = 0;  // seconds a voice takes to come in (0: at once)
    float fadeOut = 0; // seconds a stopped voice takes to go (0: the short anti-click ramp)
};

class Mixer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int maxVoices = 32;
    // Volume changes and stops glide over this long instead of clicking.
    static constexpr int rampFrames = 240; // 5 ms
    // Pausing and resuming take the whole mix down and up over this long.
    static constexpr int pauseRampFrames = 1440; // 30 ms
    // How fast the music ducks under an effect and comes back after it (time constants).
    static constexpr float duckAttackSeconds = 0.03f, duckReleaseSeconds = 0.35f;

    // When all voices are busy the oldest non-looping effect is replaced; if every voice loops
    // the call fails and returns an empty id.
    VoiceId play(AudioClipPtr clip, const PlayParams& params = {});
    // Fades over the bus's fade-out (or the short ramp).
    void stop(VoiceId id);
    void stop(VoiceId id, float fadeSeconds);
    void stopAll();
    bool isPlaying(VoiceId id) const;
    void setVolume(VoiceId id, float volume);
    void setPan(VoiceId id, float pan);
    void setLoop(VoiceId id, bool loop);
    // Seconds into the clip (0 when not playing).
    double position(VoiceId id) const;

    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const;
    void setBusMix(AudioBus bus, const BusMix& mix);
    BusMix busMix(AudioBus bus) const;
    // The gain the music is ducked to at the moment (1: not ducked).
    float musicDuck() const;
    // The player's two volumes, each kept within 0..1: the effects bus and the music bus. The
    // "Sound" switch does not use them; it starts and stops the music source itself.
    void setEffectsVolume(float volume);
    void setMusicVolume(float volume);
    float effectsVolume() const { return busVolume(AudioBus::Effects); }
    float musicVolume() const { return busVolume(AudioBus::Music); }
    // The player's effects switch: off silences the effects bus and keeps its volume.
    void setEffectsOn(bool on);
    bool effectsOn() const;
    void setMasterVolume(float volume);
    float masterVolume() const;
    // While paused, voices keep their place and the output is silent (the game's pause menu).
    // The mix fades out over pauseRampFrames before it holds, and fades in again on resume.
    void setPaused(bool paused);
    bool paused() const;
    // Paused and faded all the way out: nothing more will be heard.
    bool silent() const;

    int activeVoices() const;

    // Writes `frames` interleaved stereo frames (overwrites `out`).
    void mix(float* out, int frames);
    // Moves every voice on by `frames` without producing sound (no device: keeps isPlaying()
    // honest for game code and tests).
    void advance(int frames);

private:
    struct Voice {
        AudioClipPtr clip;
        uint32_t generation = 0;
        uint64_t startOrder = 0;
        double pos = 0; // in clip frames
        float volume = 1, pan = 0, pitch = 1;
        float gainL = 0, gainR = 0; // current, ramping towards the target
        float duck = 1;
        float fade = 1, fadeStep = 0; // a fade-in or a long fade-out, 0..1 per frame
        bool busFadeIn = false;       // comes in over its bus's fade-in
        bool loop = false;
        bool active = false;   // owns the voice slot
        bool stopping = false; // fading out after stop(); counts as not playing
        bool finished = false; // reached its end in mix(); the clip is released on the game thread
        bool fresh = true;     // not mixed yet: a bus mix set in the same frame still applies
        AudioBus bus = AudioBus::Effects;
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void releaseFinished(); // game thread, under the lock
    void targetGains(const Voice& v, float& l, float& r) const;
    void startFadeIn(Voice& v, float seconds);
    void render(Voice& v, float* out, int frames, bool produce);
    void mixBlock(float* out, int frames);

    static constexpr int blockFrames = 256;

    mutable std::mutex mutex_;
    std::array<Voice, maxVoices> voices_{};
    std::array<float, size_t(AudioBus::Count)> busVolume_{1, 1};
    std::array<BusMix, size_t(AudioBus::Count)> busMix_{};
    std::array<float, blockFrames * 2> musicBlock_{};
    float master_ = 1;
    float duck_ = 1;      // the music's ducking gain now
    float pauseGain_ = 1; // 1 playing .. 0 paused
    bool effectsOn_ = true;
    bool paused_ = false;
    uint64_t order_ = 0;
};

} // namespace jw
