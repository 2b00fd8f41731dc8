// The level spine: boot loader and stored progress, the level manager's endings and counters,
// the publisher bridge, and a level run end to end through the shipped interface scene.

#include "level/FlowWorld.h"
#include "level/LevelRecords.h"
#include "level/StoredProgress.h"
#include "ui/LevelSlot.h"
#include "ui/SkinSlot.h"
#include "level/LevelController.h"
#include "level/LevelProgressData.h"
#include "level/Quillop_Manager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Joystick.h"
#include "player/TapContorls.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// [SECTION] Boot loader

TEST(Boot, StoredProgressPicksTheScene) {
    struct Case {
        const char* what;
        int country, level; // country -1, level -100: not stored
        int scene;
    } cases[] = {
        {"first start", -1, -100, 1},
        {"level 3 of country 2", 2, 3, 13},
        {"level 5 of country 1", 1, 5, 10},
        // A stored level outside 1 to 5 (a hand-edited file, an older version) boots the
        // first level, whatever the country.
        {"stored level 0", 1, 0, 1},
        {"stored level 6", 1, 6, 1},
        {"stored level -1 of country 2", 2, -1, 1},
        {"largest integers", 2147483647, 2147483647, 1},
        // A country out of range is read as the nearest in the asset, as a win's advance reads
        // it.
        {"negative country", -3, 2, 2},
        {"country beyond the asset", 7, 2, 12},
    };
    for (const Case& k : cases) {
        FlowWorld f;
        if (k.country >= 0) Settings::SetInt("LastLevelCountry", k.country);
        if (k.level != -100) Settings::SetInt("LastLevelPlayed_V2", k.level);
        f.w.loadIndex(0);
        EXPECT_EQ(f.w.get<LevelController>("LevelController")->storedSceneIndex(), k.scene) << k.what;
    }
}

TEST(Boot, BarGlidesToHalfThenFollowsTheLoadIntoTheLevel) {
    FlowWorld f;
    FlowWorld::store(2, 3);
    f.w.loadIndex(0);
    const Ref<Slider> bar(f.w.get<Slider>("Canvas/LoadingBar"));
    std::vector<float> seen;
    int frames = 0;
    while (SceneManager::activeSceneIndex() == 0 && frames < 200) {
        f.w.frame();
        ++frames;
        if (bar) seen.push_back(bar->value());
    }
    ASSERT_EQ(SceneManager::activeSceneIndex(), 13);
    // 30 frames of tween, then the load's stages (one per frame) follow.
    ASSERT_GE(seen.size(), 30u);
    EXPECT_NEAR(seen[29], 0.5f, 1e-4f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << "frame " << i;
    EXPECT_FLOAT_EQ(seen.back(), 1.0f); // a progress of 0.9 shows a full bar
    EXPECT_LE(frames, 36);
    f.w.frames(2);
    EXPECT_NE(f.w.find("UIManager"), nullptr); // the level brought the interface along
}

TEST(Boot, LoopingProgressDataWrapsToTheStartingLevel) {
    FlowWorld f;
    LevelProgressData d;
    d.startingLevel = 1;
    d.lastProgress = SceneManager::sceneCountInBuildSettings() - 2;
    EXPECT_EQ(d.GetNextLevelNo(), SceneManager::sceneCountInBuildSettings() - 1);
    EXPECT_EQ(d.GetNextLevelNo(), 1);
    EXPECT_EQ(d.lastProgress, 1);
}

// [SECTION] Endings

struct Ending : ::testing::Test {
    FlowWorld f;
    std::vector<std::string> events;
    void SetUp() override {
        FlowWorld::store(0, 2);
        f.startLevel(2);
        f.w.seconds(1.1); // bound
        f.lm().OnLevelComplete.AddListener([this] { events.push_back("complete"); });
        f.lm().OnLevelFailed.AddListener([this] { events.push_back("failed"); });
    }
    bool controlsHidden() {
        return !f.shown("Canvas/Joystick") && !f.shown("Canvas/ChikenControl") && !f.shown("Canvas/TapControl") &&
               !f.shown("Canvas/CoinPanal");
    }
};

TEST_F(Ending, WinTimeline) {
    ASSERT_TRUE(f.lm().uiManger);
    f.lm().GameWin();
    // 0: reported, wall on, progress advanced, controls hidden, event.
    EXPECT_EQ(f.reports(), (std::vector<std::string>{"level_start:2", "level_end:2:win"}));
    EXPECT_TRUE(f.shown("WinBackWall"));
    EXPECT_EQ(FlowWorld::storedLevel(), 3);
    EXPECT_TRUE(controlsHidden());
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
    EXPECT_EQ(Time::timeScale(), 1);
    f.w.seconds(2.9);
    EXPECT_FALSE(f.shown("Canvas/WinPanal"));
    f.w.seconds(0.15);
    EXPECT_TRUE(f.shown("Canvas/WinPanal"));
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal")); // variant off
}

TEST_F(Ending, FailTimelineRunsInRealTimeWhateverTheTimeScale) {
    Time::setFixedDeltaTime(0.02f);
    f.lm().GameOver();
    // 0: reported, slow motion with the physics step scaled alike; nothing stored.
    EXPECT_EQ(f.reports(), (std::vector<std::string>{"level_start:2", "level_end:2:fail"}));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.004f);
    EXPECT_FALSE(controlsHidden());
    f.w.seconds(1.0);
    Time::setTimeScale(0.05f); // something else slows time further: the real wait does not care
    f.w.seconds(0.95);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.004f);
    EXPECT_TRUE(events.empty());
    f.w.seconds(0.1); // 2 real seconds
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_TRUE(controlsHidden());
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    f.w.seconds(2.85); // 2 + loseDelay - a little
    EXPECT_FALSE(f.shown("Canvas/LosePanal"));
    f.w.seconds(0.15);
    EXPECT_TRUE(f.shown("Canvas/LosePanal"));
    EXPECT_EQ(FlowWorld::storedLevel(), 2);
    EXPECT_EQ(FlowWorld::storedCountry(), 0);
}

