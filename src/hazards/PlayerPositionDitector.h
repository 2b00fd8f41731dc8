#pragma once
// The level's start and end points, authored once per level. The progress slider reads them to
// turn the player's forward distance into a fill; this component does nothing by itself.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

namespace jw {

class PlayerPositionDitector : public Component {
public:
    Ref<Transform> startPoint;
    Ref<Transform> endPoint;
};

} // namespace jw
