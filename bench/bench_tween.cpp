// Costs of tweens and stored settings: running position tweens advanced one frame, tween churn,
// and one durable settings write.

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/storage/Settings.h"
#include "platform/tween/Tween.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace jw {
namespace {

std::vector<SceneObject*> makeObjects(int n) {
    std::vector<SceneObject*> objs;
    objs.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        SceneObject* o = SceneObject::Create("Car" + std::to_string(i));
        o->transform().setPosition({float(i % 100), 0, float(i / 100)});
        objs.push_back(o);
    }
    return objs;
}

// n cars driving their laps: one running out-quad position tween each, advanced by one whole
// engine frame (the frame's other steps have nothing to do here).
void BM_TweenUpdate(benchmark::State& state) {
    Log::setQuiet(true);
    Engine::get().reset();
    const int n = int(state.range(0));
    for (SceneObject* o : makeObjects(n))
        Tweens::Move(o->transform(), o->transform().position() + glm::vec3(50, 0, 0), 1e6f)
            .SetEase(Ease::OutQuad)
            .SetLoops(-1, LoopType::Yoyo);
    Engine::get().runFrame(1.0f / 60); // everything started
    for (auto _ : state)
        Engine::get().runFrame(1.0f / 60);
    if (Tweens::ActiveCount() != size_t(n)) state.SkipWithError("tweens ended early");
    // Seconds per tween; shown in ns by the reporter's unit suffix (e.g. 12.3n).
    state.counters["per_tween"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::get().reset();
}
BENCHMARK(BM_TweenUpdate)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Short pops made and finished all the time (stars, coins): 1,000 tweens made per frame, each
// living six frames, so the list is always churning.
void BM_TweenChurn(benchmark::State& state) {
    Log::setQuiet(true);
    Engine::get().reset();
    std::vector<SceneObject*> objs = makeObjects(1000);
    int done = 0;
    for (auto _ : state) {
        for (SceneObject* o : objs)
            Tweens::Scale(o->transform(), 1.2f, 0.1f).OnComplete([&done] { ++done; });
        Engine::get().runFrame(1.0f / 60);
    }
    benchmark::DoNotOptimize(done);
    state.SetItemsProcessed(state.iterations() * 1000);
    Engine::get().reset();
}
BENCHMARK(BM_TweenChurn)->Unit(benchmark::kMicrosecond);

// One changed value made durable: a ~1 KB file rewritten by safe replace (temporary file, fsync,
// rename, folder fsync). Runs in a folder next to this program, on the build's disk; set
// JW_BENCH_DIR to measure another disk.
void BM_SettingsWrite(benchmark::State& state) {
    Log::setQuiet(true);
    namespace fs = std::filesystem;
    std::string base = std::getenv("JW_BENCH_DIR")
                           ? std::getenv("JW_BENCH_DIR")
                           : fs::read_symlink("/proc/self/exe").parent_path().string();
    const std::string dir = base + "/settings-bench-" + std::to_string(::getpid());
    Settings::open(dir);
    for (int i = 0; i < 40; ++i)
        Settings::SetFloat("key" + std::to_string(i), float(i) * 0.37f);
    int v = 0;
    for (auto _ : state)
        Settings::SetInt("LastLevelPlayed_V2", ++v);
    state.SetLabel(std::to_string(fs::file_size(Settings::path())) + " B file");
    Settings::openInMemory();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_SettingsWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace jw
