/*
 * Stands a private directory tree in for the engine's asset root and swaps single files in it
 * between fuzz inputs. LLVMFuzzerInitialize runs setUp before the first input, and put relies on
 * that, since it builds its path from the folder name setUp stored. The scratch folder is separate
 * and is made on first request.
 */
#include "FuzzAssets.h"

#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace jw::fuzz {
namespace fs = std::filesystem;

namespace {

std::string makeDir(const char* what) {
    const char* shm = "/dev/shm";
    std::string tmpl = (fs::is_directory(shm) ? fs::path(shm) : fs::temp_directory_path()) /
                       (std::string("jaywalk-fuzz-") + what + "-XXXXXX");
    // mkdtemp fills in the XXXXXX in place, so tmpl holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

// Kept for the whole run (never destroyed: the clean-up at exit still reads them).
std::string& mirror() {
    static std::string& dir = *new std::string;
    return dir;
}

void removeAtExit() {
    std::error_code ec;
    // remove_all deletes symlinks without following them, so the shipped files stay.
    if (!mirror().empty()) fs::remove_all(mirror(), ec);
    fs::remove_all(scratchDir(), ec);
}

} // namespace

void setUp() {
    Log::setQuiet(true);
    if (!mirror().empty()) return;
    const fs::path shipped = Engine::get().assetRoot();
    mirror() = makeDir("assets");
    for (const auto& e : fs::recursive_directory_iterator(shipped)) {
        const fs::path rel = fs::relative(e.path(), shipped);
        // The iterator yields a folder before its contents, so each link's parent already exists.
        if (e.is_directory()) fs::create_directories(fs::path(mirror()) / rel);
        else fs::create_symlink(e.path(), fs::path(mirror()) / rel);
    }
    Engine::get().setAssetRoot(mirror());
    std::atexit(removeAtExit);
}

void put(const std::string& rel, const uint8_t* data, size_t size) {
    const fs::path p = fs::path(mirror()) / rel;
    std::error_code ec;
    // The link must go first: opening it for writing would follow it and overwrite the shipped
    // file.
    fs::remove(p, ec);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Assets::clearCache();
    Log::clear();
}

const std::string& scratchDir() {
    static const std::string& dir = *new std::string(makeDir("scratch"));
    return dir;
}

} // namespace jw::fuzz

// Every target starts the same way: the mirror made before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    jw::fuzz::setUp();
    return 0;
}
