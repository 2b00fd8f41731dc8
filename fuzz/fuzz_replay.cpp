// A replay file as `sim --replay` reads it: the header and every frame checked, then each frame's
// input put in place as the engine would read it. Origin checks (version, level files) are off,
// so the fuzzer reaches the frames.

#include "FuzzAssets.h"

#include "app/Commands.h"
#include "app/Replay.h"
#include "platform/core/Log.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        ReplayReader r(in, "fuzz.jsonl", false);
        r.restoreSettings();
        while (r.feed()) {
        }
    } catch (const UsageError&) {
    }
    Log::clear();
    return 0;
}