// The drone offer stays open at a fail. A rewarded video taken during the slow motion holds the
// clock; the slow motion ends (in real time) while it plays, and the video must not bring it back.
//
// | real time after the hit | time scale | what happens                                  |
// |-------------------------|------------|-----------------------------------------------|
// | 0                       | 0.2        | slow motion                                   |
// | 0.5 s                   | 0          | rewarded video starts (5 s)                   |
// | 2 s                     | 0          | normal time asked for; lose timer (3 s scaled) |
// | 5.5 s                   | 1          | video over: normal time, the timer runs       |
// | 8.5 s                   | 1          | lose panel                                    |
TEST_F(Ending, AVideoDuringTheFailSlowMotionDoesNotBringItBack) {
    PublisherConfig::ads = AdsMode::Video;
    Time::setFixedDeltaTime(0.02f);
    f.lm().GameOver();
    f.w.seconds(0.5);
    f.ui().ActivateDronRewardPanal();
    f.ui().GetDronReward();
    f.w.frames(2);
    EXPECT_EQ(Time::timeScale(), 0);
    f.w.seconds(5.1); // 5.6 s after the hit
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_TRUE(f.shown("DroneTrigger")); // the boost was given
    f.w.seconds(2.8);
    EXPECT_FALSE(f.shown("Canvas/LosePanal"));
    f.w.seconds(0.2);
    EXPECT_TRUE(f.shown("Canvas/LosePanal"));
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Ending, ASecondEndingChangesNothing) {
    f.lm().GameWin();
    f.w.seconds(0.5);
    f.lm().GameOver(); // a car half a second after the finish
    EXPECT_EQ(Time::timeScale(), 1);
    f.w.seconds(6);
    EXPECT_EQ(f.reports(), (std::vector<std::string>{"level_start:2", "level_end:2:win"}));
    EXPECT_FALSE(f.shown("Canvas/LosePanal"));
    EXPECT_EQ(events, std::vector<std::string>{"complete"});
    EXPECT_EQ(FlowWorld::storedLevel(), 3); // advanced once
}

