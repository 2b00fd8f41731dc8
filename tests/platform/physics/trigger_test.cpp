// Trigger enter/exit: every collider pair separately, to both objects, between triggers and
// bodies, triggers and triggers, triggers and statics; exits when a collider goes away while
// inside; triggers that ride on a kinematic car.

#include "support/TestWorld.h"

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace jw;
using jw::test::TestWorld;

namespace {

std::vector<std::string> gEvents;

class TriggerLog : public Component {
public:
    void OnTriggerEnter(Collider& other) override { gEvents.push_back(gameObject().name() + " enter " + other.gameObject().name()); }
    void OnTriggerExit(Collider& other) override { gEvents.push_back(gameObject().name() + " exit " + other.gameObject().name()); }
};

JW_REGISTRATION { registerComponent<TriggerLog>("TriggerLog"); }

using Events = std::vector<std::string>;

// Steps until something is reported (or `steps` have run) and returns what was.
Events stepUntilEvents(int steps = 200) {
    for (int i = 0; i < steps && gEvents.empty(); ++i) Physics::Simulate(0.02f);
    Events e;
    e.swap(gEvents);
    return e;
}

struct TriggerWorld : TestWorld {
    TriggerWorld() { gEvents.clear(); }
};

} // namespace

TEST(Triggers, ABodyFallingThroughATriggerEntersAndLeavesItOnce) {
    TriggerWorld w;
    w.load(R"({"objects":[
        {"id":1,"name":"Zone","components":[{"type":"BoxCollider","size":[2,2,2],"isTrigger":true},{"type":"TriggerLog"}]},
        {"id":2,"name":"Ball","transform":{"position":[0,3,0]},"components":[
            {"type":"Rigidbody"},{"type":"SphereCollider","radius":0.25},{"type":"TriggerLog"}]}]})");
    EXPECT_EQ(stepUntilEvents(), (Events{"Zone enter Ball", "Ball enter Zone"}));
    EXPECT_EQ(stepUntilEvents(), (Events{"Zone exit Ball", "Ball exit Zone"}));
    EXPECT_LT(w.find("Ball")->transform().position().y, -1.25f); // it fell through, untouched
    EXPECT_EQ(stepUntilEvents(50), Events{});
}

TEST(Triggers, TriggersMeetTriggersAndStatics) {
    // A trigger without a body, moved by its transform, across a trigger and across a wall.
    // The trigger's object hears first; of two triggers, the one enabled first.
    struct Case {
        const char* still;
        Events expected;
    };
    const Case cases[] = {
        {R"("isTrigger":true)",
         {"Still enter Mover @20", "Mover enter Still @20", "Still exit Mover @41", "Mover exit Still @41"}},
        {R"("isTrigger":false)",
         {"Mover enter Still @20", "Still enter Mover @20", "Mover exit Still @41", "Still exit Mover @41"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.still);
        TriggerWorld w;
        w.load(std::string(R"({"objects":[
            {"id":1,"name":"Still","components":[{"type":"BoxCollider",)") + c.still + R"(},{"type":"TriggerLog"}]},
            {"id":2,"name":"Mover","transform":{"position":[-3,0,0]},"components":[
                {"type":"SphereCollider","radius":0.5,"isTrigger":true},{"type":"TriggerLog"}]}]})");
        Transform& t = w.find("Mover")->transform();
        Events all;
        for (int i = 0; i < 60; ++i) {
            t.setPosition({-3.0f + 0.1f * float(i), 0, 0});
            Physics::Simulate(0.02f);
            for (auto& e : gEvents) all.push_back(e + " @" + std::to_string(i));
            gEvents.clear();
        }
        // Touching (distance 0 included) from x = −1 to x = 1: steps 20 to 40.
        EXPECT_EQ(all, c.expected);
    }
}

