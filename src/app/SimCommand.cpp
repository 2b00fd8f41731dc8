// `jaywalk sim`: runs the game headless with a fixed frame time, so a run is deterministic.

#include "app/Commands.h"
#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

#include <cstdio>

namespace jw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

int simCommand(const Args& args) {
    OptionReader r(args);
    std::string scene;
    double seconds = 10;
    long seed = 1;
    while (!r.done()) {
        const std::string o = r.next();
        if (o == "--scene") scene = r.value(o);
        else if (o == "--seconds") seconds = r.number(o, 0, 36000);
        else if (o == "--seed") seed = r.integer(o, 0, 1L << 40);
        else throw UsageError("unknown option " + o);
    }
    if (scene.empty()) throw UsageError("usage: jaywalk sim --scene NAME [--seconds S] [--seed N]");
    const std::string file = "scenes/" + scene + ".scene.json";
    if (!Assets::exists(file)) throw UsageError("no scene named '" + scene + "' (" + Assets::fullPath(file) + ")");

    Log::setMinEcho(LogLevel::Warning);
    Engine& e = Engine::get();
    e.reset();
    Random::InitState(uint64_t(seed));
    try {
        e.loadSceneFileNow(file, false);
    } catch (const AssetError& err) {
        throw UsageError(err.what());
    }
    const long frames = long(seconds / kFrame + 0.5);
    for (long i = 0; i < frames; ++i) e.runFrame(kFrame);
    std::printf("{\"scene\":\"%s\",\"seconds\":%.3f,\"frames\":%ld,\"objects\":%zu}\n", scene.c_str(),
                Time::realtimeSinceStartup(), frames, e.activeScene() ? e.activeScene()->objectCount() : 0);
    e.reset();
    return 0;
}

const CommandRegistrar reg("sim", "sim --scene NAME [--seconds S] [--seed N]", simCommand);

} // namespace
} // namespace jw
