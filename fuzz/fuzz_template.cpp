// A template file: loaded as the game loads one, instantiated into a scene, and the copy copied
// again (the live-object copy path with its references into and out of the copied tree).

#include "FuzzAssets.h"

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jw;
    fuzz::put("templates/Fuzz.json", data, size);
    std::shared_ptr<Template> t;
    try {
        t = Assets::load<Template>("templates/Fuzz.json");
    } catch (const AssetError&) {
        return 0;
    }
    Engine& e = Engine::get();
    e.reset();
    e.setEditMode(true);
    if (SceneObject* copy = Instantiate(*t)) (void)Instantiate(*copy);
    e.reset();
    return 0;
}
