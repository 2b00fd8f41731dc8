// The stored settings file as the game finds it at start: read, every key asked for, and the
// folder emptied again (a damaged file is moved aside next to it).

#include "FuzzAssets.h"

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    namespace fs = std::filesystem;
    const std::string& dir = fuzz::scratchDir();
    std::ofstream(dir + "/" + Settings::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Settings::open(dir);
    for (const char* k : {"AutoCharecterIndex", "CurrentCharecterFill", "LastLevelPlayed_V2", "LastLevelCountry", "Sound"}) {
        (void)Settings::GetInt(k, 0);
        (void)Settings::GetFloat(k, 0);
        (void)Settings::HasKey(k);
    }
    Settings::openInMemory();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
    Log::clear();
    return 0;
}
