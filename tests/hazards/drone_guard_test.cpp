// The drone boost in every level that offers it, played for real: the level scene and its
// interface, the drone granted as a rewarded video grants it, the figure walked by its own
// steering over the pad and into the guarded street, and then a car of the level driven at it
// along its own depth, at the level's fastest lane speed, from the left and from the right. Under
// the drone each car is cut before it touches the player's trigger and the figure stays up;
// without the drone the same car runs it over.

#include "hazards/DroneBehave.h"
#include "hazards/ObjectTrigger.h"
#include "level/LevelManager.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/storage/Settings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiInput.h"
#include "player/PlayerSkinControlManger.h"
#include "player/PlayerTriggerManager.h"
#include "player/RagdallControlar.h"
#include "player/TapContorls.h"
#include "support/TestWorld.h"
#include "traffic/CarMoverForworder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jw::test {
namespace {

struct DroneLevel {
    TestWorld w;
    std::vector<CarMoverForworder*> cars;
    float fastestLap = 1e9f;
    RagdallControlar* rig = nullptr;
    SceneObject* pad = nullptr;

    explicit DroneLevel(const std::string& name) {
        Settings::openInMemory();
        PublisherConfig::reset();
        PublisherConfig::ads = AdsMode::Instant;
        Random::InitState(5);
        UiInput::reset();
        w.loadIndex(SceneManager::buildIndexOf(name));
        w.seconds(1.2); // the level manager binds the interface one second in
        std::vector<SceneObject*> all;
        Engine::get().activeScene()->collect(all);
        for (SceneObject* o : all)
            if (auto* c = o->GetComponent<CarMoverForworder>()) {
                cars.push_back(c);
                fastestLap = std::min(fastestLap, c->time);
            }
        rig = FindObjectOfType<PlayerSkinControlManger>()->currentRagdall.get();
        pad = LevelManager::instance->activateTrigger.get();
        for (size_t i = 0; i < cars.size(); ++i)
            park(*cars[i], float(i));
    }
    ~DroneLevel() { PublisherConfig::reset(); }

    // Out of the way, beyond the end of every lane, so that only the car driven at the figure
    // comes near it.
    static void park(CarMoverForworder& car, float slot) {
        Tweens::Kill(car.transform());
        car.transform().setPosition({200 + 15 * slot, 0, 0});
    }
    Transform& com() const { return rig->PlayerParts.back()->transform(); }
    bool hit() const { return LevelManager::instance->overFlag; }

    // Walks the figure by its steering until its centre of mass is past `z`, then lets it stand.
    void walkTo(float z) {
        auto* tap = FindObjectOfType<TapContorls>();
        tap->GoLeft();
        for (int f = 0; f < 60 * 30 && com().position().z < z; ++f)
            w.frame();
        tap->DontMove();
        w.seconds(2.0);
    }

