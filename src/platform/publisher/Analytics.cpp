#include "platform/publisher/Analytics.h"

#include "platform/core/Log.h"
#include "platform/publisher/SettingManager.h"
#include "platform/storage/Settings.h"

#include <cstdio>

namespace jw {

namespace {
std::vector<std::string>& mem() {
    static std::vector<std::string> v;
    return v;
}
} // namespace

std::string Analytics::path() {
    const std::string& s = Settings::path();
    if (s.empty()) return {};
    const size_t slash = s.rfind('/');
    return (slash == std::string::npos ? std::string(".") : s.substr(0, slash)) + "/" + kFileName;
}

bool Analytics::record(const std::string& jsonLine) {
    if (!SettingManager::analyticsEnabled()) return false;
    mem().push_back(jsonLine);
    const std::string p = path();
    if (p.empty()) return true;
    // Append and flush per line: a crash loses at most the line being written.
    if (FILE* f = std::fopen(p.c_str(), "ab")) {
        std::fputs(jsonLine.c_str(), f);
        std::fputc('\n', f);
        std::fflush(f);
        std::fclose(f);
    } else {
        Log::warnOnce("analytics-open", "analytics: cannot append to ", p);
    }
    return true;
}

const std::vector<std::string>& Analytics::lines() { return mem(); }
void Analytics::clear() { mem().clear(); }

} // namespace jw
