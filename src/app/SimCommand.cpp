// `jaywalk sim`: the game headless with a fixed frame time and a simulated real-time clock, so
// a run is deterministic (same options and seed, same outcome).
//
//   sim --scene NAME [--seconds S] [--seed N]       any scene, nobody playing
//   sim --levels all|C-N[,C-N|SCENE...] [--bot [reckless]] ...
//                                                   the named levels, each loaded directly
//   sim --count N [--bot [reckless]] ...            boots like the game (boot scene, stored
//                                                   progress) and plays N levels through the
//                                                   real controls: Next after a win, Retry after
//                                                   a fail, offers and videos per --ads
// Common: [--seconds S] per level (timeout), [--seed N], [--data-dir DIR] (default: settings in
// memory), [--ads video|instant|none], [--ab MapAndBonus=on|off], [--quiet] (no warnings on
// stderr; errors still show).
//
// Exit codes: 0; 1 when the run finished but its progress could not be saved (the `next` line
// then names the progress the file still holds); 2 when a scene cannot be loaded (the engine's
// error line names it) or for bad options.
// One JSON line per level:
//   {"level":"0-1","scene":1,"result":"win|fail|timeout","seconds":..,"coins":..,"combo":..}
// `seconds` is simulated real time from the level scene's load to the deciding contact. The
// count mode ends with {"next":"C-N","scene":..} read from the stored progress.

#include "app/Bot.h"
#include "app/Commands.h"
#include "app/LevelNames.h"
#include "app/Session.h"
#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "level/StoredSettingsNameManager.h"
#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/storage/Settings.h"
#include "platform/ui/UiInput.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace jw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

