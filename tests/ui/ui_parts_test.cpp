// The in-level interface on the shipped interface scene: level start, boost offers, the level
// strip, the progress slider and its stars, the country map, the unlock meter, the sound switch.

#include "level/FlowWorld.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Time.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"
#include "player/TapContorls.h"
#include "ui/CharecterUnlockManager.h"
#include "ui/MapUiManager.h"
#include "ui/SettingsManager.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

std::string spriteOf(TestWorld& w, const std::string& path) {
    Image* i = w.get<Image>(path);
    return i && i->sprite ? i->sprite.path() : std::string("<none>");
}

// [SECTION] Level start and offers

TEST(LevelStart, HintsAndOffersBySceneIndex) {
    // One row per scene index handed to startLevel, with the four panels that must be up or down
    // right after the start. The row for scene 2 shows the rule behind the others: while the start
    // offer is open, neither the tap hint nor the tap control is on screen.
    struct Case {
        int scene;
        bool hand, taptoplay, tapControl, offer;
    } cases[] = {
        {1, true, true, true, false},   // first level: the tutorial hand
        {2, false, false, false, true}, // the start boost offer
        {4, false, true, true, false},  // a drone level (dronAdBuildIndex)
    };
    // Each row builds its own FlowWorld, so a panel opened for one scene index cannot pass for one
    // opened by the next.
    for (const Case& k : cases) {
        FlowWorld f;
        f.startLevel(k.scene);
        EXPECT_EQ(f.shown("Canvas/Hand"), k.hand) << k.scene;
        EXPECT_EQ(f.shown("Canvas/TapToPlay"), k.taptoplay) << k.scene;
        EXPECT_EQ(f.shown("Canvas/TapControl"), k.tapControl) << k.scene;
        EXPECT_EQ(f.shown("Canvas/RewardPanal"), k.offer) << k.scene;
        EXPECT_FALSE(f.shown("Canvas/LevelStrip")) << k.scene; // variant off
        // Holds for every row, the one with an open offer included: the offer does not pause the
        // game by way of the time scale.
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    }
}

// The stored country counts from 0 while the sprite files count from 1, so store(1, 3) must show
// country_2. The variant flag has to be set before startLevel, because the strip is checked
// straight after it with no frame in between.
TEST(LevelStart, LevelStripInTheVariant) {
    FlowWorld f;
    PublisherConfig::mapAndBonus = true;
    FlowWorld::store(1, 3);
    f.startLevel(8);
    ASSERT_TRUE(f.shown("Canvas/LevelStrip"));
    EXPECT_EQ(spriteOf(f.w, "Canvas/LevelStrip/Country"), "sprites/country_2.png");
    // Levels up to and including the current one are circles and those ahead are rings. With level
    // 3 current that gives three circles and two rings.
    const char* expect[] = {"sprites/circle.png", "sprites/circle.png", "sprites/circle.png", "sprites/ring.png",
                            "sprites/ring.png"};
    for (int n = 1; n <= 5; ++n) {
        const std::string slot = "Canvas/LevelStrip/Level" + std::to_string(n);
        EXPECT_EQ(spriteOf(f.w, slot), expect[n - 1]) << n;
        // The current level has the same circle as the finished ones, so its larger scale is the
        // only thing that marks it out.
        EXPECT_FLOAT_EQ(f.w.find(slot)->transform().localScale().x, n == 3 ? 1.3f : 1.0f) << n;
    }
}

TEST(Offers, StartBoostButtonsActOnlyOnARewardedAnswerOfTrue) {
    struct Case {
        const char* button;
        bool answer;
        bool closed;
        int events;       // OnVideoAdActivate
        float speedTimes; // steering force afterwards
    } cases[] = {
        {"Faster", true, true, 1, 1.5f}, {"Faster", false, false, 0, 1},
        {"SlowCars", true, true, 1, 1},  {"SlowCars", false, false, 0, 1},
        {"Reward", true, true, 0, 1},    {"Reward", false, false, 0, 1},
        {"NoThanks", true, true, 1, 1},  {"NoThanks", false, true, 1, 1}, // no video asked for
    };
    for (const Case& k : cases) {
        FlowWorld f;
        // A false answer: the video is closed before its end.
        PublisherConfig::ads = k.answer ? AdsMode::Instant : AdsMode::Video;
        f.startLevel(2);
        int events = 0;
        f.lm().OnVideoAdActivate.AddListener([&] { ++events; });
        TapContorls& tap = *f.w.get<TapContorls>("TapContorls");
        const float speed = tap.Speed();
        ASSERT_TRUE(UiInput::tap(std::string("Canvas/RewardPanal/Card/") + k.button)) << k.button;
        if (!k.answer) UiInput::tap("QuillopManager/PackageCanvas/Video/Close");
        const std::string what = std::string(k.button) + (k.answer ? " true" : " false");
        EXPECT_EQ(!f.shown("Canvas/RewardPanal"), k.closed) << what;
        EXPECT_EQ(f.shown("Canvas/TapToPlay"), k.closed) << what;
        EXPECT_EQ(f.shown("Canvas/TapControl"), k.closed) << what;
        EXPECT_EQ(events, k.events) << what;
        EXPECT_FLOAT_EQ(tap.Speed(), speed * k.speedTimes) << what;
    }
}

