#pragma once
// The software mixer: a fixed pool of voices mixed into 48 kHz float stereo. The game thread
// starts and stops voices; the audio thread (or, with no device, the frame loop) calls mix() or
// advance(). A short mutex guards the voices; mix() never allocates or frees memory, and clips
// of finished voices are let go on the game thread.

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
};

class Mixer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int maxVoices = 32;
    // Volume changes and stops glide over this long instead of clicking.
    static constexpr int rampFrames = 240; // 5 ms

    // When all voices are busy the oldest non-looping effect is replaced; if every voice loops
    // the call fails and returns an empty id.
    VoiceId play(AudioClipPtr clip, const PlayParams& params = {});
    void stop(VoiceId id);
    void stopAll();
    bool isPlaying(VoiceId id) const;
    void setVolume(VoiceId id, float volume);
    void setPan(VoiceId id, float pan);
    void setLoop(VoiceId id, bool loop);
    // Seconds into the clip (0 when not playing).
    double position(VoiceId id) const;

    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const;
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
    void setPaused(bool paused);
    bool paused() const;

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
        bool loop = false;
        bool active = false;   // owns the voice slot
        bool stopping = false; // fading out after stop(); counts as not playing
        bool finished = false; // reached its end in mix(); the clip is released on the game thread
        AudioBus bus = AudioBus::Effects;
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void releaseFinished(); // game thread, under the lock
    void targetGains(const Voice& v, float& l, float& r) const;
    void render(Voice& v, float* out, int frames, bool produce);

    mutable std::mutex mutex_;
    std::array<Voice, maxVoices> voices_{};
    std::array<float, size_t(AudioBus::Count)> busVolume_{1, 1};
    float master_ = 1;
    bool effectsOn_ = true;
    bool paused_ = false;
    uint64_t order_ = 0;
};

} // namespace jw
