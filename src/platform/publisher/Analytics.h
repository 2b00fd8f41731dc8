#pragma once
// The package's analytics record: one JSON object per line in analytics.jsonl next to the stored
// settings (nothing on disk while the settings live in memory). Nothing is recorded while the
// player has switched analytics off.
//
// Bounded both ways, however long the game runs: the file is rotated once it reaches
// fileCapBytes() (the full file becomes analytics.jsonl.1, replacing the one before), and only
// the last kMaxKeptLines lines stay in memory (for tests and the bot). A line that cannot be
// written is warned about once per run; the game goes on without it.

#include <cstddef>
#include <string>
#include <vector>

namespace jw {

class Analytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr size_t kMaxKeptLines = 1000;
    static constexpr size_t kDefaultFileCapBytes = size_t(1) << 20;
    // <data dir>/analytics.jsonl, or empty when the stored settings are in memory.
    static std::string path();
    // Appends one line (unless analytics are off); false when it was not recorded, or recorded
    // in memory only because the file could not be written.
    static bool record(const std::string& jsonLine);
    static const std::vector<std::string>& lines(); // the last recorded lines, oldest first
    static void clear();                            // forgets the in-memory lines
    static size_t fileCapBytes();
    static void setFileCapBytes(size_t bytes); // tests; 0 puts back the default
};

} // namespace jw
