// Skin choice on the level's three rigs: clamping, the camera on the centre-of-mass marker, the
// drone point, themes; and a car hit taking a real rig apart.

#include "platform/assets/Assets.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "player/AccidentEffector.h"
#include "player/PlayerSkinControlManger.h"
#include "player/PlayerTriggerManager.h"
#include "player/RagdallControlar.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace jw::test {
namespace {

// A copy of a template's root with every id and inner reference moved by `offset`.
Json shifted(const Json& o, int offset) {
    // Keys are copied one by one, and only an integer under "id" or "ref" is moved. With offset
    // 2000, {"id": 4} becomes 2004 and {"ref": 4} becomes 2004 too, so a reference still lands on
    // the part it meant inside its own copy.
    if (o.is_object()) {
        Json out = Json::object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if ((it.key() == "id" || it.key() == "ref") && it.value().is_number_integer())
                out[it.key()] = it.value().get<int>() + offset;
            else
                out[it.key()] = shifted(it.value(), offset);
        }
        return out;
    }
    if (o.is_array()) {
        Json out = Json::array();
        for (const auto& e : o) out.push_back(shifted(e, offset));
        return out;
    }
    // Strings, numbers and booleans come back as they are, which ends the recursion.
    return o;
}

// The order matters: entry i is index i in the switcher's list and stands at x = 4 i in the scene.
const char* kSkins[] = {"Skin_Classic", "Skin_Runner", "Skin_Mint"};

// Three inactive skins side by side, a virtual camera and the switcher over `count` of them.
std::string skinScene(int count) {
    Json objects = Json::array();
    Json list = Json::array();
    for (int i = 0; i < 3; ++i) {
        // Offsets 1000, 2000 and 3000 keep the three rigs' ids apart from each other and from the
        // 1, 2 and 3 used below, as long as a template's own ids stay under 1000.
        Json root = shifted(Assets::json(std::string("templates/") + kSkins[i] + ".json")["objects"][0], 1000 * (i + 1));
        // All skins start inactive, so whichever one is active later was switched on by the call
        // under test.
        root["active"] = false;
        root["transform"] = {{"position", {4.0 * i, 0, 0}}};
        // The list refers to the shifted id, so it is read after the shift. All three skins are
        // placed in the scene whatever `count` is; with 0 the list stays an empty array.
        if (i < count) list.push_back({{"ref", root["id"]}, {"component", "RagdallControlar"}});
        objects.push_back(root);
    }
    objects.push_back({{"id", 1}, {"name", "VCam"}, {"components", {{{"type", "VirtualCamera"}}}}});
    // Level 7 stands in both city and snow, so a lookup has to settle a tie; level 9 stands in no
    // list.
    objects.push_back({{"id", 2}, {"name", "Skins"},
                       {"components", {{{"type", "PlayerSkinControlManger"}, {"playerSkinList", list},
                                        {"city", {{"LevelIndex", {1, 2, 7}}}}, {"desert", {{"LevelIndex", {3, 4}}}},
                                        {"snow", {{"LevelIndex", {5, 7}}}}}}}});
    // A box 1 high centred at y = -0.5 has its top at y = 0, and its 40 units of width reach under
    // the rigs at x = 0, 4 and 8.
    objects.push_back({{"id", 3}, {"name", "Floor"}, {"transform", {{"position", {0, -0.5, 0}}}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}}}});
    return Json{{"objects", objects}}.dump();
}

// The switcher pointer belongs to the loaded scene, so a test that loads more must do it
// additively or the pointer dangles.
struct Skins {
    TestWorld w;
    PlayerSkinControlManger* m;
    explicit Skins(int count = 3) {
        w.load(skinScene(count));
        m = w.get<PlayerSkinControlManger>("Skins");
    }
    bool active(int i) const { return w.find(kSkins[i])->activeSelf(); }
};

TEST(Skins, ActivationClampsAndPointsTheCamera) {
    // With three skins the valid indexes are 0 to 2: 5 is pulled down to 2 and -3 up to 0.
    struct Case {
        int index, expected;
    } cases[] = {{0, 0}, {2, 2}, {5, 2}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case needs a fresh world, because activating a skin leaves an earlier one active.
        Skins s;
        s.m->ActivateSkin(c.index);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.active(i), i == c.expected);
        SceneObject* skin = s.w.find(kSkins[c.expected]);
        ASSERT_TRUE(s.m->currentRagdall);
        EXPECT_EQ(&s.m->currentRagdall->gameObject(), skin);
        Transform* com = &skin->transform().Find("COM")->gameObject().transform();
        auto* vc = s.w.get<VirtualCamera>("VCam");
        EXPECT_EQ(s.m->virtualCamera.get(), vc);
        EXPECT_EQ(vc->follow.get(), com);
        EXPECT_EQ(vc->lookAt.get(), com);
        EXPECT_EQ(s.m->dronFlower.get(), com->GetChild(1)) << "the marker's second child";
        s.w.frames(2); // the chosen rig runs
    }
}

// Activation only switches a skin on and never hides the previous one; `currentRagdall` follows
// the latest call. A caller that wants a single visible skin has to activate once per scene.
TEST(Skins, ASecondActivationKeepsTheFirst) {
    Skins s;
    s.m->ActivateSkin(0);
    s.m->ActivateSkin(1);
    EXPECT_TRUE(s.active(0));
    EXPECT_TRUE(s.active(1));
    EXPECT_EQ(&s.m->currentRagdall->gameObject(), s.w.find(kSkins[1]));
}

