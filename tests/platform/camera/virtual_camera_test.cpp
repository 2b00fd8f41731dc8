// Damping, aim, noise, the brain and screen rays of the virtual camera.

#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/input/Input.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jw::test {
namespace {

// The follow offset puts the virtual camera at (0,0,10) + (0,5,-10) = (0,5,0). The lens angle of
// 50 differs from the 30 of the camera named Other, so a test can tell which camera the brain
// wrote to. The noise stage is on but sets no gains.
const char* kRig = R"({"objects":[
  {"id":1,"name":"Target","transform":{"position":[0,0,10]}},
  {"id":2,"name":"Main","tag":"MainCamera","components":[{"type":"Camera"}]},
  {"id":3,"name":"Other","components":[{"type":"Camera","fieldOfView":30}]},
  {"id":4,"name":"VCam","components":[{"type":"VirtualCamera","lens":{"FieldOfView":50},
     "follow":{"ref":1},"lookAt":{"ref":1},
     "followStage":{"enabled":true,"followOffset":[0,5,-10],"damping":[1,1,1]},
     "aimStage":{"enabled":true,"lookAtOffset":[0,1,0],"damping":0},
     "noiseStage":{"enabled":true}}]}]})";

TEST(VirtualCamera, DampingCoversNinetyNinePercentInTheDampingTime) {
    // The first argument is the time step, the second the damping time. A step as long as the
    // damping time closes 99 % of the gap, a damping time of zero closes all of it, and a step of
    // zero closes none.
    EXPECT_FLOAT_EQ(dampFraction(1, 1), 0.99f);
    EXPECT_FLOAT_EQ(dampFraction(0.5f, 0.5f), 0.99f);
    EXPECT_FLOAT_EQ(dampFraction(0.1f, 0), 1);
    EXPECT_FLOAT_EQ(dampFraction(0, 1), 0);
    // Frame-rate independent: the same gap closes the same way at 30, 60 and 240 Hz.
    for (float hz : {30.0f, 60.0f, 240.0f}) {
        // 0.7 s is 21, 42 or 168 steps. Each run should leave 0.01^0.7, about 0.04, of the gap, so
        // x ends near 9.6 at all three rates.
        float x = 0;
        for (int i = 0; i < int(hz * 0.7f + 0.5f); ++i) x += (10 - x) * dampFraction(1 / hz, 1);
        EXPECT_NEAR(x, 10 * (1 - std::pow(0.01f, 0.7f)), 1e-3) << hz;
    }
}

TEST(VirtualCamera, FollowSnapsThenDampsAndTheBrainPlacesTheMainCamera) {
    TestWorld w;
    w.load(kRig);
    w.frame();
    auto* main = w.get<Camera>("Main");
    EXPECT_EQ(Camera::main(), main) << "the MainCamera tag wins";
    EXPECT_EQ(main->transform().position(), glm::vec3(0, 5, 0)) << "first frame jumps to the target";
    EXPECT_FLOAT_EQ(main->fieldOfView, 50);
    EXPECT_FLOAT_EQ(w.get<Camera>("Other")->fieldOfView, 30) << "only the main camera is placed";
    // The goal moves from z 0 to z 10. With a damping time of 1 s, one second leaves 1 % of that
    // gap, which gives z 9.9.
    w.find("Target")->transform().setPosition({0, 0, 20});
    w.seconds(1.0);
    EXPECT_NEAR(main->transform().position().z, 10 - 0.01f * 10, 1e-3) << "99 % of the gap in 1 s";
    // The aim looks at the target plus the look-at offset.
    const glm::vec3 fwd = main->transform().forward();
    // The rig's aim damping is 0, so the view direction has no lag and can be compared with the
    // exact one.
    const glm::vec3 want = glm::normalize(glm::vec3(0, 1, 20) - main->transform().position());
    EXPECT_NEAR(glm::dot(fwd, want), 1, 1e-5);
}

TEST(VirtualCamera, SlowMotionSlowsTheDamping) {
    TestWorld w;
    w.load(kRig);
    w.frame();
    w.find("Target")->transform().setPosition({0, 0, 20});
    w.setTimeScale(0.2f);
    // Damping on real time would be practically at z 10 by now, outside the tolerance around 9.9.
    w.seconds(5.0);
    EXPECT_NEAR(w.get<Camera>("Main")->transform().position().z, 9.9f, 1e-2) << "5 real s = 1 game s";
}

