// The rig-copy tool: parts matched by name get the new model's mesh and materials.

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "player/PlayerSetUP.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// Two small rigs and the tool that refers to both. The names overlap only in part: "Arm" occurs
// twice in Old and once in New, "Hips" has no counterpart in New and "Hat" none in Old. "Marker"
// is in both, but the old one carries no joint.
const char* kRigs = R"({"objects":[
  {"id":1,"name":"Old","children":[
    {"id":2,"name":"Hips","components":[{"type":"Rigidbody"},{"type":"ConfigurableJoint"},
       {"type":"MeshFilter","primitive":"box"},{"type":"MeshRenderer","materials":[{"asset":"materials/player_shirt.json"}]}]},
    {"id":3,"name":"Marker"},
    {"id":4,"name":"Arm","components":[{"type":"Rigidbody"},{"type":"ConfigurableJoint"},
       {"type":"MeshFilter","primitive":"box"},{"type":"MeshRenderer"}]},
    {"id":5,"name":"Arm","components":[{"type":"Rigidbody"},{"type":"ConfigurableJoint"},
       {"type":"MeshFilter","primitive":"box"},{"type":"MeshRenderer"}]}]},
  {"id":10,"name":"New","children":[
    {"id":11,"name":"Arm","components":[{"type":"MeshFilter","primitive":"capsule","size":[0.2,0.7,0]},
       {"type":"MeshRenderer","materials":[{"asset":"materials/car_red.json"}]}]},
    {"id":12,"name":"Hat","components":[{"type":"MeshFilter","primitive":"sphere"},{"type":"MeshRenderer"}]},
    {"id":13,"name":"Marker"}]},
  {"id":20,"name":"Tool","components":[{"type":"PlayerSetUP","oldPlayer":{"ref":1},"newPlayer":{"ref":10}}]}]})";

TEST(PlayerSetUP, ListsAndDressesByName) {
    TestWorld w;
    Engine::get().setEditMode(true);
    w.load(kRigs);
    auto* tool = w.get<PlayerSetUP>("Tool");
    tool->GetAllChild();
    // Fatal checks, because the code below indexes into the old list and would read past its end
    // if it were short.
    ASSERT_EQ(tool->newPlayerChielden.size(), 3u) << "every new child";
    ASSERT_EQ(tool->oldPlayerChielden.size(), 3u) << "old children with a joint only";
    EXPECT_EQ(tool->oldPlayerChielden[0]->gameObject().name(), "Hips");
    tool->SetUp();
    for (int id : {4, 5}) {
        // Ids 4 and 5 land at indexes 1 and 2: Hips is at 0, and Marker, having no joint, takes no
        // slot.
        Transform* arm = tool->oldPlayerChielden[size_t(id - 3)].get();
        EXPECT_EQ(arm->gameObject().GetComponent<MeshFilter>()->primitive, "capsule") << "both namesakes dressed";
        EXPECT_EQ(arm->gameObject().GetComponent<MeshFilter>()->size, glm::vec3(0.2f, 0.7f, 0));
        // The old arms are authored without materials, so a single entry here must come from the
        // new arm; the fatal check also guards materials[0].
        ASSERT_EQ(arm->gameObject().GetComponent<MeshRenderer>()->materials.size(), 1u);
        EXPECT_EQ(arm->gameObject().GetComponent<MeshRenderer>()->materials[0].path(), "materials/car_red.json");
    }
    auto* hips = w.find("Old/Hips");
    EXPECT_EQ(hips->GetComponent<MeshFilter>()->primitive, "box") << "no namesake: untouched";
    // A second listing appends the same three new children again, 3 + 3 = 6.
    tool->GetAllChild();
    EXPECT_EQ(tool->newPlayerChielden.size(), 6u) << "not cleared first";
}

} // namespace
} // namespace jw::test
