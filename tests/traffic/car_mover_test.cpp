// Lap timing, re-timing, the SlowCar chain and the model restore of CarMoverForworder.

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/tween/Tween.h"
#include "support/TestWorld.h"
#include "traffic/CarManager.h"
#include "traffic/CarMoverForworder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace jw::test {
namespace {

// Runs one simulated car over a short lane and checks how its laps are timed, re-timed, logged and
// repaired. Scenes are built as JSON text by laneScene, loaded through Lane, and stepped in frames
// of 1/600 s so that a lap end can be placed to within two frames. Lap ends are recognised from
// the car's x alone, by its jump back to the start point. The last tests skip Lane and read the
// position straight after loading, before a frame has begun the first lap.
constexpr float kDt = 1.0f / 600.0f;

// One lane from x = -10 to x = 10, one car at `carX` with `time` 4 s, a CarManager over it.
std::string laneScene(float carX, float time = 4, float startX = -10, float endX = 10,
                      const std::string& carChildren = "") {
    // The car is a child of Traffic, hence the path "Traffic/Car" used to look it up. carChildren
    // is pasted in right after the components array, so a non-empty value has to begin with a
    // comma followed by its own key, as kModels does.
    return R"({"objects":[
      {"id":1,"name":"Start","transform":{"position":[)" + std::to_string(startX) + R"(,0,5]}},
      {"id":2,"name":"End","transform":{"position":[)" + std::to_string(endX) + R"(,0,5]}},
      {"id":3,"name":"Traffic","components":[{"type":"CarManager","carMoveForworders":[{"ref":4,"component":"CarMoverForworder"}]}],
       "children":[{"id":4,"name":"Car","tag":"Car","transform":{"position":[)" +
           std::to_string(carX) + R"(,0,5]},
         "components":[{"type":"CarMoverForworder","time":)" + std::to_string(time) +
           R"(,"startPosition":{"ref":1},"endPoisiton":{"ref":2}},
           {"type":"BoxCollider","size":[2,1,4]},{"type":"BoxCollider","isTrigger":true,"size":[4,1,6]}])" + carChildren + R"(}]}]})";
}

// A loaded lane with its first lap already begun. The car belongs to the scene in w, so the
// pointer is good for as long as this object lives and the scene stays loaded.
struct Lane {
    TestWorld w;
    CarMoverForworder* car = nullptr;
    explicit Lane(const std::string& scene) {
        w.load(scene);
        car = w.get<CarMoverForworder>("Traffic/Car");
        w.frame(1e-6f); // Start: the first lap begins (and has moved by nothing yet)
    }
    float x() const { return car->transform().position().x; }
    // Scaled seconds until the car's next jump back to the start point (-1 if none within max).
    double nextLapEnd(double max = 20) {
        double t = 0;
        float last = x();
        while (t < max) {
            w.frame(kDt);
            t += kDt;
            const float now = x();
            // Driving moves the car by about 0.008 a frame at 5 units a second, even when it heads
            // back from beyond the end, so a drop of more than 1 can be nothing but the jump from
            // 10 to -10. This needs a lane that runs towards +x.
            if (now < last - 1.0f) return t;
            last = now;
        }
        return -1;
    }
};

struct LapCase {
    const char* name;
    float carX;
    int boosts; // SetSpeedToAll calls right after the start
    // In seconds. A firstLap of exactly 0 selects a position check, because there is no jump left
    // to time.
    double firstLap, secondLap;
};

// The first lap takes the share of the lane still ahead: 20 units in 4 s, so from x = 8 it is 2/20
// x 4 = 0.4 s, and from x = 14 it is 4/20 x 4 = 0.8 s. Each boost divides the time by 0.75, so two
// give 4 / 0.5625 = 7.11 s.
TEST(CarMover, LapTiming) {
    const LapCase cases[] = {
        {"from the start point", -10, 0, 4.0, 4.0},
        {"at 90 % of its lap", 8, 0, 0.4, 4.0},
        {"beyond its end point drives back at lane speed", 14, 0, 0.8, 4.0},
        {"on its end point: a zero-length first lap", 10, 0, 0.0, 4.0},
        {"slow-cars boost at 90 %: 0.1 x 4 / 0.75", 8, 1, 0.1 * 4 / 0.75, 4 / 0.75},
        {"two boosts: laps of 16/9 time", -10, 2, 4 / 0.5625, 4 / 0.5625},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lane lane(laneScene(c.carX));
        auto* mgr = lane.w.get<CarManager>("Traffic");
        for (int i = 0; i < c.boosts; ++i) mgr->SetSpeedToAll();
        if (c.firstLap == 0) {
            // Completes on its first update: at the start point after one more frame.
            lane.w.frame(kDt);
            EXPECT_NEAR(lane.x(), -10 + 20 * kDt / 4, 1e-3);
        } else {
            EXPECT_NEAR(lane.nextLapEnd(), c.firstLap, 2 * kDt);
        }
        // Counted from the jump just seen, so this is a whole lap. After a zero-length first lap
        // one frame of it is already spent, which the two-frame tolerance covers.
        EXPECT_NEAR(lane.nextLapEnd(), c.secondLap, 2 * kDt);
        // A boost has to replace the running tween; a second one left alive would move the same
        // transform too.
        EXPECT_EQ(Tweens::ActiveCount(&lane.car->transform()), 1u) << "one lap tween at a time";
    }
}

