// Crowd tables, vibration lengths, the frame counter and the camera effects.

#include "feedback/CameraEffector.h"
#include "feedback/CrowedAnimationControler.h"
#include "feedback/FpsViewer.h"
#include "feedback/VibrationMenager.h"
#include "platform/anim/Animator.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Random.h"
#include "platform/haptics/Vibration.h"
#include "platform/input/Input.h"
#include "platform/render/Overlay.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <map>

namespace jw::test {
namespace {

// One crowd with a single fan, so each assignment makes one draw and the fan's state shows it
// directly. The crowd reaches its member through the reference to id 2, not through the child
// list.
const char* kCrowd = R"({"objects":[
  {"id":1,"name":"Crowd","components":[{"type":"CrowedAnimationControler",
     "charecterAnimatiors":[{"ref":2,"component":"Animator"}]}],
   "children":[{"id":2,"name":"Fan","components":[{"type":"Animator"}]}]}]})";

// How often each state comes up for a one-member crowd over many seeds.
std::map<int, int> tally(void (*act)(CrowedAnimationControler&), int runs) {
    std::map<int, int> n;
    for (int seed = 1; seed <= runs; ++seed) {
        TestWorld w;
        // Seeding comes before the load because the level-start table draws without being asked.
        // Seeding any later would leave that draw out of the seed's control.
        Random::InitState(uint64_t(seed));
        w.load(kCrowd);
        w.frame();
        // The frame has already given the fan its starting state. An act that assigns replaces it,
        // and an empty act leaves it to be counted, which is how the idle table is measured.
        act(*w.get<CrowedAnimationControler>("Crowd"));
        ++n[w.get<Animator>("Crowd/Fan")->GetInteger("AnimatoinState")];
    }
    return n;
}

TEST(Crowd, TablesGiveTheirStatesWithTheirOdds) {
    struct Case {
        const char* name;
        void (*act)(CrowedAnimationControler&);
        std::map<int, double> odds;
    } cases[] = {
        {"level start: idle table", [](CrowedAnimationControler&) {}, {{0, 1 / 3.0}, {1, 1 / 3.0}, {2, 1 / 3.0}}},
        {"fail table", [](CrowedAnimationControler& c) { c.AssignRandomFailAnimation(); },
         {{0, 2 / 6.0}, {3, 3 / 6.0}, {1, 1 / 6.0}}},
        {"win", [](CrowedAnimationControler& c) { c.AssignRandomWinAnimation(); }, {{2, 1.0}}},
    };
    // With 600 runs the widest standard deviation, at odds of one half, is about 0.02, so the 0.07
    // margin is more than three of them. For odds of 1/6 it accepts roughly 58 to 142 hits. The
    // seeds are the fixed numbers 1 to 600, not fresh ones per run.
    const int runs = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = tally(c.act, runs);
        // A state outside the table fails at a single occurrence. The margin below could not show
        // it, since it looks only at listed states.
        for (auto [state, count] : n) EXPECT_TRUE(c.odds.count(state)) << "unexpected state " << state;
        for (auto [state, p] : c.odds) {
            const auto it = n.find(state);
            // A state that never came up counts as zero and still fails, because the smallest
            // listed odds, 1/6, exceed the margin.
            EXPECT_NEAR((it == n.end() ? 0 : it->second) / double(runs), p, 0.07) << "state " << state;
        }
    }
}

// Nothing is expected explicitly: the test passes if both calls return without crashing.
TEST(Crowd, EmptyListAndRemovedMembersAreFine) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Crowd","components":[{"type":"CrowedAnimationControler"}]}]})");
    w.frame();
    w.get<CrowedAnimationControler>("Crowd")->AssignRandomWinAnimation();
    w.load(kCrowd);
    // The crowd's list still refers to the fan after this, so the fail table has to cope with a
    // member that is gone.
    Destroy(w.find("Crowd/Fan"));
    w.frame();
    w.get<CrowedAnimationControler>("Crowd")->AssignRandomFailAnimation();
}

