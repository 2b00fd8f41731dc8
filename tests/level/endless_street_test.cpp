// The endless street's generator: the same seed makes the same streets, every group of lanes
// leaves its walker a window, the traffic gets faster and busier with the distance, and the
// street it builds is the base level with that traffic, loaded by the engine as it is.

#include "level/EndlessStreet.h"
#include "level/FlowWorld.h"
#include "level/LevelRecords.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "support/TestWorld.h"
#include "traffic/CarManager.h"
#include "traffic/CarMoverForworder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace jw::test {
namespace {

constexpr float kNeeded = EndlessStreet::kSafeWindow + EndlessStreet::kReaction;

TEST(EndlessStreet, EveryStreetLeavesEachGroupOfLanesAWindow) {
    TestWorld w;
    for (uint64_t seed : {1u, 2u, 9u})
        for (int street = 0; street < 60; street += 3) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " street " + std::to_string(street));
            const EndlessPlan p = EndlessStreet::plan(seed, street);
            const std::vector<float> z = EndlessStreet::laneZ(p.baseScene);
            ASSERT_EQ(p.lanes.size(), z.size());
            int cars = 0;
            for (const EndlessLane& l : p.lanes) {
                cars += l.cars;
                EXPECT_EQ(l.kinds.size(), size_t(l.cars));
                if (l.cars) {
                    EXPECT_GE(l.window, kNeeded);
                }
            }
            EXPECT_GT(cars, 0);
            for (const auto& [first, last] : EndlessStreet::groups(z))
                EXPECT_GE(EndlessStreet::groupWindow(p, z, first, last), kNeeded)
                    << "lanes " << first << "-" << last;
        }
}

TEST(EndlessStreet, TheSameSeedMakesTheSameStreetsAndOthersDiffer) {
    TestWorld w;
    auto key = [](const EndlessPlan& p) {
        std::string s = p.baseScene;
        for (const EndlessLane& l : p.lanes)
            s += " " + std::to_string(l.cars) + "@" + std::to_string(l.lapSeconds) + "/" +
                 std::to_string(l.phase);
        return s;
    };
    std::set<std::string> seen;
    for (int street = 0; street < 10; ++street) {
        EXPECT_EQ(key(EndlessStreet::plan(4, street)), key(EndlessStreet::plan(4, street)));
        seen.insert(key(EndlessStreet::plan(4, street)));
        seen.insert(key(EndlessStreet::plan(5, street)));
    }
    EXPECT_GT(seen.size(), 15u);
}

// Over many seeds, the cars of the far streets are faster and more of them pass a walker's line
// a minute in each lane.
TEST(EndlessStreet, FurtherStreetsAreFasterAndBusier) {
    TestWorld w;
    auto figures = [](int street) {
        float speed = 0, cars = 0, flow = 0;
        int lanes = 0;
        for (uint64_t seed = 1; seed <= 40; ++seed)
            for (const EndlessLane& l : EndlessStreet::plan(seed, street).lanes) {
                cars += float(l.cars);
                flow += 60 * float(l.cars) / l.lapSeconds;
                if (l.cars) speed += float(l.cars) * EndlessStreet::kLaneLength / l.lapSeconds;
                ++lanes;
            }
        return std::pair{speed / cars, flow / float(lanes)};
    };
    const auto [speed0, busy0] = figures(0);
    const auto [speed30, busy30] = figures(30);
    EXPECT_GT(speed30, speed0 * 1.3f);
    EXPECT_GT(busy30, busy0);
}

TEST(EndlessStreet, TheBuiltStreetIsItsBaseWithThePlansTraffic) {
    TestWorld w;
    const EndlessPlan p = EndlessStreet::plan(2, 12);
    const SceneData d = EndlessStreet::build(p);
    Scene* s = Engine::get().loadSceneDataNow(d, false);
    ASSERT_NE(s, nullptr);
    std::vector<SceneObject*> all;
    s->collect(all);
    std::vector<CarMoverForworder*> movers;
    CarManager* manager = nullptr;
    for (SceneObject* o : all) {
        if (auto* m = o->GetComponent<CarMoverForworder>()) movers.push_back(m);
        if (auto* m = o->GetComponent<CarManager>()) manager = m;
    }
    int cars = 0;
    for (const EndlessLane& l : p.lanes)
        cars += l.cars;
    ASSERT_EQ(movers.size(), size_t(cars));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->carMoveForworders.size(),
              movers.size()); // the slow-cars boost reaches every car
    for (CarMoverForworder* m : movers) {
        ASSERT_TRUE(m->startPosition && m->endPoisiton);
        const EndlessLane& l = p.lanes[size_t(m->laneumber)];
        EXPECT_FLOAT_EQ(m->time, l.lapSeconds);
        EXPECT_FLOAT_EQ(m->transform().position().z, m->startPosition->position().z);
        EXPECT_EQ(m->endPoisiton->position().x > m->startPosition->position().x ? 1 : -1,
                  l.direction);
    }
}

// A crossing of the endless street is no level: it neither moves the stored level on nor keeps a
// level's best.
TEST(EndlessStreet, AWinKeepsTheStoredLevelAndRecordsNoLevel) {
    FlowWorld f;
    FlowWorld::store(0, 2);
    EndlessStreet::setRunning(true);
    f.startLevel(2);
    f.w.seconds(1.0);
    f.lm().GameWin();
    EndlessStreet::setRunning(false);
    EXPECT_EQ(FlowWorld::storedLevel(), 2);
    EXPECT_FALSE(LevelRecords::best(0, 2).has_value());
    EXPECT_FALSE(f.shown("Canvas/RewardPanal"));
}

} // namespace
} // namespace jw::test