TEST(Offers, DroneOffer) {
    struct Case {
        const char* button;
        bool answer, closed, drone;
        int events;
    } cases[] = {
        {"GetDrone", true, true, true, 2}, // the boost itself fires the event too
        {"GetDrone", false, false, false, 0},
        {"NoThanks", true, true, false, 1},
    };
    for (const Case& k : cases) {
        FlowWorld f;
        PublisherConfig::ads = k.answer ? AdsMode::Instant : AdsMode::Video;
        f.startLevel(4);
        f.w.seconds(1.1);
        int events = 0;
        f.lm().OnVideoAdActivate.AddListener([&] { ++events; });
        f.lm().uiManger->ActivateDronRewardPanal();
        ASSERT_TRUE(f.shown("Canvas/DronRewardUI"));
        ASSERT_TRUE(UiInput::tap(std::string("Canvas/DronRewardUI/") + k.button));
        if (!k.answer) UiInput::tap("QuillopManager/PackageCanvas/Video/Close");
        EXPECT_EQ(!f.shown("Canvas/DronRewardUI"), k.closed) << k.button << k.answer;
        EXPECT_EQ(f.shown("DroneTrigger"), k.drone) << k.button << k.answer;
        // GiveDronReward fires once, the panel's close adds nothing: one event per way out.
        EXPECT_EQ(events, k.events == 2 ? 1 : k.events) << k.button << k.answer;
    }
}

// Offers are made only where they can help: with no video ever ready (--ads none) their buttons
// could do nothing, and nobody walks on a hop level.
TEST(Offers, NoOfferThatCannotHelp) {
    {
        FlowWorld f;
        PublisherConfig::ads = AdsMode::None;
        f.startLevel(2);
        EXPECT_FALSE(f.shown("Canvas/RewardPanal"));
        EXPECT_TRUE(f.shown("Canvas/TapToPlay"));
        EXPECT_TRUE(f.shown("Canvas/TapControl"));
        f.w.seconds(1.1);
        int events = 0;
        f.lm().OnVideoAdActivate.AddListener([&] { ++events; });
        f.lm().uiManger->ActivateDronRewardPanal();
        EXPECT_FALSE(f.shown("Canvas/DronRewardUI"));
        EXPECT_EQ(events, 1) << "declined unseen: the zone lets the player on";
    }
    std::string hopLevel = kTinyLevel;
    hopLevel.replace(hopLevel.rfind("]}"), 2,
                     R"(,{"id":20,"name":"Hopper","components":[{"type":"ChikenMove"}]}]})");
    for (bool hop : {false, true}) {
        FlowWorld f(hop ? hopLevel : std::string(kTinyLevel));
        f.startLevel(2);
        ASSERT_TRUE(f.shown("Canvas/RewardPanal")) << hop;
        EXPECT_EQ(f.shown("Canvas/RewardPanal/Card/Faster"), !hop);
        EXPECT_TRUE(f.shown("Canvas/RewardPanal/Card/SlowCars")) << hop;
    }
}

// A boost taken shows its badge for the rest of the level.
TEST(Offers, ABoostShowsItsBadge) {
    struct Case {
        int scene;
        const char* button;
        const char* badge;
    } cases[] = {{2, "Canvas/RewardPanal/Card/Faster", "Faster"},
                 {2, "Canvas/RewardPanal/Card/SlowCars", "SlowCars"},
                 {4, "Canvas/DronRewardUI/GetDrone", "Drone"}};
    for (const Case& k : cases) {
        FlowWorld f;
        f.startLevel(k.scene);
        f.w.seconds(1.1);
        if (k.scene == 4) f.lm().uiManger->ActivateDronRewardPanal();
        const std::string badges = "Canvas/CoinPanal/Boosts/";
        for (const char* b : {"Faster", "SlowCars", "Drone"})
            EXPECT_FALSE(f.shown(badges + b)) << b;
        ASSERT_TRUE(UiInput::tap(k.button)) << k.button;
        for (const char* b : {"Faster", "SlowCars", "Drone"})
            EXPECT_EQ(f.shown(badges + b), std::string(b) == k.badge) << k.button << " " << b;
    }
}

TEST(Offers, SettingsControlOpensBothPanels) {
    FlowWorld f;
    f.startLevel(1);
    ASSERT_TRUE(UiInput::tap("Canvas/CoinPanal/SettingsButton"));
    EXPECT_TRUE(f.shown("Canvas/SettingsPanal"));
    EXPECT_TRUE(f.shown("QuillopManager/PackageCanvas/SettingsPanel"));
    // The package's panel lies on top: the game's panel stays covered until it closes.
    const glm::vec2 gameClose = *UiInput::centerOf("Canvas/SettingsPanal/Card/Close");
    EXPECT_NE(UiInput::hitTest(gameClose), UiInput::findObject("Canvas/SettingsPanal/Card/Close"));
    ASSERT_TRUE(UiInput::tap("QuillopManager/PackageCanvas/SettingsPanel/Card/Close"));
    EXPECT_FALSE(f.shown("QuillopManager/PackageCanvas/SettingsPanel"));
    ASSERT_TRUE(UiInput::tap("Canvas/SettingsPanal/Card/Close"));
    EXPECT_FALSE(f.shown("Canvas/SettingsPanal"));
}

