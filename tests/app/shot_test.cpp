// `jaywalk shot` as the README uses it: a real window under a (virtual) X server, level 0-1, a
// PNG whose regions look like the game. Colour statistics, not exact pixels: software and
// hardware GL draw slightly differently.

#include "support/TempAssets.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace jw::test {
namespace {

struct Region {
    double grey = 0;   // share of unsaturated pixels: asphalt, kerbs, pavements
    double asphalt = 0; // of which dark: the road itself
    double bright = 0; // share of near-white pixels (interface cards, crossings)
    double vivid = 0;  // share of strongly coloured pixels (buttons, coins, sky)
    double lumaSpread = 0;
};

Region measure(const unsigned char* px, int w, int y0, int y1) {
    Region r;
    double sum = 0, sum2 = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
            const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            if (mx - mn < 32 && l > 40 && l < 235) r.grey += 1;
            if (mx - mn < 32 && l > 40 && l < 120) r.asphalt += 1;
            if (mn > 225) r.bright += 1;
            if (mx - mn > 90) r.vivid += 1;
            sum += l;
            sum2 += l * l;
            ++n;
        }
    r.grey /= double(n);
    r.asphalt /= double(n);
    r.bright /= double(n);
    r.vivid /= double(n);
    const double mean = sum / double(n);
    r.lumaSpread = std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
    return r;
}

TEST(Screenshot, LevelOneShowsTheInterfaceOverTheStreet) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (./dev test runs this under xvfb-run)";
    TempDir dir;
    const std::string out = dir.path() + "/shot.png";
    const char* exe = std::getenv("JW_JAYWALK");
    const std::string cmd = std::string(exe ? exe : "./build/jaywalk") +
                            " shot --level 0-1 --frames 30 --size 360x640 --out " + out + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    int w = 0, h = 0, channels = 0;
    unsigned char* px = stbi_load(out.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    const Region whole = measure(px, w, 0, h);
    const Region top = measure(px, w, 0, h / 8);          // settings button, counters
    const Region middle = measure(px, w, h * 3 / 10, h * 3 / 5); // the street ahead
    const Region bottom = measure(px, w, h * 5 / 6, h);   // the tap controls
    stbi_image_free(px);

    EXPECT_GT(whole.lumaSpread, 20) << "the picture is nearly blank";
    EXPECT_GT(top.bright, 0.01) << "no interface at the top";
    EXPECT_GT(middle.grey, 0.5) << "no street in the middle";
    EXPECT_GT(middle.asphalt, 0.1) << "no road in the middle";
    EXPECT_GT(bottom.vivid, 0.1) << "no tap controls at the bottom";
}

TEST(Screenshot, BadRequestsAreRefusedWithOneLine) {
    const char* exe = std::getenv("JW_JAYWALK");
    const std::string base = std::string(exe ? exe : "./build/jaywalk") + " shot ";
    for (const char* args :
         {"--level 7-7 --out /tmp/x.png", "--level 0-1 --size 12x34 --out /tmp/x.png",
          "--level 0-1 --out /nonexistent-dir/x.png", "--level Nowhere --out /tmp/x.png"}) {
        const int status = std::system((base + args + " >/dev/null 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    }
}

// A shot that fails writes nothing: no empty picture, sound or record, no leftover part files,
// and an older picture of the same name stays as it was.
TEST(Screenshot, AFailedShotLeavesNoFiles) {
    namespace fs = std::filesystem;
    // Level 0-1 that does not load: the window opens, the record has started, then the level fails.
    TempAssets broken;
    const fs::path real(JW_ASSET_DIR);
    broken.write("scenes/Level_0_1.scene.json",
                 R"({"objects":[{"id":1,"name":"X","components":[{"type":"Nope"}]}]})");
    for (const auto& e : fs::directory_iterator(real))
        if (e.path().filename() != "scenes")
            fs::create_symlink(e.path(), fs::path(broken.dir()) / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "scenes"))
        if (e.path().filename() != "Level_0_1.scene.json")
            fs::create_symlink(e.path(), fs::path(broken.dir()) / "scenes" / e.path().filename());
    struct Case {
        const char* what;
        std::string env;
        bool needsDisplay;
    } cases[] = {{"no display", "env -u DISPLAY", false},
                 {"a level that will not load", "JW_ASSETS=" + broken.dir(), true}};
    const char* exe = std::getenv("JW_JAYWALK");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsDisplay && !std::getenv("DISPLAY")) continue;
        TempDir dir;
        const std::string d = dir.path();
        { std::ofstream(d + "/shot.png") << "old"; }
        const std::string cmd = c.env + " " + std::string(exe ? exe : "./build/jaywalk") +
                                " shot --level 0-1 --frames 5 --out " + d + "/shot.png --audio " +
                                d + "/shot.wav --record " + d + "/shot.rec >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << cmd;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(d))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"shot.png"});
        std::ifstream in(d + "/shot.png");
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "old");
    }
}

TEST(Window, KeysAndClicksWinLevelOne) {
    // The bot plays 0-1 through the window's own events: clicks on the buttons, Up and Down held
    // for the tap controls, exactly the road a person's keyboard and mouse take. The win is
    // read back from the stored progress: the next run starts at 0-2.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (./dev test runs this under xvfb-run)";
    const char* exe = std::getenv("JW_JAYWALK");
    const std::string jaywalk = exe ? exe : "./build/jaywalk";
    TempDir data, pictures;
    const std::string play = jaywalk + " shot --level 0-1 --bot keys --frames 2400 --size 270x480 --data-dir " +
                             data.path() + " --out " + pictures.path() + "/end.png >/dev/null 2>&1";
    ASSERT_EQ(std::system(play.c_str()), 0);
    const std::string next = jaywalk + " sim --bot --count 1 --ads instant --data-dir " + data.path() + " 2>&1";
    FILE* p = popen(next.c_str(), "r");
    char line[256] = {0};
    ASSERT_TRUE(std::fgets(line, sizeof line, p));
    pclose(p);
    EXPECT_EQ(std::string(line).rfind("{\"level\":\"0-2\"", 0), 0u) << line;
}

} // namespace
} // namespace jw::test
