#pragma once
// Figures of a sound, for the checks that keep the game's sound clean (the tests, the sound
// tool): how loud, how it starts and ends, how much of it is above what the ear needs.

#include "platform/audio/AudioClip.h"

#include <string>
#include <vector>

namespace jw::measure {

float peak(const AudioClip& c);                   // largest |sample|, 0..1 = full scale
double rmsDb(const AudioClip& c);                 // dBFS over every channel
std::vector<double> dcOffset(const AudioClip& c); // mean of each channel

// Where a sound could click, as a share of full scale, the samples taken as a 16-bit file holds
// them: its first and last samples, and every sample next to a run of at least `silentSeconds` of
// digital silence (a note that stops dead, or starts from nothing on a step).
struct Edges {
    float first = 0, last = 0, nextToSilence = 0;
    float worst() const;
};
Edges edges(const AudioClip& c, double silentSeconds = 0.001);

// The energy above `hz` as a share of the whole, in dB (-inf when there is none).
double energyAboveDb(const AudioClip& c, double hz);

// The loudness over sliding windows of `seconds` (hopped by a quarter of that), K-weighted as
// broadcast loudness meters are, in dB: what a listener hears of a sound's level, bass counting
// for less than the middle. 48 kHz clips only.
std::vector<double> windowLoudness(const AudioClip& c, double seconds = 0.4);
double loudest(const std::vector<double>& levels);

// What every effect file must keep to: ends and silences within 2 % of full scale, the energy
// above 18 kHz 35 dB or more under the whole, peaks at or under -1 dBFS. Empty when it does,
// else what is wrong, in words.
constexpr float kEdgeShare = 0.02f;
constexpr double kHighBandHz = 18000, kHighBandDb = -35;
constexpr float kPeakLimit = 0.891251f; // -1 dBFS
std::string effectFileFaults(const AudioClip& c);

} // namespace jw::measure