TEST(VibrationMenager, FixedLengthsEachPassedOn) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Haptics","components":[{"type":"VibrationMenager"}]}]})");
    auto* v = w.get<VibrationMenager>("Haptics");
    // The record is static and outlives a test, and the indices used below count from this point.
    Vibration::clearRecord();
    struct Case {
        void (VibrationMenager::*op)();
        long ms;
    } cases[] = {{&VibrationMenager::CoinVibrate, 50},
                 {&VibrationMenager::HitVibrate, 100},
                 {&VibrationMenager::HitLongVibrate, 300}};
    for (const auto& c : cases) {
        (v->*c.op)();
        EXPECT_EQ(Vibration::record().back().milliseconds, c.ms);
    }
    // Two coins 10 ms apart: two requests, the second passed on like the first.
    v->CoinVibrate();
    // Ten milliseconds is well inside the first coin's 50 ms buzz, so this would show a second
    // request being dropped or merged while one is running.
    w.frame(0.01f);
    v->CoinVibrate();
    v->CancleVibrate();
    const auto& r = Vibration::record();
    // Three requests from the table, two coins and one cancel. It asserts because the lines below
    // index into the record.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[3].milliseconds, 50);
    EXPECT_EQ(r[4].milliseconds, 50);
    EXPECT_EQ(r[5].kind, VibrationRequest::Kind::Cancel);
}

const char* kFps = R"({"objects":[{"id":1,"name":"Fps","components":[{"type":"FpsViewer"}]}]})";

// The expected box is a tenth of the long side wide and a thirtieth high, with fractions dropped:
// 1280 gives 128 by 42. The nearly square 1000 by 999 screen checks that the longer side is picked
// even when they differ by one pixel.
TEST(FpsViewer, SizedToTheLongSide) {
    struct Case {
        glm::ivec2 screen;
        float w, h;
        int font;
    } cases[] = {{{1080, 1920}, 192, 64, 52}, {{1920, 1080}, 192, 64, 52}, {{720, 1280}, 128, 42, 34}, {{1000, 999}, 100, 33, 27}};
    for (const auto& c : cases) {
        TestWorld w;
        Input::setScreenSize(c.screen);
        w.load(kFps);
        auto* f = w.get<FpsViewer>("Fps");
        EXPECT_EQ(f->boxRect.x, 1);
        EXPECT_EQ(f->boxRect.y, c.w) << "below the settings button";
        EXPECT_EQ(f->boxRect.w, c.w);
        EXPECT_EQ(f->boxRect.h, c.h);
        EXPECT_EQ(f->style.fontSize, c.font);
        EXPECT_EQ(f->style.color, glm::vec4(1));
    }
    // The screen size is static, so it is put back to portrait for the tests that follow.
    Input::setScreenSize({1080, 1920});
}

TEST(FpsViewer, TextAndRate) {
    EXPECT_EQ(FpsViewer::Text(60), " 60fps");
    EXPECT_EQ(FpsViewer::Text(59.5), " 59.5fps");
    EXPECT_EQ(FpsViewer::Text(0), " 0fps");
    TestWorld w;
    Input::setScreenSize({1080, 1920});
    w.load(kFps);
    auto* f = w.get<FpsViewer>("Fps");
    // 29 frames are 0.483 s, just short of the half-second sample, and the two more below make
    // 0.517 s. Frame 30 would land on the limit itself, where rounding decides, so it is stepped
    // over.
    w.frames(29);
    EXPECT_EQ(f->frameRate, 0) << "no sample finished yet";
    w.frames(2);
    EXPECT_DOUBLE_EQ(f->frameRate, 60);
    Overlay::clear();
    Engine::get().drawGui();
    ASSERT_EQ(Overlay::commands().size(), 2u);
    EXPECT_EQ(Overlay::commands()[0].kind, OverlayCommand::Kind::Box);
    EXPECT_EQ(Overlay::text(Overlay::commands()[1]), " 60fps");
    EXPECT_EQ(Overlay::commands()[1].style.fontSize, 52);
    // Turning the device keeps the long side, and so the size.
    Input::setScreenSize({1920, 1080});
    w.frames(31);
    // Starts a sample from zero, so no full-speed frame is mixed into the slow-motion one.
    f->frameCount = 0;
    f->elapsedTime = 0;
    EXPECT_EQ(f->boxRect.w, 192);
    // Slow motion: samples are game time, so the rate reads five times higher.
    w.setTimeScale(0.2f);
    w.seconds(3.2); // 0.64 s of game time: one sample of 151 frames
    // Each frame adds 1/300 s of game time, so 151 frames take 0.503 s and read as 300. The 192
    // frames run here are too few for a second sample.
    EXPECT_NEAR(f->frameRate, 300, 0.5);
    Input::setScreenSize({1080, 1920});
}

