#pragma once
// When the package shows videos and how it draws A/B samples: the data asset
// assets/data/publisher_policy.json. A fresh object is all zeros so that the file spells out
// every value; defaults() is the shipped policy for a package built without its asset.

#include "platform/assets/Assets.h"

namespace jw {

class PublisherPolicy : public DataAsset {
public:
    // No interstitial until this many level ends have been reported in this run...
    int interstitialAfterLevelEnds = 0;
    // ...and then at most one per this many seconds of real time.
    float interstitialMinGapSeconds = 0;
    float interstitialSeconds = 0; // length of the placeholder interstitial
    float rewardedSeconds = 0;     // length of the placeholder rewarded video
    int mapAndBonusPercent = 0;    // share of players in the "MapAndBonus" sample

    // The shipped policy (none before the third level end, then one per 60 s; 3 s and 5 s
    // placeholders; half the players in the sample), for a package without its asset.
    static const PublisherPolicy& defaults();
};

} // namespace jw
