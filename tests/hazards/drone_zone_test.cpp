// The drone offer zone with the real level manager and interface scene: the offer opens at
// once, the zone's colliders come on half a second of play later, and every OnVideoAdActivate (any
// boost offer closing) switches the zone off for good.

#include "hazards/DronTrigger.h"
#include "level/LevelManager.h"
#include "support/TestWorld.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <string>

namespace jw {
namespace {

std::string zoneScene(bool withLevel) {
    return std::string(R"({"objects":[)") +
           (withLevel ? R"({"id":1,"name":"LevelManager","components":[{"type":"LevelManager"}]},)"
                      : "") +
           R"({"id":2,"name":"Zone","components":[{"type":"BoxCollider","isTrigger":true,"size":[4,2,2]},
                {"type":"DronTrigger","frontcolider":{"ref":3},"backColider":{"ref":4}}]},
             {"id":3,"name":"Front","active":false,"transform":{"position":[0,0,2]},"components":[{"type":"BoxCollider","size":[4,2,0.2]}]},
             {"id":4,"name":"Back","active":false,"transform":{"position":[0,0,-2]},"components":[{"type":"BoxCollider","size":[4,2,0.2]}]},
             {"id":5,"name":"Walker","tag":"Player","transform":{"position":[0,0,20]},
              "components":[{"type":"BoxCollider","isTrigger":true,"size":[0.5,1,0.5]}]},
             {"id":6,"name":"Crate","transform":{"position":[0,0,30]},
              "components":[{"type":"BoxCollider","isTrigger":true,"size":[0.5,1,0.5]}]}]})";
}

struct Zone {
    test::TestWorld w;
    LevelManager* lm = nullptr;
    explicit Zone(bool withLevel = true) {
        w.load(zoneScene(withLevel));
        lm = w.get<LevelManager>("LevelManager");
        w.seconds(1.2); // the level manager binds the interface one second in
    }
    void put(const char* who, float z) {
        w.find(who)->transform().setPosition({0, 0, z});
        w.frames(2);
    }
    bool on(const char* name) { return w.find(name)->activeSelf(); }
    // The offer holds the street while it is open; this puts it away unanswered (the zone stays),
    // so that play time runs again.
    void putOfferAway() {
        UIManager* ui = lm ? lm->uiManger.get() : nullptr;
        if (ui && ui->dronRewardUI) ui->dronRewardUI->SetActive(false);
    }
    bool offerShown() {
        UIManager* ui = lm ? lm->uiManger.get() : nullptr;
        return ui && ui->dronRewardUI && ui->dronRewardUI->activeSelf();
    }
};

TEST(DronTrigger, OfferAtOnceCollidersHalfASecondLater) {
    Zone z;
    ASSERT_NE(z.lm->uiManger.get(), nullptr) << "the interface scene is bound";
    EXPECT_FALSE(z.offerShown());
    z.put("Crate", 0);
    EXPECT_FALSE(z.offerShown()) << "only the player counts";

    z.put("Walker", 0); // two frames: the contact came in the first or second
    EXPECT_TRUE(z.offerShown());
    z.w.seconds(1);
    EXPECT_FALSE(z.on("Front")) << "no play time passes while the offer is open";
    z.putOfferAway();
    z.w.seconds(0.4);
    EXPECT_FALSE(z.on("Front"));
    EXPECT_FALSE(z.on("Back"));
    z.w.seconds(0.1);
    EXPECT_TRUE(z.on("Front"));
    EXPECT_TRUE(z.on("Back"));
    EXPECT_TRUE(z.on("Zone")) << "the zone stays until an offer closes";
}

TEST(DronTrigger, EveryWayOfClosingAnOfferRemovesTheZone) {
    struct Case {
        const char* what;
        void (*close)(LevelManager&);
    };
    const Case cases[] = {
        {"declined", [](LevelManager& lm) { lm.uiManger->DeactivateDronRewardPanal(); }},
        {"drone granted", [](LevelManager& lm) { lm.GiveDronReward(); }},
        {"event fired by any offer", [](LevelManager& lm) { lm.OnVideoAdActivate.Invoke(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zone z;
        c.close(*z.lm);
        EXPECT_FALSE(z.on("Zone"));
        z.put("Walker", 0);
        z.w.seconds(1);
        EXPECT_FALSE(z.offerShown());
        EXPECT_FALSE(z.on("Front"));
        // A second invocation finds the zone already off: nothing changes, nothing breaks.
        z.lm->OnVideoAdActivate.Invoke();
        EXPECT_FALSE(z.on("Zone"));
    }
}

TEST(DronTrigger, ZoneSwitchedOffDuringTheDelayLeavesTheCollidersOff) {
    Zone z;
    z.put("Walker", 0);
    z.w.seconds(0.2);
    z.lm->uiManger->DeactivateDronRewardPanal();
    EXPECT_FALSE(z.offerShown());
    z.w.seconds(1);
    EXPECT_FALSE(z.on("Front"));
    EXPECT_FALSE(z.on("Back"));
}

TEST(DronTrigger, WalkingInTwiceStartsTwoDelays) {
    Zone z;
    z.put("Walker", 0);
    z.putOfferAway();
    z.put("Walker", 20);
    z.w.seconds(0.2);
    z.put("Walker", 0); // second entry about 0.27 s after the first
    z.putOfferAway();
    z.w.seconds(0.25);  // first delay has run out, the second has not
    ASSERT_TRUE(z.on("Front"));
    z.w.find("Front")->SetActive(false);
    z.w.find("Back")->SetActive(false);
    z.w.seconds(0.3); // the second delay switches them on again
    EXPECT_TRUE(z.on("Front"));
    EXPECT_TRUE(z.on("Back"));
}

TEST(DronTrigger, WithoutLevelManagerTheDelayStillRuns) {
    Zone z(false);
    z.put("Walker", 0);
    z.w.seconds(0.6);
    EXPECT_TRUE(z.on("Front"));
    EXPECT_TRUE(z.w.logged("no LevelManager"));
}

} // namespace
} // namespace jw
