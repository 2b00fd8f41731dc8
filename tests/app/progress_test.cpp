// Stored progress through whole runs of the real executable: a run killed at each of its writes in
// turn, a run whose saves fail, and what `sim` says about either on stdout, stderr and in its exit
// code.

#include "platform/storage/Settings.h"
#include "support/TempAssets.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace jw::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome {
    int code = -1;   // exit code
    std::string out; // stdout
    std::string err; // stderr
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `prefix` is shell set-up for the executable alone (an environment, a limit). Its stderr goes
// through a pipe, so that a file size limit does not silence it too.
Outcome jaywalk(const std::string& args, const std::string& prefix = "") {
    const char* exe = std::getenv("JW_JAYWALK");
    TempDir tmp;
    const std::string errFile = tmp.path() + "/stderr", codeFile = tmp.path() + "/code";
    const std::string cmd =
        "{ { ( " + prefix + " exec " + std::string(exe ? exe : "./build/jaywalk") + " " + args +
        " 2>&1 1>&3 3>&- ); echo $? >" + codeFile + "; } | cat >" + errFile + "; } 3>&1";
    FILE* p = popen(("sh -c '" + cmd + "'").c_str(), "r");
    Outcome r;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    pclose(p);
    r.code = std::atoi(readFile(codeFile).c_str());
    r.err = readFile(errFile);
    return r;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

std::string lastLine(const std::string& s) {
    const auto v = lines(s);
    return v.empty() ? "<no output>" : v.back();
}

std::string firstLine(const std::string& s) {
    const auto v = lines(s);
    return v.empty() ? "<no output>" : v.front();
}

// The stored progress of a settings file, as "C-N index fill".
std::string progressIn(const std::string& file) {
    const json j = json::parse(readFile(file));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%d %d %.2f", j.value("LastLevelCountry", 0),
                  j.value("LastLevelPlayed_V2", 1), j.value("AutoCharecterIndex", 0),
                  j.value("CurrentCharecterFill", 0.0));
    return buf;
}

