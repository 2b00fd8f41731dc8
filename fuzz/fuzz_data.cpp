// A data asset file and a material file: loaded by their loaders; a data asset that loads is
// saved back to JSON.

#include "FuzzAssets.h"

#include "platform/assets/Assets.h"
#include "platform/render/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    fuzz::put("data/Fuzz.json", data, size);
    try {
        const auto a = Assets::loadDataAsset("data/Fuzz.json", nullptr);
        (void)Assets::saveDataAsset(*a).dump();
    } catch (const AssetError&) {
    }
    fuzz::put("materials/Fuzz.json", data, size);
    try {
        (void)Assets::load<Material>("materials/Fuzz.json");
    } catch (const AssetError&) {
    }
    return 0;
}
