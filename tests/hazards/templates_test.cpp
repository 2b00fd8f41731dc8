// The shipped hazard templates, instantiated and played: their wiring is what a level gets.

#include "hazards/DroneBehave.h"
#include "hazards/ObstacleBhaviour.h"
#include "support/TestWorld.h"

#include "platform/assets/SceneIO.h"
#include "platform/physics/BoxCollider.h"

#include <gtest/gtest.h>

#include <string>

namespace jw {
namespace {

constexpr float kEps = 1e-3f;

// A walker tagged "Player", a camera, and a car model that a knife can cut (a box tagged
// "CarMesh" with its own trigger, under a car root with a box collider) parked off the lane.
const char* kStage = R"({"objects":[
  {"id":1,"name":"Walker","tag":"Player","transform":{"position":[0,0,-20]},
   "components":[{"type":"BoxCollider","isTrigger":true,"center":[0,0.5,0],"size":[0.5,1,0.5]}]},
  {"id":2,"name":"Cam","tag":"MainCamera","transform":{"position":[0,6,-12]},"components":[{"type":"Camera"}]},
  {"id":3,"name":"Car","transform":{"position":[-20,0,3]},"components":[{"type":"BoxCollider","center":[0,0.8,0],"size":[4,1.4,1.8]}],
   "children":[{"id":4,"name":"Model","tag":"CarMesh","transform":{"position":[0,0.8,0]},"components":[
     {"type":"MeshFilter","primitive":"box","size":[4,1,1.8]},{"type":"MeshRenderer"},
     {"type":"BoxCollider","isTrigger":true,"size":[4,1,1.8]}]}]},
  {"id":5,"name":"Skins","components":[{"type":"PlayerSkinControlManger","dronFlower":{"ref":7}}]},
  {"id":6,"name":"COM","transform":{"position":[0,1,-20]},"children":[
    {"id":8,"name":"Marker"},
    {"id":7,"name":"DronePoint","transform":{"position":[0,2,0]},
     "components":[{"type":"SphereCollider","isTrigger":true,"radius":0.3}]}]}]})";

struct Stage {
    test::TestWorld w;
    SceneObject* root = nullptr;
    explicit Stage(const char* templateName) {
        w.load(kStage);
        auto t = Assets::load<Template>(std::string("templates/") + templateName + ".json");
        root = Instantiate(*t);
        w.frame();
    }
    Transform& at(const std::string& path) {
        return root->transform().Find(path)->gameObject().transform();
    }
    SceneObject& obj(const std::string& path) { return at(path).gameObject(); }
    void walkTo(glm::vec3 p) {
        w.find("Walker")->transform().setPosition(p);
        w.find("COM")->transform().setPosition(p + glm::vec3(0, 1, 0));
        w.frames(3);
    }
};

TEST(HazardTemplates, RotatingBarTurnsOnceEveryThreeSeconds) {
    Stage s("RotatingBar");
    s.w.seconds(0.75 - 1.0 / 60);
    EXPECT_NEAR(std::abs(glm::dot(s.at("Spinner").localRotation(), eulerToQuat({0, 90, 0}))), 1,
                kEps);
    s.w.seconds(3);
    EXPECT_NEAR(std::abs(glm::dot(s.at("Spinner").localRotation(), eulerToQuat({0, 90, 0}))), 1,
                kEps);
}

TEST(HazardTemplates, SlidingWallLoopsFourMetresOut) {
    Stage s("SlidingWall");
    s.w.seconds(1.75 - 1.0 / 60);
    EXPECT_NEAR(s.at("Wall").localPosition().x, 4, kEps);
    s.w.seconds(2);
    EXPECT_NEAR(s.at("Wall").localPosition().x, 0, kEps);
}

TEST(HazardTemplates, SlicerBladeDropsWhileThePlayerStandsOnItsPadAndCutsCars) {
    Stage s("SlicerBlade");
    Transform& blade = s.at("BladeMount/Blade");
    EXPECT_NEAR(blade.localPosition().y, 6, kEps);
    s.walkTo({0, 0, 0});
    s.w.seconds(0.5);
    EXPECT_NEAR(blade.localPosition().y, 1.1f, kEps);
    EXPECT_TRUE(s.obj("BladeMount/Blade/Sparks").activeSelf());

    // A car crossing under the dropped blade is sliced and loses its colliders.
    SceneObject* car = s.w.find("Car");
    for (float x = -20; x <= 0.0f; x += 0.5f) {
        car->transform().setPosition({x, 0, 3});
        s.w.frames(2);
    }
    EXPECT_EQ(car->transform().childCount(), 2);
    EXPECT_FALSE(car->GetComponent<BoxCollider>()->enabled());

    s.walkTo({0, 0, -20});
    s.w.seconds(0.5);
    EXPECT_NEAR(blade.localPosition().y, 6, kEps);
    EXPECT_FALSE(s.obj("BladeMount/Blade/Sparks").activeSelf());
}

TEST(HazardTemplates, DroneKitFromZoneToPadToFlightHome) {
    Stage s("Drone");
    // The zone: its walls come on half a second after the player walks in (there is no level
    // manager here to show the offer; that is only logged).
    s.walkTo({0, 0, 0});
    s.w.seconds(0.6);
    EXPECT_TRUE(s.obj("DroneZone/FrontCollider").activeSelf());
    EXPECT_TRUE(s.obj("DroneZone/BackCollider").activeSelf());

    // The drone boost switches the pad on; stepping on it calls the drone to the drone point.
    SceneObject& pad = s.obj("DronePad");
    EXPECT_FALSE(pad.activeSelf());
    s.obj("DroneZone").SetActive(false);
    pad.SetActive(true);
    s.walkTo({0, 0, 4.5f});
    auto* flight = s.obj("Drone").GetComponent<ObstacleBhaviour>();
    EXPECT_EQ(flight->followTarget.get(), &s.w.find("COM/DronePoint")->transform());
    s.w.seconds(1.5);
    EXPECT_TRUE(flight->following);
    EXPECT_TRUE(s.obj("Drone").GetComponent<DroneBehave>()->triggerOneTime)
        << "touched the drone point";
    EXPECT_TRUE(s.obj("Drone/Slicer").activeSelf());
    EXPECT_TRUE(s.obj("Drone/Ray").activeSelf());

    s.walkTo({0, 0, 20});
    EXPECT_FALSE(pad.activeSelf());
    EXPECT_FALSE(s.obj("Drone/Slicer").activeSelf());
    s.w.seconds(1.3);
    EXPECT_NEAR(glm::distance(s.at("Drone").position(), s.at("DroneHome").position()), 0, kEps);
}

TEST(HazardTemplates, BalloonGlidesToTheCamera) {
    Stage s("Balloon");
    s.w.seconds(5);
    EXPECT_NEAR(glm::distance(s.root->transform().position(), glm::vec3(0, 5.4f, -9.5f)), 0, 0.01f);
}

} // namespace
} // namespace jw
