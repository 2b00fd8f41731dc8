/*
 * Fills the endless street's best label and starts a run from a button, both reached by name
 * through the registration.
 */
#include "ui/EndlessEntry.h"

#include "level/EndlessStreet.h"
#include "level/LevelRecords.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"

namespace jw {

void EndlessEntry::Refresh() {
    if (Text* t = bestLabel.get()) t->text = "BEST " + std::to_string(LevelRecords::endlessBest());
}

void EndlessEntry::Play() {
    SoundEffects::Play("click");
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
    // Normal time is back before the run begins; the seed is drawn from 1 upward and widened to 64
    // bits.
    EndlessStreet::begin(uint64_t(Random::Range(1, 1 << 30)));
}

JW_REGISTRATION {
    registerComponent<EndlessEntry>("EndlessEntry")
        .field("bestLabel", &EndlessEntry::bestLabel)
        .op("Refresh", &EndlessEntry::Refresh)
        .op("Play", &EndlessEntry::Play);
}

} // namespace jw
