// The bots answer the interface's panels as a hand would: the finger leaves the control it holds
// to tap, and the walk goes on after the panel has gone.

#include "app/Bot.h"
#include "player/PlayerSkinControlManger.h"
#include "player/RagdallControlar.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/storage/Settings.h"
#include "platform/ui/UiInput.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

float walkerZ() {
    auto* skins = FindObjectOfType<PlayerSkinControlManger>();
    RagdallControlar* rc = skins ? skins->currentRagdall.get() : nullptr;
    return rc && !rc->PlayerParts.empty() && rc->PlayerParts.back() ? rc->PlayerParts.back()->transform().position().z
                                                                  : 0.0f;
}

bool offerShowing() {
    SceneObject* o = UiInput::findObject("Canvas/DronRewardUI/NoThanks");
    return o && o->activeInHierarchy();
}

// Level 0-4 offers the drone on a pavement well back from the next kerb: a player who says no
// walks on to that kerb.
TEST(BotPanels, AfterDecliningTheDroneTheWalkerWalksOn) {
    for (BotKind kind : {BotKind::Safe, BotKind::Human}) {
        TestWorld w;
        Settings::openInMemory();
        PublisherConfig::reset();
        PublisherConfig::ads = AdsMode::Instant; // the offer is made only when a video could play
        Random::InitState(3);
        UiInput::reset();
        BotOptions o;
        o.kind = kind;
        o.declineOffers = true;
        o.seed = 3;
        Bot bot(o);
        w.loadIndex(SceneManager::buildIndexOf("Level_0_4"));
        bool offered = false;
        int frame = 0;
        for (; frame < 60 * 60 && !(offered && !offerShowing()); ++frame) {
            offered = offered || offerShowing();
            bot.beforeFrame();
            w.frame();
        }
        ASSERT_TRUE(offered) << "the drone was never offered";
        const float declinedAt = walkerZ();
        for (int i = 0; i < 4 * 60; ++i) {
            bot.beforeFrame();
            w.frame();
        }
        EXPECT_GT(walkerZ(), declinedAt + 1.0f) << (kind == BotKind::Human ? "human" : "safe") << " bot stood still";
        bot.reset();
    }
}

} // namespace
} // namespace jw::test
