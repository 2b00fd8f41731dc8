// The publisher package: level reports, interstitial policy, rewarded videos, the A/B bucket,
// its settings panel and the run-mode overrides.

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/publisher/Analytics.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/publisher/QuillopManager.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiInput.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace jw::test {
namespace {

// The package as the template builds it, with a policy of its own so the cases read plainly.
const char* kPackage = R"({"objects":[
  {"id":1,"name":"QuillopManager","components":[{"type":"QuillopManager",
     "adsManager":{"ref":2,"component":"AdsManager"},
     "abTestingManager":{"ref":3,"component":"ABTestingManager"},
     "settingManager":{"ref":4,"component":"SettingManager"}}],
   "children":[
     {"id":2,"name":"Ads","components":[{"type":"AdsManager","videoPanal":{"ref":5},
        "countdownLabel":{"ref":6,"component":"Text"}}]},
     {"id":3,"name":"AB","components":[{"type":"ABTestingManager"}]},
     {"id":4,"name":"Settings","components":[{"type":"SettingManager","panal":{"ref":7},
        "analyticsLabel":{"ref":8,"component":"Text"}}]},
     {"id":9,"name":"VideoCanvas","components":[{"type":"Canvas","sortingOrder":100}],"children":[
       {"id":5,"name":"Video","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},{"type":"Image"}],
        "children":[
         {"id":6,"name":"Countdown","components":[{"type":"RectTransform"},{"type":"Text"}]},
         {"id":10,"name":"Close","transform":{"position":[400,800,0]},"components":[{"type":"RectTransform"},{"type":"Image"},
            {"type":"Button","onClick":[{"target":{"ref":2,"component":"AdsManager"},"op":"CloseVideo"}]}]}]},
       {"id":7,"name":"Panel","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},{"type":"Image"}],
        "children":[
         {"id":8,"name":"Switch","transform":{"position":[0,100,0]},"components":[{"type":"RectTransform","sizeDelta":[600,120]},{"type":"Image"},{"type":"Text"},
            {"type":"Button","onClick":[{"target":{"ref":4,"component":"SettingManager"},"op":"ToggleAnalytics"}]}]},
         {"id":11,"name":"Close","transform":{"position":[0,-100,0]},"components":[{"type":"RectTransform","sizeDelta":[300,120]},{"type":"Image"},
            {"type":"Button","onClick":[{"target":{"ref":4,"component":"SettingManager"},"op":"Hide"}]}]}]}]}]}]})";

// The fixture puts shared state back to a known start before each test, because config, settings,
// analytics and UI input are all reached through static calls and would otherwise carry over. The
// resets come before the package loads, so its components start on empty settings and an empty
// analytics list.
struct Publisher : ::testing::Test {
    TestWorld w;
    void SetUp() override {
        PublisherConfig::reset();
        Settings::openInMemory();
        Analytics::clear();
        UiInput::reset();
        w.load(kPackage);
        w.frame();
    }
    // Cases force ad modes and A/B answers through PublisherConfig, so it is reset again here to
    // keep them from reaching tests outside this fixture.
    void TearDown() override { PublisherConfig::reset(); }
    // Dereferences the instance unchecked, so it is only usable once SetUp has loaded the package.
    QuillopManager& q() { return *QuillopManager::instance; }
    AdsManager& ads() { return *q().adsManager; }
    // Flattens each kept line to "event:level", for example "level_start:3". Every line must hold
    // a string "event" and an integer "level"; the JSON conversion throws on a line without them.
    std::vector<std::string> events() {
        std::vector<std::string> v;
        for (const auto& l : Analytics::lines()) {
            auto j = nlohmann::json::parse(l);
            v.push_back(j["event"].get<std::string>() + ":" + std::to_string(j["level"].get<int>()));
        }
        return v;
    }
    // Plays levels 1 to n, and the numbering starts at 1 again on each call. With analytics on,
    // each level adds two lines, a start and an end, and one level end to the count the
    // interstitial policy uses.
    void endLevels(int n) {
        for (int i = 0; i < n; ++i) {
            q().OnGameStarted(i + 1);
            q().OnGameFinished(true, 0);
        }
    }
};

TEST_F(Publisher, StartsAndFinishesPairUp) {
    q().OnGameFinished(true, 0); // no start yet: ignored
    q().OnGameStarted(3);
    q().OnGameStarted(4);        // second start: ignored
    q().OnGameFinished(false, 0);
    q().OnGameFinished(true, 0); // no start since: ignored
    EXPECT_EQ(events(), (std::vector<std::string>{"level_start:3", "level_end:3"}));
    EXPECT_EQ(nlohmann::json::parse(Analytics::lines()[1])["complete"], false);
    // Three finishes were called but only the one paired with a start counts, so stray calls
    // cannot bring an interstitial closer.
    EXPECT_EQ(ads().levelEnds(), 1);
}

