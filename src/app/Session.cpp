#include "app/Session.h"

#include "app/Bot.h"
#include "app/Commands.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/storage/Settings.h"

#include <SDL2/SDL.h>

namespace jw {

static std::string userDataFolder() {
    char* p = SDL_GetPrefPath("Jaywalk", "Jaywalk"); // ~/.local/share/Jaywalk/Jaywalk/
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
    if (o.memoryOnly) Settings::openInMemory();
    else if (!Settings::open(o.dataDir.empty() ? userDataFolder() : o.dataDir))
        throw UsageError("--data-dir: cannot use '" + o.dataDir + "'");
    Engine::get().reset();
    Random::InitState(o.seed);
}

bool endSession() {
    Engine::get().reset();
    return Settings::flush();
}

std::function<void()> botStep(std::shared_ptr<BotHands> hands) {
    // A picture is of one level: the bot plays it but leaves the end panel on screen.
    BotOptions o;
    o.answerEndPanels = false;
    o.hands = std::move(hands);
    return makeBotStep(o);
}

} // namespace jw
