// `jaywalk sim`: the game headless with a fixed frame time and a simulated real-time clock, so
// a run is deterministic (same options and seed, same outcome).
//
//   sim --scene NAME [--seconds S] [--seed N]       any scene, nobody playing
//   sim --levels all|C-N[,C-N|SCENE...] [--bot [human|reckless|idle]] [--attempts N] ...
//                                                   the named levels, each loaded directly; a
//                                                   failed level is tried again through the lose
//                                                   panel's Retry, up to N tries in all
//   sim --endless [--bot ...] [--streets N] [--first-street N]
//                                                   endless streets from the seed until one is not
//                                                   crossed; a line per street, then
//                                                   {"mode":"endless","seed":..,"streets":N,"ending":..,
//                                                    "seconds":..,"best":..,"newBest":..}
//   sim --count N [--bot [human|reckless|idle]] ... boots like the game (boot scene, stored
//                                                   progress) and plays N levels through the
//                                                   real controls: Next after a win, Retry after
//                                                   a fail, offers and videos per --ads
// Common: [--seconds S] per level (timeout), [--seed N], [--data-dir DIR] (default: settings in
// memory), [--ads video|instant|none], [--ab MapAndBonus=on|off], [--size WxH] (the screen the
// human bot sees, 540x960 by default), [--quiet] (no warnings on stderr; errors still show),
// [--view-trace FILE] (what the player could see, a JSON line per frame: app/ViewTrace.h).
//
// Exit codes: 0; 1 when the run finished but its progress could not be saved (the `next` line
// then names the progress the file still holds); 2 when a scene cannot be loaded (the engine's
// error line names it) or for bad options.
// One JSON line per level:
//   {"level":"0-1","scene":1,"player":"ragdoll|hop","result":"win|fail|timeout","seconds":..,"coins":..,
//    "combo":..,"attempts":..,"stars":0..3,"best":true|false}
// `stars` are those of the progress slider when the level ended; `best` is true when a win set a new
// stored best for the level (more stars or a shorter time).
// `seconds` is simulated real time from the level scene's load (of the last try) to the deciding
// contact. The
// count mode ends with {"next":"C-N","scene":..} read from the stored progress.

#include "app/Bot.h"
#include "app/Commands.h"
#include "app/LevelNames.h"
#include "app/LevelWatch.h"
#include "app/LoadFailureWatch.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/ViewTrace.h"
#include "app/WindowLoop.h"
#include "level/EndlessStreet.h"
#include "level/LevelManager.h"
#include "level/LevelRecords.h"
#include "level/PlayerStatusManager.h"
#include "level/StoredSettingsNameManager.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/storage/Settings.h"
#include "platform/input/Input.h"
#include "platform/ui/UiInput.h"
#include "player/ChikenMove.h"
#include "ui/UIManager.h"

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
    e.setRandomSeed(uint64_t(seed));
    Random::InitState(uint64_t(seed));
    try {
        e.loadSceneFileNow(file, false);
    } catch (const AssetError& err) {
        throw UsageError(err.what());
    }
    const long frames = long(seconds / kFrame + 0.5);
    for (long i = 0; i < frames; ++i) {
        e.runFrame(kFrame);
        Audio::update(kFrame);
    }
    std::printf("{\"scene\":\"%s\",\"seconds\":%.3f,\"frames\":%ld,\"objects\":%zu}\n", scene.c_str(),
                Time::realtimeSinceStartup(), frames, e.activeScene() ? e.activeScene()->objectCount() : 0);
    e.reset();
    return 0;
}

struct SceneLoadFailed {};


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
    int attempts = 1; // tries of a failed level in all
};

constexpr const char* kRetry = "Canvas/LosePanal/Card/Retry";

