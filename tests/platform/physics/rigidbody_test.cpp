// Rigid bodies against motion worked out by hand: force modes, free fall, drag, kinematic
// bodies moved by their transforms, teleports, compound bodies; and raycasts.

#include "support/TestWorld.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jw;
using jw::test::TestWorld;

namespace {
constexpr float kStep = 0.02f;

const char* kBox = R"({"objects":[{"id":1,"name":"Box","components":[
    {"type":"Rigidbody","mass":2,"useGravity":false,"angularDrag":0},{"type":"BoxCollider"}]}]})";
} // namespace

TEST(Rigidbody, ForceModesChangeTheVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float dv; // for 4 N (or the like) along z on 2 kg over one 0.02 s step
    };
    const Case cases[] = {{ForceMode::Force, 4 * kStep / 2},
                          {ForceMode::Acceleration, 4 * kStep},
                          {ForceMode::Impulse, 4.0f / 2},
                          {ForceMode::VelocityChange, 4}};
    for (bool builtFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << (builtFirst ? " built" : " before build"));
            TestWorld w;
            w.load(kBox);
            auto* rb = w.get<Rigidbody>("Box");
            if (builtFirst) Physics::SyncTransforms();
            rb->AddForce({0, 0, 4}, c.mode);
            Physics::Simulate(kStep);
            EXPECT_NEAR(rb->velocity().z, c.dv, 1e-5f);
            EXPECT_NEAR(w.find("Box")->transform().position().z, c.dv * kStep, 1e-6f);
        }
    }
}

TEST(Rigidbody, KinematicBodiesIgnoreForcesAndFollowTheirTransform) {
    TestWorld w;
    w.load(R"({"objects":[
        {"id":1,"name":"Car","components":[{"type":"Rigidbody","isKinematic":true},{"type":"BoxCollider"}]},
        {"id":2,"name":"Crate","transform":{"position":[2,0,0]},"components":[
            {"type":"Rigidbody","useGravity":false},{"type":"BoxCollider","size":[0.5,0.5,0.5]}]}]})");
    auto* car = w.get<Rigidbody>("Car");
    car->AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Transform& t = w.find("Car")->transform();
    for (int i = 1; i <= 50; ++i) { // 2 m/s along x, moved the way a tween moves it
        t.setPosition({2.0f * kStep * float(i), 0, 0});
        Physics::Simulate(kStep);
    }
    EXPECT_NEAR(t.position().x, 2.0f, 1e-5f); // the step never moved it back
    EXPECT_NEAR(car->velocity().x, 2.0f, 1e-3f); // Bullet saw the move as a speed
    // The crate in the way was pushed ahead of the car.
    const float crate = w.find("Crate")->transform().position().x;
    EXPECT_GT(crate, 2.0f + 0.5f + 0.25f - 0.05f);
    EXPECT_GE(w.get<Rigidbody>("Crate")->velocity().x, 1.9f);
}

TEST(Rigidbody, FallsAndDecaysAsIntegratedByHand) {
    TestWorld w;
    w.load(R"({"objects":[
        {"id":1,"name":"Falling","transform":{"position":[0,10,0]},"components":[{"type":"Rigidbody"},{"type":"SphereCollider"}]},
        {"id":2,"name":"Drifting","transform":{"position":[5,0,0]},"components":[
            {"type":"Rigidbody","useGravity":false,"drag":1},{"type":"SphereCollider"}]}]})");
    w.get<Rigidbody>("Drifting")->setVelocity({1, 0, 0});
    for (int n = 1; n <= 50; ++n) {
        Physics::Simulate(kStep);
        // Semi-implicit Euler: v_n = −g n h, y_n = y0 − g h² n (n + 1) / 2.
        ASSERT_NEAR(w.find("Falling")->transform().position().y, 10 - 9.81 * kStep * kStep * n * (n + 1) / 2, 1e-3);
    }
    EXPECT_NEAR(w.get<Rigidbody>("Falling")->velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(w.get<Rigidbody>("Drifting")->velocity().x, std::exp(-1.0f), 0.01f);
    EXPECT_FLOAT_EQ(w.find("Drifting")->transform().position().y, 0); // no gravity
}

TEST(Rigidbody, SettingTheTransformTeleportsAndKeepsTheVelocity) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Ball","components":[
        {"type":"Rigidbody","useGravity":false},{"type":"SphereCollider"}]}]})");
    auto* rb = w.get<Rigidbody>("Ball");
    rb->setVelocity({0, 0, 1});
    Physics::Simulate(kStep);
    w.find("Ball")->transform().setPosition({3, 0, 0});
    Physics::Simulate(kStep);
    EXPECT_NEAR(w.find("Ball")->transform().position().x, 3, 1e-6f);
    EXPECT_NEAR(w.find("Ball")->transform().position().z, kStep, 1e-6f); // from 0, where it was put
    EXPECT_NEAR(rb->velocity().z, 1, 1e-6f);
}

TEST(Rigidbody, ChildCollidersMakeOneBodyAroundTheirCommonCentre) {
    TestWorld w;
    // Two equal cubes 2 m apart: the centre of mass is half way, and a spin turns both about it.
    w.load(R"({"objects":[{"id":1,"name":"Root","components":[
            {"type":"Rigidbody","useGravity":false,"angularDrag":0},{"type":"BoxCollider"}],
        "children":[{"id":2,"name":"Tail","transform":{"position":[0,0,2]},"components":[{"type":"BoxCollider"}]}]}]})");
    auto* rb = w.get<Rigidbody>("Root");
    Physics::SyncTransforms();
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - glm::vec3(0, 0, 1)), 0, 1e-5f);
    rb->setAngularVelocity({0, 3.14159265f, 0}); // half a turn per second about y
    for (int i = 0; i < 50; ++i) Physics::Simulate(kStep);
    EXPECT_NEAR(glm::length(w.find("Root")->transform().position() - glm::vec3(0, 0, 2)), 0, 0.02f);
    EXPECT_NEAR(glm::length(w.find("Root/Tail")->transform().position() - glm::vec3(0, 0, 0)), 0, 0.02f);
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - glm::vec3(0, 0, 1)), 0, 1e-4f);
}

TEST(Physics, RaycastFindsTheClosestColliderAndItsBody) {
    TestWorld w;
    w.load(R"({"objects":[
        {"id":1,"name":"Far","transform":{"position":[0,0,10]},"components":[{"type":"BoxCollider","size":[2,2,2]}]},
        {"id":2,"name":"Zone","transform":{"position":[0,0,3]},"components":[{"type":"BoxCollider","isTrigger":true}]},
        {"id":3,"name":"Car","transform":{"position":[0,0,6]},"components":[{"type":"Rigidbody","isKinematic":true}],
         "children":[{"id":4,"name":"Bumper","transform":{"position":[0,0,-1]},"components":[{"type":"BoxCollider"}]},
                     {"id":5,"name":"Roof","transform":{"position":[0,0,1]},"components":[{"type":"BoxCollider"}]}]}]})");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));
    EXPECT_EQ(hit.gameObject, w.find("Car/Bumper")); // the trigger in front is skipped
    EXPECT_EQ(hit.rigidbody, w.get<Rigidbody>("Car"));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, true));
    EXPECT_EQ(hit.gameObject, w.find("Zone"));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 2.0f));
    // Moving the car by its transform moves what the ray sees at once.
    w.find("Car")->transform().setPosition({5, 0, 6});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject, w.find("Far"));
}
