// `sim --view-trace FILE` through the real executable: what the player could see each frame, for
// checking the street's legibility from outside, without changing the run it watches.

#include "support/Shell.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace jw::test {
namespace {

std::string exe() {
    const char* e = std::getenv("JW_JAYWALK");
    return e ? e : JW_BINARY_DIR "/jaywalk";
}

std::vector<nlohmann::json> readLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(ViewTrace, WritesEveryFrameOfWhatThePlayerCouldSeeAndChangesNothingOfTheRun) {
    TempDir d;
    const std::string file = d.path() + "/trace.jsonl";
    // A level with a bus and two-way streets, the human bot at the controls (it reads the
    // markers), long enough for every car to come round its lane at least once.
    const std::string run =
        exe() + " sim --levels 0-4 --bot human --seed 2 --ads none --seconds 14 --quiet";
    const ShellOutcome plain = shell(run);
    const ShellOutcome traced = shell(run + " --view-trace " + file);
    ASSERT_EQ(plain.code, 0) << plain.out;
    ASSERT_EQ(traced.code, 0) << traced.out;
    EXPECT_EQ(traced.out, plain.out);
    ASSERT_NE(plain.out.find("\"level\":\"0-4\""), std::string::npos) << plain.out;

    const std::vector<nlohmann::json> frames = readLines(file);
    ASSERT_GT(frames.size(), 600u);
    std::set<int> ids;
    std::map<int, double> lastX;
    int laps = 0;
    size_t markerFrames = 0;
    double t = -1;
    for (const nlohmann::json& f : frames) {
        ASSERT_GT(f.at("t").get<double>(), t);
        t = f.at("t").get<double>();
        ASSERT_EQ(f.at("level"), "0-4");
        ASSERT_TRUE(f.at("over").is_boolean()) << "t=" << t;
        const auto p = f.at("player").at("pos").get<std::vector<float>>();
        const auto vp = f.at("camera").at("viewProj").get<std::vector<float>>();
        ASSERT_EQ(p.size(), 3u);
        ASSERT_EQ(vp.size(), 16u);
        // The camera frames the walker: its position lands inside the picture.
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = vp[r] * p[0] + vp[4 + r] * p[1] + vp[8 + r] * p[2] + vp[12 + r];
        ASSERT_GT(clip[3], 0);
        EXPECT_LT(std::abs(clip[0] / clip[3]), 1.0f) << "t=" << t;
        EXPECT_LT(std::abs(clip[1] / clip[3]), 1.0f) << "t=" << t;
        std::set<int> here;
        for (const nlohmann::json& c : f.at("cars")) {
            const int id = c.at("id");
            here.insert(id);
            const auto pos = c.at("pos").get<std::vector<float>>();
            const auto half = c.at("half").get<std::vector<float>>();
            const auto vel = c.at("vel").get<std::vector<float>>();
            ASSERT_EQ(pos.size(), 3u);
            ASSERT_EQ(vel.size(), 3u);
            ASSERT_EQ(half.size(), 3u);
            EXPECT_GT(half[2], half[0]); // a car is longer than it is wide
            // Cars drive along x, facing the way they go.
            const float yaw = c.at("yaw");
            EXPECT_GT(std::sin(yaw * 3.14159265f / 180) * vel[0], 0.0f)
                << "car " << id << " at t=" << t;
            if (auto it = lastX.find(id); it != lastX.end() && std::abs(pos[0] - it->second) > 3)
                ++laps;
            lastX[id] = pos[0];
        }
        if (ids.empty()) ids = here;
        EXPECT_EQ(here, ids) << "t=" << t;
        for (const nlohmann::json& m : f.at("markers")) {
            ++markerFrames;
            EXPECT_TRUE(m.at("side") == -1 || m.at("side") == 1);
            EXPECT_TRUE(m.at("z").is_number());
        }
    }
    EXPECT_GE(ids.size(), 5u);
    EXPECT_GT(laps, 0) << "no car came round its lane: the ids were not tried across a lap";
    EXPECT_GT(markerFrames, 0u);
}

TEST(ViewTrace, TheCheckerPassesTheGameAndCatchesMarkersOnTheWrongEdge) {
    if (shell("python3 --version").code != 0)
        GTEST_SKIP() << "no python3 for tools/check_view_trace.py";
    TempDir d;
    const std::string file = d.path() + "/trace.jsonl", flipped = d.path() + "/flipped.jsonl";
    // The human bot waits at a kerb of 2-5 while markers come and go.
    ASSERT_EQ(
        shell(
            exe() +
            " sim --levels 2-5 --bot human --seed 1 --ads none --seconds 12 --quiet --view-trace " +
            file)
            .code,
        0);
    const std::string checker = "python3 " JW_SOURCE_DIR "/tools/check_view_trace.py ";
    const ShellOutcome good = shell(checker + file + " --kerb 3");
    EXPECT_EQ(good.code, 0) << good.out;
    EXPECT_NE(good.out.find(": ok:"), std::string::npos) << good.out;
    // The same run with every marker moved to the other edge.
    std::ifstream in(file);
    std::ofstream out(flipped);
    size_t markers = 0;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json f = nlohmann::json::parse(line);
        for (auto& m : f["markers"]) {
            m["side"] = -m["side"].get<int>();
            ++markers;
        }
        out << f.dump() << "\n";
    }
    out.close();
    ASSERT_GT(markers, 0u);
    const ShellOutcome bad = shell(checker + flipped + " --kerb 3");
    EXPECT_EQ(bad.code, 1) << bad.out;
    EXPECT_NE(bad.out.find("whose cars come in by side"), std::string::npos) << bad.out;
}

