#include "app/App.h"

#include "app/Commands.h"
#include "app/Help.h"
#include "platform/assets/AssetDir.h"
#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace jw {

static bool asksForHelp(const Args& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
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
        try {
            return c.fn(args);
        } catch (const UsageError& e) {
            const bool unknown = std::strncmp(e.what(), "unknown option", 14) == 0;
            std::fprintf(stderr, "jaywalk %s: %s%s\n", name.c_str(), e.what(),
                         unknown ? (" (see jaywalk " + name + " --help)").c_str() : "");
            return 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "jaywalk %s: %s\n", name.c_str(), e.what());
            return 2;
        }
    }
    std::fprintf(stderr, "jaywalk: unknown command '%s' (see jaywalk --help)\n", name.c_str());
    return 2;
}

} // namespace jw