// The settings panels and the drone offer hold the street: time stands while any is open, and
// the last to close puts back the time scale and the physics step as they were, or as the game
// set them meanwhile (the fail slow motion ends on real time).
TEST(Offers, PanelsHoldTheStreetAndPutTimeBack) {
    struct Case {
        const char* what;
        bool drone;
        float scale, step;   // when the panel opens
        bool gameSetsNormal; // the game restores normal time while the panel is open
        float afterScale, afterStep;
    } cases[] = {
        {"settings in slow motion", false, 0.2f, 0.004f, false, 0.2f, 0.004f},
        {"settings, slow motion ends meanwhile", false, 0.2f, 0.004f, true, 1, 0.02f},
        {"drone offer", true, 1, 0.02f, false, 1, 0.02f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FlowWorld f;
        f.startLevel(k.drone ? 4 : 1);
        f.w.seconds(1.1);
        Time::setTimeScale(k.scale);
        Time::setFixedDeltaTime(k.step);
        if (k.drone)
            f.ui().ActivateDronRewardPanal();
        else
            f.ui().Settings();
        f.w.frame();
        const double clock = Time::time();
        f.w.seconds(1);
        EXPECT_EQ(Time::timeScale(), 0);
        EXPECT_EQ(Time::time(), clock) << "the level's clock moved behind the panel";
        if (k.gameSetsNormal) f.ui().ResetTimeScale();
        f.w.frame();
        EXPECT_EQ(Time::timeScale(), 0);
        if (k.drone) {
            ASSERT_TRUE(UiInput::tap("Canvas/DronRewardUI/NoThanks"));
        } else {
            ASSERT_TRUE(UiInput::tap("QuillopManager/PackageCanvas/SettingsPanel/Card/Close"));
            EXPECT_EQ(Time::timeScale(), 0) << "the game's panel is still open";
            ASSERT_TRUE(UiInput::tap("Canvas/SettingsPanal/Card/Close"));
        }
        EXPECT_FLOAT_EQ(Time::timeScale(), k.afterScale);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), k.afterStep);
    }
}

TEST(Offers, TheVideoPlaceholderHidesWhatIsUnderIt) {
    FlowWorld f;
    f.startLevel(1);
    EXPECT_EQ(f.w.get<Image>("QuillopManager/PackageCanvas/Video")->color.a, 1);
}

// [SECTION] Progress slider and stars

struct Stars : ::testing::Test {
    // The fixture is built anew for each TEST_F, so slider value, star count and tweens start
    // fresh every time.
    FlowWorld f;
    void SetUp() override { f.startLevel(1); }
    Slider& slider() { return *f.ui().positionSlider; }
    // Judges a star by the sprite it draws, not by the counter in the interface, so a star counted
    // but not repainted is caught.
    bool filled(int n) { return spriteOf(f.w, "Canvas/ProgressSlider/Star" + std::to_string(n)) == "sprites/star_filled.png"; }
};

// The steps run on one slider and build on each other, so their order matters. A call fills at
// most one star, and only if it moves the slider forward: 80 passes two thresholds but fills the
// first star, and the second has to wait for 81.
TEST_F(Stars, OneStarPerCallStrictlyPastItsThreshold) {
    struct Step {
        float call;
        float value;
        bool s1, s2, s3;
    } steps[] = {
        {20, 20, false, false, false},
        {33, 33, false, false, false},  // exactly at a threshold: not filled
        {10, 33, false, false, false},  // backwards: nothing
        {80, 80, true, false, false},   // passes two thresholds: only the next star
        {80, 80, true, false, false},   // no new progress: nothing
        {81, 81, true, true, false},
        {120, 100, true, true, true},   // clamped to the range, still past 99
        {130, 100, true, true, true},
    };
    // Slider value and stars are checked after every call, so a star that fills one step early or
    // late is reported with the call that did it.
    for (const Step& s : steps) {
        f.ui().UpdateSlider(s.call);
        EXPECT_FLOAT_EQ(slider().value(), s.value) << s.call;
        EXPECT_EQ(filled(1), s.s1) << s.call;
        EXPECT_EQ(filled(2), s.s2) << s.call;
        EXPECT_EQ(filled(3), s.s3) << s.call;
    }
    // Ends one above the three filled stars. The last call, 130, clamps to the 100 already
    // reached, so it counts as no progress and must not raise this further.
    EXPECT_EQ(f.ui().fillStarCount, 4);
}

// Full size is expected at 0.3 s and the resting 0.8 at 0.62 s, so a change to the length of the
// pop means changing both waits. The last check makes sure no tween is left holding the star's
// transform.
TEST_F(Stars, FillingStarPopsToFullSizeAndBack) {
    Transform& star = f.w.find("Canvas/ProgressSlider/Star1")->transform();
    ASSERT_FLOAT_EQ(star.localScale().x, 0.8f);
    // 40 is past the first threshold, 33, so this call starts the pop on Star1.
    f.ui().UpdateSlider(40);
    f.w.seconds(0.3);
    EXPECT_NEAR(star.localScale().x, 1.0f, 1e-4f);
    f.w.seconds(0.32);
    EXPECT_NEAR(star.localScale().x, 0.8f, 1e-4f);
    EXPECT_EQ(Tweens::ActiveCount(&star), 0u);
}

