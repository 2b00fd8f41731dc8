// `jaywalk [play]` and `jaywalk shot`: the game in a window, and a picture of it.

#include "level/EndlessStreet.h"
#include "app/Bot.h"
#include "app/Commands.h"
#include "app/LevelNames.h"
#include "app/LevelWatch.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/UserConfig.h"
#include "app/WindowLoop.h"
#include "platform/assets/AssetPrefetch.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/Font.h"
#include "platform/ui/UiInput.h"
#include "platform/render/gl/Window.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <fstream>

namespace jw {
namespace {

// Options both modes share: where the session's data lives, which level, the run-mode overrides.
bool sessionOption(const std::string& o, OptionReader& r, SessionOptions& s, std::string& level,
                   bool* seedGiven = nullptr) {
    if (o == "--level") level = r.value(o);
    else if (o == "--data-dir") s.dataDir = r.value(o);
    else if (o == "--ab") s.ab = r.value(o);
    else if (o == "--ads") s.ads = r.value(o);
    else if (o == "--seed") {
        s.seed = uint64_t(r.integer(o, 0, 1LL << 40));
        if (seedGiven) *seedGiven = true;
    } else return false;
    return true;
}

// `--bot [human|reckless|idle] [keys]`: which bot, and whether it plays through the window's
// keys and mouse instead of the interface's pointer routing.
void botOption(OptionReader& r, BotOptions& o, bool& keys) {
    while (!r.done() && r.peek().rfind("--", 0) != 0) {
        const std::string w = r.next();
        if (w == "keys") keys = true;
        else o.kind = parseBotKind(w);
    }
}

// `--record FILE` of a window run: its level and options, then every frame's input.
std::unique_ptr<ReplayRecorder> startRecording(const std::string& file, const char* command, const SessionOptions& s,
                                               int index, glm::ivec2 size) {
    if (file.empty()) return nullptr;
    ReplayHeader h;
    h.command = command;
    h.seed = s.seed;
    h.scenes = {index};
    h.screen = size;
    h.run = {{"ads", s.ads}, {"ab", s.ab}, {"scene", index}};
    h.settings = storedSettingsNow();
    return std::make_unique<ReplayRecorder>(file, std::move(h));
}

// The level's scene, the interface's and whatever they refer to are read and decoded on worker
// threads while the main thread opens the window. A problem with the list is left for the
// scene load to report, in its turn. Started only once the video is up: starting it may fork
// (a session bus launched for SDL), and a fork while another thread holds a lock leaves the
// child stuck on it.
void readAhead(int index) {
    Font::loadDefaultAhead();
    std::vector<std::string> files;
    try {
        const auto& list = SceneManager::buildList();
        for (int i : {index, SceneManager::buildIndexOf("UI")})
            if (i >= 0 && i < int(list.size())) files.push_back("scenes/" + list[size_t(i)] + ".scene.json");
    } catch (const std::exception&) {
        return;
    }
    AssetPrefetch::start(files);
}

void finishReadingAhead() {
    AssetPrefetch::waitIdle();
    Font::finishLoadingAhead();
}

int levelIndexOrThrow(const std::string& level) {
    std::string err;
    auto index = sceneIndexOfLevel(level, &err);
    if (!index) throw UsageError(err);
    return *index;
}

// A seed of its own for a game started without --seed (in --seed's range, so a recording's
// header can be played again with it).
uint64_t freshSeed() {
    std::random_device device;
    const uint64_t bits = (uint64_t(device()) << 32) ^ uint64_t(device()) ^
                          uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return bits & ((uint64_t(1) << 40) - 1);
}

// What a window run of `play` keeps until it is over: in the browser the run outlives the call
// that starts it.
struct PlayRun {
    SessionOptions session;
    WindowLoopOptions wo;
    BotOptions bo;
    UserConfig config;
    std::string configPath;
    std::unique_ptr<ReplayRecorder> rec;
    WindowLoop loop;
    LevelWatch watch;
    bool stats = false, result = false;
    double seconds = 120; // --result: a level still undecided after this long is a timeout
};

int playCommand(const Args& args) {
    OptionReader r(args);
    bool seedGiven = false;
    auto run = std::make_shared<PlayRun>();
    SessionOptions& session = run->session;
    std::string level;
    WindowLoopOptions& wo = run->wo;
    long frames = 0; // until the window closes
    bool& stats = run->stats;
    bool bot = false, keys = false;
    BotOptions& bo = run->bo;
    std::string record;
    run->configPath = UserConfig::defaultPath();
    const std::string& configPath = run->configPath;
    run->config = UserConfig::load(configPath);
    UserConfig& config = run->config;
    std::optional<glm::ivec2> size;
    while (!r.done()) {
        const std::string o = r.next();
        if (sessionOption(o, r, session, level, &seedGiven)) continue;
        if (o == "--size") size = parseSize(o, r.value(o));
        else if (o == "--fullscreen") config.fullscreen = true;
        else if (o == "--windowed") config.fullscreen = false;
        else if (o == "--record") record = r.value(o);
        else if (o == "--frames") frames = r.integer(o, 1, 10000000);
        else if (o == "--stats") stats = true;
        else if (o == "--fixed-step") wo.fixedStep = true;
        else if (o == "--result") run->result = true;
        else if (o == "--seconds") run->seconds = double(r.integer(o, 1, 100000));
        else if (o == "--bot") {
            bot = true;
            botOption(r, bo, keys);
        } else if (botTimingOption(o, r, bo)) {
        } else throw UsageError("unknown option " + o);
    }
    checkBotTimingOptions(bo, bot);
    // A game without --seed meets other traffic every time it is played.
    if (!seedGiven) session.seed = freshSeed();
    wo.keepFigures = stats;
    wo.size = size ? *size : config.windowSize.value_or(glm::ivec2(0)); // zero: fit the screen
    wo.position = config.windowPosition;
    wo.fullscreen = config.fullscreen;
    const int index = level.empty() ? 0 : levelIndexOrThrow(level);
    if (std::string why; !Window::displayAvailable(&why)) throw UsageError(why + "; `jaywalk sim` plays headless");
    readAhead(index);
    Sounds::preloadInBackground(); // the music is made while the window opens
    try {
        startSession(session);
    } catch (const DataFolderBusy& e) {
        // stderr first: the window waits for the player.
        std::fprintf(stderr, "jaywalk play: %s\n", e.what());
        WindowLoop notice;
        std::string why;
        if (notice.open(wo, &why))
            notice.showMessage("Already running", std::string("Jaywalk is already running with this progress.\n\n") + e.what(),
                               frames);
        return 2;
    }
    WindowLoop& loop = run->loop;
    std::string err;
    if (!loop.open(wo, &err)) throw UsageError("cannot open a window: " + err + " (`jaywalk sim` plays headless)");
    // Opening the sound card may start a sound server, forking: no worker may be inside the
    // allocator then (its child would wait on the lock for ever). They are done by now anyway.
    finishReadingAhead();
    if (!Audio::openDevice(&err)) Log::warn("no sound: ", err);
    Audio::mixer().setEffectsVolume(config.effectsVolume);
    Audio::mixer().setMusicVolume(config.musicVolume);
    Audio::mixer().setEffectsOn(config.effects);
    // The window's size is the screen's business unless given; what opened is what is played.
    const glm::ivec2 screen = loop.app().size();
    run->rec = startRecording(record, "play", session, index, screen);
    const auto& rec = run->rec;
    loop.setRecord(rec.get());
    Engine::get().loadSceneNow(index, false);
    // A person watching a bot play: it plays on from level to level, as the game would go.
    bo.screen = glm::vec2(screen);
    bo.seed = session.seed;
    bo.declineOffers = session.ads == "none";
    if (keys) bo.hands = loop.hands();
    else if (rec) bo.hands = rec->hands();
    // --result: the run ends with the level, and reports it as `sim` would.
    if (run->result)
        loop.setEndCondition([p = run.get()] {
            auto decided = p->watch.afterFrame();
            if (!decided && p->watch.running() && p->watch.elapsed() > p->seconds) decided = p->watch.timeout();
            if (!decided) return false;
            std::printf("%s\n", resultLine(*decided, 1).c_str());
            std::fflush(stdout);
            return true;
        });
    return loop.run(frames, bot ? botStep(bo) : std::function<void()>{}, [run] {
        WindowLoop& loop = run->loop;
        UserConfig& config = run->config;
        std::string err;
        Audio::fadeOutBeforeExit();
        // The window as the player left it; a full-screen one keeps the windowed size and place
        // it had before, for the day it is windowed again.
        const Window& window = loop.app().window();
        config.fullscreen = window.fullscreen();
        // The settings panel's sound choices, as the player left them.
        config.effects = Audio::mixer().effectsOn();
        config.effectsVolume = Audio::mixer().effectsVolume();
        config.musicVolume = Audio::mixer().musicVolume();
        if (!config.fullscreen) {
            config.windowSize = window.size();
            config.windowPosition = window.position();
        }
        if (!config.save(run->configPath, &err)) Log::warn("config: not saved: ", err);
        const int status = endSessionStatus("play");
        if (loop.sceneLoadFailed()) return 2; // the game cannot go on without it: its error is on stderr
        if (run->rec && !run->rec->close()) throw UsageError("--record: could not write the whole replay");
        if (run->stats) std::printf("%s\n", loop.stats().json().c_str());
        return status;
    });
}

// A shot's files (picture, sound, record) are written as "<file>.part" and take their names only
// once every one of them is whole: a shot that fails (no display, a scene that will not load, a
// full disk) leaves nothing behind, not even an empty file, and an older file of that name stays
// as it was.
class ShotOutputs {
public:
    explicit ShotOutputs(std::vector<std::string> files) {
        for (std::string& f : files)
            if (!f.empty()) files_.push_back(std::move(f));
    }
    ~ShotOutputs() {
        for (const std::string& f : files_)
            std::remove(part(f).c_str());
    }
    ShotOutputs(const ShotOutputs&) = delete;
    ShotOutputs& operator=(const ShotOutputs&) = delete;
    static std::string part(const std::string& file) {
        return file.empty() ? file : file + ".part";
    }
    // Each file can be written where it is asked for (checked by writing its part).
    void probe() const {
        for (const std::string& f : files_)
            if (!std::ofstream(part(f), std::ios::binary))
                throw UsageError(f + ": cannot write there");
    }
    void commit() const {
        for (const std::string& f : files_)
            if (std::rename(part(f).c_str(), f.c_str()) != 0)
                throw UsageError(f + ": could not put the file in place: " + std::strerror(errno));
    }

private:
    std::vector<std::string> files_;
};

int shotCommand(const Args& args) {
    OptionReader r(args);
    SessionOptions session;
    session.ads = "instant";
    std::string level, out, record, replayFile, audio;
    long frames = 120;
    bool bot = false, keys = false, stats = false;
    std::vector<std::string> taps;
    int endlessStreet = 0;
    BotOptions bo;
    WindowLoopOptions wo;
    wo.hidden = true;
    wo.fixedStep = true;
    while (!r.done()) {
        const std::string o = r.next();
        if (sessionOption(o, r, session, level)) continue;
        if (o == "--size") wo.size = parseSize(o, r.value(o));
        else if (o == "--frames") frames = r.integer(o, 1, 100000);
        else if (o == "--out") out = r.value(o);
        else if (o == "--record") record = r.value(o);
        else if (o == "--replay") replayFile = r.value(o);
        else if (o == "--audio") audio = r.value(o);
        else if (o == "--bot") {
            bot = true;
            botOption(r, bo, keys);
        }
        else if (o == "--stats") stats = true;
        else if (o == "--tap") taps.push_back(r.value(o));
        else if (o == "--endless-street") endlessStreet = int(r.integer(o, 1, 100000));
        else if (!botTimingOption(o, r, bo)) throw UsageError("unknown option " + o);
    }
    checkBotTimingOptions(bo, bot);
    if (endlessStreet && !level.empty()) throw UsageError("--endless-street shows a street of its own; leave out --level");
    if (endlessStreet) level = "0-1"; // the build checks below; the street replaces it
    std::unique_ptr<ReplayReader> replay;
    int index = -1;
    if (!replayFile.empty()) {
        // The replay holds the level, the options and the frames.
        if (!level.empty() || bot || !record.empty())
            throw UsageError("--replay takes its level and input from the replay: leave out --level, --bot and --record");
        replay = std::make_unique<ReplayReader>(replayFile);
        const ReplayHeader& h = replay->header();
        const nlohmann::json& o = h.run;
        if (h.scenes.size() != 1 || o.value("count", 0L) != 0)
            throw UsageError("--replay: " + replayFile + " is a run of several levels; a picture replays one");
        index = h.scenes[0];
        session.seed = h.seed;
        session.ads = o.value("ads", "video");
        session.ab = o.value("ab", "");
        wo.size = h.screen;
        frames = long(replay->frames());
        wo.replay = replay.get();
    } else {
        if (level.empty() || out.empty())
            throw UsageError("usage: jaywalk shot --level C-N [--frames N] [--size WxH] [--bot [human|reckless|idle] [keys]] "
                             "[--record FILE] [--audio FILE.wav] --out FILE.png | shot --replay FILE [--audio FILE.wav] --out FILE.png");
        index = levelIndexOrThrow(level);
    }
    if (out.empty()) throw UsageError("--out FILE.png is needed");
    const ShotOutputs outputs({out, audio, record});
    outputs.probe();
    if (std::string why; !Window::displayAvailable(&why)) throw UsageError(why + " (run it under xvfb-run)");
    readAhead(index);
    if (session.dataDir.empty()) session.memoryOnly = true; // a picture changes no saved progress
    // A recording must not depend on when a worker thread finished the music: make it first.
    if (audio.empty()) {
        Sounds::preloadInBackground();
    } else {
        Sounds::preload();
        Audio::startCapture(double(frames) / 60.0);
    }
    startSession(session);
    WindowLoop loop;
    std::string err;
    if (!loop.open(wo, &err)) throw UsageError("cannot open a window: " + err);
    if (replay) replay->restoreSettings();
    const auto rec = startRecording(ShotOutputs::part(record), "shot", session, index, wo.size);
    loop.setRecord(rec.get());
    if (replay) {
        // As the sim starts a level: normal time, nothing pressed.
        Time::setTimeScale(1);
        Time::setFixedDeltaTime(0.02f);
        UiInput::reset();
    }
    if (endlessStreet) {
        EndlessStreet::setRunning(true);
        Engine::get().loadSceneDataNow(EndlessStreet::build(EndlessStreet::plan(session.seed, endlessStreet - 1)), false);
    } else {
        Engine::get().loadSceneNow(index, false);
    }
    // A picture is of one level: the bot plays it but leaves the end panel on screen.
    bo.answerEndPanels = false;
    bo.screen = glm::vec2(wo.size);
    bo.seed = session.seed;
    bo.declineOffers = session.ads == "none";
    if (keys) bo.hands = loop.hands();
    else if (rec) bo.hands = rec->hands();
    std::function<void()> step = bot ? botStep(bo) : std::function<void()>{};
    if (!taps.empty()) {
        // Each control pressed in turn, a third of a second apart, from the second second on:
        // pictures of the panels they open.
        step = [step, taps, frame = 0L]() mutable {
            if (step) step();
            const long k = (frame++ - 60) / 20;
            if (frame > 60 && (frame - 61) % 20 == 0 && k >= 0 && size_t(k) < taps.size())
                if (!UiInput::tap(taps[size_t(k)])) Log::warn("shot: nothing to press at ", taps[size_t(k)]);
        };
    }
    loop.run(frames, step);
    EndlessStreet::setRunning(false);
    // A level without its interface is not the picture asked for; the load's error is on stderr.
    if (loop.sceneLoadFailed()) {
        endSessionStatus("shot");
        return 2;
    }
    const bool ok = loop.screenshot(ShotOutputs::part(out));
    const int status = endSessionStatus("shot");
    if (rec && !rec->close()) throw UsageError("--record: could not write the whole replay");
    if (!ok) throw UsageError(out + ": could not write the picture");
    if (!audio.empty() && !Audio::takeCapture().saveWav(ShotOutputs::part(audio)))
        throw UsageError(audio + ": could not write the sound");
    outputs.commit();
    if (stats) std::printf("%s\n", loop.stats().json().c_str());
    else std::printf("%s\n", out.c_str());
    return status;
}

const CommandRegistrar regPlay("play", "[play] [--level C-N] [--data-dir DIR] [--ab MapAndBonus=on|off] [--ads video|instant|none] [--size WxH] [--bot [human|reckless|idle] [keys]] [--wait S] [--reaction S] [--record FILE] [--frames N] [--stats] [--fixed-step] [--result [--seconds S]]", playCommand);
const CommandRegistrar regShot("shot", "shot --level C-N [--frames N] [--size WxH] [--bot [human|reckless|idle] [keys]] [--wait S] [--reaction S] [--record FILE] [--stats] [--audio FILE.wav] --out FILE.png\n  jaywalk shot --replay FILE [--audio FILE.wav] --out FILE.png", shotCommand);

} // namespace
} // namespace jw
