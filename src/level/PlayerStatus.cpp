/*
 * Registers the two counters with the reflection layer, so they can be reached by name.
 */
#include "level/PlayerStatus.h"

#include "platform/reflect/Reflect.h"

namespace jw {

JW_REGISTRATION {
    registerDataAsset<PlayerStatus>("PlayerStatus")
        .field("coinCount", &PlayerStatus::coinCount)
        .field("lastLevelPlayed", &PlayerStatus::lastLevelPlayed);
}

} // namespace jw