TEST(Skins, ThemeLists) {
    // Level 7 is listed under city and snow and gets skin 0, so city wins the tie. Level 9 is
    // listed nowhere and falls back to skin 0, while 3 gives the desert skin and 5 the snow one.
    struct Case {
        int level, expected;
    } cases[] = {{7, 0}, {9, 0}, {3, 1}, {5, 2}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Skins s;
        s.m->ActivateSkinatLevels(c.level);
        EXPECT_EQ(&s.m->currentRagdall->gameObject(), s.w.find(kSkins[c.expected]));
    }
}

// Every skin of the levels is the one rig dressed differently: part for part the same bodies,
// colliders, joints and poses as templates/Ragdoll.json, so each walks as tuned; and a drawn look
// of its own, different from every other skin's in shapes (hair, hats, build) and not only in
// colours.
TEST(Skins, EverySkinSharesTheRigAndHasItsOwnSilhouette) {
    const Json& rig = Assets::json("templates/Ragdoll.json")["objects"][0];
    // Reduces a part to what the simulation depends on. Missing "components" or "transform" read
    // as empty, so two parts that both lack them compare equal. Children are left out of the
    // result.
    auto physics = [](const Json& part) {
        Json out = Json::array();
        for (const Json& c : part.value("components", Json::array())) {
            const std::string t = c["type"];
            // The substring test takes in every collider type by its name, BoxCollider and
            // SphereCollider alike.
            if (t == "Rigidbody" || t.find("Collider") != std::string::npos || t == "ConfigurableJoint")
                out.push_back(c);
        }
        return Json{{"name", part["name"]}, {"transform", part.value("transform", Json::object())},
                    {"physics", out}};
    };
    // Shapes and sizes of everything drawn, by name, without the materials.
    std::function<void(const Json&, std::set<std::string>&)> shapes = [&](const Json& o, std::set<std::string>& out) {
        // An entry is the object's name plus its whole MeshFilter, so a changed size or mesh makes
        // a new entry while a changed material does not.
        if (o.contains("components"))
            for (const Json& c : o["components"])
                if (c["type"] == "MeshFilter") out.insert(o["name"].get<std::string>() + c.dump());
        if (o.contains("children"))
            for (const Json& ch : o["children"]) shapes(ch, out);
    };

    std::vector<std::string> names;
    // The names come from the level itself, so a skin added there is checked without editing this
    // test. Each child's name must match its template's file name.
    for (const Json& o : Assets::json("scenes/Level_0_1.scene.json")["objects"])
        if (o["name"] == "Skins")
            for (const Json& skin : o["children"]) names.push_back(skin["name"]);
    ASSERT_GE(names.size(), 5u) << "at least five characters to play and unlock";

    std::vector<std::set<std::string>> looks;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Json& skin = Assets::json("templates/" + name + ".json")["objects"][0];
        // This must stop the test on a mismatch, since the loop below indexes the skin's children
        // by the rig's count.
        ASSERT_EQ(skin["children"].size(), rig["children"].size());
        for (size_t i = 0; i < rig["children"].size(); ++i)
            EXPECT_EQ(physics(skin["children"][i]), physics(rig["children"][i]));
        std::set<std::string> look;
        shapes(skin, look);
        // Each look is compared with all earlier ones, which covers every pair once. `looks` grows
        // by one per name in the same order, so names[k] is the owner of looks[k].
        for (size_t k = 0; k < looks.size(); ++k)
            EXPECT_NE(look, looks[k]) << "draws the same shapes as " << names[k];
        looks.push_back(std::move(look));
    }
}

TEST(Skins, NoSkinsNoCrash) {
    // The three skins exist in the scene but the list is empty, so there is no index to clamp to;
    // the call logs and leaves `currentRagdall` null.
    Skins s(0);
    s.m->ActivateSkin(0);
    EXPECT_FALSE(s.m->currentRagdall);
    EXPECT_TRUE(TestWorld::logged("no skins in the list"));
}

TEST(Skins, ACarHitTakesTheRigApart) {
    Skins s;
    // Additive, because a plain load would replace the scene that holds the skins and the
    // switcher.
    s.w.load(R"({"objects":[{"id":1,"name":"LevelManager","components":[{"type":"LevelManager"}]}]})", "Level", true);
    s.m->ActivateSkin(0);
    SceneObject* skin = s.w.find(kSkins[0]);
    auto* fx = skin->GetComponent<AccidentEffector>();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->joints.size(), 10u) << "GetJoints was run on the template";
    s.w.frames(5);
    // A car body arrives at the player's trigger.
    SceneObject* car = SceneObject::Create("Car");
    car->setTag("Car");
    auto* body = car->AddComponent<BoxCollider>();
    auto* contacts = skin->transform().Find("Hips/PlayerTrigger")->gameObject().GetComponent<PlayerTriggerManager>();
    ASSERT_TRUE(contacts);
    // The callback is called by hand between two frames, so what happens at once can be told apart
    // from what waits for the next frame.
    contacts->OnTriggerEnter(*body);
    EXPECT_TRUE(contacts->hitflag);
    EXPECT_FALSE(skin->GetComponent<RagdallControlar>()->enabled()) << "balance off at once";
    // Each joint still tied to a body adds 1. Nine of the ten are enough, which leaves room for
    // one joint without a connected body.
    int held = 0;
    for (auto& j : fx->joints) held += bool(j->connectedBody);
    EXPECT_GE(held, 9) << "the joints hold until the next frame";
    s.w.frame();
    for (auto& j : fx->joints) EXPECT_FALSE(j->connectedBody);
    // No expectation follows: the simulation only has to get through a second with the parts
    // loose.
    s.w.seconds(1);
}

} // namespace
} // namespace jw::test
