// Contact rules of the ragdoll player (PlayerTriggerManager) and the hop player (ChikenEffector),
// the accident (joints freed one frame after the hit) and the coin effect's life.

#include "feedback/VibrationMenager.h"
#include "level/LevelManager.h"
#include "level/PlayerStatusManager.h"
#include "platform/core/Time.h"
#include "platform/haptics/Vibration.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/SphereCollider.h"
#include "platform/publisher/PublisherConfig.h"
#include "platform/tween/Tween.h"
#include "player/AccidentEffector.h"
#include "player/ChikenEffector.h"
#include "player/PlayerTriggerManager.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// The level around a player: publisher (for the A/B answer), vibration, level manager, one car
// (body and near-miss zone), a coin on a trigger and one on a solid collider, the finish.
const char* kWorld = R"(
  {"id":1,"name":"Publisher","components":[{"type":"QuillopManager","abTestingManager":{"ref":1,"component":"ABTestingManager"}},
                                          {"type":"ABTestingManager"}]},
  {"id":2,"name":"Haptics","components":[{"type":"VibrationMenager"}]},
  {"id":3,"name":"LevelManager","components":[{"type":"LevelManager","vibrationMenager":{"ref":2,"component":"VibrationMenager"}}]},
  {"id":4,"name":"Car","tag":"Car","transform":{"position":[30,0,10]},"components":[{"type":"BoxCollider","size":[2,1.5,4]}],
   "children":[{"id":5,"name":"Zone","tag":"Car","components":[{"type":"BoxCollider","isTrigger":true,"size":[5,2,7]}]}]},
  {"id":6,"name":"Coin","tag":"Coin","transform":{"position":[0,0,40]},"components":[{"type":"SphereCollider","isTrigger":true}],
   "children":[{"id":7,"name":"Anchor","transform":{"position":[0,0.8,0]}}]},
  {"id":8,"name":"SolidCoin","tag":"Coin","transform":{"position":[5,0,40]},"components":[{"type":"SphereCollider"}],
   "children":[{"id":9,"name":"Anchor","transform":{"position":[0,0.8,0]}}]},
  {"id":10,"name":"Finish","tag":"Target","transform":{"position":[0,0,60]},"components":[{"type":"BoxCollider","isTrigger":true}]})";

// A fragment, not a complete document: it is joined to the world's objects inside one array, so
// its ids start at 20 to stay clear of theirs. The player stands at z = -30, away from the car,
// coins and finish, so contacts come from the tests and not from an overlap in the scene.
const char* kRagdollPlayer = R"(
  {"id":20,"name":"Player","transform":{"position":[0,0,-30]},"components":[
     {"type":"SphereCollider","isTrigger":true},{"type":"PlayerStatusManager"},
     {"type":"PlayerTriggerManager","soClosePartical":{"ref":21},"coinVFX":{"asset":"templates/CoinEffect.json"}}],
   "children":[{"id":21,"name":"NearMiss","active":false}]})";

// The hop player has two bodies, Model shown and Flat hidden, which a hit swaps. Its
// PlayerStatusManager is bound in the JSON, and the ids may repeat those of the ragdoll player
// because a world loads just one of the two.
const char* kHopPlayer = R"(
  {"id":20,"name":"Player","transform":{"position":[0,0,-30]},"components":[
     {"type":"SphereCollider","isTrigger":true},{"type":"PlayerStatusManager"},
     {"type":"ChikenEffector","chiken":{"ref":22},"flatChiken":{"ref":23},"soClosePartical":{"ref":21},
      "playerStatusManager":{"ref":20,"component":"PlayerStatusManager"},"coinVFX":{"asset":"templates/CoinEffect.json"}}],
   "children":[{"id":21,"name":"NearMiss","active":false},{"id":22,"name":"Model"},{"id":23,"name":"Flat","active":false}]})";

