// Floor pads, the drone's slicer switch and the glide towards the camera, driven through real
// trigger contacts: a "Player" box is moved on and off a pad between frames.

#include "hazards/DroneBehave.h"
#include "hazards/MoveTowardCamera.h"
#include "hazards/ObjectTrigger.h"
#include "hazards/ObstacleBhaviour.h"
#include "support/TestWorld.h"

#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <string>

namespace jw {
namespace {

// Builds small JSON scenes in a TestWorld, teleports trigger boxes between frames and checks what
// the contacts set off. For the pad tests, padScene joins a pad, three walkers and the extra
// objects a test supplies, and PadWorld loads that text and steps the world after each move. The
// reactions are read from outside: the pad's material name, the number of running tweens, active
// flags and positions. The drone trigger and camera glide tests load scenes of their own.
constexpr float kEps = 1e-4f;
// Where the walkers also start. The pad reaches only to z = 1, so a move here ends the contact.
const glm::vec3 kOff(0, 0, 20);

// A walker: a trigger box with a tag, standing well away from everything.
std::string walker(int id, const char* name, const char* tag) {
    // Objects refer to each other by id. The walkers take 8, 9 and 10 and the pad takes 1, so
    // scene text added by a test must use other ids.
    return R"({"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","tag":")" + tag +
           R"(","transform":{"position":[0,0,20]},"components":[{"type":"BoxCollider","isTrigger":true,"size":[0.5,1,0.5]}]})";
}

// Pad "Pad" at the origin lit through its own renderer; `padFields` picks what it drives.
std::string padScene(const std::string& padFields, const std::string& more, bool padActive = true) {
    // `padFields` lands inside the ObjectTrigger after a trailing comma, so it must hold at least
    // one field and no leading comma. `more` follows the last walker directly and must be empty or
    // begin with a comma.
    return R"({"objects":[
      {"id":1,"name":"Pad","active":)" +
           std::string(padActive ? "true" : "false") + R"(,"components":[
        {"type":"BoxCollider","isTrigger":true,"size":[2,0.5,2]},
        {"type":"MeshFilter","primitive":"box","size":[2,0.1,2]},
        {"type":"MeshRenderer","materials":[{"asset":"materials/pad_red.json"}]},
        {"type":"ObjectTrigger","selfMesh":{"ref":1,"component":"MeshRenderer"},
         "greenMat":{"asset":"materials/pad_green.json"},"whiteMat":{"asset":"materials/car_white.json"},)" +
           padFields + R"(}]},)" + walker(8, "Walker", "Player") + "," +
           walker(9, "Walker2", "Player") + "," + walker(10, "Crate", "Untagged") + more + "]}";
}

struct PadWorld {
    test::TestWorld w;
    explicit PadWorld(const std::string& scene) {
        w.load(scene);
        w.frames(2);
    }
    // The position is written outright, so nothing is touched on the way; only an overlap at the
    // destination counts. Tweens also advance during these frames.
    void put(const char* who, glm::vec3 where) {
        w.find(who)->transform().setPosition(where);
        w.frames(3); // at least one physics step
    }
    // The tests expect a material to be named after its asset file, so "materials/pad_red.json"
    // reads as "pad_red". `at(0)` throws if the renderer has no material.
    std::string padLook() { return w.get<MeshRenderer>("Pad")->materials.at(0)->name; }
};

// Starts with a comma because it is passed as `more`. Glow begins inactive, so finding it active
// proves that the blade was activated.
const char* kBlade =
    R"(,{"id":3,"name":"Blade","components":[{"type":"ObstacleBhaviour","behaviour":"Move",
    "moveTween":"StayUntillMoved","movementEase":"Linear","m_endValue":[0,2,0],"movementTime":0.5,"VFX":{"ref":4}}]},
    {"id":4,"name":"Glow","active":false})";

TEST(SlicerPad, EveryEntryAndExitOfAPlayerRepeatsTheReaction) {
    PadWorld p(padScene(R"("objectTrigger":"Slicher","Blead":{"ref":3})", kBlade));
    Transform& blade = p.w.find("Blade")->transform();
    EXPECT_EQ(p.padLook(), "pad_red");

    // The second round starts from a pad already used and left, so a reaction that worked only
    // once would fail here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        p.put("Walker", glm::vec3(0));
        EXPECT_EQ(p.padLook(), "pad_green");
        EXPECT_EQ(Tweens::ActiveCount(&blade), 1u) << "blade activated";
        // Twice the 0.5 s movementTime, so the slide has ended before the position is checked.
        p.w.seconds(1);
        EXPECT_NEAR(blade.localPosition().y, 2, kEps);
        EXPECT_TRUE(p.w.find("Glow")->activeSelf());

        p.put("Walker", kOff);
        EXPECT_EQ(p.padLook(), "car_white");
        p.w.seconds(1);
        EXPECT_NEAR(blade.localPosition().y, 0, kEps) << "a Move blade slides home";
        EXPECT_FALSE(p.w.find("Glow")->activeSelf());
    }
}

