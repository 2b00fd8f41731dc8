#pragma once
// The package's analytics record: one JSON object per line in analytics.jsonl next to the stored
// settings (nothing on disk while the settings live in memory). Lines are also kept in memory
// for tests and the bot. Nothing is recorded while the player has switched analytics off.

#include <string>
#include <vector>

namespace jw {

class Analytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    // <data dir>/analytics.jsonl, or empty when the stored settings are in memory.
    static std::string path();
    // Appends one line (unless analytics are off); false when it was not recorded.
    static bool record(const std::string& jsonLine);
    static const std::vector<std::string>& lines(); // this run's recorded lines
    static void clear();                            // forgets the in-memory lines
};

} // namespace jw
