// One second of game time of the street test level, headless, with the bot playing through the
// interface's controls (no drawing). The level restarts whenever it has ended, so every
// measured second is a second of play.

#include "app/Bot.h"
#include "level/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/storage/Settings.h"
#include "platform/ui/UiInput.h"

#include <benchmark/benchmark.h>

namespace jw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

void startLevel(Bot& bot, int index) {
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
    UiInput::reset();
    bot.reset();
    Engine::get().loadSceneNow(index, false);
    // The interface binds after a scaled second; the bot answers the start offer and taps play.
    for (int i = 0; i < 90; ++i) {
        bot.beforeFrame();
        Engine::get().runFrame(kFrame);
    }
}

void BM_LevelSecond(benchmark::State& state) {
    Log::setQuiet(true);
    Settings::openInMemory();
    PublisherConfig::reset();
    PublisherConfig::ads = AdsMode::Instant;
    Engine::get().reset();
    Random::InitState(1);
    const int index = SceneManager::buildIndexOf("StreetTest");
    if (index < 0) {
        state.SkipWithError("no StreetTest scene in the build list");
        return;
    }
    BotOptions o;
    o.answerEndPanels = false;
    Bot bot(o);
    startLevel(bot, index);
    long restarts = 0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            bot.beforeFrame();
            Engine::get().runFrame(kFrame);
        }
        LevelManager* lm = LevelManager::instance.get();
        if (!lm || lm->overFlag) {
            state.PauseTiming();
            startLevel(bot, index);
            ++restarts;
            state.ResumeTiming();
        }
    }
    state.counters["restarts"] = double(restarts);
    state.counters["steps/s"] = double(Physics::stats().steps) / std::max(1.0, Time::realtimeSinceStartup());
    Engine::get().reset();
}
BENCHMARK(BM_LevelSecond)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace jw
