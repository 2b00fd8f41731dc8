#include "platform/assets/AssetDir.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace jw {
namespace fs = std::filesystem;

namespace {

bool holdsGameData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "build.json", ec);
}

// Symbolic links and "a/../b" resolved, so that a build folder reached through a link still
// counts as the build folder.
fs::path canonicalOr(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

bool isInside(const fs::path& dir, const fs::path& root) {
    const fs::path d = canonicalOr(dir), r = canonicalOr(root);
    auto di = d.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++di) {
        if (ri->empty()) continue; // a trailing slash
        if (di == d.end() || *di != *ri) return false;
    }
    return true;
}

} // namespace

std::string AssetDirSearch::problem() const {
    if (fromEnvironment) return "JW_ASSETS=" + dir + ": no build.json there (it names the game's data folder)";
    std::string list;
    for (const auto& t : tried) list += (list.empty() ? "" : ", ") + t;
    return "no game data found (looked in " + (list.empty() ? std::string("no folder") : list) +
           "); set JW_ASSETS to the folder that holds build.json";
}

AssetDirSearch findAssetDir(const std::string& exeDir, const char* override, const std::string& buildDir,
                            const std::string& sourceAssets) {
    AssetDirSearch s;
    if (override && *override) {
        s.dir = override;
        s.tried.push_back(s.dir);
        s.fromEnvironment = true;
        return s;
    }
    std::vector<fs::path> candidates;
    if (!exeDir.empty()) candidates.push_back(fs::path(exeDir) / ".." / "share" / "games" / "jaywalk");
    // The compiled-in source path is trusted only from inside the build folder: a copied or
    // installed binary must never quietly read some checkout that happens to still exist.
    if (!exeDir.empty() && !buildDir.empty() && !sourceAssets.empty() && isInside(exeDir, buildDir))
        candidates.push_back(sourceAssets);
    for (const auto& c : candidates) {
        const fs::path p = canonicalOr(c);
        s.tried.push_back(p.string());
        if (holdsGameData(p)) {
            s.dir = p.string();
            return s;
        }
    }
    return s;
}

AssetDirSearch findGameAssetDir() {
    std::string exeDir;
    if (char* base = SDL_GetBasePath()) {
        exeDir = base;
        SDL_free(base);
    }
#if defined(JW_BUILD_DIR) && defined(JW_SOURCE_ASSETS)
    const std::string buildDir = JW_BUILD_DIR, sourceAssets = JW_SOURCE_ASSETS;
#else
    const std::string buildDir, sourceAssets;
#endif
    return findAssetDir(exeDir, std::getenv("JW_ASSETS"), buildDir, sourceAssets);
}

} // namespace jw