TEST_F(Ending, FinishDuringTheFailSlowMotionIsIgnored) {
    f.lm().GameOver();
    f.w.seconds(0.5);
    f.lm().GameWin();
    f.w.seconds(6);
    EXPECT_FALSE(f.shown("Canvas/WinPanal"));
    EXPECT_FALSE(f.shown("WinBackWall"));
    EXPECT_EQ(FlowWorld::storedLevel(), 2);
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
}

// [SECTION] Counters, boosts and the A/B question

TEST(Counters, CallsInTheFirstSecondBindOnDemand) {
    FlowWorld f;
    f.startLevel(2);
    ASSERT_FALSE(f.lm().uiManger); // the timed binding is a second away
    f.lm().playerStatusManager->IncreaseCoin();
    EXPECT_EQ(f.label("Canvas/CoinPanal/CoinImage/CoinLabel"), "005");
    EXPECT_TRUE(f.lm().uiManger);
    EXPECT_TRUE(f.lm().quillopManager);
    EXPECT_TRUE(f.lm().vibration());
    EXPECT_EQ(f.lm().ui(), &f.ui());
    f.lm().GameOver(); // a car in the first second: reported, not lost
    EXPECT_EQ(f.reports(), (std::vector<std::string>{"level_start:2", "level_end:2:fail"}));
    f.w.seconds(5.1);
    EXPECT_TRUE(f.shown("Canvas/LosePanal"));
}

TEST(Counters, CoinAndComboLabels) {
    FlowWorld f;
    f.startLevel(2);
    PlayerStatusManager& s = *f.lm().playerStatusManager;
    s.IncreaseCoin();
    s.IncreaseCombo(); // +20 coins and one combo; only the coin label changes
    EXPECT_EQ(s.GetCoin(), 25);
    EXPECT_EQ(s.GetCombo(), 1);
    EXPECT_EQ(f.label("Canvas/CoinPanal/CoinImage/CoinLabel"), "025");
    EXPECT_EQ(f.label("Canvas/CoinPanal/ComboImage/ComboLabel"), "00");
    f.lm().ComboUiUpdate(3);
    EXPECT_EQ(f.label("Canvas/CoinPanal/ComboImage/ComboLabel"), "03");
    f.lm().CoinUiUpdate(1234);
    EXPECT_EQ(f.label("Canvas/CoinPanal/CoinImage/CoinLabel"), "1234");
    f.lm().CoinUiUpdate(7);
    EXPECT_EQ(f.label("Canvas/CoinPanal/CoinImage/CoinLabel"), "007");
}

TEST(Counters, TwoFasterPlayerBoostsMultiplyBy225AndTheDroneBoostFiresItsEvent) {
    FlowWorld f;
    f.startLevel(2);
    TapContorls& tap = *f.w.get<TapContorls>("TapContorls");
    const float authored = tap.Speed();
    f.lm().FastarPlayer();
    f.lm().FastarPlayer();
    EXPECT_FLOAT_EQ(tap.Speed(), authored * 2.25f);
    int fired = 0;
    f.lm().OnVideoAdActivate.AddListener([&] { ++fired; });
    f.lm().GiveDronReward();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(f.shown("DroneTrigger"));
}

TEST(Counters, AbQuestionAsksThePackageOnlyForTapMapBonus) {
    FlowWorld f;
    PublisherConfig::mapAndBonus.reset(); // the stored bucket decides
    f.startLevel(2);
    Settings::DeleteKey(ABTestingManager::kBucketKey);
    using L = LevelManager::ABlogic;
    for (L l : {L::Controls, L::Map, L::Bonus, L::SliderMapBonus}) EXPECT_EQ(f.lm().ABTestLogick(l), 1.0f);
    EXPECT_FALSE(Settings::HasKey(ABTestingManager::kBucketKey)); // never asked
    const float a = f.lm().ABTestLogick(L::TapMapBonus);
    EXPECT_TRUE(a == 1.0f || a == 6.0f);
    EXPECT_TRUE(Settings::HasKey(ABTestingManager::kBucketKey));
    PublisherConfig::mapAndBonus = true;
    EXPECT_EQ(f.lm().ABTestLogick(L::TapMapBonus), 6.0f);
}

