/*
 * Reads progress from the settings store and forces each value into a usable range without writing
 * anything back. The level, country and character reads share one clamping helper. The worn skin
 * has its own rule, which depends on the character index read first.
 */
#include "level/StoredProgress.h"

#include "level/StoredSettingsNameManager.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

#include <algorithm>
#include <limits>
#include <string>

namespace jw {

namespace {
int inRange(const std::string& key, int defaultValue, int lo, int hi) {
    const int v = Settings::GetInt(key, defaultValue);
    const int r = std::clamp(v, lo, hi);
    // The warning's id includes the value, so a different bad value under the same key is logged
    // again.
    if (r != v)
        Log::warnOnce("stored." + key + "." + std::to_string(v), "stored ", key, " is ", v,
                      ", outside ", lo, " to ", hi, "; read as ", r);
    return r;
}
// Room for the +1 of an advance or an unlock.
constexpr int kTop = std::numeric_limits<int>::max() - 1;
} // namespace

int StoredProgress::level() {
    return inRange(StoredSettingsNameManager::lastLevelPlayed, 1, 1, 5);
}

int StoredProgress::country(int countryCount) {
    // A count of 4 gives 0 to 3. A count of 0 must not give an upper end of -1, since std::clamp
    // needs lo <= hi.
    return inRange(StoredSettingsNameManager::lastLevelCountry, 0, 0,
                   countryCount > 0 ? countryCount - 1 : kTop);
}

int StoredProgress::charecterIndex() {
    return inRange(StoredSettingsNameManager::autoCharecterIndex, 0, 0, kTop);
}

int StoredProgress::wornSkin() {
    const int unlocked = charecterIndex();
    if (!Settings::HasKey(kWornSkin)) return unlocked;
    const int v = Settings::GetInt(kWornSkin, unlocked);
    return v >= 0 && v <= unlocked ? v : unlocked;
}

} // namespace jw
