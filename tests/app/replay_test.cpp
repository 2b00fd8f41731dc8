// Replays through the real executable: a recorded run played again in a new process gives the
// same results, and a replay that cannot give them is refused in one line with exit code 2.

#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace jw::test {
namespace {

struct Outcome {
    int code;
    std::string out; // stdout
    std::string err; // stderr
};

Outcome jaywalk(const std::string& args, const std::string& env = "") {
    const char* exe = std::getenv("JW_JAYWALK");
    TempDir d;
    const std::string errFile = d.path() + "/err";
    const std::string cmd = env + " " + std::string(exe ? exe : "./build/jaywalk") + " " + args + " 2>" + errFile;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = pclose(p);
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ss.str()};
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

size_t lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The human bot on a street level, with a retry after a fail: its presses, its reaction times
// and the retry all have to come back from the file for the results to match.
const char* kRun = "sim --levels 0-2,StreetTest --bot human --attempts 2 --seed 7 --ads none --seconds 40";

TEST(Replay, ARecordedRunPlaysBackToTheSameResults) {
    TempDir dir;
    const std::string file = dir.path() + "/run.jsonl";
    const Outcome live = jaywalk(std::string(kRun) + " --record " + file);
    ASSERT_EQ(live.code, 0) << live.err;
    ASSERT_EQ(lines(live.out), 2u) << live.out;
    const Outcome again = jaywalk("sim --replay " + file);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(std::hash<std::string>{}(again.out), std::hash<std::string>{}(live.out))
        << "live:\n" << live.out << "replayed:\n" << again.out;
    // The file holds the results too, and the bot's presses as pointer events.
    const std::string text = readAll(file);
    EXPECT_NE(text.find("\"ui\":[[1,"), std::string::npos);
    EXPECT_NE(text.find("\"result\""), std::string::npos);
}

TEST(Replay, AReplayThatCannotMatchIsRefusedInOneLine) {
    TempDir dir;
    const std::string file = dir.path() + "/run.jsonl";
    ASSERT_EQ(jaywalk("sim --levels 0-2 --bot human --seed 7 --ads none --seconds 20 --record " + file).code, 0);
    const std::string text = readAll(file);
    const size_t headerEnd = text.find('\n');
    const std::string header = text.substr(0, headerEnd);
    const std::string body = text.substr(headerEnd + 1);
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    const size_t versionAt = header.find("\"version\":\"");
    ASSERT_NE(versionAt, std::string::npos);
    const std::string version = header.substr(versionAt, header.find('"', versionAt + 11) + 1 - versionAt);
    // The first press of GO (the press before it is tap to play, which GO would stand in for),
    // left out: everything after it happens differently.
    const size_t tapToPlay = body.find(",\"ui\":");
    ASSERT_NE(tapToPlay, std::string::npos);
    const size_t firstUi = body.find(",\"ui\":", tapToPlay + 1);
    ASSERT_NE(firstUi, std::string::npos);
    // Half way, moved off a line's end if it falls on one, so that the cut is inside a line.
    size_t half = body.size() / 2;
    while (half > 0 && (body[half - 1] == '\n' || body[half] == '\n')) --half;
    std::string withoutTap = body;
    withoutTap.erase(firstUi, body.find('}', firstUi) - firstUi);
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"another version", replace(header, version, "\"version\":\"0.0.0-other\"") + "\n" + body, "made by jaywalk"},
        {"other level files", replace(header, "\"hash\":\"", "\"hash\":\"0") + "\n" + body, "other level files"},
        {"cut short", header + "\n" + body.substr(0, body.find('\n', body.size() / 2) + 1), "does not match"},
        {"cut in the middle of a line", header + "\n" + body.substr(0, half), "not a JSON object"},
        {"a press missing", header + "\n" + withoutTap, "does not match"},
        {"not a replay", "{\"level\":\"0-2\"}\n", "not a replay"},
        {"not JSON", "frames\n", "not a JSON object"},
    };
    for (const Case& c : cases) {
        const std::string f = dir.path() + "/bad.jsonl";
        writeAll(f, c.text);
        const Outcome r = jaywalk("sim --replay " + f);
        EXPECT_EQ(r.code, 2) << c.name << ": " << r.err;
        EXPECT_EQ(lines(r.err), 1u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST(Replay, ChangedLevelFilesAreNoticed) {
    // A copy of the shipped assets, recorded from, then one level file changed by a byte.
    TempDir dir;
    const std::string assets = dir.path() + "/assets";
    std::filesystem::copy(std::filesystem::current_path() / "assets", assets, std::filesystem::copy_options::recursive);
    const std::string env = "JW_ASSETS=" + assets;
    const std::string file = dir.path() + "/run.jsonl";
    ASSERT_EQ(jaywalk("sim --levels 0-2 --bot idle --ads none --seconds 5 --record " + file, env).code, 0);
    EXPECT_EQ(jaywalk("sim --replay " + file, env).code, 0);
    std::ofstream(assets + "/scenes/Level_0_2.scene.json", std::ios::app) << "\n";
    const Outcome r = jaywalk("sim --replay " + file, env);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("other level files"), std::string::npos) << r.err;
}

TEST(Replay, APictureFromAReplayIsThePictureOfTheRun) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (./dev test runs this under xvfb-run)";
    TempDir dir;
    const std::string file = dir.path() + "/run.jsonl", a = dir.path() + "/a.png", b = dir.path() + "/b.png";
    const Outcome live = jaywalk("shot --level 0-2 --frames 150 --size 270x480 --bot human --ads none --seed 4 --record " +
                                 file + " --out " + a);
    ASSERT_EQ(live.code, 0) << live.err;
    const Outcome again = jaywalk("shot --replay " + file + " --out " + b);
    ASSERT_EQ(again.code, 0) << again.err;
    const std::string first = readAll(a), second = readAll(b);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == second) << "the replayed picture differs from the run's";
    // The same run headless: a window's replay plays in the sim too.
    EXPECT_EQ(jaywalk("sim --replay " + file).code, 0);
}

} // namespace
} // namespace jw::test