TEST(Triggers, AColliderThatGoesAwayInsideReportsItsExitAtOnce) {
    enum class How { DisableCollider, DeactivateObject, DestroyObject };
    for (How how : {How::DisableCollider, How::DeactivateObject, How::DestroyObject}) {
        SCOPED_TRACE(int(how));
        TriggerWorld w;
        w.load(R"({"objects":[
            {"id":1,"name":"Zone","components":[{"type":"BoxCollider","size":[2,2,2],"isTrigger":true},{"type":"TriggerLog"}]},
            {"id":2,"name":"Crate","components":[{"type":"BoxCollider","size":[0.5,0.5,0.5]},{"type":"TriggerLog"}]}]})");
        EXPECT_EQ(stepUntilEvents(), (Events{"Zone enter Crate", "Crate enter Zone"}));
        SceneObject* crate = w.find("Crate");
        switch (how) {
        case How::DisableCollider: crate->GetComponent<Collider>()->setEnabled(false); break;
        case How::DeactivateObject: crate->SetActive(false); break;
        case How::DestroyObject:
            Destroy(crate);
            w.frame(); // destruction happens at the end of the frame
            break;
        }
        // Only a crate that is still there (its collider switched off) hears of it too.
        const Events expected = how == How::DisableCollider ? Events{"Zone exit Crate", "Crate exit Zone"}
                                                            : Events{"Zone exit Crate"};
        Events got;
        got.swap(gEvents);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(stepUntilEvents(20), Events{});
    }
}

TEST(Triggers, ATriggerOnACarMovesWithItAndNeverMeetsTheCarItself) {
    TriggerWorld w;
    w.load(R"({"objects":[
        {"id":1,"name":"Car","transform":{"position":[-10,0,0]},"components":[
            {"type":"Rigidbody","isKinematic":true},{"type":"BoxCollider","size":[2,1,1]},{"type":"TriggerLog"}],
         "children":[{"id":2,"name":"Near","components":[
            {"type":"BoxCollider","size":[4,1,3],"isTrigger":true},{"type":"TriggerLog"}]}]},
        {"id":3,"name":"Walker","transform":{"position":[0,0,1.25]},"components":[
            {"type":"SphereCollider","radius":0.2,"isTrigger":true},{"type":"TriggerLog"}]}]})");
    Transform& car = w.find("Car")->transform();
    Events all;
    for (int i = 0; i < 200; ++i) {
        car.setPosition({-10.0f + 0.1f * float(i), 0, 0});
        Physics::Simulate(0.02f);
        all.insert(all.end(), gEvents.begin(), gEvents.end());
        gEvents.clear();
    }
    // The walker stands beside the lane: the zone around the car passes over it, the car misses.
    EXPECT_EQ(all, (Events{"Near enter Walker", "Walker enter Near", "Near exit Walker", "Walker exit Near"}));
}

TEST(Triggers, EveryColliderPairIsReportedSeparately) {
    TriggerWorld w;
    w.load(R"({"objects":[
        {"id":1,"name":"Zone","components":[{"type":"BoxCollider","size":[4,4,4],"isTrigger":true},{"type":"TriggerLog"}]},
        {"id":2,"name":"Body","transform":{"position":[0,0,-6]},"components":[
            {"type":"Rigidbody","useGravity":false},{"type":"BoxCollider","size":[0.5,0.5,0.5]},{"type":"TriggerLog"}],
         "children":[{"id":3,"name":"Nose","transform":{"position":[0,0,1]},"components":[
            {"type":"SphereCollider","radius":0.25},{"type":"TriggerLog"}]}]},
        {"id":4,"name":"Ghost","transform":{"position":[1.5,0,0]},"components":[
            {"type":"SphereCollider","radius":0.25},{"type":"TriggerLog"}]}]})");
    Physics::IgnoreCollision(*w.get<Collider>("Zone"), *w.get<Collider>("Ghost"));
    w.get<Rigidbody>("Body")->setVelocity({0, 0, 5});
    // The nose goes in first, then the body's own box; the nose leaves first, then the box; the
    // ghost inside is ignored. Each is seen within a step (0.1 m) of where it happens.
    EXPECT_EQ(stepUntilEvents(), (Events{"Zone enter Nose", "Nose enter Zone"}));
    EXPECT_NEAR(w.find("Body")->transform().position().z, -3.25f, 0.15f);
    EXPECT_EQ(stepUntilEvents(), (Events{"Zone enter Body", "Body enter Zone"}));
    EXPECT_NEAR(w.find("Body")->transform().position().z, -2.25f, 0.15f);
    EXPECT_EQ(stepUntilEvents(), (Events{"Zone exit Nose", "Nose exit Zone"}));
    EXPECT_NEAR(w.find("Body")->transform().position().z, 1.25f, 0.15f);
    EXPECT_EQ(stepUntilEvents(), (Events{"Zone exit Body", "Body exit Zone"}));
    EXPECT_NEAR(w.find("Body")->transform().position().z, 2.25f, 0.15f);
}