// Two levels from level 5 of the first country with the unlock meter nearly full: the win stores
// the next country and the next character together, the next level's win level 2. A kill
// just before any of the run's writes must leave one of these states, never a mix, and never an
// earlier one than a kill at an earlier write left.
TEST(ProgressKill, AWriterKilledAtEachWriteLeavesTheOldOrTheNewState) {
    const std::string seed = R"({"CurrentCharecterFill": 0.99, "LastLevelPlayed_V2": 5})";
    // The win's advance and the meter's credit are one write: "1-1 0 0.99" is never stored.
    // Each win's coins are in the meter from the same write as its advance.
    const std::vector<std::string> states = {"0-5 0 0.99", "1-1 1 0.00", "1-2 1 0.17"};
    const std::string args =
        "sim --count 2 --bot --ads instant --ab MapAndBonus=on --quiet --data-dir ";
    size_t reached = 0;
    int kills = 0;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        TempDir data;
        std::ofstream(data.path() + "/settings.json") << seed;
        const Outcome r = jaywalk(args + data.path(), "JW_TEST_KILL_AT_WRITE=" + std::to_string(n));
        const std::string now = progressIn(data.path() + "/settings.json");
        const auto at = std::find(states.begin(), states.end(), now);
        ASSERT_NE(at, states.end()) << "stored " << now << "\n" << r.out << r.err;
        EXPECT_GE(size_t(at - states.begin()), reached) << now;
        reached = size_t(at - states.begin());
        // The first win's record goes in the same write as its advance.
        const json stored = json::parse(readFile(data.path() + "/settings.json"));
        EXPECT_EQ(stored.contains("BestStars_0_5"), at != states.begin()) << stored.dump();
        EXPECT_EQ(stored.contains("BestTime_0_5"), at != states.begin()) << stored.dump();
        if (r.code == 0) { // the run had fewer writes: it finished
            EXPECT_EQ(now, states.back());
            EXPECT_EQ(lastLine(r.out), R"({"next":"1-2","scene":7})");
            break;
        }
        ASSERT_EQ(r.code, 137) << r.out << r.err;
        ++kills;
        // What the dead writer left behind is cleaned up by the next start.
        ASSERT_TRUE(Settings::open(data.path()));
        Settings::openInMemory();
        for (const auto& e : fs::directory_iterator(data.path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_GE(kills, 2); // the first win's write and the next one's were each hit
    EXPECT_EQ(reached, states.size() - 1);
}

// The disk refuses every write (a file size limit of 0 bytes behaves as a full disk): the old file
// stays byte for byte, stderr names the failed save, the `next` line names what the file holds,
// and the exit code says the run did not do all it had to.
// A stored level outside 1 to 5 boots the first scene, with one warning naming the key; the win
// then moves on from the stored pair read in range, as the level strip reads it.
TEST(ProgressBoot, AStoredLevelOutOfRangeBootsSceneOne) {
    struct Case {
        int level;
        const char* next;
    } cases[] = {{0, R"({"next":"1-2","scene":7})"}, {6, R"({"next":"2-1","scene":11})"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored level " + std::to_string(c.level));
        TempDir data;
        std::ofstream(data.path() + "/settings.json")
            << R"({"LastLevelCountry":1,"LastLevelPlayed_V2":)" << c.level << "}";
        const Outcome r = jaywalk("sim --count 1 --bot --ads instant --data-dir " + data.path());
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const json played = json::parse(firstLine(r.out));
        EXPECT_EQ(played["scene"], 1);
        EXPECT_EQ(played["level"], "0-1");
        EXPECT_EQ(lastLine(r.out), c.next);
        EXPECT_NE(r.err.find("stored LastLevelPlayed_V2 is " + std::to_string(c.level) +
                             ", outside 1 to 5; booting scene 1"),
                  std::string::npos)
            << r.err;
    }
}

TEST(ProgressSave, AFailedSaveIsReportedAndNotClaimed) {
    TempDir data;
    const std::string file = data.path() + "/settings.json";
    const std::string before = "{\n  \"LastLevelPlayed_V2\": 5,\n  \"Sound\": 1\n}\n";
    std::ofstream(file) << before;
    const std::string full = "trap \"\" XFSZ; ulimit -f 0;";
    const std::string args = "sim --count 1 --bot --ads instant --data-dir " + data.path();

    const Outcome r = jaywalk(args, full);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(firstLine(r.out).rfind(R"({"level":"0-5","scene":5,"player":"ragdoll","result":"win")", 0), 0u) << r.out;
    EXPECT_EQ(lastLine(r.out), R"({"next":"0-5","scene":5})");
    EXPECT_NE(r.err.find("jaywalk sim: progress not saved to " + file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warning: settings: could not save"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warning: analytics: cannot write"), std::string::npos) << r.err;
    for (const auto& e : fs::directory_iterator(data.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // --quiet hides the warnings, not the failure.
    const Outcome quiet = jaywalk(args + " --quiet", full);
    EXPECT_EQ(quiet.code, 1);
    EXPECT_EQ(lines(quiet.err).size(), 1u) << quiet.err;
    EXPECT_EQ(quiet.err.rfind("jaywalk sim: progress not saved to " + file, 0), 0u) << quiet.err;

    // With room again the same run stores and claims the win.
    const Outcome ok = jaywalk(args);
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(lastLine(ok.out), R"({"next":"1-1","scene":6})");
    EXPECT_EQ(progressIn(file), "1-1 0 0.50"); // the win's coins are in the meter with it
}

// Warnings reach stderr unless --quiet; stdout keeps only the result lines.
TEST(ProgressSave, WarningsShowUnlessQuiet) {
    TempDir data;
    std::ofstream(data.path() + "/settings.json") << R"({"LastLevelPlayed_V2": 6, "Sound": "on"})";
    const std::string args = "sim --count 1 --bot --ads instant --data-dir " + data.path();
    const Outcome loud = jaywalk(args);
    EXPECT_EQ(loud.code, 0) << loud.err;
    EXPECT_NE(loud.err.find("warning: settings: "), std::string::npos)
        << loud.err; // "Sound" set aside
    EXPECT_NE(loud.err.find("warning: stored LastLevelPlayed_V2 is 6"), std::string::npos)
        << loud.err;
    // Level 6 boots scene 1; the win moves on from level 5 read in range, to the next country.
    EXPECT_EQ(firstLine(loud.out).rfind(R"({"level":"0-1","scene":1,)", 0), 0u) << loud.out;
    EXPECT_EQ(lastLine(loud.out), R"({"next":"1-1","scene":6})");
    for (const auto& l : lines(loud.out))
        EXPECT_EQ(l.front(), '{') << l;

    std::ofstream(data.path() + "/settings.json") << R"({"LastLevelPlayed_V2": 6})";
    const Outcome quiet = jaywalk(args + " --quiet");
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");
}

// A level that cannot be loaded ends the run with code 2 and the loader's one line, in both the
// level list and the booting mode.
TEST(ProgressSave, ASceneThatFailsToLoadEndsTheRunWithCode2) {
    TempAssets assets;
    const fs::path real(JW_ASSET_DIR);
    for (const auto& e : fs::directory_iterator(real))
        fs::create_symlink(e.path(), fs::path(assets.dir()) / e.path().filename());
    fs::remove(fs::path(assets.dir()) / "scenes");
    fs::create_directory(fs::path(assets.dir()) / "scenes");
    for (const auto& e : fs::directory_iterator(real / "scenes"))
        fs::create_symlink(e.path(), fs::path(assets.dir()) / "scenes" / e.path().filename());
    fs::remove(fs::path(assets.dir()) / "scenes/Level_0_2.scene.json");
    assets.write("scenes/Level_0_2.scene.json",
                 R"({"objects":[{"id":1,"name":"X","components":[{"type":"Nope"}]}]})");
    const std::string env = "JW_ASSETS=" + assets.dir();
    TempDir data;
    for (const std::string& args :
         std::vector<std::string>{"sim --levels 0-1,0-2 --bot --ads instant",
                                  "sim --count 3 --bot --ads instant --data-dir " + data.path()}) {
        SCOPED_TRACE(args);
        const Outcome r = jaywalk(args, env);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("scenes/Level_0_2.scene.json: /objects/0/components/0/type: unknown "
                             "component 'Nope'"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(lines(r.out).size(), 1u) << r.out; // level 0-1 only: nothing about 0-2
    }
}

} // namespace
} // namespace jw::test
