// The design-time commands of CarManager and CarSorter.

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "support/TestWorld.h"
#include "traffic/CarManager.h"
#include "traffic/CarMoverForworder.h"
#include "traffic/CarSorter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace jw::test {
namespace {

// A sorter with `n` cars on three lanes (lane i starts at x = -20, z = 4 i); car k is on lane
// k % 3 with its own start marker.
std::string sorterScene(int n, int deactivateCount = 1, float mn = 0, float mx = 0, bool oneInactive = false) {
    // Ids are 100 + k for cars and 200 + k for markers, so they stay distinct up to 100 cars. Car
    // 4, for example, is on lane 1 at x = 4, z = 4, with id 104 and marker 204. Each marker is a
    // child of its car and travels with it whenever the car is moved.
    std::string cars;
    for (int k = 0; k < n; ++k) {
        const int lane = k % 3;
        const std::string id = std::to_string(100 + k), marker = std::to_string(200 + k);
        cars += std::string(k ? "," : "") + R"({"id":)" + id + R"(,"name":"Car)" + std::to_string(k) + R"(",)" +
                (oneInactive && k == 0 ? R"("active":false,)" : "") + R"("transform":{"position":[)" +
                std::to_string(k) + R"(,0,)" + std::to_string(4 * lane) + R"(]},
          "components":[{"type":"CarMoverForworder","time":4,"laneumber":)" + std::to_string(lane) +
                R"(,"startPosition":{"ref":)" + marker + R"(},"endPoisiton":{"ref":2}}],
          "children":[{"id":)" + marker + R"(,"name":"Marker","transform":{"position":[-20,0.5,0]}}]})";
    }
    return R"({"objects":[
      {"id":1,"name":"Lane0","transform":{"position":[-20,0,0]}},
      {"id":2,"name":"End","transform":{"position":[20,0,0]}},
      {"id":3,"name":"Lane1","transform":{"position":[-20,0,4]}},
      {"id":4,"name":"Lane2","transform":{"position":[-20,0,8]}},
      {"id":5,"name":"Group","components":[
        {"type":"CarSorter","min":)" + std::to_string(mn) + R"(,"max":)" + std::to_string(mx) +
           R"(,"deactivateCount":)" + std::to_string(deactivateCount) + R"(,
         "LaneStartPoints":[{"ref":1},{"ref":3},{"ref":4}]},
        {"type":"CarManager"}],
       "children":[)" + cars + "]}]}";
}

struct Tools {
    TestWorld w;
    CarSorter* sorter;
    CarManager* manager;
    explicit Tools(const std::string& scene) {
        // Set after the world's constructor has reset the engine and before the scene is loaded,
        // so the scene is in edit mode from the beginning.
        Engine::get().setEditMode(true); // design-time commands run on a scene without callbacks
        w.load(scene);
        sorter = w.get<CarSorter>("Group");
        manager = w.get<CarManager>("Group");
    }
};

TEST(CarTools, GetAllCarsSkipsInactiveCars) {
    Tools t(sorterScene(4, 1, 0, 0, true));
    t.manager->GetAllCars();
    ASSERT_EQ(t.manager->carMoveForworders.size(), 3u);
    // The inactive Car0 is left out and the others keep their scene order, so Car1 comes first.
    EXPECT_EQ(t.manager->carMoveForworders[0]->gameObject().name(), "Car1");
}

TEST(CarTools, GetCarsTwiceAddsNoDuplicates) {
    Tools t(sorterScene(5));
    t.sorter->GetCars();
    t.sorter->GetCars();
    EXPECT_EQ(t.sorter->carlist.size(), 5u);
    EXPECT_EQ(t.sorter->totalcarCount, 5);
}

TEST(CarTools, CarDeactivatorHidesDistinctCars) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Random::InitState(seed);
        Tools t(sorterScene(10, 3));
        t.sorter->GetCars();
        t.sorter->CarDeactivator();
        EXPECT_EQ(t.sorter->carlist.size(), 7u);
        // Counts the cars hidden in the scene itself, apart from the list. If one car were drawn
        // twice, fewer than 3 would be hidden.
        int hidden = 0;
        for (int k = 0; k < 10; ++k) hidden += !t.w.find("Group/Car" + std::to_string(k))->activeSelf();
        EXPECT_EQ(hidden, 3);
        for (auto& c : t.sorter->carlist) EXPECT_TRUE(c->gameObject().activeSelf());
    }
}

