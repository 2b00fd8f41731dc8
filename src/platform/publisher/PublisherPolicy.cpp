/*
 * Supplies the fallback policy and registers the asset type's fields by name for reflection.
 */
#include "platform/publisher/PublisherPolicy.h"

#include "platform/reflect/Reflect.h"

namespace jw {

const PublisherPolicy& PublisherPolicy::defaults() {
    // The lambda fills the fields before the object becomes const. It runs once, on the first
    // call, and later calls return a reference to that same object.
    static const PublisherPolicy p = [] {
        PublisherPolicy d;
        d.interstitialAfterLevelEnds = 3;
        d.interstitialMinGapSeconds = 60;
        d.interstitialSeconds = 3;
        d.rewardedSeconds = 5;
        d.mapAndBonusPercent = 50;
        return d;
    }();
    return p;
}

JW_REGISTRATION {
    registerDataAsset<PublisherPolicy>("PublisherPolicy")
        .field("interstitialAfterLevelEnds", &PublisherPolicy::interstitialAfterLevelEnds)
        .field("interstitialMinGapSeconds", &PublisherPolicy::interstitialMinGapSeconds)
        .field("interstitialSeconds", &PublisherPolicy::interstitialSeconds)
        .field("rewardedSeconds", &PublisherPolicy::rewardedSeconds)
        .field("mapAndBonusPercent", &PublisherPolicy::mapAndBonusPercent);
}

} // namespace jw
