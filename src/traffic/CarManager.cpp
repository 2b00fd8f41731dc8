/*
 * Gives the cars in one list a shared head start and a shared slow-down; a design-time command
 * fills that list from the child objects, and empty references are skipped.
 */
#include "traffic/CarManager.h"

#include "platform/core/Random.h"
#include "platform/reflect/Reflect.h"
#include "traffic/CarMoverForworder.h"

namespace jw {

void CarManager::Awake() {
    if (!(randomHeadStart > 0)) return;
    // Drawn once, outside the loop: a draw per car would change the gaps between them.
    const float t = Random::Range(0.0f, randomHeadStart);
    for (auto& car : carMoveForworders)
        if (car) car->advance(t);
}

void CarManager::SetSpeedToAll() {
    for (auto& car : carMoveForworders)
        if (car) car->SetSpeedAndMove(0.75f);
}

void CarManager::GetAllCars() {
    std::vector<CarMoverForworder*> found;
    gameObject().GetComponentsInChildren(found, false);
    // Cleared first, so that running the command again replaces the list instead of doubling it.
    carMoveForworders.clear();
    for (CarMoverForworder* c : found) carMoveForworders.emplace_back(c);
}

JW_REGISTRATION {
    registerComponent<CarManager>("CarManager")
        .field("carMoveForworders", &CarManager::carMoveForworders)
        .field("randomHeadStart", &CarManager::randomHeadStart)
        .op("SetSpeedToAll", &CarManager::SetSpeedToAll)
        .command("GetAllCars", &CarManager::GetAllCars);
}

} // namespace jw