// Builds a started level around one player and keeps pointers to the parts the tests read. Handler
// is the component that receives the contacts, so both players share the same helpers. The
// pointers lead into the world w and are valid as long as it lives.
template <class Handler> struct Contacts {
    TestWorld w;
    Handler* h = nullptr;
    PlayerStatusManager* psm = nullptr;
    LevelManager* lm = nullptr;
    Contacts(bool mapAndBonus, const char* player) {
        // The variant is static configuration and is set ahead of loading, so components see it
        // from their first frame.
        PublisherConfig::mapAndBonus = mapAndBonus;
        w.load(std::string(R"({"objects":[)") + kWorld + "," + player + "]}");
        h = w.get<Handler>("Player");
        psm = w.get<PlayerStatusManager>("Player");
        lm = w.get<LevelManager>("LevelManager");
        w.frame(); // level start
        // Drops whatever was recorded while loading and starting, so vibrations() lists just the
        // pulses caused by the test's touches.
        Vibration::clearRecord();
    }
    // Restores the static configuration, or a variant switched on here would carry over into the
    // next test.
    ~Contacts() { PublisherConfig::reset(); }
    // The object must exist and have a collider, since both lookups are dereferenced. Asking for
    // the base type covers boxes and spheres alike.
    Collider& col(const std::string& path) { return *w.find(path)->template GetComponent<Collider>(); }
    // Calls the handler directly instead of moving bodies together, so a contact takes effect at
    // once and in the order written. "Car" and "Car/Zone" carry the same tag; the zone's collider
    // is a trigger and the body's is not.
    void touch(const std::string& path) { h->OnTriggerEnter(col(path)); }
    // Durations in milliseconds, in the order they were requested, so a test can check order and
    // count together.
    std::vector<long> vibrations() const {
        std::vector<long> v;
        for (auto& r : Vibration::record()) v.push_back(r.milliseconds);
        return v;
    }
    bool nearMissShown() const { return w.find("Player/NearMiss")->activeSelf(); }
};

using Ragdoll = Contacts<PlayerTriggerManager>;
using Hop = Contacts<ChikenEffector>;

// The player's JSON names no level manager and the level manager's names no player status, so both
// links must have been made during the first frame. The rules below read their counters through
// them.
TEST(PlayerContacts, StartHandsTheCountersToTheLevelManager) {
    Ragdoll c(false, kRagdollPlayer);
    EXPECT_EQ(c.h->levelManager.get(), c.lm) << "found in the loaded scenes";
    EXPECT_EQ(c.lm->playerStatusManager.get(), c.psm);
}

