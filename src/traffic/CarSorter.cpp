/*
 * Edits a group's cars through one shared list. GetCars fills it from the child objects and has to
 * run first unless the list is already filled, since the other commands look only there.
 * CarDeactivator switches random cars off and takes them out; RandomSorter and CarsReset move
 * those that remain, skipping destroyed entries.
 */
#include "traffic/CarSorter.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/reflect/Reflect.h"
#include "traffic/CarMoverForworder.h"

#include <algorithm>
#include <cmath>

namespace jw {

std::optional<size_t> CarSorter::indexOfDraw(float draw, size_t n) {
    // The negated test refuses NaN as well as negative draws. With n = 3, a draw of 2.7 gives
    // index 2 and 3.0 gives none.
    if (!(draw >= 0)) return std::nullopt;
    const size_t idx = size_t(std::floor(draw));
    if (idx >= n) return std::nullopt;
    return idx;
}

void CarSorter::GetCars() {
    std::vector<CarMoverForworder*> found;
    gameObject().GetComponentsInChildren(found, false);
    // Only cars not yet listed are appended, so a repeated call keeps the order and adds no
    // duplicates; destroyed entries stay and count in the total.
    for (CarMoverForworder* c : found)
        if (std::find_if(carlist.begin(), carlist.end(), [c](const Ref<CarMoverForworder>& r) { return r == c; }) ==
            carlist.end())
            carlist.emplace_back(c);
    totalcarCount = int(carlist.size());
}

// A draw at the very top of [0, n] floors to n, past the list: it is drawn again, like a draw
// that lands on a destroyed entry. When no live entry is left the command stops, so asking for
// more hides than there are cars neither indexes past the list nor loops for ever.
void CarSorter::CarDeactivator() {
    for (int k = 0; k < deactivateCount; ++k) {
        // Checked anew for each car, because the draw loop below ends only on a live entry.
        const bool anyLive = std::any_of(carlist.begin(), carlist.end(), [](const auto& r) { return bool(r); });
        if (!anyLive) {
            Log::warnOnce(std::string("CarSorter.empty:") + gameObject().path(), "CarSorter on ", gameObject().path(),
                          ": no live car left to hide after ", k, " of ", deactivateCount);
            return;
        }
        size_t idx = 0;
        for (;;) {
            const auto drawn = indexOfDraw(Random::Range(0.0f, float(carlist.size())), carlist.size());
            if (drawn && carlist[*drawn]) {
                idx = *drawn;
                break;
            }
        }
        // Switch off before erasing, which moves the next entry into idx. Once out of the list,
        // the car cannot be drawn again.
        carlist[idx]->gameObject().SetActive(false);
        carlist.erase(carlist.begin() + long(idx));
    }
}

void CarSorter::RandomSorter() {
    for (auto& car : carlist) {
        if (!car) continue;
        const float x = Random::Range(min, max);
        Transform* start = car->startPosition.get();
        if (!start) {
            Log::warnOnce(std::string("CarSorter.start:") + car->gameObject().path(), "CarSorter: car ",
                          car->gameObject().path(), " has no start point; left where it is");
            continue;
        }
        // Only x is random, a world coordinate between min and max; y and z from the car's own
        // start point keep it on its lane.
        const glm::vec3 s = start->position();
        car->transform().setPosition({x, s.y, s.z});
    }
}

void CarSorter::CarsReset() {
    for (auto& car : carlist) {
        if (!car) continue;
        const int lane = car->laneumber;
        // The sign is tested before the cast, which would turn -1 into a huge index.
        if (lane < 0 || size_t(lane) >= LaneStartPoints.size() || !LaneStartPoints[size_t(lane)]) {
            Log::warnOnce(std::string("CarSorter.lane:") + car->gameObject().path(), "CarSorter: car ",
                          car->gameObject().path(), " has lane ", lane, " which has no start point; skipped");
            continue;
        }
        // Cars with the same lane number land on the same spot.
        car->transform().setPosition(LaneStartPoints[size_t(lane)]->position());
    }
}

JW_REGISTRATION {
    registerComponent<CarSorter>("CarSorter")
        .field("min", &CarSorter::min)
        .field("max", &CarSorter::max)
        .field("deactivateCount", &CarSorter::deactivateCount)
        .field("totalcarCount", &CarSorter::totalcarCount)
        .field("carlist", &CarSorter::carlist)
        .field("LaneStartPoints", &CarSorter::LaneStartPoints)
        .command("GetCars", &CarSorter::GetCars)
        .command("CarDeactivator", &CarSorter::CarDeactivator)
        .command("RandomSorter", &CarSorter::RandomSorter)
        .command("CarsReset", &CarSorter::CarsReset);
}

} // namespace jw
