// A scene file: checked, built into a scene (edit mode: the loader alone, no component callbacks),
// saved back to text, and let go.

#include "FuzzAssets.h"

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    fuzz::put("scenes/Fuzz.scene.json", data, size);
    if (!validateSceneFile("scenes/Fuzz.scene.json").empty()) return 0;
    Engine& e = Engine::get();
    e.reset();
    e.setEditMode(true);
    try {
        Scene* s = e.loadSceneFileNow("scenes/Fuzz.scene.json", false);
        (void)saveSceneText(*s);
    } catch (const AssetError&) {
        std::abort(); // it validated: it must load
    }
    e.reset();
    return 0;
}
