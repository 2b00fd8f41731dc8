// A PNG in the sprite folder, loaded through the asset database as a sprite field would be.

#include "FuzzAssets.h"

#include "platform/core/Log.h"
#include "platform/render/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    fuzz::put("sprites/fuzz.png", data, size);
    std::string error;
    (void)Sprite::get("sprites/fuzz.png", &error);
    Log::clear();
    return 0;
}