const char* kCam = R"({"objects":[
  {"id":1,"name":"Point","transform":{"position":[0,0,50]}},
  {"id":2,"name":"VCam","components":[{"type":"VirtualCamera","lens":{"FieldOfView":60},
     "followStage":{"enabled":true,"followOffset":[0,6,-8]},"noiseStage":{"enabled":true}}]},
  {"id":3,"name":"Effects","components":[{"type":"CameraEffector","cvm":{"ref":2,"component":"VirtualCamera"},
     "shakeFrequency":2,"shakeAmpletute":1.5}]}]})";

struct CamRig {
    TestWorld w;
    CameraEffector* fx;
    VirtualCamera* vc;
    CamRig() {
        w.load(kCam);
        fx = w.get<CameraEffector>("Effects");
        vc = w.get<VirtualCamera>("VCam");
        // The effects are called only after the scene has run a frame.
        w.frame();
    }
};

TEST(CameraEffector, ChangeFovIsLinearAndScaledByTimeScale) {
    CamRig r;
    r.fx->ChangeFOV(90, 1);
    // The scale changes after the move has begun, so the move must read it on each frame and not
    // once at the start.
    r.w.setTimeScale(0.2f);
    r.w.seconds(2.5);
    EXPECT_NEAR(r.vc->lens.FieldOfView, 60 + 30 * 0.5f, 0.2f) << "half way after 2.5 real s at 0.2";
    // The extra frame absorbs rounding in the summed time, so the move has surely ended and the
    // value can be compared with its target.
    r.w.seconds(2.5 + 1.0 / 60);
    EXPECT_FLOAT_EQ(r.vc->lens.FieldOfView, 90) << "a 1 s move takes 5 real s";
}

TEST(CameraEffector, ChangeFovToTheSameValueStaysPut) {
    CamRig r;
    r.fx->ChangeFOV(60, 1);
    // 70 frames run past the 60 of the move, covering its end as well as its course. Checking each
    // frame would expose a jump or a bad division when start and target are equal.
    for (int i = 0; i < 70; ++i) {
        r.w.frame();
        EXPECT_FLOAT_EQ(r.vc->lens.FieldOfView, 60);
    }
}

TEST(CameraEffector, ShakeKicksAndDiesToExactlyZero) {
    CamRig r;
    r.fx->CameraShake();
    EXPECT_FLOAT_EQ(r.vc->noiseStage.amplitudeGain, 1.5f);
    EXPECT_FLOAT_EQ(r.vc->noiseStage.frequencyGain, 2);
    r.w.frames(3);
    EXPECT_GT(r.vc->noiseStage.amplitudeGain, 0);
    EXPECT_LT(r.vc->noiseStage.amplitudeGain, 1.5f);
    r.w.frames(4); // 7 frames > 0.1 s
    // Compared exactly, because any small remainder would leave the camera trembling for good.
    EXPECT_EQ(r.vc->noiseStage.amplitudeGain, 0);
    EXPECT_EQ(r.vc->noiseStage.frequencyGain, 0);
    // Under slow motion the 0.1 s is game time: 0.5 real s.
    r.w.setTimeScale(0.2f);
    r.fx->CameraShake();
    // 0.4 real s is 0.08 s of game time, still within the shake; the next 0.12 brings it to 0.104,
    // just past the end.
    r.w.seconds(0.4);
    EXPECT_GT(r.vc->noiseStage.amplitudeGain, 0);
    r.w.seconds(0.12);
    EXPECT_EQ(r.vc->noiseStage.amplitudeGain, 0);
}