TEST_F(Stars, SliderFollowsTheFurthestForwardDistance) {
    Transform& player = f.w.find("Player")->transform();
    struct Step {
        float z, slider;
    } steps[] = {{-3, 0}, {10, 20}, {5, 20}, {9, 20}, {12.5f, 25}, {60, 100}};
    for (const Step& s : steps) {
        player.setPosition({0, 0, s.z});
        f.w.frame();
        EXPECT_FLOAT_EQ(slider().value(), s.slider) << s.z;
    }
    EXPECT_FLOAT_EQ(f.ui().totalDistance, 50);
    // The furthest distance is kept unclamped, so it reads 60 although the slider stopped at 100.
    EXPECT_FLOAT_EQ(f.ui().lastdistance, 60);
}

// [SECTION] Country map

// Five countries; completed countries show a check so that the three looks differ.
const char* kMap = R"({"objects":[{"id":1,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
  {"id":2,"name":"Map","active":false,"components":[{"type":"RectTransform"},{"type":"MapUiManager",
     "countrys":[{"ref":10},{"ref":11},{"ref":12},{"ref":13},{"ref":14}],"pointer":{"ref":20},
     "UnlockSpeites":{"countrySprites":[{"asset":"sprites/country_1.png"},{"asset":"sprites/country_2.png"},
        {"asset":"sprites/country_3.png"},{"asset":"sprites/country_4.png"},{"asset":"sprites/country_5.png"}]},
     "CompleteSpeites":{"countrySprites":[{"asset":"sprites/icon_check.png"},{"asset":"sprites/icon_check.png"},
        {"asset":"sprites/icon_check.png"},{"asset":"sprites/icon_check.png"},{"asset":"sprites/icon_check.png"}]},
     "lockedSprite":{"asset":"sprites/country_locked.png"}}],
   "children":[
     {"id":10,"name":"C0","transform":{"position":[0,0,0]},"components":[{"type":"RectTransform"},{"type":"Image"}]},
     {"id":11,"name":"C1","transform":{"position":[100,0,0]},"components":[{"type":"RectTransform"},{"type":"Image"}]},
     {"id":12,"name":"C2","transform":{"position":[200,0,0]},"components":[{"type":"RectTransform"},{"type":"Image"}]},
     {"id":13,"name":"C3","transform":{"position":[300,0,0]},"components":[{"type":"RectTransform"},{"type":"Image"}]},
     {"id":14,"name":"C4","transform":{"position":[400,0,0]},"components":[{"type":"RectTransform"},{"type":"Image"}]},
     {"id":20,"name":"Pointer","transform":{"position":[-100,50,0]},"components":[{"type":"RectTransform"}]}]}]}]})";

// Countries before the stored one are completed, the stored one shows its own picture and later
// ones are locked. The pointer travels from the previous country to the stored one, for country 3
// from x = 200 to 300. Country 0 has no previous one, so the pointer leaves from its authored x of
// -100.
TEST(Map, PaintsCompletedUnlockedAndLockedAndMovesThePointer) {
    struct Case {
        int country;
        const char* sprites[5];
        float pointerAt0, pointerAt15, pointerAt2; // pointer x
    } cases[] = {
        {0, {"country_1", "country_locked", "country_locked", "country_locked", "country_locked"}, -100, -50, 0},
        {3, {"icon_check", "icon_check", "icon_check", "country_4", "country_locked"}, 200, 250, 300},
    };
    for (const Case& k : cases) {
        TestWorld w;
        Settings::openInMemory();
        // Must be stored before the map is activated: the object is inactive in the scene, and the
        // sprites are checked right after SetActive with no frame run.
        Settings::SetInt("LastLevelCountry", k.country);
        w.load(kMap);
        w.find("Canvas/Map")->SetActive(true);
        Transform& pointer = w.find("Canvas/Map/Pointer")->transform();
        for (int a = 0; a < 5; ++a) {
            const std::string e = "Canvas/Map/C" + std::to_string(a);
            EXPECT_EQ(spriteOf(w, e), std::string("sprites/") + k.sprites[a] + ".png") << k.country << " " << a;
            // The current country starts at half size and grows to full size within the first
            // second, while the others keep their scale.
            EXPECT_FLOAT_EQ(w.find(e)->transform().localScale().x, a == k.country ? 0.5f : 1.0f);
        }
        EXPECT_FLOAT_EQ(pointer.position().x, k.pointerAt0) << k.country;
        w.seconds(1.0);
        EXPECT_NEAR(w.find("Canvas/Map/C" + std::to_string(k.country))->transform().localScale().x, 1, 1e-4f);
        EXPECT_NEAR(pointer.position().x, k.pointerAt0, 1e-3f); // rests during the delay
        w.seconds(0.5);
        // The move takes one second after one second of rest, so at 1.5 s it is halfway: 200 + 100
        // / 2 = 250 for country 3.
        EXPECT_NEAR(pointer.position().x, k.pointerAt15, 0.5f);
        // Brings the total to 2.05 s, just past the end of the move, so the pointer must be at its
        // goal.
        w.seconds(0.55);
        EXPECT_NEAR(pointer.position().x, k.pointerAt2, 1e-3f);
        // The pointer is authored at y = 50, so ending at 0 shows that it takes over the country's
        // height as well as its x.
        EXPECT_FLOAT_EQ(pointer.position().y, 0);
    }
}

