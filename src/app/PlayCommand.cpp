// `jaywalk [play]` and `jaywalk shot`: the game in a window, and a picture of it.

#include "app/Commands.h"
#include "app/LevelNames.h"
#include "app/Session.h"
#include "app/WindowLoop.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/gl/Window.h"

#include <cstdio>
#include <fstream>

namespace jw {
namespace {

glm::ivec2 parseSize(const std::string& option, const std::string& v) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        throw UsageError(option + ": '" + v + "' is not a size like 540x960 (64 to 8192 pixels)");
    return {w, h};
}

// Options both modes share: where the session's data lives, which level, the run-mode overrides.
bool sessionOption(const std::string& o, OptionReader& r, SessionOptions& s, std::string& level) {
    if (o == "--level") level = r.value(o);
    else if (o == "--data-dir") s.dataDir = r.value(o);
    else if (o == "--ab") s.ab = r.value(o);
    else if (o == "--ads") s.ads = r.value(o);
    else if (o == "--seed") s.seed = uint64_t(r.integer(o, 0, 1L << 40));
    else return false;
    return true;
}

int levelIndexOrThrow(const std::string& level) {
    std::string err;
    auto index = sceneIndexOfLevel(level, &err);
    if (!index) throw UsageError(err);
    return *index;
}

int playCommand(const Args& args) {
    OptionReader r(args);
    SessionOptions session;
    std::string level;
    WindowLoopOptions wo;
    long frames = 0; // until the window closes
    bool stats = false;
    while (!r.done()) {
        const std::string o = r.next();
        if (sessionOption(o, r, session, level)) continue;
        if (o == "--size") wo.size = parseSize(o, r.value(o));
        else if (o == "--frames") frames = r.integer(o, 1, 10000000);
        else if (o == "--stats") stats = true;
        else throw UsageError("unknown option " + o);
    }
    wo.keepFigures = stats;
    const int index = level.empty() ? 0 : levelIndexOrThrow(level);
    if (!Window::displayAvailable())
        throw UsageError("no display to open a window on; `jaywalk sim` plays headless");
    Sounds::preloadInBackground(); // the music is made while the window opens
    startSession(session);
    WindowLoop loop;
    std::string err;
    if (!loop.open(wo, &err)) throw UsageError("cannot open a window: " + err + " (`jaywalk sim` plays headless)");
    if (!Audio::openDevice(&err)) Log::warn("no sound: ", err);
    Engine::get().loadSceneNow(index, false);
    loop.run(frames);
    endSession();
    if (stats) std::printf("%s\n", loop.stats().json().c_str());
    return 0;
}

int shotCommand(const Args& args) {
    OptionReader r(args);
    SessionOptions session;
    session.ads = "instant";
    std::string level, out;
    long frames = 120;
    bool bot = false, keys = false, stats = false;
    WindowLoopOptions wo;
    wo.hidden = true;
    wo.fixedStep = true;
    while (!r.done()) {
        const std::string o = r.next();
        if (sessionOption(o, r, session, level)) continue;
        if (o == "--size") wo.size = parseSize(o, r.value(o));
        else if (o == "--frames") frames = r.integer(o, 1, 100000);
        else if (o == "--out") out = r.value(o);
        else if (o == "--bot") {
            bot = true;
            if (!r.done() && r.peek() == "keys") keys = (r.next(), true);
        }
        else if (o == "--stats") stats = true;
        else throw UsageError("unknown option " + o);
    }
    if (level.empty() || out.empty())
        throw UsageError("usage: jaywalk shot --level C-N [--frames N] [--size WxH] [--bot [keys]] --out FILE.png");
    const int index = levelIndexOrThrow(level);
    {
        std::ofstream probe(out, std::ios::binary | std::ios::app);
        if (!probe) throw UsageError(out + ": cannot write there");
    }
    if (!Window::displayAvailable()) throw UsageError("no display (run it under xvfb-run)");
    if (session.dataDir.empty()) session.memoryOnly = true; // a picture changes no saved progress
    Sounds::preloadInBackground();
    startSession(session);
    WindowLoop loop;
    std::string err;
    if (!loop.open(wo, &err)) throw UsageError("cannot open a window: " + err);
    Engine::get().loadSceneNow(index, false);
    loop.run(frames, bot ? botStep(keys ? loop.hands() : nullptr) : std::function<void()>{});
    const bool ok = loop.screenshot(out);
    endSession();
    if (!ok) throw UsageError(out + ": could not write the picture");
    if (stats) std::printf("%s\n", loop.stats().json().c_str());
    else std::printf("%s\n", out.c_str());
    return 0;
}

const CommandRegistrar regPlay("play", "[play] [--level C-N] [--data-dir DIR] [--ab MapAndBonus=on|off] [--ads video|instant|none] [--size WxH] [--frames N] [--stats]", playCommand);
const CommandRegistrar regShot("shot", "shot --level C-N [--frames N] [--size WxH] [--bot [keys]] [--stats] --out FILE.png", shotCommand);

} // namespace
} // namespace jw
