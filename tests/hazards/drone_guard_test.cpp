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

#include <optional>
#include <string>

namespace jw::test {
namespace {

// The first lane of the street the drone guards: the lane nearest past the pad's plate.
float guardedLaneZ(const StreetRun& l) {
    const float plate = l.pad->transform().position().z;
    float best = 1e9f;
    for (CarMoverForworder* c : l.cars) {
        const float z = c->startPosition->position().z;
        if (z > plate && z < best) best = z;
    }
    return best;
}

const char* const kStreetRuns[] = {"Level_0_4", "Level_1_4", "Level_2_4"};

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
    for (const char* name : kStreetRuns) {
        SCOPED_TRACE(name);
        StreetRun l(name);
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
        for (const CarKind& k : carKinds(l.cars))
            for (float dir : {1.0f, -1.0f})
                for (int fps : {60, 8}) {
                    SCOPED_TRACE(k.name + (dir > 0 ? " from the left at " : " from the right at ") +
                                 std::to_string(fps) + " fps");
                    const std::optional<float> room = l.driveAt(*k.car, dir, fps);
                    ASSERT_TRUE(room.has_value()) << "not cut";
                    EXPECT_GT(*room, 0.0f) << "cut inside the player's trigger";
                    EXPECT_FALSE(l.hit()) << "the player was hit";
                    EXPECT_GT(l.com().position().y, 0.5f) << "the player is down";
                    StreetRun::park(*k.car, 0);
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
    for (const char* name : kStreetRuns)
        for (float dir : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::string(name) + (dir > 0 ? " from the left" : " from the right"));
            StreetRun l(name);
            LevelManager::instance->OnVideoAdActivate.Invoke(); // the offer declined
            l.walkTo(guardedLaneZ(l));
            EXPECT_FALSE(l.driveAt(*carKinds(l.cars).front().car, dir).has_value());
            EXPECT_TRUE(l.hit());
        }
}

} // namespace
} // namespace jw::test