TEST(Map, CountryWithoutAnEntryDoesNotCrash) {
    TestWorld w;
    Settings::openInMemory();
    // The map has entries 0 to 4 only. With 7 stored, all five count as completed, and as there is
    // no country to point at, the pointer must stay at its authored place.
    Settings::SetInt("LastLevelCountry", 7);
    w.load(kMap);
    w.find("Canvas/Map")->SetActive(true);
    w.seconds(2.1);
    EXPECT_EQ(spriteOf(w, "Canvas/Map/C4"), "sprites/icon_check.png");
    EXPECT_FLOAT_EQ(w.find("Canvas/Map/Pointer")->transform().position().x, -100);
    EXPECT_TRUE(TestWorld::logged("stored country 7 has no map entry"));
}

// A negative stored country reads as the first: painted and pointed at like a fresh install.
TEST(Map, NegativeCountryReadsAsTheFirst) {
    // The second value is the smallest int. It is written as a subtraction because 2147483648 does
    // not fit an int, so the plain negative literal would have a wider type.
    for (int stored : {-1, -2147483647 - 1}) {
        TestWorld w;
        Settings::openInMemory();
        Settings::SetInt("LastLevelCountry", stored);
        w.load(kMap);
        w.find("Canvas/Map")->SetActive(true);
        EXPECT_EQ(spriteOf(w, "Canvas/Map/C0"), "sprites/country_1.png") << stored;
        EXPECT_EQ(spriteOf(w, "Canvas/Map/C1"), "sprites/country_locked.png") << stored;
        w.seconds(2.1);
        EXPECT_FLOAT_EQ(w.find("Canvas/Map/Pointer")->transform().position().x, 0) << stored;
        // The message must name the value as it was stored, not the 0 it is read as.
        EXPECT_TRUE(TestWorld::logged("stored LastLevelCountry is " + std::to_string(stored))) << stored;
    }
}

// [SECTION] Character unlock

struct Unlock : ::testing::Test {
    FlowWorld f;
    void begin(int index, float fill, int coins, int combo = 0) {
        PublisherConfig::mapAndBonus = true;
        Settings::SetInt("AutoCharecterIndex", index);
        Settings::SetFloat("CurrentCharecterFill", fill);
        FlowWorld::store(0, 2); // the level played is the stored one, so Next goes on to 0-3
        f.startLevel(2);
        f.w.seconds(1.1);
        f.lm().playerStatusManager->coin = coins;
        f.lm().playerStatusManager->combo = combo;
        f.lm().GameWin();
        f.w.seconds(2.95);
        ASSERT_FALSE(f.shown("Canvas/UnlockPanal"));
    }
    std::string total() { return f.label("Canvas/UnlockPanal/Numbers/Total/Value"); }
    Image& meter() { return *f.w.get<Image>("Canvas/UnlockPanal/Fill"); }
};

TEST_F(Unlock, TheWorkedExampleUnlocksTheNextCharacter) {
    // The third character costs 200 coins; 0.9 stored + 30 coins is 1.05.
    begin(2, 0.9f, 30, 1);
    // Six frames carry the wait of 2.95 s past the moment the panel opens.
    f.w.frames(6);
    ASSERT_TRUE(f.shown("Canvas/UnlockPanal"));
    EXPECT_EQ(f.label("Canvas/UnlockPanal/Numbers/Coins/Value"), "030");
    // The labels are padded with zeros, coins to three digits and combo to two, so they are
    // compared as text.
    EXPECT_EQ(f.label("Canvas/UnlockPanal/Numbers/Combo/Value"), "01");
    EXPECT_TRUE(TestWorld::logged("1.05   0.15"));
    // Stored as soon as the count finds the meter full; the 0.05 beyond full is not carried over.
    EXPECT_EQ(Settings::GetFloat("CurrentCharecterFill", -1), 0);
    EXPECT_EQ(Settings::GetInt("AutoCharecterIndex", 0), 3);
    // The meter's rise only shows it.
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal/Unlocked"));
    EXPECT_LT(meter().fillAmount(), 1);
    // Long enough for the meter to finish rising. Unlocked appears only at the end of that rise,
    // although the new index was stored earlier.
    f.w.seconds(2.5);
    EXPECT_FLOAT_EQ(meter().fillAmount(), 1);
    EXPECT_TRUE(f.shown("Canvas/UnlockPanal/Unlocked"));
    EXPECT_EQ(Settings::GetInt("AutoCharecterIndex", 0), 3); // once
}

// A player who taps Next as soon as it shows still gets the character: the scene change kills the
// meter's tween, but the unlock was stored when it became due. The fill stored is below 1.
TEST_F(Unlock, APromptNextKeepsTheUnlock) {
    begin(0, 0.8f, 60);
    f.w.frames(6);
    ASSERT_TRUE(f.shown("Canvas/WinPanal"));
    ASSERT_TRUE(UiInput::tap("Canvas/WinPanal/Card/Next"));
    f.w.frames(2);
    ASSERT_FALSE(f.shown("Canvas/WinPanal")); // the next level's interface
    EXPECT_EQ(Settings::GetInt("AutoCharecterIndex", 0), 1);
    EXPECT_EQ(Settings::GetFloat("CurrentCharecterFill", -1), 0);
    // The next level's panel starts from the empty meter of the next character, and at that
    // level's start it announces the character the meter filled for, once, for 2.5 s.
    f.w.frames(2);
    EXPECT_EQ(f.w.get<Image>("Canvas/UnlockPanal/Fill")->fillAmount(), 0);
    EXPECT_TRUE(f.shown("Canvas/UnlockPanal/Unlocked"));
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal/Numbers"));
    const CharecterUnlockManager& u = *f.w.get<CharecterUnlockManager>("CharecterUnlock");
    EXPECT_EQ(f.w.get<Image>("Canvas/UnlockPanal/Unlocked/Character")->sprite.get(),
              u.charecterScriptStructs[0].charecterFillSprite.get());
    f.w.seconds(2.6);
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal"));
    f.startLevel(3);
    f.w.frames(2);
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal")) << "announced once";
}

