#pragma once
// The game's sound effects by event name ("coin", "step", "horn" ...). Which clips an event
// plays, how loud, how much its pitch wanders and how soon it may sound again are data: a
// SoundEffectTable asset (data/sound_effects.json) that designers edit, pointing at WAV files in
// audio/. A SoundEffects component in the interface scene carries the table; game code calls the
// static Play() and needs no reference to it. The table also holds the music's level and fades:
// the whole balance of the game's sound is in that one file. JW_SFX_TRACE=1 prints each effect as
// it plays ("sfx <real seconds> <event>" on stderr), for checking a recording against what
// happened.

#include "platform/assets/Assets.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jw {

struct SoundEffect {
    std::string name;                   // the event
    std::vector<AssetRef<AudioClip>> clips; // one is picked per play
    float volume = 1;
    float pitchJitter = 0;  // each play's rate is 1 +- up to this (0.05: five per cent)
    float minInterval = 0;  // real seconds: a repeat sooner than this is dropped, across scenes too
    float duck = 0;         // dB the music falls by while the effect plays
    bool endsLevel = false; // the level's end sting (win, lose): the level's own effects stop
    bool endsWithLevel = false; // an effect of the level's action, not heard after its end sting
};

// The music bus's place in the mix.
struct MusicMix {
    float volume = 1;
    float fadeIn = 0;  // seconds, when the music starts (each level)
    float fadeOut = 0; // seconds, when it is stopped (the level is left, the switch is turned off)
};

class SoundEffectTable : public DataAsset {
public:
    std::vector<SoundEffect> effects;
    MusicMix music;
    const SoundEffect* find(std::string_view name) const;
};

class SoundEffects : public Component {
public:
    AssetRef<SoundEffectTable> table;

    // Plays the event on the effects bus. `pan` -1 left .. 1 right. Empty when no table is
    // loaded (tests, tools), the event is unknown or too soon after its last play.
    static VoiceId Play(std::string_view event, float pan = 0, float volume = 1);
    // Restarts the stream that picks clips and pitches, and forgets when each event last played:
    // a run with the same seed sounds the same.
    static void seed(uint64_t seed);

    void Awake() override;
    void OnDestroy() override;

private:
    VoiceId play(std::string_view event, float pan, float volume);
    bool levelEnded_ = false; // an end sting has played in this interface scene's level
};

} // namespace jw