TEST(Counters, MissingCountersDoNotCrash) {
    // A level without its player's counters: the unlock panel counts 0 coins.
    FlowWorld f(R"({"objects":[{"id":1,"name":"LevelManager","components":[{"type":"LevelManager"}]}]})");
    PublisherConfig::mapAndBonus = true;
    f.startLevel(2);
    f.lm().GameWin();
    f.w.seconds(3.2);
    EXPECT_TRUE(f.shown("Canvas/UnlockPanal"));
    EXPECT_EQ(f.label("Canvas/UnlockPanal/Numbers/Coins/Value"), "000");
    EXPECT_TRUE(TestWorld::logged("no PlayerStatusManager"));
}

// [SECTION] Stored progress

int loggedCount(const std::string& needle) {
    int n = 0;
    for (const auto& l : Log::lines()) n += l.find(needle) != std::string::npos;
    return n;
}

TEST(Progress, AdvanceAtEveryWin) {
    struct Case {
        int country, level;
        int nextCountry, nextLevel;
    } cases[] = {
        {0, 2, 0, 3}, {0, 5, 1, 1}, {1, 4, 1, 5}, {2, 5, 0, 1}, // the last country wraps to the first
        // Out of range: the nearest pair in range advances; no country is skipped, no overflow.
        {9, 5, 0, 1},                     // a country from a bigger asset: the last one
        {0, 6, 1, 1},                     // level 6 is level 5
        {1, 0, 1, 2},                     //
        {-4, 3, 0, 4},                    //
        {2147483647, 2147483647, 0, 1},   //
        {-2147483647 - 1, -2147483647 - 1, 0, 2},
    };
    for (const Case& k : cases) {
        FlowWorld f;
        FlowWorld::store(k.country, k.level);
        Log::clear();
        // The stored level as read in range is the one played: only its win advances.
        const int readCountry = std::clamp(k.country, 0, 2), readLevel = std::clamp(k.level, 1, 5);
        f.startLevel(readCountry * 5 + readLevel);
        f.ui().ActivateWinPanal();
        EXPECT_EQ(FlowWorld::storedCountry(), k.nextCountry) << k.country << "-" << k.level;
        EXPECT_EQ(FlowWorld::storedLevel(), k.nextLevel) << k.country << "-" << k.level;
        const bool levelOut = k.level < 1 || k.level > 5, countryOut = k.country < 0 || k.country > 2;
        EXPECT_EQ(loggedCount("stored LastLevelPlayed_V2 is"), levelOut ? 1 : 0);
        EXPECT_EQ(loggedCount("stored LastLevelCountry is"), countryOut ? 1 : 0);
    }
}

// A level played again after its win (from the levels screen, or `sim --levels`) keeps the stored
// next level; only the stored level's own win moves it on. Each win keeps the level's best.
TEST(Progress, AReplayedLevelKeepsTheStoredNextLevel) {
    struct Case {
        int storedCountry, storedLevel, played; // played: scene index, country * 5 + level
        int nextCountry, nextLevel;
    } cases[] = {
        {0, 3, 2, 0, 3},  // an earlier level of the country: its win would have stored 0-3 again
        {1, 1, 5, 1, 1},  // the last level of the country before: it would have stored 1-1 again
        {0, 5, 1, 0, 5},  // the first level: it would have stored 0-2, a step back
        {0, 2, 4, 0, 2},  // a level ahead of the stored one does not skip there
        {0, 3, 3, 0, 4},  // the stored level itself advances
        {0, 5, 5, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.storedCountry) + "-" + std::to_string(k.storedLevel) + " playing scene " +
                     std::to_string(k.played));
        FlowWorld f;
        FlowWorld::store(k.storedCountry, k.storedLevel);
        f.startLevel(k.played);
        f.w.seconds(1.0);
        f.lm().GameWin();
        EXPECT_EQ(FlowWorld::storedCountry(), k.nextCountry);
        EXPECT_EQ(FlowWorld::storedLevel(), k.nextLevel);
        const auto best = LevelRecords::best((k.played - 1) / 5, (k.played - 1) % 5 + 1);
        ASSERT_TRUE(best.has_value());
        EXPECT_EQ(best->stars, 3); // a win has crossed: the slider runs to its end
    }
}