TEST(SlicerPad, OnlyPlayersCountAndTheFirstExitReleases) {
    PadWorld p(padScene(R"("objectTrigger":"Slicher","Blead":{"ref":3})", kBlade));
    Transform& blade = p.w.find("Blade")->transform();
    // The crate has the same box as the walkers and differs only in its tag, so an unchanged pad
    // shows that the tag decides.
    p.put("Crate", glm::vec3(0));
    EXPECT_EQ(p.padLook(), "pad_red");
    EXPECT_EQ(Tweens::ActiveCount(&blade), 0u);

    // Two player colliders: each entry activates again; the first to leave already releases.
    p.put("Walker", glm::vec3(0));
    p.put("Walker2", glm::vec3(0.3f, 0, 0));
    // Holds only while the first slide still runs: the second entry comes three frames later, well
    // within the 0.5 s movement.
    EXPECT_EQ(Tweens::ActiveCount(&blade), 2u);
    p.w.seconds(1);
    // Walker2 still stands on the pad here, so the release does not wait for the pad to be empty.
    p.put("Walker", kOff);
    EXPECT_EQ(p.padLook(), "car_white");
    p.w.seconds(1);
    EXPECT_NEAR(blade.localPosition().y, 0, kEps);
}

TEST(SlicerPad, BladeThatIsNotAMoverIsLeftAloneOnExit) {
    PadWorld p(padScene(
        R"("objectTrigger":"Slicher","Blead":{"ref":3})",
        R"(,{"id":3,"name":"Blade","transform":{"position":[5,0,0]},"components":[{"type":"ObstacleBhaviour",
                           "behaviour":"Rotate","rotationAxis":"Y","rotationAngle":90,"m_startValue":[0,0,0]}]})"));
    p.put("Walker", glm::vec3(0));
    p.put("Walker", kOff);
    p.w.seconds(2);
    // Compared exactly, without a tolerance: even a small slide on entry or exit would show.
    EXPECT_EQ(p.w.find("Blade")->transform().localPosition(), glm::vec3(5, 0, 0));
    EXPECT_EQ(Tweens::ActiveCount(&p.w.find("Blade")->transform()), 1u) << "only its turn runs";
}

// Slicer and Ray start active, so the test can see the exit switch them off. Point is the follow
// target and Away the end point of the flight.
const char* kDrone = R"(,{"id":3,"name":"Drone","transform":{"position":[0,5,0]},"components":[
      {"type":"ObstacleBhaviour","behaviour":"Follow","FollowPointMovingTime":0.5,"followSpeed":10,
       "followTarget":{"ref":5},"endPoint":{"ref":6}},
      {"type":"DroneBehave","slicher":{"ref":11},"ray":{"ref":12}}],
     "children":[{"id":11,"name":"Slicer","active":true},{"id":12,"name":"Ray","active":true}]},
    {"id":5,"name":"Point","transform":{"position":[3,2,0]}},
    {"id":6,"name":"Away","transform":{"position":[0,5,-30]}})";

TEST(DronePad, CallsTheDroneOnceAndSendsItAwayOnExit) {
    PadWorld p(padScene(R"("objectTrigger":"Drone","Dron":{"ref":3})", kDrone, false));
    SceneObject* pad = p.w.find("Pad");
    auto* flight = p.w.get<ObstacleBhaviour>("Drone");
    // The scene loads with the pad inactive, so it must be switched on before a walker can trigger
    // it.
    pad->SetActive(true); // what the drone boost does
    p.put("Walker", glm::vec3(0));
    EXPECT_EQ(p.padLook(), "pad_green");
    p.w.seconds(1);
    EXPECT_TRUE(flight->following);

    p.put("Walker", kOff);
    EXPECT_FALSE(pad->activeSelf()) << "a drone pad is used once";
    EXPECT_EQ(p.padLook(), "car_white");
    EXPECT_FALSE(flight->following);
    EXPECT_FALSE(p.w.find("Drone/Slicer")->activeSelf());
    EXPECT_FALSE(p.w.find("Drone/Ray")->activeSelf());
    // The flight to Away must end within this second, as the next check wants the drone at the end
    // point itself.
    p.w.seconds(1);
    EXPECT_NEAR(glm::distance(p.w.find("Drone")->transform().position(), {0, 5, -30}), 0, kEps);

    p.put("Walker", glm::vec3(0));
    p.w.seconds(1);
    EXPECT_FALSE(flight->following) << "the pad is off: stepping on it again calls nothing";
    EXPECT_EQ(p.padLook(), "car_white");
}

// The pad has no renderer, materials or drone, so padLook cannot be used here. Both messages are
// looked up after entry and exit, and the pad must still switch itself off despite the missing
// references.
TEST(Pads, MissingWiringIsReportedNotFatal) {
    PadWorld p(R"({"objects":[{"id":1,"name":"Pad","components":[
        {"type":"BoxCollider","isTrigger":true,"size":[2,0.5,2]},
        {"type":"ObjectTrigger","objectTrigger":"Drone"}]},)" +
               walker(8, "Walker", "Player") + "]}");
    p.put("Walker", glm::vec3(0));
    p.put("Walker", kOff);
    EXPECT_TRUE(p.w.logged("selfMesh is not set"));
    EXPECT_TRUE(p.w.logged("Dron is not set"));
    EXPECT_FALSE(p.w.find("Pad")->activeSelf());
}

