/*
 * Drives the one global engine for tests and resets it before and after each world. A second world
 * therefore resets the engine under the first, whose object pointers must not be used again.
 * Scenes are loaded at once, and lookups search what is loaded at that moment.
 */
#include "support/TestWorld.h"

#include "platform/core/Random.h"
#include "platform/input/Input.h"

#include <cmath>

namespace jw::test {

TestWorld::TestWorld() {
    Engine::get().reset();
    Log::clear();
    Log::setQuiet(true);
    Random::InitState(1);
    Input::reset();
}

TestWorld::~TestWorld() {
    Engine::get().reset();
    Input::reset();
}

Scene& TestWorld::load(const std::string& json, const std::string& name, bool additive) {
    SceneData d;
    d.file = name;
    try {
        d.json = Json::parse(json);
    } catch (const Json::parse_error& e) {
        throw AssetError(name + ": not valid JSON (" + e.what() + ")");
    }
    return *Engine::get().loadSceneDataNow(d, additive);
}

Scene& TestWorld::loadFile(const std::string& assetPath, bool additive) {
    return *Engine::get().loadSceneFileNow(assetPath, additive);
}

Scene& TestWorld::loadIndex(int buildIndex, bool additive) {
    return *Engine::get().loadSceneNow(buildIndex, additive);
}

SceneObject* TestWorld::find(const std::string& path) const {
    for (auto& s : Engine::get().scenes())
        if (SceneObject* o = s->find(path)) return o;
    if (SceneObject* o = Engine::get().persistentScene().find(path)) return o;
    return nullptr;
}

void TestWorld::seconds(double realSeconds, float dt) {
    // Rounding matters: 1.0 divided by the float 1/60 is slightly under 60, and truncation would
    // run 59 frames.
    const int n = int(std::llround(realSeconds / dt));
    frames(n, dt);
}

} // namespace jw::test
