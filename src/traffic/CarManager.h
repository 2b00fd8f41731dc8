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
    // The traffic starts as if it had already been driving for a while, drawn from the level's
    // random stream between 0 and this many seconds at every load: each try, and each seed,
    // meets the lanes at other phases, while the cars of a lane keep their spacing. 0: as placed.
    float randomHeadStart = 0;

    void Awake() override;

    // Every car at three quarters of its speed (compounds with each call).
    void SetSpeedToAll();
    // Design-time command: every car mover on an active object under this one, in order.
    void GetAllCars();
};

} // namespace jw