TEST(Progress, TheBestStarsAndTimeAreKeptAndShown) {
    FlowWorld f;
    FlowWorld::store(0, 2);
    struct Run {
        double seconds;
        bool best;
        float storedTime;
    } runs[] = {{4.0, true, 4}, {6.0, false, 4}, {2.5, true, 2.5f}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.seconds);
        f.startLevel(2);
        f.w.seconds(r.seconds);
        f.lm().GameWin();
        EXPECT_EQ(f.ui().winWasBest(), r.best);
        f.w.seconds(3.1);
        ASSERT_TRUE(f.shown("Canvas/WinPanal"));
        EXPECT_EQ(f.shown("Canvas/WinPanal/Card/NewBest"), r.best);
        for (int i = 1; i <= 3; ++i) {
            const Image* star = f.w.get<Image>("Canvas/WinPanal/Card/Star" + std::to_string(i));
            ASSERT_NE(star, nullptr);
            EXPECT_EQ(star->sprite.path(), "sprites/star_filled.png");
        }
        const auto best = LevelRecords::best(0, 2);
        ASSERT_TRUE(best.has_value());
        EXPECT_EQ(best->stars, 3);
        EXPECT_NEAR(best->seconds, r.storedTime, 0.05);
    }
    // A fail records nothing; a level never won has no record.
    EXPECT_FALSE(LevelRecords::best(0, 3).has_value());
}

TEST(Progress, SurvivesARestartInTheDataFolder) {
    TempDir data;
    {
        FlowWorld f;
        ASSERT_TRUE(Settings::open(data.path()));
        FlowWorld::store(0, 5);
        f.startLevel(5);
        f.w.seconds(1.1);
        f.lm().GameWin();
        // The game ends on the win panel: nothing more runs.
    }
    FlowWorld f; // the next run: a fresh world, settings forgotten from memory
    EXPECT_FALSE(Settings::HasKey("LastLevelCountry"));
    ASSERT_TRUE(Settings::open(data.path()));
    EXPECT_EQ(FlowWorld::storedCountry(), 1);
    EXPECT_EQ(FlowWorld::storedLevel(), 1);
    f.w.loadIndex(0);
    EXPECT_EQ(f.w.get<LevelController>("LevelController")->storedSceneIndex(), 6);
    Settings::openInMemory();
}

// [SECTION] End to end

