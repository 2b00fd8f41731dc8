#pragma once
// Run-mode overrides of the publisher package, set once from the command line before the first
// scene loads (the app wires --ads and --ab).
//   ads video   : videos are shown as full-screen placeholders (the default)
//   ads instant : a rewarded video answers true at once; no interstitial is ever due
//   ads none    : no video is ever ready: rewarded answers false at once, interstitial
//                 callbacks run at once
//   ab MapAndBonus=on|off : forces the answer of IsPlayerSample("MapAndBonus")

#include <optional>
#include <string>

namespace jw {

enum class AdsMode { Video, Instant, None };

struct PublisherConfig {
    static inline AdsMode ads = AdsMode::Video;
    static inline std::optional<bool> mapAndBonus;

    // "video" | "instant" | "none"; false on anything else (mode unchanged).
    static bool parseAds(const std::string& value);
    // "MapAndBonus=on" | "MapAndBonus=off"; false on anything else (unchanged).
    static bool parseAb(const std::string& value);
    static void reset() {
        ads = AdsMode::Video;
        mapAndBonus.reset();
    }
};

} // namespace jw