TEST_F(Publisher, NothingIsRecordedWhileAnalyticsAreOffInThePackagePanel) {
    q().settingManager->Show();
    w.frame();
    EXPECT_TRUE(w.find("QuillopManager/VideoCanvas/Panel")->activeSelf());
    EXPECT_EQ(w.get<Text>("QuillopManager/VideoCanvas/Panel/Switch")->text, "Analytics: On");
    ASSERT_TRUE(UiInput::tap("QuillopManager/VideoCanvas/Panel/Switch"));
    EXPECT_EQ(w.get<Text>("QuillopManager/VideoCanvas/Panel/Switch")->text, "Analytics: Off");
    // The fallback is 1, so reading 0 proves the switch stored a value; a missing key would read
    // as 1.
    EXPECT_EQ(Settings::GetInt(SettingManager::kAnalyticsKey, 1), 0);
    ASSERT_TRUE(UiInput::tap("QuillopManager/VideoCanvas/Panel/Close"));
    EXPECT_FALSE(w.find("QuillopManager/VideoCanvas/Panel")->activeSelf());
    endLevels(2);
    EXPECT_TRUE(Analytics::lines().empty());
    SettingManager::setAnalyticsEnabled(true);
    endLevels(1);
    // Exactly one start and one end: the two levels played while analytics were off were dropped,
    // not held back and written later.
    EXPECT_EQ(Analytics::lines().size(), 2u);
}

TEST_F(Publisher, AnalyticsLinesGoToTheDataFolder) {
    TempDir dir;
    // Opening the settings on a folder is also what sends the analytics file there; no separate
    // path is given to Analytics.
    ASSERT_TRUE(Settings::open(dir.path()));
    endLevels(1);
    std::ifstream in(dir.path() + "/analytics.jsonl");
    std::string a, b, c;
    ASSERT_TRUE(std::getline(in, a));
    ASSERT_TRUE(std::getline(in, b));
    // The third read has to fail, which shows that one level writes two lines and nothing more.
    EXPECT_FALSE(std::getline(in, c));
    EXPECT_EQ(nlohmann::json::parse(a)["event"], "level_start");
    EXPECT_EQ(nlohmann::json::parse(b)["event"], "level_end");
    // Goes back to memory while dir still exists, so that nothing writes to the folder after the
    // test.
    Settings::openInMemory();
}

// However long the game runs: the file is rotated at its cap (whole lines only, the newest in the
// live file) and memory keeps only the last lines.
TEST_F(Publisher, AnalyticsStayBoundedOnDiskAndInMemory) {
    TempDir dir;
    ASSERT_TRUE(Settings::open(dir.path()));
    Analytics::setFileCapBytes(1000);
    // That is roughly 7200 bytes against a cap of 1000, so the file rotates several times and the
    // oldest lines are expected to be gone.
    endLevels(40); // 80 lines of about 90 bytes
    Analytics::setFileCapBytes(0);
    const std::string live = dir.path() + "/analytics.jsonl", old = live + ".1";
    ASSERT_TRUE(std::filesystem::exists(old));
    EXPECT_LE(std::filesystem::file_size(live), 1000u);
    EXPECT_LE(std::filesystem::file_size(old), 1000u);
    // About 11 lines of 90 bytes fit under the cap, so a full file ends within one line of 1000
    // bytes; 800 leaves some slack for line length.
    EXPECT_GT(std::filesystem::file_size(old), 800u); // rotated when full, not early
    std::vector<nlohmann::json> lines;
    // The rotated file is read first because it holds the older lines; the order check below
    // relies on this.
    for (const auto& f : {old, live}) {
        std::ifstream in(f);
        for (std::string l; std::getline(in, l);) {
            lines.push_back(nlohmann::json::parse(l)); // never half a line
        }
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["level"], 40);
    EXPECT_EQ(lines.back()["event"], "level_end");
    // Equal neighbours are allowed, since the start and the end of a level carry the same number.
    for (size_t i = 1; i < lines.size(); ++i) // in order across the two files
        EXPECT_LE(lines[i - 1]["level"].get<int>(), lines[i]["level"].get<int>());

    Settings::openInMemory();
    Analytics::clear();
    // Writes three times the limit so that old lines must be dropped. The bounds below accept any
    // count from half the limit up to the limit, which leaves room for dropping lines in blocks;
    // the newest line must survive.
    for (size_t i = 0; i < 3 * Analytics::kMaxKeptLines; ++i)
        Analytics::record("{\"n\":" + std::to_string(i) + "}");
    EXPECT_LE(Analytics::lines().size(), Analytics::kMaxKeptLines);
    EXPECT_GE(Analytics::lines().size(), Analytics::kMaxKeptLines / 2);
    EXPECT_EQ(Analytics::lines().back(), "{\"n\":" + std::to_string(3 * Analytics::kMaxKeptLines - 1) + "}");
}