// A coin is worth 5 and a near miss 20 plus one combo step, but the near miss pays and shows its
// effect only with the variant on; with it off the 100 ms pulse remains. A body hit ends the level
// and blocks later hits and near misses, while the finish still gives its own 300 ms pulse after a
// fail.
TEST(PlayerContacts, Rules) {
    struct Case {
        const char* name;
        bool variant;
        std::vector<const char*> touches;
        int coin, combo;
        bool over, hit, nearMiss;
        std::vector<long> vibrations;
    } cases[] = {
        {"coin on a trigger", false, {"Coin"}, 5, 0, false, false, false, {50}},
        {"coin on a solid collider", false, {"SolidCoin"}, 5, 0, false, false, false, {50}},
        {"finish", false, {"Finish"}, 0, 0, true, false, false, {300}},
        {"car body", false, {"Car"}, 0, 0, true, true, false, {300}},
        {"car body twice", false, {"Car", "Car"}, 0, 0, true, true, false, {300}},
        {"near miss, variant on", true, {"Car/Zone"}, 20, 1, false, false, true, {100}},
        {"near miss, variant off", false, {"Car/Zone"}, 0, 0, false, false, false, {100}},
        {"near miss after a hit", true, {"Car", "Car/Zone"}, 0, 0, true, true, false, {300}},
        {"near miss then the hit", true, {"Car/Zone", "Car"}, 20, 1, true, true, true, {100, 300}},
        {"finish after a fail still vibrates", false, {"Car", "Finish"}, 0, 0, true, true, false, {300, 300}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new world per case, so counters, flags and recorded pulses start from zero.
        Ragdoll c(k.variant, kRagdollPlayer);
        // No frame runs between touches, so a hit has to block the next contact immediately. With
        // "Car" twice, a flag set one frame later would let a second 300 through.
        for (const char* t : k.touches) c.touch(t);
        EXPECT_EQ(c.psm->coin, k.coin);
        EXPECT_EQ(c.psm->combo, k.combo);
        EXPECT_EQ(c.lm->overFlag, k.over);
        EXPECT_EQ(c.h->hitflag, k.hit);
        // In "near miss then the hit" the effect is still visible, because no time passes and the
        // hit does not hide it.
        EXPECT_EQ(c.nearMissShown(), k.nearMiss);
        EXPECT_EQ(c.vibrations(), k.vibrations);
    }
}

TEST(PlayerContacts, WinThenHitChangesNothing) {
    Ragdoll c(false, kRagdollPlayer);
    c.touch("Finish");
    // Lets the win play for a moment, so the car is met in a level that is already over and not in
    // the same frame as the finish.
    c.w.seconds(0.5);
    c.touch("Car");
    EXPECT_EQ(Time::timeScale(), 1) << "no slow motion after the win";
}

TEST(PlayerContacts, CoinEffectAtTheAnchorGoneAfterTwoSeconds) {
    Ragdoll c(false, kRagdollPlayer);
    c.touch("Coin");
    // Checked before any frame has run, so the coin cannot be collected twice while its effect
    // plays.
    EXPECT_FALSE(c.w.find("Coin")->activeSelf()) << "the coin goes at once";
    SceneObject* fx = c.w.find("CoinEffect");
    ASSERT_TRUE(fx);
    // The coin sits at (0, 0, 40) and its child Anchor 0.8 above it; the effect takes the child's
    // world position, not the coin's own.
    EXPECT_EQ(fx->transform().position(), glm::vec3(0, 0.8f, 40));
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    EXPECT_EQ(fx->transform().rotation(), glm::quat(1, 0, 0, 0));
    c.w.seconds(1.9);
    EXPECT_TRUE(c.w.find("CoinEffect"));
    // 1.9 s and then 2.05 s enclose the two-second life. The effect is looked up by name again
    // because fx must not be used once the object is gone.
    c.w.seconds(0.15);
    EXPECT_FALSE(c.w.find("CoinEffect"));
}

// Touches at 0 and 0.5 s, checks at 0.95 and 1.05 s. The second touch counts towards the combo but
// does not put off the first one's hiding; had it restarted the delay, the effect would have
// lasted until 1.5 s.
TEST(PlayerContacts, NearMissEffectHidesOneSecondAfterTheEarliest) {
    Ragdoll c(true, kRagdollPlayer);
    c.touch("Car/Zone");
    c.w.seconds(0.5);
    c.touch("Car/Zone");
    EXPECT_EQ(c.psm->combo, 2);
    c.w.seconds(0.45);
    EXPECT_TRUE(c.nearMissShown());
    c.w.seconds(0.1);
    EXPECT_FALSE(c.nearMissShown()) << "hidden 1 s after the first, though the second showed it again";
}

TEST(PlayerContacts, ACoinInTheFirstSecondStillVibrates) {
    std::string world = kWorld;
    const std::string bound = R"("vibrationMenager":{"ref":2,"component":"VibrationMenager"})";
    // Swaps the binding for an unrelated field, so the JSON stays well formed while the level
    // manager starts without its vibration component. If the text of the binding in kWorld
    // changes, find() fails and replace() throws, so the two must be kept in step.
    world.replace(world.find(bound), bound.size(), R"("winFollowOffsetChagne":[0,1,0])");
    TestWorld w;
    w.load(std::string(R"({"objects":[)") + world + "," + kRagdollPlayer + "]}");
    w.frame();
    Vibration::clearRecord();
    auto* lm = w.get<LevelManager>("LevelManager");
    // Confirms the precondition after the first frame; without it the test could pass through an
    // ordinary binding.
    EXPECT_FALSE(lm->vibrationMenager) << "not bound yet";
    w.get<PlayerTriggerManager>("Player")->OnTriggerEnter(*w.find("Coin")->GetComponent<Collider>());
    // Stops here if nothing was recorded, because the next line reads the first element.
    ASSERT_EQ(Vibration::record().size(), 1u);
    EXPECT_EQ(Vibration::record()[0].milliseconds, 50);
}

// The scene holds just the player and a car, so the search at start finds nothing. The contact
// must then end in a log message instead of using the empty reference.
TEST(PlayerContacts, WithoutALevelManagerContactsAreIgnored) {
    TestWorld w;
    w.load(std::string(R"({"objects":[)") + kRagdollPlayer + R"(,{"id":4,"name":"Car","tag":"Car","components":[{"type":"BoxCollider"}]}]})");
    w.frame();
    w.get<PlayerTriggerManager>("Player")->OnTriggerEnter(*w.find("Car")->GetComponent<Collider>());
    EXPECT_TRUE(TestWorld::logged("no LevelManager"));
}

// A chain of three jointed parts; the accident lets every joint go one frame after the hit.
TEST(Accident, JointsFreedOneFrameAfterTheHit) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Body","components":[{"type":"AccidentEffector"}],"children":[
      {"id":2,"name":"Hips","transform":{"position":[0,1,0]},"components":[{"type":"Rigidbody","useGravity":false},{"type":"BoxCollider"}]},
      {"id":3,"name":"Thigh","transform":{"position":[0,0.5,0]},"components":[{"type":"Rigidbody","useGravity":false},{"type":"BoxCollider"},
         {"type":"ConfigurableJoint","connectedBody":{"ref":2,"component":"Rigidbody"},
          "xMotion":"Locked","yMotion":"Locked","zMotion":"Locked","angularXMotion":"Limited"}],
       "children":[{"id":5,"name":"Blood","active":false}]},
      {"id":4,"name":"Shin","transform":{"position":[0,0,0]},"components":[{"type":"Rigidbody","useGravity":false},{"type":"BoxCollider"},
         {"type":"ConfigurableJoint","connectedBody":{"ref":3,"component":"Rigidbody"},"angularYMotion":"Locked"}]}]}]})");
    auto* fx = w.get<AccidentEffector>("Body");
    fx->GetJoints();
    // Hips has a body but no joint, so two of the three parts are collected. The assertion guards
    // the indexing that follows.
    ASSERT_EQ(fx->joints.size(), 2u);
    EXPECT_EQ(&fx->joints[0]->gameObject(), w.find("Body/Thigh")) << "hierarchy order";
    w.frames(3);
    // DisPlace works on the list that GetJoints filled, so the two must be called in this order.
    // The check right after it shows that the release is deferred, and one more frame completes
    // it.
    fx->DisPlace();
    auto* thigh = w.get<ConfigurableJoint>("Body/Thigh");
    EXPECT_TRUE(thigh->connectedBody) << "nothing happens in the frame of the hit";
    w.frame();
    for (auto& j : fx->joints) {
        EXPECT_FALSE(j->connectedBody);
        // With no connected body the anchor has to hold the part's own world position, so the
        // freed joint does not pull it elsewhere.
        EXPECT_EQ(j->connectedAnchor, j->transform().position());
        // Thigh starts with locked linear axes and a limited X rotation, Shin with a locked Y
        // rotation, so the loop shows that different starting limits all end up free.
        for (auto m : {j->xMotion, j->yMotion, j->zMotion, j->angularXMotion, j->angularYMotion, j->angularZMotion})
            EXPECT_EQ(m, ConfigurableJointMotion::Free);
    }
    // Shin has no children, so the same pass also has to cope with a joint that has nothing to
    // switch on.
    EXPECT_TRUE(w.find("Body/Thigh/Blood")->activeSelf()) << "a joint's first child is switched on";
}