TEST(CarMover, BoostMidLapDoesNotJump) {
    Lane lane(laneScene(-10));
    lane.w.seconds(1.0, kDt); // a quarter of the lap: x = -5
    const float before = lane.x();
    lane.w.get<CarManager>("Traffic")->SetSpeedToAll();
    lane.w.frame(kDt);
    // At 3/4 speed a frame covers 0.00625 instead of 0.00833. The tolerance of 0.001 is smaller
    // than that difference, so an unchanged speed fails as well as a jump.
    EXPECT_NEAR(lane.x(), before + 20 * kDt / (4 / 0.75f), 1e-3) << "the rest of the lap at 3/4 speed";
    EXPECT_NEAR(lane.car->time, 4 / 0.75f, 1e-5);
}

TEST(CarMover, SlowCarChainLogsEachLapAndKeepsTime) {
    Lane lane(laneScene(8));
    Log::clear();
    lane.car->SlowCar(2);
    EXPECT_NEAR(std::stod(Log::lines().back()), 0.8, 1e-4) << "2 x 4 s x 0.1 of the lap, the number alone";
    EXPECT_EQ(Log::lines().back().find_first_not_of("0123456789.-e"), std::string::npos);
    EXPECT_NEAR(lane.nextLapEnd(), 0.8, 2 * kDt);
    // The next lap is a full one, 2 x 4 s, and its length is logged as it begins.
    EXPECT_EQ(Log::lines().back(), "8");
    EXPECT_NEAR(lane.nextLapEnd(), 8.0, 2 * kDt);
    EXPECT_FLOAT_EQ(lane.car->time, 4) << "SlowCar leaves time alone";
}

// Two models under one tag: the visible one and an inactive spare. The spare's scale of 2 lets a
// test tell that a copy was made from it.
const char* kModels = R"(,"children":[
      {"id":10,"name":"Model","tag":"CarMesh"},
      {"id":11,"name":"Spare","tag":"CarMesh","active":false,"transform":{"scale":[2,2,2]}}])";

TEST(CarMover, SpareModelTakenAtStart) {
    Lane lane(laneScene(-10, 4, -10, 10, kModels));
    ASSERT_TRUE(lane.car->carMesh);
    EXPECT_EQ(lane.car->carMesh->name(), "Spare");
    Lane bare(laneScene(-10));
    EXPECT_FALSE(bare.car->carMesh);
}

// Restoring waits for a lap end at which the spare is the car's sole child. The test holds it off
// with two pieces, removes them, and then expects one active copy beside the spare.
TEST(CarMover, ModelRestoredAtFirstLapEndWithOnlyTheSpare) {
    Lane lane(laneScene(-10, 4, -10, 10, kModels));
    Transform& car = lane.car->transform();
    // Sliced: the model is gone, two pieces hang on the car.
    Destroy(car.GetChild(0)->gameObject());
    std::vector<BoxCollider*> boxes;
    car.gameObject().GetComponents(boxes);
    ASSERT_EQ(boxes.size(), 2u);
    for (BoxCollider* b : boxes) b->setEnabled(false); // what the knife does
    SceneObject::Create("PieceA", &car);
    SceneObject::Create("PieceB", &car);
    lane.w.frame(kDt);
    // The spare and the two pieces; the destroyed model no longer counts.
    ASSERT_EQ(car.childCount(), 3);
    lane.nextLapEnd();
    EXPECT_EQ(car.childCount(), 3) << "pieces still there: no restore at this lap end";
    Destroy(car.Find("PieceA")->gameObject());
    Destroy(car.Find("PieceB")->gameObject());
    lane.nextLapEnd();
    ASSERT_EQ(car.childCount(), 2);
    SceneObject& copy = car.GetChild(1)->gameObject();
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_EQ(copy.tag(), "CarMesh");
    EXPECT_EQ(copy.transform().localScale(), glm::vec3(2));
    for (BoxCollider* b : boxes) EXPECT_TRUE(b->enabled()) << "colliders back with the model";
    lane.nextLapEnd();
    EXPECT_EQ(car.childCount(), 2) << "restored once";
}

