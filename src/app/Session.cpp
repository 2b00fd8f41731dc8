/*
 * Brings a run from its options to a seeded engine, and back down again. startSession parses the
 * publisher overrides first, so a bad value throws before a folder is created or locked; it then
 * locks the folder, opens the settings in it, and resets and seeds the engine last. endSession
 * resets the engine before it flushes the settings, and endSessionStatus turns a failed flush into
 * an exit code.
 */
#include "app/Session.h"

#include "app/Bot.h"
#include "app/Commands.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Random.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/storage/FolderLock.h"
#include "platform/storage/Settings.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>

namespace jw {

static std::string userDataFolder() {
    char* p = SDL_GetPrefPath("Jaywalk", "Jaywalk"); // ~/.local/share/Jaywalk/Jaywalk/
    // Without a preference path the current directory serves as the data folder.
    if (!p) return ".";
    std::string s = p;
    SDL_free(p);
    return s;
}

void startSession(const SessionOptions& o) {
    PublisherConfig::reset();
    if (!PublisherConfig::parseAds(o.ads)) throw UsageError("--ads: '" + o.ads + "' is not video, instant or none");
    if (!o.ab.empty() && !PublisherConfig::parseAb(o.ab))
        throw UsageError("--ab: '" + o.ab + "' is not MapAndBonus=on or MapAndBonus=off");
    if (o.memoryOnly) {
        Settings::openInMemory();
    } else {
        const std::string dir = o.dataDir.empty() ? userDataFolder() : o.dataDir;
        // Refused here, in one line, before the settings would warn and carry on in memory.
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // The folder test decides, not ec, which only supplies the reason in the message.
        if (!std::filesystem::is_directory(dir))
            throw UsageError("--data-dir: cannot use '" + dir + "' (" + (ec ? ec.message() : "not a folder") + ")");
        // One game per data folder: a second one would write its stale progress over the first's.
        std::string busy = lockDataFolder(dir, false);
        // The first try does not wait, so the notice is out before this second call can block; its
        // answer replaces busy.
        if (!busy.empty() && o.waitForLock) {
            std::fprintf(stderr, "jaywalk: %s; waiting for it to end\n", busy.c_str());
            busy = lockDataFolder(dir, true);
        }
        if (!busy.empty()) throw DataFolderBusy(busy);
        if (!Settings::open(dir)) throw UsageError("--data-dir: cannot use '" + dir + "'");
    }
    Engine::get().reset();
    Engine::get().setRandomSeed(o.seed);
    Random::InitState(o.seed);
    SoundEffects::seed(o.seed);
}

glm::ivec2 parseSize(const std::string& option, const std::string& v) {
    int w = 0, h = 0;
    char tail = 0;
    // The %c catches trailing text: "540x960" converts two items and passes, "540x960px" converts
    // three and is refused, "540" only one.
    if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        throw UsageError(option + ": '" + v + "' is not a size like 540x960 (64 to 8192 pixels)");
    return {w, h};
}

bool endSession() {
    Engine::get().reset();
    return Settings::flush();
}

int endSessionStatus(const char* command) {
    if (endSession()) return 0;
    std::fprintf(stderr, "jaywalk %s: progress not saved to %s (%s)\n", command, Settings::path().c_str(),
                 Settings::saveError().c_str());
    return 1;
}

std::function<void()> botStep(const BotOptions& o) { return makeBotStep(o); }

} // namespace jw
