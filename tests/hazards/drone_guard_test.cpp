// The drone boost in every level that offers it, played for real: the level scene and its
// interface, the drone granted as a rewarded video grants it, the figure walked by its own
// steering over the pad and into the guarded street, and then a car of the level driven at it
// along its own depth, at the level's fastest lane speed, from the left and from the right. Under
// the drone each car is cut before it touches the player's trigger and the figure stays up;
// without the drone the same car runs it over.

#include "hazards/DroneBehave.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "support/StreetRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace jw::test {
namespace {

// The lanes of the street the drone guards: between the pad's plate and the far end of its trigger.
std::vector<float> guardedLanes(const StreetRun& l) {
    const float plate = l.pad->transform().position().z;
    const auto* reach = l.pad->GetComponent<BoxCollider>();
    const float end = l.pad->transform().TransformPoint(reach->center).z + reach->size.z / 2;
    std::vector<float> lanes;
    for (CarMoverForworder* c : l.cars) {
        const float z = c->startPosition->position().z;
        if (z > plate && z < end && std::find(lanes.begin(), lanes.end(), z) == lanes.end())
            lanes.push_back(z);
    }
    std::sort(lanes.begin(), lanes.end());
    return lanes;
}

const char* const kDroneLevels[] = {"Level_0_4", "Level_1_4", "Level_2_4"};

// Where the pad's plate lies, against every lane's car path: the plate is on the pavement.
void expectPlateOffTheRoad(const StreetRun& l) {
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
        StreetRun l(name);
        ASSERT_NE(l.pad, nullptr) << "the level arms no drone pad";
        expectPlateOffTheRoad(l);
        LevelManager::instance->GiveDronReward();
        auto* drone = FindObjectOfType<DroneBehave>();
        const std::vector<float> lanes = guardedLanes(l);
        ASSERT_FALSE(lanes.empty());
        for (float lane : lanes) {
            l.walkTo(lane);
            SCOPED_TRACE("in the lane at z " + std::to_string(lane));
            ASSERT_TRUE(drone && drone->slicher->gameObject().activeInHierarchy())
                << "the drone is not guarding the figure (at z " << l.com().position().z << ")";
            ASSERT_TRUE(l.pad->activeSelf()) << "the figure left the pad stepping into the lane";
            for (const CarKind& k : carKinds(l.cars))
                for (float dir : {1.0f, -1.0f})
                    for (int fps : {60, 8}) {
                        SCOPED_TRACE(k.name +
                                     (dir > 0 ? " from the left at " : " from the right at ") +
                                     std::to_string(fps) + " fps");
                        const std::optional<float> room = l.driveAt(*k.car, dir, fps);
                        ASSERT_TRUE(room.has_value()) << "not cut";
                        EXPECT_GT(*room, 0.0f) << "cut inside the player's trigger";
                        EXPECT_FALSE(l.hit()) << "the player was hit";
                        EXPECT_GT(l.com().position().y, 0.5f) << "the player is down";
                        StreetRun::park(*k.car, 0);
                        l.w.seconds(1.0);
                    }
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
            StreetRun l(name);
            LevelManager::instance->OnVideoAdActivate.Invoke(); // the offer declined
            l.walkTo(guardedLanes(l).front());
            EXPECT_FALSE(l.driveAt(*carKinds(l.cars).front().car, dir).has_value());
            EXPECT_TRUE(l.hit());
        }
}

} // namespace
} // namespace jw::test
