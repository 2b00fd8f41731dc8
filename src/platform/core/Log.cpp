/*
 * Echoes lines to stderr by level and keeps them in one shared state made on first use, so a line
 * held back from stderr can still be searched.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace jw {
namespace {
struct LogState {
    std::vector<std::string> lines;
    std::set<std::string, std::less<>> onceKeys;
    bool quiet = false;
    LogLevel minEcho = LogLevel::Info;
};
LogState& state() {
    static LogState s;
    return s;
}
constexpr size_t kMaxKept = 10000;
// Loaders on worker threads (sounds, fonts, images read ahead) warn too.
std::mutex g_mutex;
} // namespace

void Log::write(LogLevel level, std::string line) {
    const std::lock_guard lock(g_mutex);
    auto& s = state();
    if (!s.quiet && level >= s.minEcho) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
    }
    // At 10000 lines the oldest 5000 go at once, so most writes need not shift the list.
    if (s.lines.size() >= kMaxKept) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKept / 2);
    s.lines.push_back(std::move(line));
}

void Log::setQuiet(bool quiet) { state().quiet = quiet; }
void Log::setMinEcho(LogLevel l) { state().minEcho = l; }
const std::vector<std::string>& Log::lines() { return state().lines; }
void Log::clear() {
    state().lines.clear();
    // The seen keys go too, so warnOnce warns again for them.
    state().onceKeys.clear();
}
bool Log::contains(std::string_view needle) {
    for (const auto& l : state().lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}
bool Log::firstTime(std::string_view key) {
    const std::lock_guard lock(g_mutex);
    // emplace inserts and reports in one locked step, so of two threads with the same new key just
    // one gets true.
    return state().onceKeys.emplace(key).second;
}

} // namespace jw