TEST(Flow, BootLevelWinNextLevelRetry) {
    FlowWorld f;
    f.w.loadIndex(0);
    f.w.seconds(1.0);
    ASSERT_EQ(SceneManager::activeSceneIndex(), 1);
    f.w.frames(2);
    // Level 1: the tutorial hand and no offer.
    EXPECT_TRUE(f.shown("Canvas/Hand"));
    EXPECT_FALSE(f.shown("Canvas/RewardPanal"));
    ASSERT_TRUE(UiInput::tap("Canvas/TapToPlay"));
    EXPECT_TRUE(f.shown("Canvas/ProgressSlider"));
    EXPECT_FALSE(f.shown("Canvas/LevelImage"));
    f.w.seconds(1.0);
    f.lm().GameWin();
    f.w.seconds(3.1);
    ASSERT_TRUE(f.shown("Canvas/WinPanal"));
    ASSERT_TRUE(UiInput::tap("Canvas/WinPanal/Card/Next"));
    f.w.frames(2);
    ASSERT_EQ(SceneManager::activeSceneIndex(), 2);
    // Level 2 opens with the boost offer; decline it and fail.
    EXPECT_TRUE(f.shown("Canvas/RewardPanal"));
    ASSERT_TRUE(UiInput::tap("Canvas/RewardPanal/Card/NoThanks"));
    EXPECT_TRUE(f.shown("Canvas/TapControl"));
    f.lm().GameOver();
    f.w.seconds(5.1);
    ASSERT_TRUE(UiInput::tap("Canvas/LosePanal/Card/Retry"));
    f.w.frames(2);
    EXPECT_EQ(SceneManager::activeSceneIndex(), 2);
    EXPECT_FALSE(f.shown("Canvas/LosePanal"));
    EXPECT_EQ(f.reports(), (std::vector<std::string>{"level_start:1", "level_end:1:win", "level_start:2",
                                                     "level_end:2:fail", "level_start:2"}));
}

TEST(Flow, CountryEndShowsTheMapInTheVariantThenLoadsTheNextCountry) {
    for (bool variant : {true, false}) {
        FlowWorld f;
        PublisherConfig::mapAndBonus = variant;
        FlowWorld::store(0, 5);
        f.startLevel(5);
        f.w.seconds(1.1);
        f.lm().GameWin();
        f.w.seconds(3.1);
        ASSERT_TRUE(UiInput::tap("Canvas/WinPanal/Card/Next"));
        f.w.frames(2);
        EXPECT_EQ(f.shown("Canvas/MapUI"), variant);
        EXPECT_EQ(SceneManager::activeSceneIndex(), 5);
        f.w.seconds(2.9);
        EXPECT_EQ(SceneManager::activeSceneIndex(), 5);
        f.w.seconds(0.2);
        EXPECT_EQ(SceneManager::activeSceneIndex(), 6) << "variant " << variant;
    }
}

TEST(Flow, SceneChangesWaitForTheInterstitialAndRestoreNormalTime) {
    FlowWorld f;
    PublisherConfig::ads = AdsMode::Video;
    f.startLevel(2);
    // Three level ends make an interstitial due.
    auto& q = *QuillopManager::instance;
    for (int i = 0; i < 3; ++i) {
        q.OnGameFinished(true, 0);
        q.OnGameStarted(2);
    }
    f.w.seconds(1.1);
    f.lm().GameOver();
    f.w.seconds(5.1);
    ASSERT_TRUE(UiInput::tap("Canvas/LosePanal/Card/Retry"));
    EXPECT_TRUE(q.adsManager->isShowing());
    EXPECT_EQ(Time::timeScale(), 0);
    f.w.seconds(1.0);
    EXPECT_EQ(f.lm().gameObject().scene()->buildIndex(), 2); // still waiting for the video
    f.w.seconds(2.2);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_FALSE(f.lm().overFlag); // a fresh level manager
}

} // namespace
} // namespace jw::test