    // Drives `car` at the figure along the figure's own depth from the left (dir +1) or the
    // right (dir -1), starting 25 m off at the level's fastest lane speed, until it is 10 m past.
    // The room left between the car's nose and the player's trigger when the car was cut
    // (metres; negative: it was cut inside the trigger), or nothing when it was not cut.
    std::optional<float> driveAt(CarMoverForworder& car, float dir, int fps = 60) {
        const glm::vec3 p = com().position();
        SceneObject* from = SceneObject::Create("DriveFrom");
        SceneObject* to = SceneObject::Create("DriveTo");
        from->transform().setPosition({-34 * dir, 0, p.z});
        to->transform().setPosition({34 * dir, 0, p.z});
        car.startPosition = &from->transform();
        car.endPoisiton = &to->transform();
        car.time = fastestLap;
        car.transform().setPosition({p.x - 25 * dir, 0, p.z});
        car.transform().setRotation(eulerToQuat({0, 90 * dir, 0}));
        car.Move(); // a car cut before is whole again, as at a lap start
        car.SetSpeedAndMove(1);
        auto* body = car.gameObject().GetComponent<BoxCollider>();
        const float nose = body->size.z / 2;
        const float reach = FindObjectOfType<PlayerTriggerManager>()
                                ->gameObject()
                                .GetComponent<CapsuleCollider>()
                                ->radius;
        std::optional<float> room;
        if (!body->enabled()) return room; // not whole again: nothing to cut
        for (int f = 0; f < 60 * 8 && (car.transform().position().x - p.x) * dir < 10 && !hit();
             ++f) {
            w.frame(1.0f / float(fps));
            if (!room && !body->enabled())
                room = (com().position().x - car.transform().position().x) * dir - nose - reach;
        }
        return room;
    }
};

struct Kind {
    std::string name;
    CarMoverForworder* car;
};

// One car of each kind the level drives (sedan, taxi, bus), by the object's name.
std::vector<Kind> kinds(const std::vector<CarMoverForworder*>& cars) {
    std::map<std::string, CarMoverForworder*> by;
    for (CarMoverForworder* c : cars) {
        std::string n = c->gameObject().name();
        n.erase(std::find_if(n.begin(), n.end(), ::isdigit), n.end());
        by.emplace(n, c);
    }
    std::vector<Kind> out;
    for (auto& [n, c] : by)
        out.push_back({n, c});
    return out;
}

// The first lane of the street the drone guards: the lane nearest past the pad's plate.
float guardedLaneZ(const DroneLevel& l) {
    const float plate = l.pad->transform().position().z;
    float best = 1e9f;
    for (CarMoverForworder* c : l.cars) {
        const float z = c->startPosition->position().z;
        if (z > plate && z < best) best = z;
    }
    return best;
}

const char* const kDroneLevels[] = {"Level_0_4", "Level_1_4", "Level_2_4"};

// Where the pad's plate lies, against every lane's car path: the plate is on the pavement.
void expectPlateOffTheRoad(const DroneLevel& l) {
    MeshFilter* plate = l.pad->GetComponent<MeshFilter>();
    ASSERT_NE(plate, nullptr);
    const float z = l.pad->transform().position().z, half = plate->mesh()->boundsMax().z;
    for (CarMoverForworder* c : l.cars) {
        const float lane = c->startPosition->position().z;
        const float reach = c->gameObject().GetComponent<BoxCollider>()->size.x / 2;
        EXPECT_TRUE(z + half < lane - reach || z - half > lane + reach)
            << "the plate (z " << z - half << " to " << z + half << ") reaches into the path of "
            << c->gameObject().path() << " (z " << lane - reach << " to " << lane + reach << ")";
    }
}

TEST(DroneGuard, UnderTheDroneEveryCarIsCutFromEitherSideAndThePlayerStands) {
    for (const char* name : kDroneLevels) {
        SCOPED_TRACE(name);
        DroneLevel l(name);
        ASSERT_NE(l.pad, nullptr) << "the level arms no drone pad";
        expectPlateOffTheRoad(l);
        LevelManager::instance->GiveDronReward();
        const float lane = guardedLaneZ(l);
        l.walkTo(lane);
        auto* drone = FindObjectOfType<DroneBehave>();
        ASSERT_TRUE(drone && drone->slicher->gameObject().activeInHierarchy())
            << "the drone is not guarding the figure in the lane (at z " << l.com().position().z
            << ")";
        ASSERT_TRUE(l.pad->activeSelf()) << "the figure left the pad stepping into the lane";
        for (const Kind& k : kinds(l.cars))
            for (float dir : {1.0f, -1.0f})
                for (int fps : {60, 8}) {
                    SCOPED_TRACE(k.name + (dir > 0 ? " from the left at " : " from the right at ") +
                                 std::to_string(fps) + " fps");
                    const std::optional<float> room = l.driveAt(*k.car, dir, fps);
                    ASSERT_TRUE(room.has_value()) << "not cut";
                    EXPECT_GT(*room, 0.0f) << "cut inside the player's trigger";
                    EXPECT_FALSE(l.hit()) << "the player was hit";
                    EXPECT_GT(l.com().position().y, 0.5f) << "the player is down";
                    DroneLevel::park(*k.car, 0);
                    l.w.seconds(1.0);
                }
        // Across the street and onto the far pavement the pad is left: the drone goes home.
        l.walkTo(l.pad->transform().TransformPoint(l.pad->GetComponent<BoxCollider>()->center).z +
                 l.pad->GetComponent<BoxCollider>()->size.z / 2 + 0.5f);
        EXPECT_FALSE(l.pad->activeSelf());
        EXPECT_FALSE(drone->slicher->gameObject().activeSelf());
    }
}

TEST(DroneGuard, WithoutTheDroneTheSameCarRunsThePlayerOver) {
    for (const char* name : kDroneLevels)
        for (float dir : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::string(name) + (dir > 0 ? " from the left" : " from the right"));
            DroneLevel l(name);
            LevelManager::instance->OnVideoAdActivate.Invoke(); // the offer declined
            l.walkTo(guardedLaneZ(l));
            EXPECT_FALSE(l.driveAt(*kinds(l.cars).front().car, dir).has_value());
            EXPECT_TRUE(l.hit());
        }
}

} // namespace
} // namespace jw::test