// The drone's own trigger: only a collider whose parent is named "COM" switches the slicer on,
// and only the first time.
TEST(DroneBehave, FirstTouchOfAChildOfComSwitchesSlicerOnOnce) {
    test::TestWorld w;
    w.load(R"({"objects":[
      {"id":1,"name":"Drone","transform":{"position":[0,0,20]},"components":[
         {"type":"SphereCollider","isTrigger":true,"radius":0.5},
         {"type":"DroneBehave","slicher":{"ref":2},"ray":{"ref":3}}],
       "children":[{"id":2,"name":"Slicer","active":false},{"id":3,"name":"Ray","active":false}]},
      {"id":4,"name":"Lonely","transform":{"position":[0,0,0]},"components":[{"type":"SphereCollider","isTrigger":true}]},
      {"id":5,"name":"Hips","transform":{"position":[10,0,0]},"children":[
         {"id":6,"name":"Part","components":[{"type":"SphereCollider","isTrigger":true}]}]},
      {"id":7,"name":"COM","transform":{"position":[20,0,0]},"children":[
         {"id":8,"name":"Marker"},{"id":9,"name":"DronePoint","components":[{"type":"SphereCollider","isTrigger":true}]}]}]})");
    auto* drone = w.get<DroneBehave>("Drone");
    Transform& t = drone->transform();
    // Moves the drone itself onto a collider and back to its parking place, so each visit is a
    // fresh entry.
    auto visit = [&](glm::vec3 where) {
        t.setPosition(where);
        w.frames(3);
        t.setPosition({0, 0, 20});
        w.frames(3);
    };
    visit({0, 0, 0});  // no parent
    visit({10, 0, 0}); // parent of another name
    // Checked after both wrong visits, since a switch-on by either would leave the slicer active
    // and the flag set.
    EXPECT_FALSE(w.find("Drone/Slicer")->activeSelf());
    EXPECT_FALSE(drone->triggerOneTime);

    visit({20, 0, 0});
    EXPECT_TRUE(w.find("Drone/Slicer")->activeSelf());
    EXPECT_TRUE(w.find("Drone/Ray")->activeSelf());
    EXPECT_TRUE(drone->triggerOneTime);

    // Switches both children off by hand, so if the next visit reacted, they would be active
    // again.
    drone->SlicherOFF();
    visit({20, 0, 0});
    EXPECT_FALSE(w.find("Drone/Slicer")->activeSelf()) << "triggerOneTime stays set";
    EXPECT_FALSE(w.find("Drone/Ray")->activeSelf());
}

// One frame closes the share clamp(time * dt, 0, 1) of the gap to camera + offset.
TEST(MoveTowardCamera, GlideShareAndSnap) {
    // `share` is the expected part of the gap closed in a single frame of `dt` seconds.
    struct Case {
        float time, dt;
        bool canmove;
        float share;
    };
    const Case cases[] = {
        {2, 1.0f / 60, true, 2.0f / 60}, // about 3.3 % of the gap per frame at 60 fps
        {2, 1.0f / 3, true, 2.0f / 3},   // frames are never longer than a third of a second
        {3, 1.0f / 3, true, 1},          // time * dt >= 1: there at once
        {30, 1.0f / 60, true, 0.5f},     {2, 1.0f / 60, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.dt << " " << c.canmove);
        test::TestWorld w;
        w.load(
            R"({"objects":[{"id":1,"name":"Cam","tag":"MainCamera","transform":{"position":[0,10,-10]},
                                "components":[{"type":"Camera"}]},
                               {"id":2,"name":"Balloon","transform":{"position":[4,0,6]},"components":[
                                {"type":"MoveTowardCamera","offset":[0,-1,2],"time":)" +
            std::to_string(c.time) + R"(,"canmove":)" + (c.canmove ? "true" : "false") + "}]}]}");
        // Exactly one frame may run, because the expected position is measured from the starting
        // point; a second frame would close part of the remaining gap too.
        w.frame(c.dt);
        // The goal is the camera at (0,10,-10) plus the offset (0,-1,2). In the first case the gap
        // is (-4,9,-14) and the share 1/30, so the balloon ends near (3.867,0.3,5.533).
        const glm::vec3 p0(4, 0, 6), goal(0, 9, -8);
        EXPECT_NEAR(
            glm::distance(w.find("Balloon")->transform().position(), p0 + (goal - p0) * c.share), 0,
            kEps);
    }
}

TEST(MoveTowardCamera, WithoutCameraStaysAndWarns) {
    test::TestWorld w;
    // `canmove` is true, so the missing camera is the only thing that holds the balloon at the
    // origin.
    w.load(
        R"({"objects":[{"id":2,"name":"Balloon","components":[{"type":"MoveTowardCamera","canmove":true}]}]})");
    w.frames(5);
    EXPECT_EQ(w.find("Balloon")->transform().position(), glm::vec3(0));
    EXPECT_TRUE(w.logged("no main camera"));
}

} // namespace
} // namespace jw
