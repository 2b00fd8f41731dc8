// The authored files of the level flow: they load without errors and are in the engine's
// canonical form, so a load followed by a save writes them again byte for byte.

#include "level/LevelProgrationScriptable.h"
#include "platform/assets/SceneIO.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/publisher/PublisherPolicy.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// Each file gets its own world, and the engine is reset at the end of each pass, so nothing loaded
// from one file reaches the next.
TEST(AuthoredAssets, ScenesAndTemplateRoundTrip) {
    for (const char* rel : {"scenes/Boot.scene.json", "scenes/UI.scene.json", "templates/QuillopManager.json"}) {
        TestWorld w;
        EXPECT_TRUE(validateSceneFile(rel).empty()) << rel;
        Engine::get().setEditMode(true);
        Scene* s = Engine::get().loadSceneFileNow(rel, false);
        // No frame runs between load and save, so the text is compared before any update could
        // alter the scene.
        EXPECT_EQ(saveSceneText(*s), Assets::readText(rel)) << rel << " is not in canonical form";
        Engine::get().reset();
    }
}

TEST(AuthoredAssets, DataAssetsRoundTrip) {
    for (const char* rel : {"data/level_progression.json", "data/publisher_policy.json"}) {
        auto a = Assets::loadDataAsset(rel, nullptr);
        // The next check dereferences the asset, so a failed load has to end the test here.
        ASSERT_TRUE(a) << rel;
        EXPECT_EQ(Assets::saveDataAsset(*a), Assets::json(rel)) << rel;
    }
}

TEST(AuthoredAssets, ThreeCountriesOfFiveLevelsInSceneOrder) {
    auto a = std::static_pointer_cast<LevelProgrationScriptable>(
        Assets::loadDataAsset("data/level_progression.json", nullptr));
    // The loops below read countries 0 to 2, so a wrong count stops the test first.
    ASSERT_EQ(a->countryCount(), 3);
    int expect = 1;
    // Countries count from 0 and levels from 1: 0-1 is scene 1, 1-1 is scene 6 and 2-5 is scene
    // 15.
    for (int c = 0; c < 3; ++c)
        for (int n = 1; n <= 5; ++n) EXPECT_EQ(a->sceneIndex(c, n), expect++) << c << "-" << n;
    auto policy = std::static_pointer_cast<PublisherPolicy>(Assets::loadDataAsset("data/publisher_policy.json", nullptr));
    // The shipped policy has to agree with the defaults in code, so a change to either value must
    // be made in both places.
    EXPECT_EQ(policy->interstitialAfterLevelEnds, PublisherPolicy::defaults().interstitialAfterLevelEnds);
    EXPECT_EQ(policy->interstitialMinGapSeconds, PublisherPolicy::defaults().interstitialMinGapSeconds);
}

} // namespace
} // namespace jw::test