namespace jw::test {
namespace {

// The levels screen: won levels show their stars, the stored level and those before it are open,
// the rest locked; a locked one loads nothing, an open one loads its scene and leaves the stored
// next level alone.
TEST(LevelsScreen, SlotsShowWonOpenAndLockedAndPlayWithoutMovingTheProgress) {
    FlowWorld f;
    FlowWorld::store(0, 3);
    LevelRecords::recordWin(0, 1, 2, 12.0f);
    f.startLevel(3);
    f.w.find("Canvas/LevelsPanal")->SetActive(true);
    f.w.frame();
    struct Case {
        const char* slot;
        LevelSlot::State state;
        int starsShown;
    } cases[] = {{"Country0/Level1", LevelSlot::State::Won, 2},
                 {"Country0/Level2", LevelSlot::State::Open, 0},
                 {"Country0/Level3", LevelSlot::State::Open, 0},
                 {"Country0/Level4", LevelSlot::State::Locked, 0},
                 {"Country1/Level1", LevelSlot::State::Locked, 0}};
    for (const Case& c : cases) {
        const std::string path = std::string("Canvas/LevelsPanal/Card/") + c.slot;
        const LevelSlot* slot = f.w.get<LevelSlot>(path);
        ASSERT_NE(slot, nullptr) << path;
        EXPECT_EQ(slot->state(), c.state) << path;
        EXPECT_EQ(f.shown(path + "/Lock"), c.state == LevelSlot::State::Locked) << path;
        int filled = 0;
        for (int k = 1; k <= 3; ++k)
            if (f.shown(path + "/Star" + std::to_string(k)) &&
                f.w.get<Image>(path + "/Star" + std::to_string(k))->sprite.path() == "sprites/star_filled.png")
                ++filled;
        EXPECT_EQ(filled, c.starsShown) << path;
    }
    EXPECT_TRUE(f.shown("Canvas/LevelsPanal/Card/Endless"));
    // The screen holds the street while it is open.
    EXPECT_EQ(Time::timeScale(), 0);
    ASSERT_TRUE(UiInput::tap("Canvas/LevelsPanal/Card/Country0/Level4"));
    f.w.frames(2);
    EXPECT_EQ(SceneManager::activeSceneIndex(), 3); // locked: nothing loads
    ASSERT_TRUE(UiInput::tap("Canvas/LevelsPanal/Card/Country0/Level1"));
    f.w.frames(2);
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
    EXPECT_EQ(Time::timeScale(), 1);
    f.w.seconds(1.0);
    f.lm().GameWin();
    EXPECT_EQ(FlowWorld::storedLevel(), 3);
}

} // namespace
} // namespace jw::test

namespace jw::test {
namespace {

// The characters screen: an unlocked skin chosen is stored and marked as worn; a locked one cannot
// be chosen; the next unlock puts the new skin on, as before there was a choice.
TEST(CharactersScreen, AChosenSkinIsWornUntilTheNextUnlock) {
    FlowWorld f;
    PublisherConfig::mapAndBonus = true; // the unlock meter's variant
    Settings::SetInt("AutoCharecterIndex", 2);
    Settings::SetFloat("CurrentCharecterFill", 0.99f); // a win's coins fill the meter
    f.startLevel(2);
    f.w.seconds(1.1);
    EXPECT_EQ(StoredProgress::wornSkin(), 2); // nothing chosen: the newest
    f.w.find("Canvas/CharactersPanal")->SetActive(true);
    f.w.frame();
    const std::string card = "Canvas/CharactersPanal/Card/";
    EXPECT_TRUE(f.shown(card + "Skin2/Worn"));
    EXPECT_EQ(f.w.get<Image>(card + "Skin4/Portrait")->sprite.path().find("_silhouette") != std::string::npos, true);
    ASSERT_TRUE(UiInput::tap(card + "Skin0"));
    f.w.frame();
    EXPECT_EQ(StoredProgress::wornSkin(), 0);
    EXPECT_TRUE(f.shown(card + "Skin0/Worn"));
    EXPECT_FALSE(f.shown(card + "Skin2/Worn"));
    ASSERT_TRUE(UiInput::tap(card + "Skin4")); // locked
    f.w.frame();
    EXPECT_EQ(StoredProgress::wornSkin(), 0);
    // A stored choice beyond what is unlocked (a hand-edited file) wears the newest.
    Settings::SetInt(StoredProgress::kWornSkin, 5);
    EXPECT_EQ(StoredProgress::wornSkin(), 2);
    Settings::SetInt(StoredProgress::kWornSkin, 0);
    // The unlock: the nearly full meter is filled by the win's coins.
    f.w.find("Canvas/CharactersPanal")->SetActive(false);
    f.lm().playerStatusManager->coin = 50;
    f.lm().GameWin();
    EXPECT_EQ(Settings::GetInt("AutoCharecterIndex", 0), 3);
    EXPECT_EQ(StoredProgress::wornSkin(), 3);
}

} // namespace
} // namespace jw::test
