// The end of a level as the shipped levels author it: the end view frames the character, the
// crowd and the finish banner; a win throws confetti and shows the coins; a hit shakes the
// camera. And the falling pieces that carry confetti and snow.

#include "feedback/FallingPieces.h"
#include "level/LevelManager.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderFrame.h"
#include "platform/ui/Graphic.h"
#include "support/StreetRun.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <glm/gtc/quaternion.hpp>

#include <fstream>

namespace jw::test {
namespace {

std::vector<std::string> levelScenes() {
    std::ifstream in(std::string(JW_ASSET_DIR) + "/build.json");
    const auto build = nlohmann::json::parse(in);
    std::vector<std::string> out;
    for (const auto& s : build["scenes"])
        if (s.get<std::string>().rfind("Level_", 0) == 0) out.push_back(s.get<std::string>());
    return out;
}

// Where a world point lands on a 540 x 960 portrait window seen from `view`.
glm::vec3 onScreen(const CameraView& view, glm::vec3 p) { return view.worldToScreen(p, {540, 960}); }

// The end view of every shipped level, for the character anywhere between the finish line and
// the wall that stops it: the camera sits at the design's offset behind the character with a
// field of view of 90 and looks where the level's aim looks. The character, every member of the
// crowd (feet to head) and the banner's middle must be on screen above the win panel, which
// covers the lowest third.
TEST(EndView, FramesCharacterCrowdAndBannerInEveryLevel) {
    const auto scenes = levelScenes();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        TestWorld w;
        w.loadFile("scenes/" + name + ".scene.json");
        SceneObject* finish = w.find("Finish");
        SceneObject* crowd = w.find("Crowd");
        SceneObject* banner = w.find("Finish/BannerText");
        auto* lm = w.get<LevelManager>("LevelManager");
        auto* vcam = w.get<VirtualCamera>("CM vcam");
        ASSERT_TRUE(finish && crowd && banner && lm && vcam && lm->winBackWall);
        const float fz = finish->transform().position().z;
        const float stop = lm->winBackWall->transform().position().z - 0.6f;
        ASSERT_GT(stop, fz);
        ASSERT_GT(crowd->transform().childCount(), 0);
        for (float z : {fz + 0.8f, (fz + stop) / 2, stop}) {
            const glm::vec3 com(0, 1.0f, z);
            CameraView v;
            v.position = com + lm->winFollowOffsetChagne;
            v.rotation = glm::quatLookAtLH(glm::normalize(com + vcam->aimStage.lookAtOffset - v.position), {0, 1, 0});
            v.fovY = 90;
            auto inFrame = [&](glm::vec3 p, const std::string& what) {
                const glm::vec3 s = onScreen(v, p);
                EXPECT_GT(s.z, 0) << what << " behind the camera, character at z " << z;
                EXPECT_TRUE(s.x >= 0 && s.x <= 540 && s.y >= 0 && s.y <= 960 * 0.66f)
                    << what << " at pixel (" << s.x << ", " << s.y << "), character at z " << z;
            };
            inFrame(com, "character");
            inFrame(com - glm::vec3(0, 1, 0), "character's feet");
            inFrame(banner->transform().position(), "banner");
            for (int i = 0; i < crowd->transform().childCount(); ++i) {
                const Transform* m = crowd->transform().GetChild(i);
                if (m->gameObject().name().rfind("Fan", 0) != 0) continue;
                inFrame(m->position(), m->gameObject().name());
                inFrame(m->position() + glm::vec3(0, 1.9f, 0), m->gameObject().name() + "'s head");
            }
        }
    }
}

// A shipped level run to its end: the win throws the confetti and puts the coins on the win
// panel; a car hit kicks the camera, and the kick is gone within 0.1 s of game time.
TEST(LevelEnd, WinThrowsConfettiAndShowsCoinsHitShakes) {
    {
        TestWorld w;
        w.loadFile("scenes/Level_0_1.scene.json");
        w.seconds(1.2);
        auto* lm = w.get<LevelManager>("LevelManager");
        SceneObject* confetti = w.find("Confetti");
        ASSERT_TRUE(lm && confetti);
        EXPECT_FALSE(confetti->activeInHierarchy());
        lm->CoinUiUpdate(12);
        lm->GameWin();
        w.frame();
        EXPECT_TRUE(confetti->activeInHierarchy());
        auto* pieces = confetti->GetComponent<FallingPieces>();
        ASSERT_TRUE(pieces);
        EXPECT_GT(pieces->pieceCount(), 50);
        w.seconds(3.2);
        ASSERT_TRUE(w.find("Canvas/WinPanal") && w.find("Canvas/WinPanal")->activeInHierarchy());
        auto* label = w.get<Text>("Canvas/WinPanal/Card/Coins/CoinLabel");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text, "012");
    }
    {
        TestWorld w;
        w.loadFile("scenes/Level_0_1.scene.json");
        w.seconds(1.2);
        auto* lm = w.get<LevelManager>("LevelManager");
        auto* vcam = w.get<VirtualCamera>("CM vcam");
        ASSERT_TRUE(lm && vcam);
        EXPECT_EQ(vcam->noiseStage.amplitudeGain, 0);
        lm->GameOver();
        EXPECT_GT(vcam->noiseStage.amplitudeGain, 1);
        EXPECT_GT(vcam->noiseStage.frequencyGain, 1);
        w.frame();
        EXPECT_GT(vcam->noiseStage.amplitudeGain, 0); // still shaking in the slow motion
        w.seconds(0.6);                               // 0.12 s of game time at 0.2
        EXPECT_EQ(vcam->noiseStage.amplitudeGain, 0);
        EXPECT_EQ(vcam->noiseStage.frequencyGain, 0);
        Time::setTimeScale(1);
    }
}

