/*
 * Makes throw-away folders on disk for tests and, for TempAssets, points the engine's asset root
 * at one until destruction puts the former root back. The cache is cleared at each switch and
 * write, so stale reads cannot hide changed files. Nested TempAssets must end in reverse order,
 * since each restores the root it found.
 */
#include "support/TempAssets.h"

#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace jw::test {

namespace fs = std::filesystem;

static std::string makeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "jaywalk-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `tmpl` then holds the real name.
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

TempAssets::TempAssets() : dir_(makeTempDir()), previousRoot_(Engine::get().assetRoot()) {
    Engine::get().setAssetRoot(dir_);
    Assets::clearCache();
}

TempAssets::~TempAssets() {
    Engine::get().setAssetRoot(previousRoot_);
    Assets::clearCache();
    // With an error code a failed removal does not throw from the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void TempAssets::write(const std::string& rel, const std::string& text) {
    const fs::path p = fs::path(dir_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    Assets::clearCache();
}

std::string TempAssets::read(const std::string& rel) const {
    std::ifstream in(fs::path(dir_) / rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TempDir::TempDir() : path_(makeTempDir()) {}
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

} // namespace jw::test