TEST(VirtualCamera, NoiseFollowsTheGains) {
    TestWorld w;
    w.load(kRig);
    auto* vc = w.get<VirtualCamera>("VCam");
    w.frame();
    EXPECT_EQ(vc->noisePositionOffset(), glm::vec3(0)) << "no amplitude, no shake";
    vc->noiseStage.amplitudeGain = 2;
    vc->noiseStage.frequencyGain = 3;
    float biggest = 0;
    // The starting offset is kept so that moved measures change on each axis; a constant offset
    // would not pass.
    glm::vec3 first = vc->noisePositionOffset(), moved{0};
    for (int i = 0; i < 120; ++i) {
        w.frame();
        const glm::vec3 o = vc->noisePositionOffset();
        for (int a = 0; a < 3; ++a) {
            // Dividing by the axis's own amplitude puts the three axes on one scale. With a gain
            // of 2 the limit is 0.5 * 2 = 1.
            biggest = std::max(biggest, std::abs(o[a]) / vc->noiseStage.positionAmplitude[a]);
            moved[a] = std::max(moved[a], std::abs(o[a] - first[a]));
        }
    }
    EXPECT_LE(biggest, 0.5f * 2 + 1e-4f) << "each channel within half its amplitude times the gain";
    EXPECT_GT(moved.x, 0);
    EXPECT_GT(moved.y, 0);
    // The shake lands on the main camera and not on the virtual camera's own pose.
    const glm::vec3 camPos = w.get<Camera>("Main")->transform().position();
    const glm::vec3 vcPos = vc->transform().position();
    // Comparing lengths works whichever axes the offset is expressed in.
    EXPECT_NEAR(glm::length(camPos - vcPos), glm::length(vc->noisePositionOffset()), 1e-4);
    // The amplitude gain stays at 2, so the offset is expected to hold its value, not to fall back
    // to zero.
    vc->noiseStage.frequencyGain = 0;
    const glm::vec3 held = vc->noisePositionOffset();
    w.frames(10);
    EXPECT_EQ(vc->noisePositionOffset(), held) << "frequency gain 0 freezes the noise clock";
}

TEST(VirtualCamera, AddAimStageReplacesTheOldOne) {
    TestWorld w;
    w.load(kRig);
    auto* vc = w.get<VirtualCamera>("VCam");
    // This damping and the rig's look-at offset of (0,1,0) must both be gone once the stage is
    // replaced.
    vc->aimStage.damping = 3;
    AimStage& a = vc->AddAimStage();
    EXPECT_EQ(&a, vc->GetAimStage());
    EXPECT_FLOAT_EQ(a.damping, AimStage{}.damping);
    EXPECT_EQ(a.lookAtOffset, glm::vec3(0));
}

TEST(VirtualCamera, HighestPriorityIsLive) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"A","components":[{"type":"VirtualCamera","priority":5}]},
                          {"id":2,"name":"B","components":[{"type":"VirtualCamera","priority":9}]}]})");
    EXPECT_EQ(VirtualCamera::live(), w.get<VirtualCamera>("B"));
    // No frame runs before the next check, so the choice of live camera has to follow deactivation
    // at once.
    w.find("B")->SetActive(false);
    EXPECT_EQ(VirtualCamera::live(), w.get<VirtualCamera>("A"));
}

TEST(Camera, ScreenPointToRay) {
    TestWorld w;
    Input::setScreenSize({1080, 1920});
    w.load(R"({"objects":[{"id":1,"name":"Cam","transform":{"position":[1,2,3]},
               "components":[{"type":"Camera","fieldOfView":90}]}]})");
    auto* cam = w.get<Camera>("Cam");
    // The middle of a 1080 by 1920 screen looks straight along +z. The ray starts 0.3 in front of
    // the camera, hence z 3.3.
    const Ray centre = cam->ScreenPointToRay({540, 960});
    EXPECT_NEAR(glm::distance(centre.direction, glm::vec3(0, 0, 1)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(centre.origin, glm::vec3(1, 2, 3.3f)), 0, 1e-5) << "on the near plane";
    // Top edge, centre column: 45 degrees up with a 90 degree vertical view.
    const Ray top = cam->ScreenPointToRay({540, 0});
    EXPECT_NEAR(top.direction.y, top.direction.z, 1e-5);
    EXPECT_GT(top.direction.y, 0);
    // Right edge: +x, scaled by the aspect.
    const Ray right = cam->ScreenPointToRay({1080, 960});
    // Half of 90 degrees has a tangent of 1, so the sideways slope at the right edge is the aspect
    // alone, 0.5625.
    EXPECT_NEAR(right.direction.x / right.direction.z, 1080.0f / 1920.0f, 1e-5);
    // Round trip through WorldToScreenPoint.
    const glm::vec3 p = cam->WorldToScreenPoint(right.GetPoint(10));
    EXPECT_NEAR(p.x, 1080, 0.5);
    EXPECT_NEAR(p.y, 960, 0.5);
}

} // namespace
} // namespace jw::test
