#pragma once
// What a player has achieved on each level, kept in the stored settings beside the progress:
// the most stars the progress slider gave on a win, and the shortest winning time.
//
// | Key             | Kind  | Absent      | Written by                                   |
// |-----------------|-------|-------------|----------------------------------------------|
// | "BestStars_C_N" | int   | no win yet  | a win with more stars than stored (0 to 3)   |
// | "BestTime_C_N"  | float | no win yet  | a win faster than stored (scaled seconds)    |
// | "EndlessBest"   | int   | 0           | an endless run that crossed more streets     |
//
// C is the country (from 0), N the level (1 to 5). The writes go inside the caller's batch, so a
// win's record lands in the same file replace as its advance.

#include <optional>
#include <string>

namespace jw {

struct LevelRecord {
    int stars = 0;
    float seconds = 0;
};

class LevelRecords {
public:
    LevelRecords() = delete;
    static std::string starsKey(int country, int level);
    static std::string timeKey(int country, int level);
    static constexpr const char* kEndlessBest = "EndlessBest";

    // The stored best of level C-N, empty before its first win. A stored value out of range
    // (hand-edited) reads as the nearest value in range.
    static std::optional<LevelRecord> best(int country, int level);
    // Keeps the better of the stored record and this win (more stars; shorter time, each on its
    // own). True when either improved, or when it is the level's first win.
    static bool recordWin(int country, int level, int stars, float seconds);

    static int endlessBest();
    // True when `streets` beats the stored best (which it then replaces).
    static bool recordEndless(int streets);
};

} // namespace jw