TEST(CameraEffector, OffsetChangeTouchesOnlyTheOffset) {
    CamRig r;
    // Values unlike the defaults are set first, so an offset move that reset the noise or the
    // target would be seen.
    r.vc->noiseStage.amplitudeGain = 0.25f;
    r.vc->lookAt = Ref<Transform>(r.w.find("Point"));
    r.fx->WinCameraOffsetChange({0, 12, -20}, 0.5f);
    r.w.seconds(0.6);
    EXPECT_EQ(r.vc->followStage.followOffset, glm::vec3(0, 12, -20));
    EXPECT_FLOAT_EQ(r.vc->lens.FieldOfView, 60);
    EXPECT_FLOAT_EQ(r.vc->noiseStage.amplitudeGain, 0.25f);
    EXPECT_FALSE(r.vc->follow);
    EXPECT_EQ(r.vc->lookAt.get(), &r.w.find("Point")->transform());
    EXPECT_FALSE(r.vc->GetAimStage());
    r.fx->CameraOffsetChage({1, 2, 3}, 0.2f);
    r.w.seconds(0.3);
    EXPECT_EQ(r.vc->followStage.followOffset, glm::vec3(1, 2, 3));
}

TEST(CameraEffector, BothEndingsEndOnTheSameFraming) {
    // What the level manager does at a win and at a fail, from different starting views.
    for (float startFov : {40.0f, 75.0f}) {
        CamRig r;
        r.vc->lens.FieldOfView = startFov;
        r.fx->WinCameraOffsetChange({0, 9, -14}, 0.7f);
        r.fx->ChangeFOV(90, 1.2f);
        // Both moves run at once, 0.7 s and 1.2 s long, and 1.3 s outlasts them. If starting the
        // second stopped the first, the offset would be left short.
        r.w.seconds(1.3);
        EXPECT_FLOAT_EQ(r.vc->lens.FieldOfView, 90);
        EXPECT_EQ(r.vc->followStage.followOffset, glm::vec3(0, 9, -14));
    }
}

TEST(CameraEffector, WinViewLookRetargetsAndInstallsAnAim) {
    CamRig r;
    Transform* point = &r.w.find("Point")->transform();
    r.fx->WinViewlook(point, {0, 3, -6}, {0, 1.5f, 0}, 0.5f);
    // Targets and aim are checked before any frame runs, so they must change within the call; only
    // the follow offset takes the half second.
    EXPECT_EQ(r.vc->follow.get(), point);
    EXPECT_EQ(r.vc->lookAt.get(), point);
    ASSERT_TRUE(r.vc->GetAimStage());
    EXPECT_EQ(r.vc->aimStage.lookAtOffset, glm::vec3(0, 1.5f, 0));
    r.w.seconds(0.6);
    EXPECT_EQ(r.vc->followStage.followOffset, glm::vec3(0, 3, -6));
}

TEST(CameraEffector, MissingCameraOrStagesDoNothingAndLogOnce) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Effects","components":[{"type":"CameraEffector"}]},
                          {"id":2,"name":"Bare","components":[{"type":"VirtualCamera"}]}]})");
    auto* fx = w.get<CameraEffector>("Effects");
    fx->ChangeFOV(90, 1);
    fx->CameraShake();
    fx->WinCameraOffsetChange({1, 1, 1}, 1);
    EXPECT_TRUE(TestWorld::logged("no virtual camera set"));
    // The bare camera passes the first check but has no stages, so the calls now reach the
    // separate noise and follow checks.
    fx->cvm = Ref<VirtualCamera>(w.get<VirtualCamera>("Bare"));
    fx->CameraShake();
    fx->WinCameraOffsetChange({1, 1, 1}, 1);
    // Longer than the requested 1 s move, so a move started by mistake would have shifted the
    // offset from its default by now.
    w.seconds(1.1);
    EXPECT_TRUE(TestWorld::logged("no noise stage"));
    EXPECT_TRUE(TestWorld::logged("no follow stage"));
    EXPECT_EQ(w.get<VirtualCamera>("Bare")->followStage.followOffset, FollowStage{}.followOffset);
}

} // namespace
} // namespace jw::test
