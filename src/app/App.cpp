#include "app/App.h"

#include "app/Commands.h"
#include "platform/core/Log.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace jw {

static void printHelp() {
    std::printf("jaywalk %s: push a self-balancing ragdoll across busy streets.\n\nUsage:\n", JW_VERSION);
    for (const auto& c : commands()) std::printf("  jaywalk %s\n", c.usage.c_str());
    std::printf("  jaywalk --help | --version\n");
}

int runApp(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        printHelp();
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
        try {
            return c.fn(args);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "jaywalk %s: %s\n", name.c_str(), e.what());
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
