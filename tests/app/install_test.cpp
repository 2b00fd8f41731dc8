// `cmake --install` into a throw-away prefix, then the installed game as a player's desktop and a
// packager's tools see it: the files in Debian's places, valid desktop entry and metainfo, and a
// binary that plays with its source tree out of reach.

#include "support/TempAssets.h"

#include "support/Shell.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

using Outcome = ShellOutcome;

// Installs the built game once and lets several tests look at the result. The fixture `Installed`
// holds the temporary folder, the prefix and the outcome of the install as static state; the tests
// read files below that prefix or run tools and the installed binary on them. They add nothing
// inside the prefix, so their order does not matter. `have` lets checks that need outside tools be
// left out where those are absent.
bool have(const char* tool) { return shell(std::string("command -v ") + tool).code == 0; }

// A file that cannot be opened reads as an empty string, which then fails the caller's comparison
// rather than throwing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& p) {
    const std::string s = readFile(p);
    // 24 bytes are the 8 of the signature, 8 of the first chunk's length and type, and 4 each for
    // width and height. A shorter or different file gives {0, 0}, which no expected size equals.
    if (s.size() < 24 || s.compare(1, 3, "PNG") != 0) return {0, 0};
    // PNG numbers are big-endian: bytes 0, 0, 1, 0 make 256. The cast to unsigned char keeps a
    // byte of 0x80 or more from turning negative and setting the bits above it.
    auto be = [&](size_t i) {
        return int((unsigned char)s[i]) << 24 | int((unsigned char)s[i + 1]) << 16 | int((unsigned char)s[i + 2]) << 8 |
               int((unsigned char)s[i + 3]);
    };
    return {be(16), be(20)};
}

class Installed : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The outcome is only stored here, and `SetUp` judges
    // it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        prefix_ = dir_->path() + "/prefix";
        install_ = shell("cmake --install " JW_BINARY_DIR " --prefix " + prefix_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure in `SetUp` keeps the test body from running, so a failed install shows its
    // own output instead of a list of absent files.
    void SetUp() override { ASSERT_EQ(install_.code, 0) << install_.out; }

    // Static because GoogleTest makes a new fixture object for each test, while the install is to
    // be shared.
    static TempDir* dir_;
    static std::string prefix_;
    static Outcome install_;
};
TempDir* Installed::dir_ = nullptr;
std::string Installed::prefix_;
Outcome Installed::install_;

TEST_F(Installed, EverythingIsInDebiansPlacesForGames) {
    const fs::path p = prefix_;
    for (const char* f : {"games/jaywalk", "share/games/jaywalk/build.json", "share/games/jaywalk/icons/jaywalk_64.png",
                          "share/applications/org.jaywalk.Jaywalk.desktop", "share/metainfo/org.jaywalk.Jaywalk.metainfo.xml",
                          "share/man/man6/jaywalk.6.gz", "share/doc/jaywalk/copyright"})
        EXPECT_TRUE(fs::is_regular_file(p / f)) << f;
    for (int px : {64, 128, 256, 512}) {
        const fs::path icon = p / "share/icons/hicolor" / (std::to_string(px) + "x" + std::to_string(px)) / "apps" /
                              "org.jaywalk.Jaywalk.png";
        // Reads the size from the image itself, so a picture of another size put in the 64x64
        // folder is noticed.
        EXPECT_EQ(pngSize(icon), std::make_pair(px, px)) << icon;
    }
    const std::string desktop = readFile(p / "share/applications/org.jaywalk.Jaywalk.desktop");
    // The newlines on both sides demand the complete line. The prefix is a fresh temporary folder,
    // so the path can only have been filled in for this install.
    const std::string exec = "\nExec=" + prefix_ + "/games/jaywalk\n";
    for (const std::string& line : {exec, std::string("\nIcon=org.jaywalk.Jaywalk\n"), std::string("\nCategories=Game;ActionGame;\n")})
        EXPECT_NE(desktop.find(line), std::string::npos) << line << " in\n" << desktop;
    const std::string licence = readFile(p / "share/doc/jaywalk/copyright");
    for (const char* notice : {"License: MIT", "DejaVu", "Dear ImGui", "stb", "Bullet", "SDL2", "nlohmann-json", "GLM", "libepoxy"})
        EXPECT_NE(licence.find(notice), std::string::npos) << notice;
}

TEST_F(Installed, TheDesktopEntryAndMetainfoValidate) {
    if (!have("desktop-file-validate") || !have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-utils and appstream are not installed (./dev test installs them)";
    const Outcome d = shell("desktop-file-validate " + prefix_ + "/share/applications/org.jaywalk.Jaywalk.desktop");
    EXPECT_EQ(d.code, 0) << d.out;
    // Exit code 0 is not enough here: a remark that is no error must not appear either.
    EXPECT_EQ(d.out, "");
    const Outcome m = shell("appstreamcli validate --no-net " + prefix_ + "/share/metainfo/org.jaywalk.Jaywalk.metainfo.xml");
    EXPECT_EQ(m.code, 0) << m.out;
    if (have("man")) {
        // The page itself goes to /dev/null, which leaves only the warnings to be compared with an
        // empty string. The fixed width keeps line breaking the same on every terminal.
        const Outcome page = shell("MANWIDTH=100 man --warnings -l " + prefix_ + "/share/man/man6/jaywalk.6.gz >/dev/null");
        EXPECT_EQ(page.code, 0) << page.out;
        EXPECT_EQ(page.out, "") << "roff warnings";
    }
}

TEST_F(Installed, TheInstalledBinaryPlaysFromAnywhereOnItsOwnData) {
    // Started from /, with no hint where the data is: it must find <prefix>/share/games/jaywalk.
    const std::string data = dir_->path() + "/progress";
    const Outcome r = shell("cd / && env -u JW_ASSETS JW_AUDIO=none " + prefix_ +
                            "/games/jaywalk sim --count 1 --bot --ads instant --data-dir " + data);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.rfind("{\"level\":\"0-1\",\"scene\":1,\"player\":\"ragdoll\",\"result\":\"win\"", 0), 0u) << r.out;
    EXPECT_TRUE(fs::is_regular_file(data + "/settings.json"));
}

} // namespace
} // namespace jw::test
