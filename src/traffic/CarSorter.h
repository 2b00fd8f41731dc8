#pragma once
// Level-building tool for a group of lanes: gathers their cars, hides a random few, scatters
// them along their lanes or puts them back on the lane start points. Design-time commands only.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace jw {

class CarMoverForworder;

class CarSorter : public Component {
public:
    float min = 0;
    float max = 0;
    int deactivateCount = 1;
    int totalcarCount = 1;
    std::vector<Ref<CarMoverForworder>> carlist;
    std::vector<Ref<Transform>> LaneStartPoints;

    // The list index a draw from [0, n] stands for; none for a draw at the very top (n), which
    // floors past the list and is drawn again.
    static std::optional<size_t> indexOfDraw(float draw, size_t n);

    void GetCars();
    void CarDeactivator();
    void RandomSorter();
    void CarsReset();
};

} // namespace jw
