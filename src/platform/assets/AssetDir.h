#pragma once
// Where the game's data folder is, worked out from where the executable is, so that the same
// binary plays from its build folder, from any install prefix and from an unpacked package.
//
// In order, the first that holds build.json wins:
//   1. $JW_ASSETS, when set (taken as given, so a wrong one is reported rather than skipped);
//   2. <exe dir>/../share/games/jaywalk   (installed: <prefix>/games/jaywalk or <prefix>/bin/jaywalk)
//   3. the source tree's assets/          (only for an executable inside its own build folder)

#include <string>
#include <vector>

namespace jw {

struct AssetDirSearch {
    std::string dir;                // empty when nothing was found
    std::vector<std::string> tried; // every folder looked at, in order
    bool fromEnvironment = false;   // JW_ASSETS chose it
    // One line for the user when `dir` is empty or holds no build.json.
    std::string problem() const;
};

// The search itself, with every input given (tests run it on made-up layouts). `override` is
// the value of JW_ASSETS (null when unset); `buildDir` and `sourceAssets` are the build folder
// this binary was built in and its source tree's assets/ (empty: not known).
AssetDirSearch findAssetDir(const std::string& exeDir, const char* override, const std::string& buildDir,
                            const std::string& sourceAssets);

// The search for this process: SDL's idea of the executable's folder, the environment, and the
// folders this binary was built from.
AssetDirSearch findGameAssetDir();

} // namespace jw