TEST_F(Publisher, AnalyticsWriteFailuresWarnOnce) {
    TempDir dir;
    ASSERT_TRUE(Settings::open(dir.path()));
    // A directory under the file's name makes the append fail whatever rights the test runs with,
    // which a read-only file would not do for an administrator.
    std::filesystem::create_directory(dir.path() + "/analytics.jsonl"); // cannot be appended to
    Log::clear();
    // The line carries a level only because events() needs one when it parses the kept lines
    // below.
    EXPECT_FALSE(Analytics::record("{\"event\":\"x\",\"level\":0}"));
    endLevels(3);
    int warnings = 0;
    // Finding the prefix at position 0 is a starts-with test, and each match adds 1.
    for (const auto& l : Log::lines()) warnings += l.rfind("analytics: cannot write", 0) == 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(Log::contains(dir.path() + "/analytics.jsonl"));
    // One line recorded by hand plus two for each of three levels makes 7, although none of them
    // reached the disk.
    EXPECT_EQ(events().size(), 7u); // the run goes on, and keeps its lines in memory
    Settings::openInMemory();
}

TEST_F(Publisher, InterstitialPolicyCountsLevelEndsAndSpacesVideosInRealTime) {
    int ran = 0;
    // Every request passes a callback that counts in ran, so the checks can tell a request
    // answered at once from one that waits for its video to end.
    auto ask = [&] { ads().ShowInterstitial([&] { ++ran; }, -1, false); };
    // | level ends | real time since last | shows a video |
    endLevels(2);
    ask();
    EXPECT_EQ(ran, 1);                        // 2 ends: none due, callback at once
    EXPECT_FALSE(ads().isShowing());
    endLevels(1);
    ask();                                    // 3 ends: due
    EXPECT_TRUE(ads().isShowing());
    // The callback is held back while the video shows, so ran stays at 1 until the placeholder is
    // over.
    EXPECT_EQ(ran, 1);
    w.seconds(3.1);                           // the placeholder runs out
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(ads().interstitialsShown(), 1);
    ask();                                    // 3 s after: not due
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(ads().interstitialsShown(), 1);
    // 3.1 s and 57.0 s make 60.1 s since the start of the last video. No level has ended in
    // between, so the elapsed time alone makes this one due.
    w.seconds(57.0);                          // 60 s after the last one started
    ask();
    // Checked with the video still on screen: it counts as shown when it starts, not when it ends.
    EXPECT_EQ(ads().interstitialsShown(), 2);
    w.seconds(3.1);
    EXPECT_EQ(ran, 4);
    // force shows one even when none is due
    ads().ShowInterstitial([&] { ++ran; }, -1, true);
    EXPECT_TRUE(ads().isShowing());
}

