// The desktop config file: what it holds survives a save and a load, a bad file is set aside whole
// and the defaults used, keys of other versions are kept, and the XDG rules pick its place.

#include "app/UserConfig.h"
#include "platform/core/Log.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(UserConfig, RoundTripThroughANewFolder) {
    TempDir d;
    const std::string path = d.path() + "/a/b/jaywalk/config.json";
    EXPECT_EQ(UserConfig::load(path), UserConfig{}); // first run: nothing there, defaults, no file made
    EXPECT_FALSE(fs::exists(path));

    UserConfig c;
    c.windowSize = glm::ivec2(486, 864);
    c.windowPosition = glm::ivec2(-1200, 40); // a monitor left of the main one
    c.fullscreen = true;
    c.effectsVolume = 0.25f;
    c.musicVolume = 0;
    c.effects = false;
    std::string err;
    ASSERT_TRUE(c.save(path, &err)) << err;
    EXPECT_EQ(UserConfig::load(path), c);
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);

    // A window that was never placed stays unplaced.
    UserConfig bare;
    bare.musicVolume = 0.5f;
    ASSERT_TRUE(bare.save(path, &err)) << err;
    EXPECT_EQ(UserConfig::load(path), bare);
    EXPECT_EQ(readFile(path).find("window"), std::string::npos);
}

std::vector<std::string> asideCopies(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("config.json.broken-", 0) == 0) out.push_back(e.path().string());
    return out;
}

// A file that is no config object at all is moved aside whole, each damage under a name of its
// own, and the defaults are used.
TEST(UserConfig, AFileThatIsNoObjectIsMovedAsideUnderAUniqueName) {
    TempDir d;
    const std::string path = d.path() + "/config.json";
    size_t n = 0;
    for (const char* text : {"", "not json", "[1, 2]"}) {
        writeFile(path, text);
        EXPECT_EQ(UserConfig::load(path), UserConfig{}) << text;
        EXPECT_FALSE(fs::exists(path)) << text;
        const auto aside = asideCopies(d.path());
        ASSERT_EQ(aside.size(), ++n) << text; // an earlier copy is never overwritten
        bool found = false;
        for (const auto& a : aside) found = found || readFile(a) == text;
        EXPECT_TRUE(found) << text; // what the player wrote is still there
    }
}

// One bad value costs that key alone: the other keys are read, the file as found is copied aside
// once however often it is loaded, and the warning names the key.
TEST(UserConfig, OneBadValueCostsOnlyItsKey) {
    const std::pair<const char*, const char*> bad[] = {
        {"fullscreen", "1"},
        {"effects", "\"off\""},
        {"effectsVolume", "1.5"},
        {"effectsVolume", "\"loud\""},
        {"window", R"({"width": 500})"},
        {"window", R"({"width": 20, "height": 900})"},
        {"window", R"({"width": 500.5, "height": 900})"},
        {"window", R"({"x": 10})"},
        {"window", "[500, 900]"},
    };
    for (const auto& [key, value] : bad) {
        TempDir d;
        const std::string path = d.path() + "/config.json";
        const std::string text = std::string(R"({"musicVolume": 0.5, ")") + key + "\": " + value + "}";
        writeFile(path, text);
        for (int run = 0; run < 2; ++run) {
            Log::clear();
            const UserConfig c = UserConfig::load(path);
            EXPECT_FLOAT_EQ(c.musicVolume, 0.5f) << text;
            UserConfig expected;
            expected.musicVolume = 0.5f;
            EXPECT_EQ(c, expected) << text;
            EXPECT_TRUE(Log::contains(std::string(key) + ":")) << text;
        }
        EXPECT_EQ(readFile(path), text); // left in place until the next save
        const auto aside = asideCopies(d.path());
        ASSERT_EQ(aside.size(), 1u) << text;
        EXPECT_EQ(readFile(aside[0]), text);
    }
}

