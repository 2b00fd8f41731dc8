// Whole headless runs through `jaywalk sim`: the bot plays through the interface's controls.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string jaywalk() {
    if (const char* p = std::getenv("JW_JAYWALK")) return p;
    return std::string(JW_BINARY_DIR) + "/jaywalk";
}

// The JSON lines a sim run printed (the run must end cleanly).
std::vector<nlohmann::json> sim(const std::string& args) {
    const std::string cmd = jaywalk() + " sim " + args + " 2>/dev/null";
    std::vector<nlohmann::json> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p))
        if (line[0] == '{') out.push_back(nlohmann::json::parse(line));
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

// A level's traffic and the human bot's reactions come from the seed, the level and the try:
// what ran before it changes nothing, another seed meets other traffic. (A hop level: the
// ragdoll's look, and so its walk, follows the characters that earlier wins unlocked.)
TEST(WholeRun, ALevelPlaysTheSameWhateverRanBeforeIt) {
    const std::string opts = " --bot human --ads none --attempts 3 --seconds 60";
    const auto alone = sim("--levels 2-3 --seed 4" + opts);
    const auto after = sim("--levels 0-2,1-3,2-3 --seed 4" + opts);
    const auto other = sim("--levels 2-3 --seed 5" + opts);
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(after.size(), 3u);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(alone[0].dump(), after[2].dump());
    EXPECT_NE(alone[0]["seconds"], other[0]["seconds"]);
}

// Holding GO from later and later starts: a start far later than the level allows never leaves
// the kerb, and the option belongs to the reckless bot alone.
TEST(WholeRun, TheRecklessBotWaitsBeforeHoldingGo) {
    const auto late = sim("--levels 0-1 --bot reckless --wait 50 --ads none --seconds 20");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0]["result"], "timeout");
    EXPECT_EQ(late[0]["coins"], 0);
    const auto soon = sim("--levels 0-1 --bot reckless --wait 0 --ads none --seconds 20");
    ASSERT_EQ(soon.size(), 1u);
    EXPECT_NE(soon[0]["result"], "timeout");
}

TEST(WholeRun, HopTestWonByTheBotAndLostByTheRecklessOne) {
    auto won = sim("--levels HopTest --bot --ads instant --seconds 60");
    ASSERT_EQ(won.size(), 1u);
    EXPECT_EQ(won[0]["result"], "win");
    EXPECT_EQ(won[0]["level"], "HopTest");
    EXPECT_EQ(won[0]["player"], "hop");
    auto lost = sim("--levels HopTest --bot reckless --ads instant --seconds 60");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0]["result"], "fail");
}

TEST(WholeRun, StreetTestWonByTheBotAndLostByACarForTheRecklessOne) {
    auto won = sim("--levels StreetTest --bot --ads instant --seconds 120");
    ASSERT_EQ(won.size(), 1u);
    EXPECT_EQ(won[0]["result"], "win");
    EXPECT_GT(won[0]["coins"].get<int>(), 0) << "coins on the way";
    EXPECT_EQ(won[0]["player"], "ragdoll");
    auto lost = sim("--levels StreetTest --bot reckless --ads instant --seconds 60");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0]["result"], "fail");
}

// Seven levels from a fresh start cross the first country's end; the stored progress after the
// run names the level the run reports as next.
TEST(WholeRun, CountRunCrossesTheCountryBoundary) {
    // Its own folder: other builds may run this test at the same time.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("jaywalk_count_run_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto lines = sim("--count 7 --bot --ads instant --seconds 150 --data-dir " + dir.string());
    ASSERT_EQ(lines.size(), 8u);
    std::vector<std::string> levels;
    for (size_t i = 0; i < 7; ++i) levels.push_back(lines[i]["level"]);
    EXPECT_EQ(levels[0], "0-1");
    EXPECT_NE(std::find(levels.begin(), levels.end(), "1-1"), levels.end()) << "into the second country";
    const auto& next = lines[7];
    std::ifstream f(dir / "settings.json");
    ASSERT_TRUE(f);
    const auto stored = nlohmann::json::parse(f);
    const std::string storedNext = std::to_string(stored.value("LastLevelCountry", 0)) + "-" +
                                   std::to_string(stored.value("LastLevelPlayed_V2", 1));
    EXPECT_EQ(next["next"], storedNext);
    // The last level reported was won, so the next one follows it.
    if (lines[6]["result"] == "win") {
        EXPECT_EQ(next["scene"].get<int>(), lines[6]["scene"].get<int>() + 1);
    }
    std::filesystem::remove_all(dir);
}

TEST(WholeRun, NobodyPlayingTimesOut) {
    auto r = sim("--levels HopTest --seconds 3");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["result"], "timeout");
}

} // namespace
