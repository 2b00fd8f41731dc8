#pragma once
// The diagnostic log. Lines go to stderr (unless quiet) and are kept so tests can read them.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace jw {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    template <class... A> static void info(const A&... a) { write(LogLevel::Info, join(a...)); }
    template <class... A> static void warn(const A&... a) { write(LogLevel::Warning, join(a...)); }
    template <class... A> static void error(const A&... a) { write(LogLevel::Error, join(a...)); }

    // Warn only the first time `key` is seen, so a per-frame fault does not flood the log.
    template <class... A> static void warnOnce(std::string_view key, const A&... a) {
        if (firstTime(key)) write(LogLevel::Warning, join(a...));
    }

    static void write(LogLevel level, std::string line);
    static void setQuiet(bool quiet);    // keep lines but do not echo them
    static void setMinEcho(LogLevel l);  // echo only from this level up
    static const std::vector<std::string>& lines();
    static void clear();
    static bool contains(std::string_view needle);

private:
    static bool firstTime(std::string_view key);
    template <class... A> static std::string join(const A&... a) {
        std::ostringstream os;
        (os << ... << a);
        return os.str();
    }
};

} // namespace jw
