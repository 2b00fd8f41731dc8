#include "app/Session.h"

#include "app/Commands.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace jw {

void startSession(const SessionOptions& o) {
    if (o.ads != "video" && o.ads != "instant" && o.ads != "none")
        throw UsageError("--ads: '" + o.ads + "' is not video, instant or none");
    if (!o.ab.empty() && o.ab != "MapAndBonus=on" && o.ab != "MapAndBonus=off")
        throw UsageError("--ab: '" + o.ab + "' is not MapAndBonus=on or MapAndBonus=off");
    Engine::get().reset();
    Random::InitState(o.seed);
}

void endSession() { Engine::get().reset(); }

std::function<void()> botStep() { return {}; }

} // namespace jw
