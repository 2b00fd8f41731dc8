#pragma once
// All car movers of a level; applies the slow-cars boost to every one of them.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <vector>

namespace jw {

class CarMoverForworder;

class CarManager : public Component {
public:
    std::vector<Ref<CarMoverForworder>> carMoveForworders;

    // Every car at three quarters of its speed (compounds with each call).
    void SetSpeedToAll();
    // Design-time command: every car mover on an active object under this one, in order.
    void GetAllCars();
};

} // namespace jw
