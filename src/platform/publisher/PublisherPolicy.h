#pragma once
// When the package shows videos and how it draws A/B samples: the data asset
// assets/data/publisher_policy.json. Defaults are the shipped policy.

#include "platform/assets/Assets.h"

namespace jw {

class PublisherPolicy : public DataAsset {
public:
    // No interstitial until this many level ends have been reported in this run...
    int interstitialAfterLevelEnds = 3;
    // ...and then at most one per this many seconds of real time.
    float interstitialMinGapSeconds = 60;
    float interstitialSeconds = 3; // length of the placeholder interstitial
    float rewardedSeconds = 5;     // length of the placeholder rewarded video
    int mapAndBonusPercent = 50;   // share of players in the "MapAndBonus" sample

    // The shipped policy, for a package without its asset.
    static const PublisherPolicy& defaults();
};

} // namespace jw
