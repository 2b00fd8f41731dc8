// Finding the data folder from where the executable is, on made-up install and build layouts.

#include "platform/assets/AssetDir.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace jw::test {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders too. The stream is a temporary, so the file is written and closed
// when the statement ends.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "{}";
}

// weakly_canonical resolves links and ".." and also accepts a path whose last parts do not exist,
// which the check on the failure message needs.
std::string canon(const fs::path& p) { return fs::weakly_canonical(p).string(); }

TEST(AssetDir, FoundFromTheExecutablesFolderInEveryLayout) {
    TempDir t;
    const fs::path root = t.path();
    touch(root / "prefix/share/games/jaywalk/build.json");
    fs::create_directories(root / "prefix/games");
    fs::create_directories(root / "prefix/bin");
    touch(root / "src/assets/build.json");
    fs::create_directories(root / "src/build/bench");
    fs::create_directories(root / "elsewhere");
    // These stand for the build and source folders a binary remembers from its build. The source
    // assets count only when the executable lies in that build folder or below it.
    const std::string src = (root / "src/assets").string(), build = (root / "src/build").string();

    struct Case {
        const char* exeDir;
        const char* expected; // relative to root; "" for nothing found
    } cases[] = {
        {"prefix/games", "prefix/share/games/jaywalk"},
        {"prefix/bin", "prefix/share/games/jaywalk"},
        {"prefix/games/", "prefix/share/games/jaywalk"}, // SDL's folder ends with a slash
        {"src/build", "src/assets"},
        {"src/build/bench", "src/assets"},
        // A copied binary never reads the checkout it was built in, even though it still exists.
        {"elsewhere", ""},
        {"src", ""},
    };
    // The null argument means the environment variable is unset. For prefix/bin the search goes up
    // one folder and down into share/games/jaywalk; src/build/bench has no such folder beside it
    // and falls back to src/assets.
    for (const Case& c : cases) {
        const AssetDirSearch s = findAssetDir((root / c.exeDir).string(), nullptr, build, src);
        // An empty expected string starts with its terminator, so the test picks an empty result
        // instead of the root folder itself.
        EXPECT_EQ(s.dir, *c.expected ? canon(root / c.expected) : std::string()) << c.exeDir;
        EXPECT_FALSE(s.fromEnvironment);
        if (s.dir.empty()) {
            // When nothing is found, the message has to name the installed location that was tried
            // and the variable that overrides it.
            EXPECT_NE(s.problem().find(canon(root / c.exeDir / "../share/games/jaywalk")), std::string::npos)
                << s.problem();
            EXPECT_NE(s.problem().find("JW_ASSETS"), std::string::npos);
        }
    }
}

TEST(AssetDir, InstalledDataWinsOverTheSourceTreeAndAFolderWithoutBuildListIsSkipped) {
    TempDir t;
    const fs::path root = t.path();
    touch(root / "src/assets/build.json");
    fs::create_directories(root / "src/share/games/jaywalk"); // no build.json: not game data
    const AssetDirSearch s =
        findAssetDir((root / "src/build").string(), nullptr, (root / "src/build").string(), (root / "src/assets").string());
    EXPECT_EQ(s.dir, canon(root / "src/assets"));
    // Both candidates are recorded, the rejected share folder as well as the source assets that
    // were accepted.
    ASSERT_EQ(s.tried.size(), 2u);

    // The same search now finds a build list in the share folder, and the result changes although
    // the source assets are still there.
    touch(root / "src/share/games/jaywalk/build.json");
    EXPECT_EQ(findAssetDir((root / "src/build").string(), nullptr, (root / "src/build").string(),
                           (root / "src/assets").string())
                  .dir,
              canon(root / "src/share/games/jaywalk"));
}

TEST(AssetDir, TheEnvironmentOverridesAndIsTakenAsGiven) {
    TempDir t;
    // Valid installed data lies within reach, so the override is seen to win over a folder that
    // would otherwise be found.
    touch(fs::path(t.path()) / "share/games/jaywalk/build.json");
    const AssetDirSearch s = findAssetDir(t.path() + "/games", "/no/such/folder", "", "");
    // The given path comes back unchanged even though it does not exist; the missing build list is
    // reported only through problem().
    EXPECT_EQ(s.dir, "/no/such/folder");
    EXPECT_TRUE(s.fromEnvironment);
    EXPECT_EQ(s.problem(), "JW_ASSETS=/no/such/folder: no build.json there (it names the game's data folder)");
    // An empty value counts as unset.
    EXPECT_EQ(findAssetDir(t.path() + "/games", "", "", "").dir, canon(fs::path(t.path()) / "share/games/jaywalk"));
}

} // namespace
} // namespace jw::test