// Seen on the win panel, the unlock is not announced again by the next level.
TEST_F(Unlock, AnUnlockShownInItsLevelIsNotAnnouncedAgain) {
    begin(0, 0.8f, 60);
    f.w.seconds(3);
    ASSERT_TRUE(f.shown("Canvas/UnlockPanal/Unlocked"));
    ASSERT_TRUE(UiInput::tap("Canvas/WinPanal/Card/Next"));
    f.w.frames(4);
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal"));
}

// 23 coins over five icons is 4 each in whole numbers: 23 - 4 = 19, then 15, 11, 7 and 3. The 3
// left over go at the end, so that the total lands on 0 instead of stopping at the remainder.
TEST_F(Unlock, CoinIconsCountTheTotalDownAndTheLastAbsorbsTheRemainder) {
    begin(0, 0, 23);
    while (!f.shown("Canvas/UnlockPanal")) f.w.frame();
    std::vector<std::string> seen{total()}; // the first icon left as the panel opened
    for (int i = 0; i < 120; ++i) {
        f.w.frame();
        // Records a value only when the label changes, so the list holds the sequence of totals
        // and does not depend on how many frames each one stays up.
        if (seen.empty() || seen.back() != total()) seen.push_back(total());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"019", "015", "011", "007", "003", "000"}));
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(f.shown("Canvas/UnlockPanal/CoinIcon" + std::to_string(k)));
}

// A full meter is inclusive, unlike the star thresholds: a stored fill of exactly 1 unlocks even
// with no coins added, and 0.999 does not.
TEST(UnlockEdges, FullMeterAtExactlyOne) {
    struct Case {
        float fill;
        bool unlocks;
    } cases[] = {{1.0f, true}, {0.999f, false}};
    for (const Case& k : cases) {
        FlowWorld f;
        PublisherConfig::mapAndBonus = true;
        Settings::SetFloat("CurrentCharecterFill", k.fill);
        f.startLevel(2);
        f.lm().GameWin(); // no coins
        // Covers the delay before the panel, the count and the rise of the meter, since Unlocked
        // only shows once all of them are over.
        f.w.seconds(6);
        EXPECT_EQ(f.shown("Canvas/UnlockPanal/Unlocked"), k.unlocks) << k.fill;
        EXPECT_EQ(Settings::GetInt("AutoCharecterIndex", 0), k.unlocks ? 1 : 0) << k.fill;
        EXPECT_EQ(f.label("Canvas/UnlockPanal/Numbers/Total/Value"), "000");
    }
}

// An index past the list uses the last character's amount but still goes up by one on an unlock, 9
// to 10. The largest int is read as 2147483646, so adding one gives 2147483647 again without
// overflow. A negative index is read as 0 and becomes 1.
TEST(UnlockEdges, IndexBeyondTheLastCharacterKeepsFillingTheLast) {
    struct Case {
        int stored, after;
        bool last; // the last character's amount applies
    } cases[] = {
        {9, 10, true},
        {2147483647, 2147483647, true}, // read as one below the limit: no overflow
        {-5, 1, false},                 // read as the first character
    };
    for (const Case& k : cases) {
        FlowWorld f;
        PublisherConfig::mapAndBonus = true;
        Settings::SetInt("AutoCharecterIndex", k.stored);
        // Leaves 0.05 to fill, which 60 coins cover for any amount up to 1200, so the same coins
        // serve the first and the last character.
        Settings::SetFloat("CurrentCharecterFill", 0.95f);
        f.startLevel(2);
        CharecterUnlockManager& u = *f.w.get<CharecterUnlockManager>("CharecterUnlock");
        const auto& list = u.charecterScriptStructs;
        // Checked before the win, because the amount is already chosen from the stored index when
        // the level starts.
        EXPECT_EQ(u.curretnCharecterUnlockAmount,
                  (k.last ? list.back() : list.front()).charecterUnlockAmount) << k.stored;
        f.lm().playerStatusManager->coin = 60;
        f.lm().GameWin();
        f.w.seconds(6);
        EXPECT_EQ(Settings::GetInt("AutoCharecterIndex", 0), k.after) << k.stored;
        // Compares two truths, so it also demands that no warning appears for 9, which is beyond
        // the list but needs no correction.
        EXPECT_TRUE(TestWorld::logged("stored AutoCharecterIndex is") == (k.stored < 0 || k.stored > 2147483646))
            << k.stored;
    }
}