// A write killed before its rename leaves config.json.tmp-PID; the next load removes it.
TEST(UserConfig, AKilledWritesLeftoverIsRemovedAtTheNextLoad) {
    TempDir d;
    const std::string path = d.path() + "/config.json";
    writeFile(path, R"({"musicVolume": 0.25})");
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0); // a process id nobody has now
    const std::string leftover = path + ".tmp-" + std::to_string(child);
    writeFile(leftover, "{\"musicVol");
    EXPECT_FLOAT_EQ(UserConfig::load(path).musicVolume, 0.25f);
    EXPECT_FALSE(fs::exists(leftover));
}

TEST(UserConfig, KeysOfOtherVersionsAreKeptOnSave) {
    TempDir d;
    const std::string path = d.path() + "/config.json";
    writeFile(path, R"({"musicVolume": 0.5, "vsync": false, "future": {"a": [1, 2]}})");
    UserConfig c = UserConfig::load(path);
    EXPECT_FLOAT_EQ(c.musicVolume, 0.5f);
    c.fullscreen = true;
    ASSERT_TRUE(c.save(path));
    const std::string text = readFile(path);
    EXPECT_NE(text.find("\"vsync\": false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"future\""), std::string::npos) << text;
    EXPECT_TRUE(UserConfig::load(path).fullscreen);
}

TEST(UserConfig, ItsPlaceFollowsTheXdgRules) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/conf", "/home/p", "/x/conf/jaywalk/config.json"},
        {nullptr, "/home/p", "/home/p/.config/jaywalk/config.json"},
        {"relative/conf", "/home/p", "/home/p/.config/jaywalk/config.json"}, // relative: ignored
        {"", "/home/p", "/home/p/.config/jaywalk/config.json"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        if (c.xdg) setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else unsetenv("XDG_CONFIG_HOME");
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(UserConfig::defaultPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    if (home) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    // No home at all: saving says so instead of writing somewhere odd.
    std::string err;
    EXPECT_FALSE(UserConfig{}.save("", &err));
    EXPECT_NE(err.find("XDG_CONFIG_HOME"), std::string::npos);
}

// The game itself: a first window fits the screen, and what the player chose is there next time.
TEST(UserConfig, TheGameRemembersTheWindowAndFullScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (./dev test runs this under xvfb-run)";
    TempDir d;
    const char* exe = std::getenv("JW_JAYWALK");
    auto play = [&](const std::string& args) {
        const std::string cmd = "XDG_CONFIG_HOME=" + d.path() + " JW_AUDIO=none " + std::string(exe ? exe : "./build/jaywalk") +
                                " play --frames 3 --data-dir " + d.path() + "/data " + args + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return UserConfig::load(d.path() + "/jaywalk/config.json");
    };
    const UserConfig first = play("");
    ASSERT_TRUE(first.windowSize);
    EXPECT_NEAR(double(first.windowSize->x) / first.windowSize->y, 9.0 / 16.0, 0.01);
    EXPECT_FALSE(first.fullscreen);
    EXPECT_EQ(play("--size 300x500").windowSize, glm::ivec2(300, 500));
    const UserConfig full = play("--fullscreen");
    EXPECT_TRUE(full.fullscreen);
    EXPECT_EQ(full.windowSize, glm::ivec2(300, 500)); // the windowed size waits for its return
    EXPECT_TRUE(play("").fullscreen);                // remembered
    const UserConfig back = play("--windowed");
    EXPECT_FALSE(back.fullscreen);
    EXPECT_EQ(back.windowSize, glm::ivec2(300, 500));
    // The settings panel's sound choices go through the mixer and come back as they were.
    UserConfig sound = back;
    sound.effects = false;
    sound.effectsVolume = 0.5f;
    sound.musicVolume = 0.25f;
    ASSERT_TRUE(sound.save(d.path() + "/jaywalk/config.json"));
    const UserConfig kept = play("");
    EXPECT_FALSE(kept.effects);
    EXPECT_FLOAT_EQ(kept.effectsVolume, 0.5f);
    EXPECT_FLOAT_EQ(kept.musicVolume, 0.25f);
}

} // namespace
} // namespace jw::test