TEST(ViewTrace, TheCheckerLeavesTheEndingOutButNotTheCarThatEndedIt) {
    if (shell("python3 --version").code != 0)
        GTEST_SKIP() << "no python3 for tools/check_view_trace.py";
    // A fixed camera showing x from -10 to 10 m; one car drives rightwards at 10 m/s along the
    // walker's lane (z = 0) from x = -40, out of the picture until t = 2.8 and past the walker
    // (x = 0) at t = 4. Never marked, it is a fault unless the level was over before it came.
    struct Case {
        const char* what;
        double overFrom;    // game seconds; past the end of the trace: never over
        bool markedOutside; // marked on its entry edge (the left) while out of the picture
        bool afterEndWrong; // markers on the wrong edge once the level is over
        int code;
        const char* says;
    } cases[] = {
        {"never over", 9, false, false, 1, "passes the player unseen and unmarked"},
        {"decided 1 s before it passes", 3.0, false, true, 0, ": ok:"},
        {"it strikes the walker", 3.8, false, false, 1, "passes the player unseen and unmarked"},
        {"it strikes the walker, marked", 3.8, true, false, 0, ": ok:"},
    };
    TempDir d;
    const std::string file = d.path() + "/ending.jsonl";
    for (const Case& c : cases) {
        std::ofstream out(file);
        for (int i = 0; i <= 50; ++i) {
            const double t = 0.1 * i, x = -40 + 10 * t;
            const bool over = t >= c.overFrom - 1e-9;
            nlohmann::json markers = nlohmann::json::array();
            if (!over && x + 2 < -10 && x + 2 > -40 + 12 && c.markedOutside)
                markers.push_back({{"side", -1}, {"z", 0}, {"seconds", (-2 - x) / 10}});
            if (over && c.afterEndWrong) markers.push_back({{"side", 1}, {"z", 0}, {"seconds", 1}});
            out << nlohmann::json{{"t", t},
                                  {"level", "0-1"},
                                  {"over", over},
                                  {"player", {{"pos", {0, 0, 0}}}},
                                  {"camera",
                                   {{"viewProj",
                                     {0.1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 1}}}},
                                  {"cars",
                                   {{{"id", 0},
                                     {"pos", {x, 0.8, 0}},
                                     {"half", {1, 0.8, 2}},
                                     {"yaw", 90},
                                     {"vel", {10, 0, 0}}}}},
                                  {"markers", markers}}
                       .dump()
                << "\n";
        }
        out.close();
        const ShellOutcome r = shell("python3 " JW_SOURCE_DIR "/tools/check_view_trace.py " + file);
        EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    }
}

TEST(ViewTrace, AFileThatCannotBeWrittenIsOneClearErrorBeforeTheRun) {
    const ShellOutcome r = shell(
        exe() + " sim --levels 0-1 --bot --seconds 2 --view-trace /nonexistent-dir/trace.jsonl");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("--view-trace"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/nonexistent-dir/trace.jsonl"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"result\""), std::string::npos) << r.out;
    const ShellOutcome scene =
        shell(exe() + " sim --scene StreetTest --seconds 1 --view-trace x.jsonl");
    EXPECT_EQ(scene.code, 2);
    EXPECT_NE(scene.out.find("--view-trace goes with --levels or --count"), std::string::npos)
        << scene.out;
}

} // namespace
} // namespace jw::test
