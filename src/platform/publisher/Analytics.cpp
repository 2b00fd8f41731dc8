/*
 * Keeps report lines in a bounded in-process list and appends them to a file beside the stored
 * settings. record() checks the player's switch, keeps the line in memory, then passes it to
 * append(), which rotates the file when needed. The list and the byte cap are process-wide, held
 * as statics behind mem() and fileCap().
 */
#include "platform/publisher/Analytics.h"

#include "platform/core/Log.h"
#include "platform/publisher/SettingManager.h"
#include "platform/storage/Settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jw {

namespace {
std::vector<std::string>& mem() {
    static std::vector<std::string> v;
    return v;
}
size_t& fileCap() {
    static size_t cap = Analytics::kDefaultFileCapBytes;
    return cap;
}

void keep(const std::string& line) {
    auto& v = mem();
    // Dropping the older half at once keeps the cost of the bound per line constant.
    if (v.size() >= Analytics::kMaxKeptLines)
        v.erase(v.begin(), v.begin() + Analytics::kMaxKeptLines / 2);
    // With 1000 lines held, the erase leaves 500 and this push makes 501, so the size never passes
    // 1000.
    v.push_back(line);
}

int openForAppend(const std::string& p) {
    return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Appends `text` as one write, so a crash loses at most this line and never mixes two. A file
// that would grow past the cap is first moved to <path>.1.
bool append(const std::string& p, const std::string& text, std::string& why) {
    int fd = openForAppend(p);
    if (fd < 0) {
        why = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // With a cap of 100 bytes, 90 stored plus 10 new still fit, while 11 new ones rotate. An empty
    // file is never rotated, so a line longer than the cap is still written. If fstat fails, the
    // line is appended without a size check.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && size_t(st.st_size) + text.size() > fileCap()) {
        ::close(fd);
        if (::rename(p.c_str(), (p + ".1").c_str()) != 0) {
            why = std::string("cannot rotate it: ") + std::strerror(errno);
            return false;
        }
        // The rename freed the name, so O_CREAT starts an empty file here.
        fd = openForAppend(p);
        if (fd < 0) {
            why = std::string("cannot open it: ") + std::strerror(errno);
            return false;
        }
    }
    const ssize_t n = ::write(fd, text.data(), text.size());
    // Saved at once because close() may overwrite errno.
    const int writeErrno = errno;
    ::close(fd);
    if (n == ssize_t(text.size())) return true;
    why = n < 0 ? std::string("write failed: ") + std::strerror(writeErrno)
                : std::string("short write");
    return false;
}
} // namespace

std::string Analytics::path() {
    const std::string& s = Settings::path();
    if (s.empty()) return {};
    const size_t slash = s.rfind('/');
    // Settings at data/s.json give data/analytics.jsonl; a bare s.json gives ./analytics.jsonl.
    return (slash == std::string::npos ? std::string(".") : s.substr(0, slash)) + "/" + kFileName;
}

bool Analytics::record(const std::string& jsonLine) {
    if (!SettingManager::analyticsEnabled()) return false;
    keep(jsonLine);
    const std::string p = path();
    if (p.empty()) return true;
    std::string why;
    if (append(p, jsonLine + "\n", why)) return true;
    Log::warnOnce("analytics-write", "analytics: cannot write ", p, " (", why,
                  "); level reports are not saved");
    return false;
}

// Returns the live list, so later record() and clear() calls change what the caller sees.
const std::vector<std::string>& Analytics::lines() {
    return mem();
}
void Analytics::clear() {
    mem().clear();
}
size_t Analytics::fileCapBytes() {
    return fileCap();
}
void Analytics::setFileCapBytes(size_t bytes) {
    fileCap() = bytes ? bytes : kDefaultFileCapBytes;
}

} // namespace jw