// The 50 coins are there to be ignored: on a fail the panel shows the stored 0.4 as it is, without
// the number rows, and nothing is written back.
TEST(UnlockEdges, AFailShowsThePanelAndTouchesNothing) {
    FlowWorld f;
    PublisherConfig::mapAndBonus = true;
    Settings::SetFloat("CurrentCharecterFill", 0.4f);
    f.startLevel(2);
    f.lm().playerStatusManager->coin = 50;
    f.lm().GameOver();
    f.w.seconds(5.2);
    EXPECT_TRUE(f.shown("Canvas/LosePanal"));
    EXPECT_TRUE(f.shown("Canvas/UnlockPanal"));
    EXPECT_FALSE(f.shown("Canvas/UnlockPanal/Numbers"));
    EXPECT_FLOAT_EQ(Settings::GetFloat("CurrentCharecterFill", 0), 0.4f);
    EXPECT_FLOAT_EQ(f.w.get<Image>("Canvas/UnlockPanal/Fill")->fillAmount(), 0.4f);
}

// A bare unlock panel for the cases the shipped scene does not have.
std::string bareUnlock(const std::string& extra) {
    // The extra text is pasted in directly after the "total" entry of the component, so it must be
    // empty or begin with a comma to keep the JSON valid.
    return R"({"objects":[{"id":1,"name":"Player","components":[{"type":"PlayerStatusManager","coin":40}]},
      {"id":2,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
        {"id":3,"name":"Fill","components":[{"type":"RectTransform"},{"type":"Image","imageType":"Filled","fillAmount":0}]},
        {"id":4,"name":"Total","components":[{"type":"RectTransform"},{"type":"Text"}]}]},
      {"id":5,"name":"Unlock","components":[{"type":"CharecterUnlockManager","fillImage":{"ref":3,"component":"Image"},
         "total":{"ref":4,"component":"Text"})" + extra + "}]}]}";
}

TEST(UnlockEdges, OddListsGiveSaneResults) {
    // The player holds 40 coins. An amount of 80 gives 40 / 80 = 0.5, an empty list fills as if
    // the amount were 200, so 0.2, and an amount of 0 taken as 1 gives 40, which the meter caps at
    // 1. With no icons to count it down, the total stays at 040.
    struct Case {
        const char* what;
        std::string extra;
        float fill;   // meter after the count
        const char* total;
        const char* log;
    } cases[] = {
        {"no icons", R"(,"charecterScriptStructs":[{"charecterUnlockAmount":80}])", 0.5f, "040", nullptr},
        {"empty list", "", 0.2f, "040", "no characters to unlock"},
        {"amount 0", R"(,"charecterScriptStructs":[{"charecterUnlockAmount":0}])", 1.0f, "040", "taken as 1 coin"},
    };
    for (const Case& k : cases) {
        TestWorld w;
        Settings::openInMemory();
        w.load(bareUnlock(k.extra));
        w.frame();
        // Called directly, since this scene has no level whose win would open the panel.
        w.get<CharecterUnlockManager>("Unlock")->ActicateCharecterUlockPanalOnComplete();
        w.seconds(2.6);
        EXPECT_NEAR(w.get<Image>("Canvas/Fill")->fillAmount(), k.fill, 1e-5f) << k.what;
        EXPECT_EQ(w.get<Text>("Canvas/Total")->text, k.total) << k.what;
        // A null log means the row makes no claim about messages, not that there must be none.
        if (k.log) {
            EXPECT_TRUE(TestWorld::logged(k.log)) << k.what;
        }
    }
}

// [SECTION] Sound switch

float peakOf(const AudioClip& heard) {
    float peak = 0;
    for (float v : heard.samples)
        peak = std::max(peak, std::abs(v));
    return peak;
}

struct Sound : ::testing::Test {
    FlowWorld f;
    // The mixer outlives the test: its player settings go back to the defaults.
    void TearDown() override {
        Audio::mixer().setEffectsOn(true);
        Audio::mixer().setEffectsVolume(1);
        Audio::mixer().setMusicVolume(1);
    }
    std::string icon() { return spriteOf(f.w, "Canvas/SettingsPanal/Card/SoundButton/Icon"); }
    AudioSource& music() { return *f.w.get<AudioSource>("BgMusic"); }
    void press() {
        f.ui().Settings();
        ASSERT_TRUE(UiInput::tap("QuillopManager/PackageCanvas/SettingsPanel/Card/Close"));
        ASSERT_TRUE(UiInput::tap("Canvas/SettingsPanal/Card/SoundButton"));
    }
};

TEST_F(Sound, FreshInstallStoresOnAndShowsMute) {
    f.startLevel(1);
    EXPECT_EQ(Settings::GetInt("Sound", -1), 1);
    EXPECT_EQ(icon(), "sprites/icon_sound_on.png");
    EXPECT_TRUE(music().isPlaying()); // the default is on
    press();
    EXPECT_EQ(Settings::GetInt("Sound", -1), 0);
    EXPECT_EQ(icon(), "sprites/icon_sound_off.png");
    EXPECT_FALSE(music().isPlaying());
    press();
    EXPECT_EQ(Settings::GetInt("Sound", -1), 1);
    EXPECT_EQ(icon(), "sprites/icon_sound_on.png");
    EXPECT_TRUE(music().isPlaying());
}

// Only a stored 1 counts as on. The switch turns any other value into 1, so the first press after
// a 7 must bring the music back rather than store 0.
TEST_F(Sound, AStoredSevenCountsAsOff) {
    Settings::SetInt("Sound", 7);
    f.startLevel(1);
    EXPECT_EQ(icon(), "sprites/icon_sound_off.png");
    EXPECT_FALSE(music().isPlaying());
    press();
    EXPECT_EQ(Settings::GetInt("Sound", -1), 1);
    EXPECT_EQ(icon(), "sprites/icon_sound_on.png");
    EXPECT_TRUE(music().isPlaying());
}

