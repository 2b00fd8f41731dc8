/*
 * Registers a component that is plain data: two points set by name, with no methods to run.
 */
#include "hazards/PlayerPositionDitector.h"

#include "platform/reflect/Reflect.h"

namespace jw {

JW_REGISTRATION {
    registerComponent<PlayerPositionDitector>("PlayerPositionDitector")
        .field("startPoint", &PlayerPositionDitector::startPoint)
        .field("endPoint", &PlayerPositionDitector::endPoint);
}

} // namespace jw