TEST(CarTools, ADrawAtTheTopIsDrawnAgain) {
    // A draw is cut down to a whole index, so 9.999 of 10 gives 9. A draw equal to the count would
    // point one past the end and gives no index, as does any draw from an empty list.
    struct Case {
        float draw;
        size_t n;
        std::optional<size_t> index;
    } cases[] = {{0, 10, 0}, {9.999f, 10, 9}, {10, 10, std::nullopt}, {0.5f, 1, 0}, {1, 1, std::nullopt}, {0, 0, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(CarSorter::indexOfDraw(c.draw, c.n), c.index) << c.draw << " of " << c.n;
}

TEST(CarTools, CarDeactivatorStopsWhenNoLiveCarIsLeft) {
    // Five cars are to be hidden but only three exist and one of them is destroyed. After the two
    // live ones are gone the count is still unmet, so the command has to notice that only a dead
    // entry remains instead of drawing forever.
    Tools t(sorterScene(3, 5));
    t.sorter->GetCars();
    Destroy(t.w.find("Group/Car2"));
    t.w.frame(); // the destroy happens at the end of a frame (edit mode: no callbacks)
    t.sorter->CarDeactivator();
    EXPECT_FALSE(t.w.find("Group/Car0")->activeSelf());
    EXPECT_FALSE(t.w.find("Group/Car1")->activeSelf());
    ASSERT_EQ(t.sorter->carlist.size(), 1u) << "only the destroyed entry is left";
    EXPECT_FALSE(t.sorter->carlist[0]);
    EXPECT_TRUE(TestWorld::logged("no live car left"));
}

TEST(CarTools, RandomSorterKeepsLanes) {
    // With min and max both 7 the random x is fixed, which lets the test check the position
    // exactly.
    Tools t(sorterScene(6, 1, 7, 7));
    t.sorter->GetCars();
    // The start positions are noted before sorting, because the markers are children of the cars
    // and move along with them.
    std::vector<glm::vec3> starts;
    for (auto& c : t.sorter->carlist) starts.push_back(c->startPosition->position());
    t.sorter->RandomSorter();
    for (size_t i = 0; i < t.sorter->carlist.size(); ++i) {
        auto& c = t.sorter->carlist[i];
        const glm::vec3 p = c->transform().position();
        const glm::vec3 s = starts[i];
        EXPECT_FLOAT_EQ(p.x, 7);
        // Only x is drawn; y and z come from the car's start marker, which is what keeps the car
        // on its lane.
        EXPECT_FLOAT_EQ(p.y, s.y);
        EXPECT_FLOAT_EQ(p.z, s.z);
    }
    // This second world resets the engine, so nothing of the first one is used from here on.
    Tools r(sorterScene(30, 1, -5, 5));
    r.sorter->GetCars();
    r.sorter->RandomSorter();
    std::set<float> xs;
    for (auto& c : r.sorter->carlist) {
        const float x = c->transform().position().x;
        EXPECT_GE(x, -5);
        EXPECT_LE(x, 5);
        xs.insert(x);
    }
    // Thirty draws should nearly all differ. More than 20 distinct values rules out one shared
    // draw, and also whole-number draws, which could give at most 11 values between -5 and 5.
    EXPECT_GT(xs.size(), 20u);
}

TEST(CarTools, CarsResetSkipsInvalidLanes) {
    Tools t(sorterScene(4));
    t.sorter->GetCars();
    // The sorter has three lane start points, so the valid lane numbers are 0 to 2 and 7 has no
    // point to go to. The car is skipped with a log line while the others still go to the point of
    // their own lane.
    t.sorter->carlist[3]->laneumber = 7;
    t.sorter->CarsReset();
    EXPECT_EQ(t.sorter->carlist[0]->transform().position(), glm::vec3(-20, 0, 0));
    EXPECT_EQ(t.sorter->carlist[1]->transform().position(), glm::vec3(-20, 0, 4));
    EXPECT_EQ(t.sorter->carlist[2]->transform().position(), glm::vec3(-20, 0, 8));
    EXPECT_EQ(t.sorter->carlist[3]->transform().position(), glm::vec3(3, 0, 0)) << "left where it was";
    EXPECT_TRUE(TestWorld::logged("lane 7"));
}

} // namespace
} // namespace jw::test
