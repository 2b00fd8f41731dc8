/*
 * Tests scene files from text to live objects and back. Most tests load JSON through TestWorld,
 * look objects up by path and inspect their Probe components, while others save again or copy a
 * live object. References get the closest look: they must resolve on load, follow a copy, and read
 * empty once their target is gone. Bad input must raise AssetError and leave the previous scene in
 * place.
 */
#include "probes.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include "platform/assets/SceneIO.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// Canonical text: what the engine writes. Loading it and saving again must give it back.
const char* kCanonical = R"({
  "objects": [
    {
      "id": 1,
      "name": "Street",
      "tag": "Road",
      "transform": {
        "position": [
          0.1,
          2,
          -3.25
        ],
        "rotation": [
          0,
          90,
          0
        ]
      },
      "components": [
        {
          "type": "Probe",
          "label": "street",
          "speed": 0.3,
          "buddy": {
            "ref": 7
          },
          "numbers": [
            1,
            2
          ]
        }
      ],
      "children": [
        {
          "id": 7,
          "name": "Car",
          "active": false,
          "transform": {
            "scale": [
              2,
              1,
              4.5
            ]
          },
          "components": [
            {
              "type": "Probe",
              "other": {
                "ref": 1,
                "component": "Probe"
              }
            },
            {
              "type": "Idle",
              "enabled": false
            }
          ]
        }
      ]
    }
  ]
}
)";

TEST(SceneFiles, SaveAfterLoadReproducesTheFile) {
    TestWorld w;
    Scene& s = w.load(kCanonical);
    // An exact comparison, so key order, indentation, number formatting and the final newline all
    // count. Values left at their default must stay out too: the Car's Probe has speed 1 and the
    // text does not mention it.
    EXPECT_EQ(saveSceneText(s), kCanonical);
    // The values really were read, not just echoed.
    auto* street = w.get<Probe>("Street");
    ASSERT_NE(street, nullptr);
    EXPECT_FLOAT_EQ(street->speed, 0.3f);
    // Id 7 appears later in the text than the reference to it, so loading must cope with
    // references to objects it has not reached yet. The Car's own reference points back up, which
    // makes a cycle.
    EXPECT_EQ(street->buddy.get(), w.find("Street/Car"));
    EXPECT_EQ(w.get<Probe>("Street/Car")->other.get(), street);
    EXPECT_NEAR(w.find("Street")->transform().forward().x, 1.0f, 1e-6f);
    EXPECT_FALSE(w.find("Street/Car")->GetComponent<Idle>()->enabled());
}

TEST(SceneFiles, CopyOfALiveObjectPointsIntoTheCopy) {
    TestWorld w;
    w.load(kCanonical);
    SceneObject* original = w.find("Street");
    w.find("Street/Car")->SetActive(true);
    SceneObject* copy = Instantiate(*original, InstantiateOptions{nullptr, glm::vec3(5, 0, 0), std::nullopt});
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, original);
    auto* p = copy->GetComponent<Probe>();
    SceneObject* copiedCar = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(p->buddy.get(), copiedCar);                                  // inner reference: into the copy
    // The same rule the other way round: a component reference from the copied child up to the
    // copied root.
    EXPECT_EQ(copiedCar->GetComponent<Probe>()->other.get(), p);
    EXPECT_EQ(p->label, "street");
    EXPECT_EQ(copy->transform().position(), glm::vec3(5, 0, 0));
    EXPECT_EQ(copy->tag(), "Road");
}

TEST(SceneFiles, ReferencesOutsideACopyStayOnTheOriginalTarget) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Target"},
                          {"id":2,"name":"Holder","components":[{"type":"Probe","buddy":{"ref":1}}]}]})");
    // Target is not part of what is copied, so there is no counterpart to redirect to and the
    // reference keeps its target.
    SceneObject* copy = Instantiate(*w.find("Holder"));
    EXPECT_EQ(copy->GetComponent<Probe>()->buddy.get(), w.find("Target"));
}

TEST(SceneFiles, RefReadsEmptyAfterDestruction) {
    TestWorld w;
    w.load(kCanonical);
    Ref<Probe> car(w.get<Probe>("Street/Car"));
    ASSERT_TRUE(car);
    Destroy(w.find("Street/Car"));
    // The references are checked after a full frame; what they read between Destroy and the frame
    // is not tested here.
    w.frame();
    EXPECT_FALSE(car);
    EXPECT_EQ(car.get(), nullptr);
    EXPECT_FALSE(w.get<Probe>("Street")->buddy); // the field pointing at it reads empty too
}

