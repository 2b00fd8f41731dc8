#pragma once
// Running a command line the way a user's shell would, for tests of the real binary and tools.

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace jw::test {

struct ShellOutcome {
    int code;        // the exit code; -1 when the command did not exit by itself (a signal)
    std::string out; // stdout and stderr together
};

inline ShellOutcome shell(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A scene whose objects nest `depth` levels deep, one child each: the loaders' depth limits.
inline std::string nestedSceneJson(int depth) {
    std::string s = R"({"objects":[)";
    for (int i = 0; i < depth; ++i) s += R"({"id":)" + std::to_string(i + 1) + R"(,"name":"n","children":[)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

} // namespace jw::test
