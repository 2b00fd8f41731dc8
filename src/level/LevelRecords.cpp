/*
 * Keeps the best result per level and for endless runs in the settings store, holding no state of
 * its own. A win is compared with what best() returns, so damaged stored values are already
 * cleaned up, and a key is written only when it has to change. Stars and time are judged apart, so
 * one record can combine two different wins.
 */
#include "level/LevelRecords.h"

#include "platform/storage/Settings.h"

#include <algorithm>
#include <cmath>

namespace jw {

std::string LevelRecords::starsKey(int country, int level) {
    return "BestStars_" + std::to_string(country) + "_" + std::to_string(level);
}

std::string LevelRecords::timeKey(int country, int level) {
    return "BestTime_" + std::to_string(country) + "_" + std::to_string(level);
}

std::optional<LevelRecord> LevelRecords::best(int country, int level) {
    const std::string sk = starsKey(country, level), tk = timeKey(country, level);
    // Either key alone makes a record; with only stars stored, seconds comes back as 0.
    if (!Settings::HasKey(sk) && !Settings::HasKey(tk)) return std::nullopt;
    LevelRecord r;
    r.stars = std::clamp(Settings::GetInt(sk, 0), 0, 3);
    const float t = Settings::GetFloat(tk, 0);
    r.seconds = std::isfinite(t) && t > 0 ? t : 0;
    return r;
}

bool LevelRecords::recordWin(int country, int level, int stars, float seconds) {
    stars = std::clamp(stars, 0, 3);
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const auto was = best(country, level);
    bool better = !was;
    Settings::Batch batch;
    // A first win with 0 stars is still written, so the next best() finds a record.
    if (!was || stars > was->stars) {
        Settings::SetInt(starsKey(country, level), stars);
        better = better || stars > was->stars;
    }
    // A stored time of 0 is none at all (a damaged value), so any real time beats it.
    if (!was || was->seconds <= 0 || seconds < was->seconds) {
        Settings::SetFloat(timeKey(country, level), seconds);
        better = true;
    }
    return better;
}

int LevelRecords::endlessBest() {
    return std::max(0, Settings::GetInt(kEndlessBest, 0));
}

bool LevelRecords::recordEndless(int streets) {
    if (streets <= endlessBest()) return false;
    Settings::SetInt(kEndlessBest, streets);
    return true;
}

} // namespace jw
