// A WAV file in the sound folder, loaded as the game's sound effects load theirs.

#include "FuzzAssets.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    fuzz::put("audio/fuzz.wav", data, size);
    std::string error;
    if (auto clip = AudioClip::loadWav("audio/fuzz.wav", &error)) (void)clip->seconds();
    Log::clear();
    return 0;
}