// Where each frame's input comes from: the bot (written down when recording), or a replay.
class Frames {
public:
    Frames(const Run& run, ReplayRecorder* rec, ReplayReader* replay, ViewTrace* trace = nullptr)
        : rec_(rec), replay_(replay), trace_(trace) {
        BotOptions o = run.botOptions;
        if (rec) o.hands = rec->hands();
        hands_ = o.hands;
        if (run.bot && !replay) bot_ = std::make_unique<Bot>(o);
        windowKeys_ = replay && replay->header().command != "sim";
    }
    // One frame; `withBot` false lets it run with nobody at the controls.
    void operator()(bool withBot = true) {
        float dt = kFrame;
        if (replay_) {
            const auto d = replay_->feed();
            if (!d) throw UsageError("--replay: the run goes on past the end of the replay; it does not match");
            dt = *d;
            if (windowKeys_) mapKeysToControls();
        } else {
            if (withBot && bot_) bot_->beforeFrame();
            if (rec_) rec_->frame(dt);
        }
        Engine::get().runFrame(dt);
        if (trace_) trace_->frame();
        // Sounds run their course as with a device, so finished voices free their slots.
        Audio::update(dt);
        if (loads_.failed()) throw SceneLoadFailed{};
    }
    void resetBot() {
        if (bot_) bot_->reset();
    }
    // A press of an interface control by the run itself (Retry): a replay holds it already.
    bool tap(const char* path) {
        if (replay_) return UiInput::centerOf(path).has_value();
        return hands_ ? hands_->tap(path) : UiInput::tap(path);
    }
    // A level's result line: printed, written down, or checked against the recorded one.
    void result(const LevelWatch::Result& r, int attempts) {
        const std::string line = resultLine(r, attempts);
        if (rec_) rec_->result(line);
        // A window run writes no result lines: its replay shows what its frames lead to.
        if (replay_ && !windowKeys_) {
            const auto& want = replay_->results();
            if (results_ >= want.size() || want[results_] != line)
                throw UsageError("--replay: the run does not match the replay: it gave " + line + " where the replay has " +
                                 (results_ < want.size() ? want[results_] : std::string("no more results")));
        }
        ++results_;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    ReplayRecorder* rec_;
    ReplayReader* replay_;
    ViewTrace* trace_;
    std::shared_ptr<BotHands> hands_;
    std::unique_ptr<Bot> bot_;
    bool windowKeys_ = false;
    size_t results_ = 0;
    LoadFailureWatch loads_;
};

// As a level starts in the game: normal time, nothing pressed, the bot afresh.
void freshStart(Frames& frame) {
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
    UiInput::reset();
    frame.resetBot();
}

// Each named level loaded directly, played until it is decided or times out.
void playLevels(const std::vector<int>& scenes, const Run& run, Frames& frame) {
    for (int index : scenes) {
        LevelWatch watch;
        freshStart(frame);
        try {
            Engine::get().loadSceneNow(index, false);
        } catch (const std::exception& e) {
            Log::error("scene load failed: ", e.what());
            throw SceneLoadFailed{};
        }
        std::optional<LevelWatch::Result> r;
        int attempt = 1;
        for (;;) {
            const double begin = Time::realtimeSinceStartup();
            while (!r) {
                frame();
                r = watch.afterFrame();
                if (!r && Time::realtimeSinceStartup() - begin > run.seconds) {
                    watch.afterFrame();
                    r = watch.running() ? watch.timeout()
                                        : LevelWatch::Result{levelNameOfScene(index), index, "timeout", run.seconds, 0, 0};
                }
            }
            if (r->result != "fail" || attempt >= run.attempts) break;
            // Try again as a player would: wait for the lose panel and press its Retry.
            const double failed = Time::realtimeSinceStartup();
            bool retried = false;
            while (!retried && Time::realtimeSinceStartup() - failed < 30) {
                frame();
                if (UiInput::centerOf(kRetry)) retried = frame.tap(kRetry);
            }
            if (!retried) break;
            // The retry reloads the scene after its interstitial: wait for the new level.
            const Ref<LevelManager> old(LevelManager::instance.get());
            while ((old || !LevelManager::instance.get()) && Time::realtimeSinceStartup() - failed < 60)
                frame(false);
            frame.resetBot();
            r.reset();
            ++attempt;
        }
        frame.result(*r, attempt);
        // Let the ending's first frames run (the stored progress is written by the end of them).
        for (int i = 0; i < 3; ++i) frame(false);
    }
}

// Endless streets from the seed, one after another, until one is not crossed (or `maxStreets`).
void playEndless(uint64_t seed, int firstStreet, int maxStreets, const Run& run, Frames& frame) {
    EndlessStreet::setRunning(true);
    int crossed = 0;
    double seconds = 0;
    std::string ending = "fail";
    for (int street = firstStreet - 1; street < firstStreet - 1 + maxStreets; ++street) {
        const EndlessPlan plan = EndlessStreet::plan(seed, street);
        LevelWatch watch;
        freshStart(frame);
        try {
            Engine::get().loadSceneDataNow(EndlessStreet::build(plan), false);
        } catch (const std::exception& e) {
            EndlessStreet::setRunning(false);
            Log::error("endless street ", street, " (", plan.baseScene, "): ", e.what());
            throw SceneLoadFailed{};
        }
        std::optional<LevelWatch::Result> r;
        const double begin = Time::realtimeSinceStartup();
        while (!r) {
            frame();
            r = watch.afterFrame();
            if (!r && Time::realtimeSinceStartup() - begin > run.seconds) r = watch.timeout();
        }
        int cars = 0;
        float narrowest = 1e9f;
        for (const EndlessLane& l : plan.lanes) {
            cars += l.cars;
            if (l.cars) narrowest = std::min(narrowest, l.window);
        }
        std::printf("{\"mode\":\"endless\",\"street\":%d,\"base\":\"%s\",\"lanes\":%zu,\"cars\":%d,"
                    "\"window\":%.2f,\"result\":\"%s\",\"seconds\":%.2f}\n",
                    street + 1, plan.baseScene.c_str(), plan.lanes.size(), cars, narrowest, r->result.c_str(), r->seconds);
        seconds += r->seconds;
        ending = r->result;
        if (r->result != "win") break;
        ++crossed;
        ending = "limit";
    }
    EndlessStreet::setRunning(false);
    const int before = LevelRecords::endlessBest();
    const bool best = LevelRecords::recordEndless(crossed);
    std::printf("{\"mode\":\"endless\",\"seed\":%llu,\"streets\":%d,\"ending\":\"%s\",\"seconds\":%.2f,"
                "\"best\":%d,\"newBest\":%s}\n",
                (unsigned long long)seed, crossed, ending.c_str(), seconds, std::max(before, crossed),
                best ? "true" : "false");
    std::fflush(stdout);
}

// Boots like the game and lets the controls move on from level to level.
void playCount(long count, const Run& run, Frames& frame) {
    LevelWatch watch;
    LoadFailureWatch loads;
    Engine::get().loadSceneNow(0, false);
    long done = 0;
    int lastScene = -2;
    double guard = Time::realtimeSinceStartup();
    while (done < count) {
        if (SceneManager::activeSceneIndex() != lastScene) {
            lastScene = SceneManager::activeSceneIndex();
            frame.resetBot();
            guard = Time::realtimeSinceStartup();
        }
        frame();
        if (auto r = watch.afterFrame()) {
            frame.result(*r, 1);
            ++done;
            guard = Time::realtimeSinceStartup();
            continue;
        }
        if (watch.running() && watch.elapsed() > run.seconds) {
            frame.result(watch.timeout(), 1);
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
    for (int i = 0; i < 3; ++i) frame(false);
    // The next level as the file holds it: after a failed save, not what is only in memory.
    Settings::flush();
    const int c = Settings::GetSavedInt(StoredSettingsNameManager::lastLevelCountry, 0);
    const int n = Settings::GetSavedInt(StoredSettingsNameManager::lastLevelPlayed, 1);
    const std::string next = std::to_string(c) + "-" + std::to_string(n);
    std::string err;
    const auto scene = sceneIndexOfLevel(next, &err);
    std::printf("{\"next\":\"%s\",\"scene\":%d}\n", next.c_str(), scene ? *scene : -1);
}

// A recording of the window (`play`, `shot`): its level, then its frames as they came.
void replayWindowRun(ReplayReader& replay, Frames& frame) {
    const nlohmann::json& run = replay.header().run;
    const int index = run.value("scene", 1);
    LevelWatch watch;
    Engine::get().loadSceneNow(index, false);
    while (!replay.atEnd()) {
        frame();
        if (auto r = watch.afterFrame()) frame.result(*r, 1);
    }
}

int simCommand(const Args& args) {
    OptionReader r(args);
    std::string scene, levels, record, replayFile, viewTrace;
    long count = 0;
    bool endless = false;
    int maxStreets = 100, firstStreet = 1;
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
        } else if (o == "--seed") session.seed = uint64_t(r.integer(o, 0, 1LL << 40));
        else if (o == "--levels") levels = r.value(o);
        else if (o == "--count") count = r.integer(o, 1, 100000);
        else if (o == "--endless") endless = true;
        else if (o == "--streets") maxStreets = int(r.integer(o, 1, 100000));
        else if (o == "--first-street") firstStreet = int(r.integer(o, 1, 100000));
        else if (o == "--bot") {
            run.bot = true;
            if (!r.done() && r.peek().rfind("--", 0) != 0) run.botOptions.kind = parseBotKind(r.next());
        } else if (botTimingOption(o, r, run.botOptions)) {
        } else if (o == "--attempts") run.attempts = int(r.integer(o, 1, 1000));
        else if (o == "--size") run.botOptions.screen = glm::vec2(parseSize(o, r.value(o)));
        else if (o == "--data-dir") session.dataDir = r.value(o);
        else if (o == "--wait-for-lock") session.waitForLock = true;
        else if (o == "--quiet") quiet = true;
        else if (o == "--ads") session.ads = r.value(o);
        else if (o == "--ab") session.ab = r.value(o);
        else if (o == "--record") record = r.value(o);
        else if (o == "--replay") replayFile = r.value(o);
        else if (o == "--view-trace") viewTrace = r.value(o);
        else throw UsageError("unknown option " + o);
    }
    checkBotTimingOptions(run.botOptions, run.bot);
    std::unique_ptr<ReplayReader> replay;
    std::vector<int> scenes;
    if (!replayFile.empty()) {
        if (args.size() != 2) throw UsageError("--replay takes no other option: the replay holds the run's own");
        replay = std::make_unique<ReplayReader>(replayFile);
        const ReplayHeader& h = replay->header();
        const nlohmann::json& o = h.run;
        session.seed = h.seed;
        session.ads = o.value("ads", "video");
        session.ab = o.value("ab", "");
        run.seconds = o.value("seconds", 120.0);
        run.attempts = o.value("attempts", 1);
        count = o.value("count", 0L);
        scenes = h.scenes;
        run.botOptions.screen = glm::vec2(h.screen);
        run.bot = false;
    } else {
        if (!scene.empty()) {
            if (!levels.empty() || count) throw UsageError("--scene runs one scene; leave out --levels and --count");
            if (!record.empty()) throw UsageError("--record goes with --levels or --count");
            if (!viewTrace.empty()) throw UsageError("--view-trace goes with --levels or --count");
            return sceneOnly(scene, secondsGiven ? run.seconds : 10, long(session.seed));
        }
        if (levels.empty() && !count && !endless)
            throw UsageError("usage: jaywalk sim --levels all|C-N[,C-N...] | --count N | --endless | --scene NAME [options]");
        if (int(!levels.empty()) + int(count != 0) + int(endless) > 1)
            throw UsageError("--levels, --count and --endless do not go together");
        if (endless && (!record.empty() || !viewTrace.empty()))
            throw UsageError("--record and --view-trace go with --levels or --count");
        scenes = levels.empty() ? std::vector<int>{} : parseLevels(levels);
    }
    session.memoryOnly = session.dataDir.empty();
    run.botOptions.declineOffers = session.ads == "none";
    run.botOptions.seed = session.seed;
    Log::setMinEcho(quiet ? LogLevel::Error : LogLevel::Warning);
    startSession(session);
    if (replay) replay->restoreSettings();
    Input::setScreenSize(glm::ivec2(run.botOptions.screen));
    std::unique_ptr<ReplayRecorder> rec;
    if (!record.empty()) {
        ReplayHeader h;
        h.command = "sim";
        h.seed = session.seed;
        h.scenes = scenes;
        h.screen = glm::ivec2(run.botOptions.screen);
        h.run = {{"ads", session.ads}, {"ab", session.ab},           {"seconds", run.seconds},
                 {"attempts", run.attempts}, {"count", count}};
        h.settings = storedSettingsNow();
        rec = std::make_unique<ReplayRecorder>(record, std::move(h));
    }
    run.botOptions.answerEndPanels = count != 0;
    std::unique_ptr<ViewTrace> trace;
    if (!viewTrace.empty()) trace = std::make_unique<ViewTrace>(viewTrace);
    try {
        Frames frames(run, rec.get(), replay.get(), trace.get());
        if (replay && replay->header().command != "sim") replayWindowRun(*replay, frames);
        else if (count) playCount(count, run, frames);
        else if (endless) playEndless(session.seed, firstStreet, maxStreets, run, frames);
        else playLevels(scenes, run, frames);
        if (replay && !replay->atEnd())
            throw UsageError("--replay: the run ended before the replay's last frame; it does not match");
    } catch (const SceneLoadFailed&) {
        endSession();
        return 2;
    } catch (...) {
        // A replay that does not match stops mid-level: the level goes before the process does.
        endSession();
        throw;
    }
    const int status = endSessionStatus("sim");
    if (rec && !rec->close()) throw UsageError("--record: could not write the whole replay");
    if (trace && !trace->close()) throw UsageError("--view-trace: could not write the whole trace to " + viewTrace);
    if (status) return status;
    return 0;
}

const CommandRegistrar reg("sim",
                           "sim --levels all|C-N[,C-N...] | --count N [--bot [human|reckless|idle]] [--wait S] [--reaction S] "
                           "[--attempts N] [--seconds S] [--seed N] [--data-dir DIR] [--wait-for-lock] [--ads video|instant|none] "
                           "[--ab MapAndBonus=on|off] [--size WxH] [--record FILE] [--view-trace FILE] [--quiet]\n"
                           "  jaywalk sim --endless [--bot [human|reckless|idle]] [--streets N] [--first-street N] [--seed N] ...\n"
                           "  jaywalk sim --replay FILE\n"
                           "  jaywalk sim --scene NAME [--seconds S] [--seed N]",
                           simCommand);

} // namespace
} // namespace jw
