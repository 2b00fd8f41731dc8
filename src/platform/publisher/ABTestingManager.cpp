/*
 * Decides sample membership in a fixed order: a forced answer first, then the stored bucket
 * against the policy's percentage, or the default one when no policy is set.
 */
#include "platform/publisher/ABTestingManager.h"

#include "platform/core/Random.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/reflect/Reflect.h"
#include "platform/storage/Settings.h"

namespace jw {

int ABTestingManager::bucket() {
    if (Settings::HasKey(kBucketKey)) return Settings::GetInt(kBucketKey, 0);
    const int b = Random::Range(0, 100);
    Settings::SetInt(kBucketKey, b);
    return b;
}

bool ABTestingManager::IsPlayerSample(std::string a) {
    if (a != "MapAndBonus") return false;
    // A forced answer returns before bucket() runs, so it neither draws nor stores a bucket.
    if (PublisherConfig::mapAndBonus) return *PublisherConfig::mapAndBonus;
    const int percent = policy ? policy->mapAndBonusPercent : PublisherPolicy::defaults().mapAndBonusPercent;
    // At 50 percent, buckets 0 to 49 are in and 50 to 99 are out.
    return bucket() < percent;
}

JW_REGISTRATION { registerComponent<ABTestingManager>("ABTestingManager").field("policy", &ABTestingManager::policy); }

} // namespace jw
