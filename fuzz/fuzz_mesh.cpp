// A mesh file (OBJ text) in the mesh folder, loaded through the asset database.

#include "FuzzAssets.h"

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    fuzz::put("meshes/fuzz.obj", data, size);
    try {
        (void)Assets::load<Mesh>("meshes/fuzz.obj");
    } catch (const AssetError&) {
    }
    Log::clear();
    return 0;
}
