// Costs of the engine core: a scene load, an idle frame.

#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/reflect/Reflect.h"

#include <benchmark/benchmark.h>

namespace jw {
namespace {

// Components that exist but do nothing per frame, like most of a level's scenery.
class BenchIdle : public Component {
public:
    float weight = 1;
    Ref<SceneObject> link;
};

// A component with an Update that does almost nothing.
class BenchTicker : public Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

JW_REGISTRATION {
    registerComponent<BenchIdle>("BenchIdle").field("weight", &BenchIdle::weight).field("link", &BenchIdle::link);
    registerComponent<BenchTicker>("BenchTicker");
}

Json sceneOf(int objects) {
    Json arr = Json::array();
    for (int i = 0; i < objects; ++i) {
        Json o = Json::object();
        o["id"] = i + 1;
        o["name"] = "Object" + std::to_string(i);
        o["transform"] = {{"position", {i * 0.5, 0, i * 2.0}}, {"rotation", {0, i % 360, 0}}};
        o["components"] = Json::array({Json{{"type", "BenchIdle"}, {"weight", i * 0.25}, {"link", {{"ref", (i + 1) % objects + 1}}}}});
        arr.push_back(o);
    }
    return Json{{"objects", arr}};
}

void BM_SceneLoad(benchmark::State& state) {
    Log::setQuiet(true);
    SceneData d;
    d.file = "bench";
    const std::string text = sceneOf(int(state.range(0))).dump(2);
    for (auto _ : state) {
        // Parse included: a load reads the file's text.
        d.json = Json::parse(text);
        Engine::get().loadSceneDataNow(d, false);
        state.PauseTiming();
        Engine::get().reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB of JSON");
}
BENCHMARK(BM_SceneLoad)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state) {
    Log::setQuiet(true);
    Engine& e = Engine::get();
    e.reset();
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject* o = SceneObject::Create("Idle" + std::to_string(i));
        if (i % 2) o->AddComponent<BenchIdle>();
        else o->AddComponent<BenchTicker>();
    }
    e.runFrame(1.0f / 60); // starts
    for (auto _ : state) e.runFrame(1.0f / 60);
    e.reset();
}
BENCHMARK(BM_IdleFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace jw