// A car of the level driven at the figure standing in the first lane, each kind of car from each
// side: for four seconds after the hit (the slow motion and the time before the lose panel) the
// torso stays in the 540 x 960 picture, and from the lose panel on (three seconds in) in its
// middle, above the panel's lower third; the fail move still ends on the design's follow offset
// and a field of view of 90.
TEST(FailView, TheBodyStaysInThePictureAfterACarHit) {
    for (const char* name : {"Level_0_1", "Level_1_1", "Level_2_2"}) {
        std::vector<std::string> kinds;
        {
            StreetRun probe(name);
            for (const CarKind& k : carKinds(probe.cars))
                kinds.push_back(k.name);
        }
        for (const std::string& kind : kinds)
            for (float dir : {1.0f, -1.0f}) {
                SCOPED_TRACE(std::string(name) + " " + kind +
                             (dir > 0 ? " from the left" : " from the right"));
                StreetRun r(name);
                float lane = 1e9f;
                for (CarMoverForworder* c : r.cars)
                    lane = std::min(lane, c->startPosition->position().z);
                r.walkTo(lane);
                CarMoverForworder* car = nullptr;
                for (const CarKind& k : carKinds(r.cars))
                    if (k.name == kind) car = k.car;
                ASSERT_TRUE(car);
                r.driveAt(*car, dir);
                ASSERT_TRUE(r.hit());
                const Transform& torso = r.rig->PlayerParts[0]->transform();
                for (int f = 0; f < 4 * 60; ++f) {
                    r.w.frame();
                    const glm::vec3 s = onScreen(Camera::main()->view(), torso.position());
                    ASSERT_GT(s.z, 0) << "behind the camera at frame " << f;
                    const bool middle = f >= 3 * 60;
                    const glm::vec2 lo = middle ? glm::vec2(540 / 6.0f, 0) : glm::vec2(0);
                    const glm::vec2 hi =
                        middle ? glm::vec2(540 * 5 / 6.0f, 960 * 2 / 3.0f) : glm::vec2(540, 960);
                    ASSERT_TRUE(s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y)
                        << "the torso at pixel (" << s.x << ", " << s.y << "), frame " << f;
                }
                auto* vcam = r.w.get<VirtualCamera>("CM vcam");
                EXPECT_NEAR(vcam->lens.FieldOfView, 90, 1e-3f);
                EXPECT_NEAR(glm::distance(vcam->followStage.followOffset,
                                          LevelManager::instance->winFollowOffsetChagne),
                            0, 1e-3f);
            }
    }
}