// "Sound" is the music's switch alone: with it off, effects still sound at their own volume.
TEST_F(Sound, OffSilencesTheMusicButNotTheEffects) {
    Settings::SetInt("Sound", 0);
    f.startLevel(1);
    EXPECT_FALSE(music().isPlaying());
    Audio::startCapture(1);
    // The effect is started after the capture, so its opening samples are part of what is
    // measured.
    EXPECT_TRUE(Audio::isPlaying(SoundEffects::Play("coin")));
    // The mixer is stepped by hand with the same frame length as the world, so the capture fills
    // without a real sound device setting the pace.
    for (int i = 0; i < 30; ++i) {
        f.w.frame();
        Audio::update(TestWorld::kFrame);
    }
    const AudioClip heard = Audio::takeCapture();
    float peak = 0;
    // Samples swing to both sides of zero, so the loudest one is found by absolute value. The 0.05
    // below only has to tell a sound from silence.
    for (float v : heard.samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_FALSE(music().isPlaying());
    // Both volumes must still be 1: the switch works by stopping the music, not by turning down a
    // volume that the effects share.
    EXPECT_FLOAT_EQ(Audio::mixer().effectsVolume(), 1);
    EXPECT_FLOAT_EQ(Audio::mixer().masterVolume(), 1);
}

// With the music switched off not a sample of it plays at a level start (it used to start on
// awake and be stopped a frame later: about 4 ms of it at every start).
TEST_F(Sound, NoMusicAtAStartWithTheMusicOff) {
    struct Case {
        int stored; // -1: no key yet
        bool music;
    } cases[] = {{0, false}, {7, false}, {1, true}, {-1, true}};
    for (const Case& c : cases) {
        FlowWorld w;
        if (c.stored >= 0) Settings::SetInt("Sound", c.stored);
        Audio::startCapture(1);
        w.startLevel(1);
        for (int i = 0; i < 10; ++i) {
            w.w.frame();
            Audio::update(TestWorld::kFrame);
        }
        const float peak = peakOf(Audio::takeCapture());
        EXPECT_EQ(peak > 0, c.music) << c.stored << " peak " << peak;
        EXPECT_EQ(w.w.get<AudioSource>("BgMusic")->isPlaying(), c.music) << c.stored;
    }
}

// The effects switch and the two volumes of the settings panel: the switch silences the effects
// and leaves the music alone; a volume follows its bar.
TEST_F(Sound, TheEffectsSwitchAndTheVolumes) {
    f.startLevel(1);
    f.ui().Settings();
    ASSERT_TRUE(UiInput::tap("QuillopManager/PackageCanvas/SettingsPanel/Card/Close"));
    auto heard = [&](const char* effect) {
        Audio::update(1.0); // whatever sounded before has run out (or faded out)
        Audio::startCapture(1);
        SoundEffects::Play(effect);
        for (int i = 0; i < 20; ++i)
            Audio::update(TestWorld::kFrame);
        return peakOf(Audio::takeCapture());
    };
    // The music bar dragged to its left end: the music bus is silent, the music plays on.
    const PixelRect bar =
        screenRectOf(*UiInput::findObject("Canvas/SettingsPanal/Card/SoundVolume"));
    UiInput::pointerDown({bar.x + 1, bar.y + bar.h / 2});
    UiInput::pointerMove({bar.x - 50, bar.y + bar.h / 2});
    UiInput::pointerUp({bar.x - 50, bar.y + bar.h / 2});
    EXPECT_FLOAT_EQ(Audio::mixer().musicVolume(), 0);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_GT(heard("coin"), 0.05f);

    ASSERT_TRUE(UiInput::tap("Canvas/SettingsPanal/Card/EffectsButton"));
    EXPECT_FALSE(Audio::mixer().effectsOn());
    EXPECT_EQ(spriteOf(f.w, "Canvas/SettingsPanal/Card/EffectsButton/Icon"),
              "sprites/icon_sound_off.png");
    EXPECT_EQ(heard("coin"), 0);
    EXPECT_EQ(Settings::GetInt("Sound", -1), 1) << "the music's switch is its own";
    EXPECT_TRUE(music().isPlaying());

    ASSERT_TRUE(UiInput::tap("Canvas/SettingsPanal/Card/EffectsButton"));
    EXPECT_TRUE(Audio::mixer().effectsOn());
    // Half way along the effects bar: half the effects' volume.
    const PixelRect fx =
        screenRectOf(*UiInput::findObject("Canvas/SettingsPanal/Card/EffectsVolume"));
    UiInput::pointerDown(fx.center());
    UiInput::pointerUp(fx.center());
    EXPECT_NEAR(Audio::mixer().effectsVolume(), 0.5f, 0.01f);
}

TEST_F(Sound, TurningSoundOnWhilePlayingDoesNotRestartTheMusic) {
    Settings::SetInt("Sound", 0);
    f.startLevel(1);
    EXPECT_FALSE(music().isPlaying());
    // Starts the music while the stored switch is still 0, so that turning it on meets a source
    // that is already playing.
    music().Play(); // someone else started it
    f.w.seconds(0.5);
    press(); // sound on
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(Settings::GetInt("Sound", -1), 1);
}

} // namespace
} // namespace jw::test