// One refused scene. The error is matched as a substring of the exception text, and what also
// supplies the name of the test.
struct BadCase {
    const char* what;
    const char* json;
    const char* error; // file and JSON path and what
};

class BadData : public ::testing::TestWithParam<BadCase> {};

// Loads a good scene first, so there is something to lose. Each bad scene has a first object named
// Good, which would show up if the loader put objects into the world before the whole file had
// been accepted.
TEST_P(BadData, IsRefusedWholeWithFileAndPath) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Before"}]})");
    try {
        w.load(GetParam().json, "scenes/Bad.scene.json");
        // FAIL returns from the test at once, so the checks below run only after a refusal.
        FAIL() << "loaded";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
    }
    // Nothing half-loaded: the old scene is still the one loaded.
    EXPECT_NE(w.find("Before"), nullptr);
    EXPECT_EQ(w.find("Good"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadData,
    ::testing::Values(
        BadCase{"unknown component", R"({"objects":[{"id":1,"name":"Good"},{"id":2,"name":"X","components":[{"type":"Nope"}]}]})",
                "scenes/Bad.scene.json: /objects/1/components/0/type: unknown component 'Nope'"},
        BadCase{"unknown field", R"({"objects":[{"id":1,"name":"Good","components":[{"type":"Probe","sped":2}]}]})",
                "scenes/Bad.scene.json: /objects/0/components/0/sped: unknown field of Probe"},
        BadCase{"wrong type", R"({"objects":[{"id":1,"name":"Good","components":[{"type":"Probe","speed":"fast"}]}]})",
                "scenes/Bad.scene.json: /objects/0/components/0/speed: expected number"},
        BadCase{"dangling reference", R"({"objects":[{"id":1,"name":"Good","components":[{"type":"Probe","buddy":{"ref":9}}]}]})",
                "scenes/Bad.scene.json: /objects/0/components/0/buddy: dangling reference to id 9"},
        BadCase{"duplicate id", R"({"objects":[{"id":1,"name":"Good"},{"id":1,"name":"Twin"}]})",
                "scenes/Bad.scene.json: /objects/1/id: duplicate id 1"}),
    [](const auto& info) {
        // GoogleTest allows just letters, digits and underscores in these names, so "unknown
        // field" becomes unknown_field.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(SceneFiles, DesignTimeCommandRunsWithoutCallbacksInEditMode) {
    TestWorld w;
    // The journal is one static list shared by the whole test program; entries from earlier tests
    // would break the empty check below.
    journal().clear();
    // Must come before the load, as the test expects that load to run no callbacks.
    Engine::get().setEditMode(true);
    w.load(kCanonical);
    EXPECT_TRUE(journal().empty());
    // Finds Ping by its registered name and calls it on the live component. Ping writes to the
    // journal itself, so the empty check has to come first.
    w.get<Probe>("Street")->classInfo()->findOp("Ping")->call(*w.get<Probe>("Street"), nullptr);
    EXPECT_EQ(w.get<Probe>("Street")->calls, 1);
}

} // namespace
} // namespace jw::test

namespace jw::test {
namespace {

TEST(SceneFiles, InfinityIsSavedAsAWordAndReadBack) {
    TestWorld w;
    Scene& s = w.load(R"({"objects":[{"id":1,"name":"A","components":[{"type":"Probe","speed":"inf"}]}]})");
    EXPECT_EQ(w.get<Probe>("A")->speed, std::numeric_limits<float>::infinity());
    const std::string text = saveSceneText(s);
    // Looks at the text itself, since JSON has no literal for infinity and the quoted word has to
    // stand in for it.
    EXPECT_NE(text.find("\"speed\": \"inf\""), std::string::npos) << text;
    w.load(text);
    EXPECT_EQ(w.get<Probe>("A")->speed, std::numeric_limits<float>::infinity());
    // No other word passes for a number.
    EXPECT_THROW(w.load(R"({"objects":[{"id":1,"name":"A","components":[{"type":"Probe","speed":"lots"}]}]})"), AssetError);
}

} // namespace
} // namespace jw::test