// [SECTION] Falling pieces

std::string piecesScene(const std::string& fields, int count) {
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::string(i ? "," : "") + R"({"id":)" + std::to_string(10 + i) + R"(,"name":"P)" +
                std::to_string(i) + R"("})";
    return R"({"objects":[{"id":1,"name":"Cam","tag":"MainCamera","components":[{"type":"Camera"}]},
      {"id":2,"name":"Fall","transform":{"position":[0,5,20]},"components":[{"type":"FallingPieces",)" +
           fields + R"(}],"children":[)" + kids + "]}]}";
}

TEST(FallingPieces, BurstRisesThenFallsAndKeepsFallingInsideItsBox) {
    TestWorld w;
    w.load(piecesScene(R"("area":[10,8,6],"fallSpeed":1.5,"burst":9,"spin":200,"seed":3)", 40));
    auto* fp = w.get<FallingPieces>("Fall");
    ASSERT_EQ(fp->pieceCount(), 40);
    const Transform& root = w.find("Fall")->transform();
    w.frames(6);
    float risen = 0;
    for (int i = 0; i < root.childCount(); ++i) risen += root.GetChild(i)->position().y - 5;
    EXPECT_GT(risen / 40, 0.5f); // thrown up first
    // Long after: every piece is inside the box and none falls faster than the air allows.
    w.seconds(20);
    std::vector<float> before;
    for (int i = 0; i < root.childCount(); ++i) {
        const glm::vec3 p = root.GetChild(i)->position();
        EXPECT_NEAR(p.y, 5, 4.01f);
        EXPECT_NEAR(p.z, 20, 3.0f + 0.5f + 0.4f); // the box, a piece's drift and its flutter
        before.push_back(p.y);
    }
    w.frame();
    for (int i = 0; i < root.childCount(); ++i) {
        const float dy = root.GetChild(i)->position().y - before[size_t(i)];
        if (dy < 0) {
            EXPECT_GE(dy, -1.5f / 60 - 1e-4f) << "piece " << i;
        }
    }
}

TEST(FallingPieces, SnowFollowsTheCameraStaysFacingItAndDrawsNoGameRandomNumbers) {
    TestWorld w;
    Random::InitState(42);
    const uint64_t expected = [] {
        Random::InitState(42);
        return Random::next();
    }();
    Random::InitState(42);
    w.load(piecesScene(R"("area":[16,10,12],"fallSpeed":1,"spin":0,"followCamera":true,"cameraOffset":[0,-3,10])",
                       30));
    w.frames(3);
    EXPECT_EQ(Random::next(), expected); // the pieces keep their own stream
    Transform& cam = w.find("Cam")->transform();
    const Transform& root = w.find("Fall")->transform();
    for (float camZ : {0.0f, 40.0f, 95.0f}) {
        cam.setPosition({3, 8, camZ});
        w.frames(30);
        const glm::vec3 c = glm::vec3(3, 8, camZ) + glm::vec3(0, -3, 10);
        for (int i = 0; i < root.childCount(); ++i) {
            const Transform* p = root.GetChild(i);
            EXPECT_NEAR(p->position().x, c.x, 8 + 0.35f) << "camera at z " << camZ;
            EXPECT_NEAR(p->position().z, c.z, 6 + 0.2f) << "camera at z " << camZ;
            EXPECT_NEAR(p->position().y, c.y, 5.01f) << "camera at z " << camZ;
            EXPECT_NEAR(glm::abs(glm::dot(p->rotation(), glm::quat(1, 0, 0, 0))), 1, 1e-5f);
        }
    }
}

} // namespace
} // namespace jw::test