int sceneOnly(const std::string& scene, double seconds, long seed) {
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

// Watches the level being played: when a new level manager appears, when the level ends and
// how it ended.
class LevelWatch {
public:
    struct Result {
        std::string level;
        int scene = -1;
        std::string result;
        double seconds = 0;
        int coins = 0, combo = 0;
    };

    // After every frame: a result when the level was decided in it.
    std::optional<Result> afterFrame() {
        LevelManager* lm = LevelManager::instance.get();
        if (!lm) return std::nullopt;
        if (!(current_ == lm)) {
            current_ = Ref<LevelManager>(lm);
            decided_ = false;
            won_ = std::make_shared<bool>(false);
            std::weak_ptr<bool> flag = won_;
            lm->OnLevelComplete.AddListener([flag] {
                if (auto f = flag.lock()) *f = true;
            });
            started_ = Time::realtimeSinceStartup();
            scene_ = SceneManager::activeSceneIndex();
        }
        if (decided_ || !lm->overFlag) return std::nullopt;
        decided_ = true;
        return make(*won_ ? "win" : "fail");
    }
    bool running() const { return current_ && !decided_; }
    double elapsed() const { return Time::realtimeSinceStartup() - started_; }
    Result timeout() {
        decided_ = true;
        return make("timeout");
    }
    void forget() { current_.reset(); }

private:
    Result make(const char* what) const {
        Result r;
        r.scene = scene_;
        r.level = levelNameOfScene(scene_);
        r.result = what;
        r.seconds = elapsed();
        PlayerStatusManager* psm = current_ ? current_->playerStatusManager.get() : nullptr;
        if (!psm) psm = FindObjectOfType<PlayerStatusManager>();
        if (psm) {
            r.coins = psm->coin;
            r.combo = psm->combo;
        }
        return r;
    }

    Ref<LevelManager> current_;
    bool decided_ = false;
    std::shared_ptr<bool> won_ = std::make_shared<bool>(false);
    double started_ = 0;
    int scene_ = -1;
};

// A scene that cannot be loaded ends the run: the engine logs the failure (its error line is on
// stderr) and carries on with the scenes it has, which would play on and report made-up levels.
class LoadFailureWatch {
public:
    LoadFailureWatch() : seen_(Log::lines().size()) {}
    bool failed() {
        const auto& lines = Log::lines();
        if (lines.size() < seen_) seen_ = 0; // the log dropped its older half: look again
        for (; seen_ < lines.size(); ++seen_)
            if (lines[seen_].rfind("scene load failed", 0) == 0) return true;
        return false;
    }

private:
    size_t seen_;
};

struct SceneLoadFailed {};

void print(const LevelWatch::Result& r) {
    std::printf("{\"level\":\"%s\",\"scene\":%d,\"result\":\"%s\",\"seconds\":%.2f,\"coins\":%d,\"combo\":%d}\n",
                r.level.c_str(), r.scene, r.result.c_str(), r.seconds, r.coins, r.combo);
    std::fflush(stdout);
}

std::vector<int> parseLevels(const std::string& list) {
    std::vector<int> out;
    if (list == "all") {
        for (int c = 0;; ++c) {
            bool any = false;
            for (int n = 1; n <= 5; ++n) {
                std::string err;
                if (auto i = sceneIndexOfLevel(std::to_string(c) + "-" + std::to_string(n), &err)) {
                    out.push_back(*i);
                    any = true;
                }
            }
            if (!any) break;
        }
        return out;
    }
    std::stringstream ss(list);
    for (std::string item; std::getline(ss, item, ',');) {
        if (item.empty()) continue;
        std::string err;
        auto i = sceneIndexOfLevel(item, &err);
        if (!i) throw UsageError("--levels: " + err);
        out.push_back(*i);
    }
    if (out.empty()) throw UsageError("--levels: no level named");
    return out;
}

struct Run {
    bool bot = false;
    BotOptions botOptions;
    double seconds = 120;
};

void frame(Bot* bot, LoadFailureWatch& loads) {
    if (bot) bot->beforeFrame();
    Engine::get().runFrame(kFrame);
    if (loads.failed()) throw SceneLoadFailed{};
}

// Each named level loaded directly, played until it is decided or times out.
void playLevels(const std::vector<int>& scenes, const Run& run) {
    Bot bot(run.botOptions);
    LoadFailureWatch loads;
    for (int index : scenes) {
        LevelWatch watch;
        Time::setTimeScale(1);
        Time::setFixedDeltaTime(0.02f);
        UiInput::reset();
        bot.reset();
        try {
            Engine::get().loadSceneNow(index, false);
        } catch (const std::exception& e) {
            Log::error("scene load failed: ", e.what());
            throw SceneLoadFailed{};
        }
        std::optional<LevelWatch::Result> r;
        const double begin = Time::realtimeSinceStartup();
        while (!r) {
            frame(run.bot ? &bot : nullptr, loads);
            r = watch.afterFrame();
            if (!r && Time::realtimeSinceStartup() - begin > run.seconds) {
                watch.afterFrame();
                r = watch.running() ? watch.timeout() : LevelWatch::Result{levelNameOfScene(index), index, "timeout",
                                                                          run.seconds, 0, 0};
            }
        }
        print(*r);
        // Let the ending's first frames run (the stored progress is written by the end of them).
        for (int i = 0; i < 3; ++i) frame(nullptr, loads);
    }
}

// Boots like the game and lets the controls move on from level to level.
void playCount(long count, const Run& run) {
    Bot bot(run.botOptions);
    LevelWatch watch;
    LoadFailureWatch loads;
    Engine::get().loadSceneNow(0, false);
    long done = 0;
    int lastScene = -2;
    double guard = Time::realtimeSinceStartup();
    while (done < count) {
        if (SceneManager::activeSceneIndex() != lastScene) {
            lastScene = SceneManager::activeSceneIndex();
            bot.reset();
            guard = Time::realtimeSinceStartup();
        }
        frame(run.bot ? &bot : nullptr, loads);
        if (auto r = watch.afterFrame()) {
            print(*r);
            ++done;
            guard = Time::realtimeSinceStartup();
            continue;
        }
        if (watch.running() && watch.elapsed() > run.seconds) {
            print(watch.timeout());
            ++done;
            // Nobody finished the level: start it again, as the retry control would.
            Time::setTimeScale(1);
            Time::setFixedDeltaTime(0.02f);
            SceneManager::LoadScene(SceneManager::activeSceneIndex());
            watch.forget();
            guard = Time::realtimeSinceStartup();
        } else if (Time::realtimeSinceStartup() - guard > run.seconds + 60) {
            // Stuck between levels (a panel nobody answers): give up instead of spinning.
            Log::warn("sim: nothing happened for ", run.seconds + 60, " s after scene ", lastScene, "; stopping");
            break;
        }
    }
    for (int i = 0; i < 3; ++i) frame(nullptr, loads);
    // The next level as the file holds it: after a failed save, not what is only in memory.
    Settings::flush();
    const int c = Settings::GetSavedInt(StoredSettingsNameManager::lastLevelCountry, 0);
    const int n = Settings::GetSavedInt(StoredSettingsNameManager::lastLevelPlayed, 1);
    const std::string next = std::to_string(c) + "-" + std::to_string(n);
    std::string err;
    const auto scene = sceneIndexOfLevel(next, &err);
    std::printf("{\"next\":\"%s\",\"scene\":%d}\n", next.c_str(), scene ? *scene : -1);
}

int simCommand(const Args& args) {
    OptionReader r(args);
    std::string scene, levels;
    long count = 0;
    Run run;
    bool secondsGiven = false;
    SessionOptions session;
    bool quiet = false;
    while (!r.done()) {
        const std::string o = r.next();
        if (o == "--scene") scene = r.value(o);
        else if (o == "--seconds") {
            run.seconds = r.number(o, 0, 36000);
            secondsGiven = true;
        } else if (o == "--seed") session.seed = uint64_t(r.integer(o, 0, 1L << 40));
        else if (o == "--levels") levels = r.value(o);
        else if (o == "--count") count = r.integer(o, 1, 100000);
        else if (o == "--bot") {
            run.bot = true;
            if (!r.done() && r.peek() == "reckless") {
                r.next();
                run.botOptions.reckless = true;
            }
        } else if (o == "--data-dir") session.dataDir = r.value(o);
        else if (o == "--quiet") quiet = true;
        else if (o == "--ads") session.ads = r.value(o);
        else if (o == "--ab") session.ab = r.value(o);
        else throw UsageError("unknown option " + o);
    }
    if (!scene.empty()) {
        if (!levels.empty() || count) throw UsageError("--scene runs one scene; leave out --levels and --count");
        return sceneOnly(scene, secondsGiven ? run.seconds : 10, long(session.seed));
    }
    if (levels.empty() && !count)
        throw UsageError("usage: jaywalk sim --levels all|C-N[,C-N...] | --count N | --scene NAME [options]");
    if (!levels.empty() && count) throw UsageError("--levels and --count do not go together");
    session.memoryOnly = session.dataDir.empty();
    run.botOptions.declineOffers = session.ads == "none";
    Log::setMinEcho(quiet ? LogLevel::Error : LogLevel::Warning);
    const std::vector<int> scenes = levels.empty() ? std::vector<int>{} : parseLevels(levels);
    startSession(session);
    try {
        if (count) {
            run.botOptions.answerEndPanels = true;
            playCount(count, run);
        } else {
            run.botOptions.answerEndPanels = false;
            playLevels(scenes, run);
        }
    } catch (const SceneLoadFailed&) {
        endSession();
        return 2;
    }
    if (!endSession()) {
        std::fprintf(stderr, "jaywalk sim: progress not saved to %s (%s)\n", Settings::path().c_str(),
                     Settings::saveError().c_str());
        return 1;
    }
    return 0;
}

const CommandRegistrar reg("sim",
                           "sim --levels all|C-N[,C-N...] | --count N [--bot [reckless]] [--seconds S] [--seed N] "
                           "[--data-dir DIR] [--ads video|instant|none] [--ab MapAndBonus=on|off] [--quiet]\n"
                           "  jaywalk sim --scene NAME [--seconds S] [--seed N]",
                           simCommand);

} // namespace
} // namespace jw