// The same loss of the model as above, but with laps chained by SlowCar: two lap ends pass and the
// spare is still alone.
TEST(CarMover, SlowCarChainNeverRestores) {
    Lane lane(laneScene(-10, 4, -10, 10, kModels));
    Transform& car = lane.car->transform();
    lane.car->SlowCar(0.5f);
    Destroy(car.GetChild(0)->gameObject());
    lane.nextLapEnd();
    lane.nextLapEnd();
    EXPECT_EQ(car.childCount(), 1);
}

TEST(CarMover, DegenerateLanesStayParkedAndLogOnce) {
    struct Case {
        const char* name;
        float time, startX, endX;
    } cases[] = {{"start and end at the same x", 4, 10, 10}, {"zero lap time", 0, -10, 10}, {"negative lap time", -2, -10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lane lane(laneScene(0, c.time, c.startX, c.endX));
        lane.w.seconds(1.0);
        EXPECT_FLOAT_EQ(lane.x(), 0);
        EXPECT_TRUE(TestWorld::logged("stays parked"));
        // With start and end at the same x the lane's length is 0, so a plain division by it would
        // not give a finite share.
        EXPECT_TRUE(std::isfinite(lane.car->remainingFactor()));
        const size_t n = Log::lines().size();
        // Both calls try to set off again on the same bad lane, and neither may add a line to the
        // log.
        lane.car->Move();
        lane.car->SetSpeedAndMove(0.75f);
        EXPECT_EQ(Log::lines().size(), n) << "logged once";
    }
}

TEST(CarMover, NonPositiveModifierIgnored) {
    Lane lane(laneScene(-10));
    lane.car->SetSpeedAndMove(0);
    lane.car->SetSpeedAndMove(-1);
    lane.car->SlowCar(0);
    EXPECT_FLOAT_EQ(lane.car->time, 4);
    EXPECT_TRUE(TestWorld::logged("speed modifier 0"));
    EXPECT_NEAR(lane.nextLapEnd(), 4.0, 2 * kDt) << "the lap runs on as before";
}

TEST(CarMover, SetStartPointMovesTheMarker) {
    Lane lane(laneScene(3));
    lane.car->SetStartPoint();
    EXPECT_EQ(lane.w.find("Start")->transform().position(), lane.car->transform().position());
}

// Where a head start puts a car: along its lane at lane speed, wrapping at the lap's end.
TEST(CarMover, AdvanceDrivesTheLapAhead) {
    // At 5 units a second, 3 s from x = 0 spends 2 s reaching 10 and the last second going from
    // -10 to -5. Ending exactly on the end point, as 8 + 0.4 s does, counts as the new lap's
    // start.
    struct Case {
        float carX, seconds, x;
    } const cases[] = {{0, 1, 5}, {0, 3, -5}, {0, 4, 0}, {8, 0.4f, -10}, {0, 0, 0}};
    for (const Case& c : cases) {
        TestWorld w;
        w.load(laneScene(c.carX));
        auto* car = w.get<CarMoverForworder>("Traffic/Car");
        car->advance(c.seconds);
        EXPECT_NEAR(car->transform().position().x, c.x, 1e-3f) << c.carX << " + " << c.seconds << " s";
    }
}

// The head start comes from the load's own random stream: the seed and the try decide it, not
// what the game drew before.
TEST(CarMover, HeadStartDependsOnTheSeedAndTheTryAlone) {
    std::string scene = laneScene(0);
    const std::string manager = "\"type\":\"CarManager\",";
    // Splices the head start into the manager's component; the search text must match laneScene's
    // output exactly, trailing comma included.
    scene.replace(scene.find(manager), manager.size(), manager + "\"randomHeadStart\":100,");
    // Returns the car's x right after the last of `loads` loads in one world, with no frame run,
    // so what shows is the head start alone. The extra draws come before each load.
    auto firstX = [&](uint64_t seed, int loads, int drawsBefore) {
        TestWorld w;
        Engine::get().setRandomSeed(seed);
        float x = 0;
        for (int i = 0; i < loads; ++i) {
            for (int d = 0; d < drawsBefore; ++d) Random::next();
            w.load(scene, "Level_0_1"); // streams of their own are for the game's scenes
            x = w.get<CarMoverForworder>("Traffic/Car")->transform().position().x;
        }
        return x;
    };
    const float a = firstX(1, 1, 0);
    // The scene puts the car at 0, so another value proves that a head start was applied; without
    // this the equalities below could hold trivially.
    EXPECT_NE(a, 0.0f);
    EXPECT_EQ(firstX(1, 1, 17), a);
    EXPECT_NE(firstX(2, 1, 0), a);
    EXPECT_NE(firstX(1, 2, 0), a); // a retry meets the traffic elsewhere
    EXPECT_EQ(firstX(1, 2, 5), firstX(1, 2, 0));
}

} // namespace
} // namespace jw::test