// The variant is on throughout, yet a near miss pays nothing here and gives just the effect and
// the 100 ms pulse, unlike for the ragdoll player. A hit is seen in the bodies: Flat appears and
// Model disappears together.
TEST(HopContacts, Rules) {
    struct Case {
        const char* name;
        std::vector<const char*> touches;
        int coin, combo;
        bool over, flat, nearMiss;
        std::vector<long> vibrations;
    } cases[] = {
        {"coin", {"Coin"}, 5, 0, false, false, false, {50}},
        {"car body flattens", {"Car"}, 0, 0, true, true, false, {300}},
        {"near miss: no combo, no coins", {"Car/Zone"}, 0, 0, false, false, true, {100}},
        {"near miss then the hit", {"Car/Zone", "Car"}, 0, 0, true, true, true, {100, 300}},
        {"no near miss after the hit", {"Car", "Car/Zone"}, 0, 0, true, true, false, {300}},
        {"coin and finish both handled", {"Coin", "Finish"}, 5, 0, true, false, false, {50, 300}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Hop c(true, kHopPlayer);
        for (const char* t : k.touches) c.touch(t);
        EXPECT_EQ(c.psm->coin, k.coin);
        EXPECT_EQ(c.psm->combo, k.combo);
        EXPECT_EQ(c.lm->overFlag, k.over);
        EXPECT_EQ(c.w.find("Player/Flat")->activeSelf(), k.flat);
        EXPECT_EQ(c.w.find("Player/Model")->activeSelf(), !k.flat);
        EXPECT_EQ(c.nearMissShown(), k.nearMiss);
        EXPECT_EQ(c.vibrations(), k.vibrations);
    }
}

// The jump lasts 2 s and the finish is touched at 0.3 s. At 0.75 s the tween still runs and at
// 0.85 s it is gone, long before it could have ended by itself, so the stop must come from the
// finish.
TEST(HopContacts, StopsHalfASecondAfterTheFinishEvenInTheAir) {
    Hop c(false, kHopPlayer);
    Transform& body = c.w.find("Player")->transform();
    Tweens::Jump(body, {0, 0, -20}, 2, 1, 2.0f);
    c.w.seconds(0.3);
    c.touch("Finish");
    c.w.seconds(0.45);
    EXPECT_GT(Tweens::ActiveCount(&body), 0u);
    c.w.seconds(0.1);
    EXPECT_EQ(Tweens::ActiveCount(&body), 0u);
    const glm::vec3 stopped = body.position();
    EXPECT_GT(stopped.y, 0) << "stopped mid-air";
    c.w.seconds(1);
    // Another second without movement shows that nothing restarts the hop or drops the body to the
    // ground.
    EXPECT_EQ(body.position(), stopped);
}

// Here the variant is off and the effect appears all the same. The checks at 0.95 and 1.05 s
// enclose its one-second life.
TEST(HopContacts, ParticleHidesAfterOneSecond) {
    Hop c(false, kHopPlayer);
    c.touch("Car/Zone");
    c.w.seconds(0.95);
    EXPECT_TRUE(c.nearMissShown());
    c.w.seconds(0.1);
    EXPECT_FALSE(c.nearMissShown());
}

} // namespace
} // namespace jw::test
