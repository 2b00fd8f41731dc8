#pragma once
// The game's sounds, made in code at start-up: the background music loop and the short
// effects. Each function returns a fresh 48 kHz stereo clip, drawn at twice that rate and
// filtered down (nothing above about 17 kHz), its DC removed and, for a one-shot, its ends faded
// to silence; Sounds (Audio.h) caches them by name.

#include "platform/audio/AudioClip.h"

#include <memory>
#include <vector>

namespace jw::synth {

// 8 bars at 120 beats per minute (16 s), stereo, loops seamlessly: note tails that run past
// the end are folded back onto the start.
std::shared_ptr<AudioClip> musicLoop();
std::shared_ptr<AudioClip> coin();     // bright rising blip
std::shared_ptr<AudioClip> nearMiss(); // whoosh passing left to right
std::shared_ptr<AudioClip> hit();      // thud and crunch of a car hit
std::shared_ptr<AudioClip> win();      // short brass fanfare
std::shared_ptr<AudioClip> lose();     // falling "oh no" slide
std::shared_ptr<AudioClip> click();    // interface tap
std::shared_ptr<AudioClip> star();     // bell ding for a filled star or an unlock step
std::shared_ptr<AudioClip> coinAlt();  // the coin's run started a fourth lower, for variety
// A soft footfall: a padded thud with a little grit. Variants differ in pitch and texture.
std::shared_ptr<AudioClip> step(int variant);
std::shared_ptr<AudioClip> hop();      // springy rising "boing"
std::shared_ptr<AudioClip> unlock();   // rising bell run ending in a sparkle
// A car horn, two detuned reeds through a nasal filter. Variants are different cars.
std::shared_ptr<AudioClip> horn(int variant);

// The effects tools/make_sounds writes into assets/audio, by file name (without ".wav"). Most are
// kept mono; those whose movement is part of the sound keep both channels.
struct EffectFile {
    const char* name;
    std::shared_ptr<AudioClip> (*make)();
    bool stereo = false;
};
const std::vector<EffectFile>& effectFiles();

} // namespace jw::synth
