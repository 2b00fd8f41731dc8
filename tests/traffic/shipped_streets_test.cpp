// The shipped levels' streets: near-miss zones stay on the road, so a player waiting on the
// pavement (or on a hop level's safe spot) never counts a near miss.

#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "player/ChikenMove.h"
#include "player/PlayerSkinControlManger.h"
#include "support/TestWorld.h"
#include "traffic/CarMoverForworder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace jw::test {
namespace {

// How far the player's trigger reaches from where it stands: the ragdoll's capsule leaning
// forward as it stops, the hop body's sphere.
constexpr float kRagdollReach = 0.5f, kHopReach = 0.38f;

std::string levelFile(int country, int n) {
    return "scenes/Level_" + std::to_string(country) + "_" + std::to_string(n) + ".scene.json";
}

// Every object of a shipped scene as the level tools load it (edit mode: nothing starts); empty
// when it does not load.
std::vector<SceneObject*> editObjects(const std::string& rel) {
    Engine::get().setEditMode(true);
    std::vector<SceneObject*> all;
    if (Scene* s = Engine::get().loadSceneFileNow(rel, false)) s->collect(all);
    return all;
}

TEST(ShippedStreets, NearMissZonesNeverReachThePavement) {
    for (int c = 0; c < 3; ++c)
        for (int n = 1; n <= 5; ++n) {
            const std::string rel = levelFile(c, n);
            TestWorld w;
            const std::vector<SceneObject*> all = editObjects(rel);
            ASSERT_FALSE(all.empty()) << rel;
            ChikenMove* hop = nullptr;
            std::vector<float> lanes;
            for (SceneObject* o : all) {
                if (auto* h = o->GetComponent<ChikenMove>()) hop = h;
                if (auto* m = o->GetComponent<CarMoverForworder>()) {
                    const float z = m->transform().position().z;
                    if (std::none_of(lanes.begin(), lanes.end(), [z](float l) { return std::abs(l - z) < 0.1f; }))
                        lanes.push_back(z);
                }
            }
            ASSERT_FALSE(lanes.empty()) << rel;
            // Off the road: a ragdoll level's pavement begins half a lane (1.8 m) from a lane's
            // centre where no other lane adjoins; a hop level's safe spots are whole hops from
            // their lanes.
            const float hopLength = hop ? hop->jumpOffset.z : 0;
            int zones = 0;
            for (SceneObject* o : all) {
                if (o->name() != "NearMissZone") continue;
                auto* box = o->GetComponent<BoxCollider>();
                ASSERT_TRUE(box && box->isTrigger) << rel;
                ++zones;
                // The zone's extent across the lane (world z), whatever way the car faces.
                const glm::vec3 half = glm::abs(o->transform().rotation() * (box->size * 0.5f * o->transform().lossyScale()));
                const float zc = o->transform().position().z;
                if (hop) {
                    for (int k = 0; k * hopLength < 80; ++k) {
                        const float spot = float(k) * hopLength;
                        const bool inLane = std::any_of(lanes.begin(), lanes.end(), [&](float l) { return std::abs(l - spot) < 0.5f; });
                        if (!inLane) {
                            EXPECT_GE(std::abs(spot - zc), half.z + kHopReach) << rel << " safe spot z=" << spot;
                        }
                    }
                    continue;
                }
                for (float edge : {zc - half.z - kRagdollReach, zc + half.z + kRagdollReach}) {
                    const bool onRoad = std::any_of(lanes.begin(), lanes.end(), [&](float l) { return std::abs(edge - l) <= 1.8f; });
                    EXPECT_TRUE(onRoad) << rel << ": a zone at z=" << zc << " reaches the pavement at z=" << edge;
                }
            }
            EXPECT_GT(zones, 0) << rel;
            Engine::get().reset();
        }
}

// Each country's five levels hold at least one for the hop player, and the others are walked.
TEST(ShippedStreets, EveryCountryHasAHopLevelAmongItsFive) {
    for (int c = 0; c < 3; ++c) {
        int hops = 0;
        for (int n = 1; n <= 5; ++n) {
            const std::string rel = levelFile(c, n);
            TestWorld w;
            const std::vector<SceneObject*> all = editObjects(rel);
            ASSERT_FALSE(all.empty()) << rel;
            const bool hop = std::any_of(all.begin(), all.end(), [](SceneObject* o) { return o->GetComponent<ChikenMove>(); });
            const bool walker = std::any_of(all.begin(), all.end(), [](SceneObject* o) { return o->GetComponent<PlayerSkinControlManger>(); });
            EXPECT_NE(hop, walker) << rel << ": one kind of player";
            hops += hop;
            Engine::get().reset();
        }
        EXPECT_GE(hops, 1) << "country " << c;
        EXPECT_LE(hops, 2) << "country " << c;
    }
}

} // namespace
} // namespace jw::test