// What comes back is the time scale the game last asked for: the one before the video, or one
// the game set while the video held the clock (the fail slow motion ends in real time, two seconds
// after the hit, whether a video shows or not).
TEST_F(Publisher, VideoHoldsTimeAtZeroAndRestoresItBeforeTheCallback) {
    struct Case {
        const char* what;
        float setMeanwhile; // < 0: nobody touches it
        float restored;
    } cases[] = {
        {"untouched", -1, 0.2f},
        {"slow motion ended during the video", 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Set before the request, because this is the scale the video has to remember. It is set
        // again for each case, as the case before may have left another value.
        Time::setTimeScale(0.2f);
        std::optional<bool> answer;
        // No case restores a negative scale, so -1 would show that the callback never ran.
        float scaleInCallback = -1;
        ads().ShowRewarded([&](bool ok) {
            answer = ok;
            scaleInCallback = Time::timeScale();
        });
        EXPECT_TRUE(w.find("QuillopManager/VideoCanvas/Video")->activeSelf());
        w.seconds(1.0);
        EXPECT_EQ(Time::timeScale(), 0);
        if (k.setMeanwhile >= 0) Time::setTimeScale(k.setMeanwhile);
        w.frame();
        EXPECT_EQ(Time::timeScale(), 0); // still held
        // The countdown has moved on while the time scale is 0, so it follows real time.
        EXPECT_EQ(w.get<Text>("QuillopManager/VideoCanvas/Video/Countdown")->text, "4");
        w.seconds(4.1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(*answer);
        // The scale is read inside the callback as well as after it: game code that runs on the
        // answer must already find its own time scale, not the 0 held by the video.
        EXPECT_FLOAT_EQ(scaleInCallback, k.restored);
        EXPECT_FLOAT_EQ(Time::timeScale(), k.restored);
        EXPECT_FALSE(w.find("QuillopManager/VideoCanvas/Video")->activeSelf());
    }
}

TEST_F(Publisher, ClosingARewardedVideoEarlyAnswersFalse) {
    std::optional<bool> answer;
    ads().ShowRewarded([&](bool ok) { answer = ok; });
    w.seconds(2.0);
    // The button's onClick in the package calls CloseVideo, and the answer arrives within the tap,
    // with no frame run in between.
    ASSERT_TRUE(UiInput::tap("QuillopManager/VideoCanvas/Video/Close"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
    EXPECT_EQ(Time::timeScale(), 1);
    // A request while one is showing gets false at once (no video ready).
    ads().ShowRewarded([&](bool) {});
    std::optional<bool> second;
    ads().ShowRewarded([&](bool ok) { second = ok; });
    // An empty optional does not equal false, so this also fails if the second callback was not
    // called at once.
    EXPECT_EQ(second, false);
}

TEST_F(Publisher, RunModesOverrideVideos) {
    struct Case {
        const char* mode;
        bool rewarded;   // the rewarded answer, given at once
        bool interstitialShows;
    } cases[] = {{"instant", true, false}, {"none", false, false}};
    // The policy test gets its first video after three ends, so with five it is the run mode, not
    // a lack of level ends, that keeps the interstitial away.
    endLevels(5);
    for (const Case& k : cases) {
        // Parsing sets the mode as well as reporting whether the word is known.
        ASSERT_TRUE(PublisherConfig::parseAds(k.mode));
        std::optional<bool> answer;
        ads().ShowRewarded([&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, k.rewarded) << k.mode;
        bool ran = false;
        ads().ShowInterstitial([&] { ran = true; }, -1, false);
        // The callback still has to run when no video shows, or a game waiting for it would stop
        // there.
        EXPECT_TRUE(ran) << k.mode;
        EXPECT_EQ(ads().isShowing(), k.interstitialShows) << k.mode;
    }
    EXPECT_FALSE(PublisherConfig::parseAds("sometimes"));
}

TEST_F(Publisher, AbBucketIsDrawnOnceAndStoredUnlessForced) {
    ABTestingManager& ab = *q().abTestingManager;
    // Nothing is stored before the first question; asking is what draws the bucket.
    EXPECT_FALSE(Settings::HasKey(ABTestingManager::kBucketKey));
    const bool first = ab.IsPlayerSample("MapAndBonus");
    ASSERT_TRUE(Settings::HasKey(ABTestingManager::kBucketKey));
    const int b = Settings::GetInt(ABTestingManager::kBucketKey, -1);
    // Buckets below 50 are in the sample: 49 is in, 50 is out.
    EXPECT_EQ(first, b < 50);
    Random::InitState(12345); // a different stream does not redraw it
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ab.IsPlayerSample("MapAndBonus"), first);
    EXPECT_EQ(Settings::GetInt(ABTestingManager::kBucketKey, -1), b);
    EXPECT_FALSE(ab.IsPlayerSample("SomethingElse"));
    // Both forced answers are tried because the stored bucket may fall on either side; one of the
    // two is bound to contradict it.
    ASSERT_TRUE(PublisherConfig::parseAb("MapAndBonus=on"));
    EXPECT_TRUE(ab.IsPlayerSample("MapAndBonus"));
    ASSERT_TRUE(PublisherConfig::parseAb("MapAndBonus=off"));
    EXPECT_FALSE(ab.IsPlayerSample("MapAndBonus"));
    EXPECT_FALSE(PublisherConfig::parseAb("MapAndBonus=maybe"));
}

TEST_F(Publisher, ThePackageOutlivesSceneLoadsAndASecondCopyRemovesItself) {
    QuillopManager* first = QuillopManager::instance.get();
    // A level is left running so that the check below can tell the surviving manager from one that
    // was reset by the loads.
    q().OnGameStarted(2);
    w.load(R"({"objects":[{"id":1,"name":"Other"}]})"); // single-mode load
    w.load(kPackage, "Again", true);                     // another copy arrives
    // Destruction takes effect at the end of a frame, so the second copy could still be found
    // before this.
    w.frame();
    EXPECT_EQ(QuillopManager::instance.get(), first);
    EXPECT_TRUE(q().levelRunning());
    std::vector<QuillopManager*> all;
    Engine::get().FindObjectsOfType(all);
    EXPECT_EQ(all.size(), 1u);
}

} // namespace
} // namespace jw::test
