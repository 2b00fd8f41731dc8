#include "app/App.h"

#include "app/Commands.h"
#include "app/Help.h"
#include "app/WindowLoop.h"
#include "platform/assets/AssetDir.h"
#include "platform/assets/AssetPrefetch.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace jw {

static bool asksForHelp(const Args& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// Every way out of a command comes through here before main returns: the scenes are let go while
// everything their components reach (physics, tweens, sound) is still alive, and no worker thread
// is still making a sound when the process starts to take itself apart. Left to static
// destruction, the objects could only be abandoned (see Engine::~Engine), never destroyed.
static void finishRun() {
    Sounds::finishBackground();
    AssetPrefetch::stop();
    try {
        Engine::get().reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jaywalk: while shutting down: %s\n", e.what());
    }
}

static int runCommand(const CommandInfo& c, const Args& args) {
    try {
        return c.fn(args);
    } catch (const UsageError& e) {
        const bool unknown = std::strncmp(e.what(), "unknown option", 14) == 0;
        std::fprintf(stderr, "jaywalk %s: %s%s\n", c.name.c_str(), e.what(),
                     unknown ? (" (see jaywalk " + c.name + " --help)").c_str() : "");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jaywalk %s: %s\n", c.name.c_str(), e.what());
        return 2;
    } catch (...) {
        std::fprintf(stderr, "jaywalk %s: failed\n", c.name.c_str());
        return 2;
    }
}

int runApp(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(programHelp().c_str(), stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::printf("jaywalk %s\n", JW_VERSION);
        return 0;
    }
    // No sub-command (or options only) means play.
    std::string name = "play";
    if (!args.empty() && args[0].rfind("--", 0) != 0) {
        name = args[0];
        args.erase(args.begin());
    }
    for (const auto& c : commands()) {
        if (c.name != name) continue;
        if (asksForHelp(args)) {
            const std::string help = commandHelp(name);
            std::fputs(help.empty() ? ("usage: jaywalk " + c.usage + "\n").c_str() : help.c_str(), stdout);
            return 0;
        }
        // Every command reads the game's data; without it nothing would work, so say where it was
        // looked for instead of failing later on a missing scene.
        if (!Assets::exists("build.json")) {
            std::fprintf(stderr, "jaywalk: %s\n", findGameAssetDir().problem().c_str());
            return 2;
        }
        const int code = runCommand(c, args);
        // In the browser a window run goes on in frame callbacks after the command returns.
        if (!WindowLoop::runsOnAfterReturn()) finishRun();
        return code;
    }
    std::fprintf(stderr, "jaywalk: unknown command '%s' (see jaywalk --help)\n", name.c_str());
    return 2;
}

} // namespace jw
