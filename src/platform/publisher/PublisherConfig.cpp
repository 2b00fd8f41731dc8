/*
 * Turns option values into the shared static overrides by exact, case-sensitive match; an unknown
 * value returns false before any assignment, so the earlier setting stays in force.
 */
#include "platform/publisher/PublisherConfig.h"

namespace jw {

bool PublisherConfig::parseAds(const std::string& value) {
    if (value == "video") ads = AdsMode::Video;
    else if (value == "instant") ads = AdsMode::Instant;
    else if (value == "none") ads = AdsMode::None;
    else return false;
    return true;
}

bool PublisherConfig::parseAb(const std::string& value) {
    if (value == "MapAndBonus=on") mapAndBonus = true;
    else if (value == "MapAndBonus=off") mapAndBonus = false;
    else return false;
    return true;
}

} // namespace jw
