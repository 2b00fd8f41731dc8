// The walker stays readable behind traffic: a car between the camera and the player fades
// while it hides the player and comes back after, through the renderer's own copy of its
// materials; cars elsewhere are left as they are.

#include "feedback/OccluderFade.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace jw::test {
namespace {

// A camera behind and above a hopper at the origin, and two cars that hardly move (a 1000 s
// lap): one at car x on the camera's side of the player, one well off to the side.
std::string fadeScene(float carX) {
    char buf[4096];
    std::snprintf(buf, sizeof buf, R"({"objects":[
  {"id":1,"name":"Main Camera","tag":"MainCamera","transform":{"position":[0,8,-9],"rotation":[35,0,0]},
   "components":[{"type":"Camera","fieldOfView":60},{"type":"OccluderFade","alpha":0.35,"fadeSeconds":0.15}]},
  {"id":2,"name":"Hopper","components":[{"type":"ChikenEffector"}]},
  {"id":3,"name":"LaneStart","transform":{"position":[-50,0,-3]}},
  {"id":4,"name":"LaneEnd","transform":{"position":[50,0,-3]}},
  {"id":5,"name":"Bus","transform":{"position":[%g,0,-3],"rotation":[0,90,0]},
   "components":[{"type":"BoxCollider","center":[0,1.5,0],"size":[2.5,3,10]},
     {"type":"CarMoverForworder","time":1000,"startPosition":{"ref":3},"endPoisiton":{"ref":4}}],
   "children":[{"id":6,"name":"Body","components":[{"type":"MeshFilter","primitive":"box","size":[2.5,3,10]},
     {"type":"MeshRenderer","materials":[{"asset":"materials/car_blue.json"}]}]}]},
  {"id":7,"name":"Far","transform":{"position":[20,0,-3],"rotation":[0,90,0]},
   "components":[{"type":"BoxCollider","center":[0,0.8,0],"size":[1.9,1.6,4.2]},
     {"type":"CarMoverForworder","time":1000,"startPosition":{"ref":3},"endPoisiton":{"ref":4}}],
   "children":[{"id":8,"name":"Body","components":[{"type":"MeshFilter","primitive":"box","size":[1.9,1.6,4.2]},
     {"type":"MeshRenderer","materials":[{"asset":"materials/car_blue.json"}]}]}]}
]})",
                  carX);
    return buf;
}

float alphaOf(TestWorld& w, const char* path) {
    return w.get<MeshRenderer>(path)->materialAt(0)->color.a;
}

TEST(OccluderFade, ACarHidingTheWalkerFadesAndComesBackWhenItHasPassed) {
    TestWorld w;
    w.load(fadeScene(0));
    w.frames(3);
    // Partway after a couple of frames, then all the way down within the fade time.
    EXPECT_LT(alphaOf(w, "Bus/Body"), 1.0f);
    w.seconds(0.2);
    EXPECT_FLOAT_EQ(alphaOf(w, "Bus/Body"), 0.35f);
    EXPECT_FLOAT_EQ(alphaOf(w, "Far/Body"), 1.0f);
    // Only the bus's own copy changed: the shared material is as authored.
    EXPECT_FLOAT_EQ(Material::get("materials/car_blue.json")->color.a, 1.0f);
    // The hopper steps out from behind it.
    w.find("Hopper")->transform().setPosition({-20, 0, 0});
    w.seconds(0.3);
    EXPECT_FLOAT_EQ(alphaOf(w, "Bus/Body"), 1.0f);
}

// A knife's cut gives a car's renderer a second material (its cap) after the fade took the car
// on: the fade goes on over the materials it knew and leaves the new one as it is.
TEST(OccluderFade, ARendererThatGainsAMaterialWhileFadedIsHandled) {
    TestWorld w;
    w.load(fadeScene(0));
    w.frames(3);
    MeshRenderer* body = w.get<MeshRenderer>("Bus/Body");
    body->materials.push_back(AssetRef<Material>(std::make_shared<Material>(), "cap"));
    w.seconds(0.2);
    EXPECT_FLOAT_EQ(alphaOf(w, "Bus/Body"), 0.35f);
    EXPECT_FLOAT_EQ(body->materialAt(1)->color.a, 1.0f);
}

TEST(OccluderFade, SightLinesThroughABox) {
    TestWorld w;
    w.load(fadeScene(0));
    const BoxCollider& bus = *w.get<BoxCollider>("Bus");
    struct Case {
        const char* what;
        glm::vec3 a, b;
        bool hits;
    } cases[] = {
        {"through its middle", {0, 8, -9}, {0, 0.5f, 0}, true},
        {"over its roof", {0, 8, -9}, {0, 6, 0}, false},
        {"past its end (it is 10 m long along x)", {6, 8, -9}, {6, 0.5f, 0}, false},
        {"ending short of it", {0, 8, -9}, {0, 6, -6}, false},
        {"starting inside it", {1, 1, -3}, {0, 8, -9}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(OccluderFade::segmentHitsBox(bus, k.a, k.b), k.hits) << k.what;
}

} // namespace
} // namespace jw::test
