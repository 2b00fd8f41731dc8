/*
 * Loads small scenes from JSON, lets collectScene turn them into a RenderFrame and checks the
 * items, materials, light and camera found there. Tests that change the scene collect again into
 * the same frame, which is refilled, not added to. Meshes and materials are compared by pointer,
 * which works because primitives and assets with the same parameters or path are shared. The
 * camera source is global state: a test that sets one clears it again, so that later tests get the
 * default view.
 */
#include "support/TestWorld.h"

#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/SceneRender.h"

#include <gtest/gtest.h>

using namespace jw;
using jw::test::TestWorld;

namespace {

// Each object covers one case: Car and Wheel are drawn as parent and child, Parked is inactive,
// Hidden has its renderer disabled, BehindCamera is outside the view and NoShape has no
// MeshFilter.
const char* kStreet = R"({"objects": [
  {"id": 1, "name": "Sun", "transform": {"rotation": [50, -30, 0]},
   "components": [{"type": "Light", "intensity": 1.2, "shadowStrength": 0.4}]},
  {"id": 2, "name": "Ground", "components": [
     {"type": "MeshFilter", "primitive": "plane", "size": [20, 0, 60]},
     {"type": "MeshRenderer", "materials": [{"asset": "materials/grass.json"}], "castShadows": false}]},
  {"id": 3, "name": "Car", "transform": {"position": [2, 0.5, 6]}, "components": [
     {"type": "MeshFilter", "primitive": "box", "size": [2, 1, 4]},
     {"type": "MeshRenderer", "materials": [{"asset": "materials/car_red.json"}]}],
   "children": [
     {"id": 4, "name": "Wheel", "transform": {"position": [1, -0.3, 1.2], "scale": [0.5, 0.5, 0.5]},
      "components": [{"type": "MeshFilter", "primitive": "cylinder"},
                     {"type": "MeshRenderer", "materials": [{"asset": "materials/tire.json"}]}]}]},
  {"id": 5, "name": "Parked", "active": false, "components": [
     {"type": "MeshFilter", "primitive": "box"}, {"type": "MeshRenderer"}]},
  {"id": 6, "name": "Hidden", "components": [
     {"type": "MeshFilter", "primitive": "sphere"}, {"type": "MeshRenderer", "enabled": false}]},
  {"id": 7, "name": "BehindCamera", "transform": {"position": [0, 0, -80]}, "components": [
     {"type": "MeshFilter", "primitive": "box"}, {"type": "MeshRenderer"}]},
  {"id": 8, "name": "NoShape", "components": [{"type": "MeshRenderer"}]}
]})";

// The item drawing `m`, or one of its coarser stand-ins.
const WorldItem* itemWith(const RenderFrame& f, const MeshPtr& m) {
    for (const auto& it : f.items) {
        if (it.mesh == m) return &it;
        for (const MeshLod& l : m->lods)
            if (it.mesh == l.mesh) return &it;
    }
    return nullptr;
}

} // namespace

TEST(SceneRender, CollectsVisibleRenderersWithTheirMaterialsAndTheSun) {
    TestWorld w;
    w.load(kStreet);
    w.frame();
    RenderFrame f;
    SceneRenderStats s = collectScene(f, {540, 960});

    EXPECT_EQ(s.renderers, 4); // ground, car, wheel, the one behind the camera
    EXPECT_EQ(s.culled, 1);
    // Culled renderers are counted but get no item: 4 - 1 = 3. The inactive, disabled and
    // shapeless ones are not counted at all.
    ASSERT_EQ(f.items.size(), 3u);

    const WorldItem* car = itemWith(f, primitives::box({2, 1, 4}));
    ASSERT_TRUE(car);
    // glm matrices are stored by column, and column 3 holds the world position.
    EXPECT_EQ(glm::vec3(car->model[3]), glm::vec3(2, 0.5f, 6));
    // Loading the same path again gives the shared material, so the pointers can be compared.
    EXPECT_EQ(f.materialFor(*car, 0), Assets::load<Material>("materials/car_red.json").get());
    EXPECT_TRUE(car->castShadows);

    const WorldItem* wheel = itemWith(f, primitives::cylinder(0.5f, 2.0f, primitives::kSceneCylinderSegments));
    ASSERT_TRUE(wheel);
    // The car is neither turned nor scaled, so the positions add up: (2, 0.5, 6) + (1, -0.3, 1.2)
    // = (3, 0.2, 7.2).
    EXPECT_NEAR(glm::length(glm::vec3(wheel->model[3]) - glm::vec3(3, 0.2f, 7.2f)), 0, 1e-5);
    EXPECT_NEAR(glm::length(glm::vec3(wheel->model[0])), 0.5f, 1e-5); // scale inherited

    const WorldItem* ground = itemWith(f, primitives::byName("plane", {20, 0, 60}));
    ASSERT_TRUE(ground);
    EXPECT_FALSE(ground->castShadows);

    auto* sun = w.get<Light>("Sun");
    // The direction is the way the light travels, not the way towards the sun.
    EXPECT_NEAR(glm::length(f.light.direction - sun->transform().forward()), 0, 1e-5);
    EXPECT_LT(f.light.direction.y, -0.5f); // pointing down into the street
    EXPECT_FLOAT_EQ(f.light.intensity, 1.2f);
    EXPECT_FLOAT_EQ(f.light.shadowStrength, 0.4f);

    // Switching things on and off shows at the next collection.
    w.find("Car")->SetActive(false);
    w.get<MeshRenderer>("Hidden")->setEnabled(true);
    // No world frame runs in between: the active and enabled switches are read by the collection
    // itself.
    collectScene(f, {540, 960});
    EXPECT_FALSE(itemWith(f, primitives::box({2, 1, 4})));
    EXPECT_FALSE(itemWith(f, primitives::cylinder(0.5f, 2.0f, primitives::kSceneCylinderSegments))); // a child of the inactive car
    EXPECT_TRUE(itemWith(f, primitives::sphere(0.5f, primitives::kSceneSphereSegments, primitives::kSceneSphereRings)));
}

TEST(SceneRender, SteadyFramesReuseTheirStorage) {
    TestWorld w;
    w.load(kStreet);
    w.frame();
    RenderFrame f;
    collectScene(f, {540, 960});
    // The first collection sizes the arrays. If a later one allocated new storage, the addresses
    // would change, so equal addresses show that an unchanged scene reuses its memory.
    const WorldItem* items = f.items.data();
    const Material* const* mats = f.materials.data();
    for (int i = 0; i < 10; ++i) {
        w.frame();
        collectScene(f, {540, 960});
        ASSERT_EQ(f.items.data(), items);
        ASSERT_EQ(f.materials.data(), mats);
    }
}

// Renderers keep the MeshFilter they found; a shape given to, or taken from, an object must
// still show (or stop showing) from the next frame on.
TEST(SceneRender, ShapesAddedOrDestroyedShowAtOnce) {
    TestWorld w;
    w.load(kStreet);
    w.frame();
    RenderFrame f;
    collectScene(f, {540, 960});
    // Later counts are relative to this one: the new shape adds one item and losing the car's
    // shape takes one away.
    const size_t before = f.items.size();

    SceneObject* noShape = w.find("NoShape");
    ASSERT_NE(noShape, nullptr);
    auto* added = noShape->AddComponent<MeshFilter>();
    added->primitive = "box";
    w.frame();
    collectScene(f, {540, 960});
    ASSERT_EQ(f.items.size(), before + 1);
    // NoShape stands last in the scene, and its item is expected last in the frame.
    EXPECT_EQ(f.items.back().mesh, added->mesh());

    SceneObject* car = w.find("Car");
    ASSERT_NE(car, nullptr);
    // Holding the pointer keeps the mesh alive after its filter is gone, so no new mesh can take
    // its address and confuse the comparison below.
    const MeshPtr carMesh = car->GetComponent<MeshFilter>()->mesh();
    Destroy(car->GetComponent<MeshFilter>());
    w.frame();
    collectScene(f, {540, 960});
    // One more and one less than at the start. The wheel is still drawn, because the car lost its
    // shape but stayed active.
    EXPECT_EQ(f.items.size(), before);
    for (const WorldItem& it : f.items)
        EXPECT_NE(it.mesh, carMesh);
}

TEST(SceneRender, PerObjectMaterialCopiesLeaveTheSharedOneAlone) {
    TestWorld w;
    w.load(kStreet);
    auto* car = w.get<MeshRenderer>("Car");
    const Material* shared = Assets::load<Material>("materials/car_red.json").get();
    // Asking for material(0) gives this renderer its own copy, which may be edited without
    // changing other users of the file.
    Material* own = car->material(0);
    ASSERT_TRUE(own);
    EXPECT_NE(own, shared);
    own->color = {0, 1, 0, 1};
    EXPECT_EQ(car->material(0), own); // made once
    // materialAt reads whatever is in use, which is now the copy.
    EXPECT_EQ(car->materialAt(0), own);
    EXPECT_NE(shared->color, own->color);
    // Parked lists no materials, so there is nothing to copy and the result is null. materialAt
    // gives the shared fallback instead, so a caller that draws still gets a material.
    EXPECT_EQ(w.get<MeshRenderer>("Parked")->material(0), nullptr);
    EXPECT_EQ(w.get<MeshRenderer>("Parked")->materialAt(0), Material::fallback().get());
}

TEST(SceneRender, BadShapesAndMaterialsAreReported) {
    TestWorld w;
    w.load(R"({"objects": [{"id": 1, "name": "Odd", "components": [
        {"type": "MeshFilter", "primitive": "teapot"}, {"type": "MeshRenderer"}]}]})");
    RenderFrame f;
    collectScene(f, {540, 960});
    // An unknown shape name does not stop the scene from loading: it is logged and the object is
    // left out of the frame. A missing material file, below, refuses the whole scene.
    EXPECT_TRUE(f.items.empty());
    EXPECT_TRUE(TestWorld::logged("unknown primitive 'teapot'"));

    try {
        w.load(R"({"objects": [{"id": 1, "name": "Car", "components": [
            {"type": "MeshRenderer", "materials": [{"asset": "materials/no_such.json"}]}]}]})");
        ADD_FAILURE() << "a missing material must refuse the scene";
    } catch (const AssetError& e) {
        // The path leads to the exact entry, counted from zero: first object, first component,
        // first material. The file name is checked separately below.
        EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/materials/0"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("materials/no_such.json"), std::string::npos)
            << e.what();
    }
}

TEST(SceneRender, CameraComesFromTheSourceWhenThereIsOne) {
    TestWorld w;
    w.load(kStreet);
    RenderFrame f;
    collectScene(f, {540, 960});
    // With no source set, the default view is used.
    EXPECT_EQ(f.camera.position, defaultCameraView().position);

    setCameraSource([](CameraView& v, glm::vec2) {
        v.position = {0, 3, -20};
        v.fovY = 40;
        // Returning true says that the view has been filled in.
        return true;
    });
    collectScene(f, {540, 960});
    EXPECT_EQ(f.camera.position, glm::vec3(0, 3, -20));
    EXPECT_EQ(f.camera.fovY, 40);
    // Without this, tests that run later in the same process would keep this camera.
    setCameraSource(nullptr);
}

TEST(SceneRender, SmallOrFarPrimitivesDrawCoarserStandIns) {
    TestWorld w;
    w.load(R"({"objects": [
      {"id": 1, "name": "Near", "transform": {"position": [0, 0, 4]},
       "components": [{"type": "MeshFilter", "primitive": "sphere"}, {"type": "MeshRenderer"}]},
      {"id": 2, "name": "Far", "transform": {"position": [0, 0, 30]},
       "components": [{"type": "MeshFilter", "primitive": "sphere"}, {"type": "MeshRenderer"}]},
      {"id": 3, "name": "Box", "transform": {"position": [0, 0, 60]},
       "components": [{"type": "MeshFilter", "primitive": "box"}, {"type": "MeshRenderer"}]},
      {"id": 5, "name": "Speck", "transform": {"position": [0, 0, 150]},
       "components": [{"type": "MeshFilter", "primitive": "sphere"}, {"type": "MeshRenderer"}]},
      {"id": 4, "name": "Pole", "transform": {"position": [0, 0, 4]},
       "components": [{"type": "MeshFilter", "primitive": "capsule", "size": [0.2, 2, 0]},
                      {"type": "MeshRenderer"}]}]})");
    // The pixel sizes below follow from this view. With 960 pixels of height and a 50 degree
    // field, one metre at 1 m covers 480 / tan(25°), about 1029 pixels. A radius of 0.5 m is then
    // about 129 pixels at 4 m, 17 at 30 m and 3.4 at 150 m.
    setCameraSource([](CameraView& v, glm::vec2) {
        v.position = glm::vec3(0);
        v.rotation = glm::quat(1, 0, 0, 0);
        v.fovY = 50;
        return true;
    });
    w.frame();
    RenderFrame f;
    collectScene(f, {540, 960});
    // Cleared before the first ASSERT, since a failed one leaves the test at once and would leave
    // the camera set.
    setCameraSource({});
    // The items are indexed in the order the scene lists them, not by id: Speck is item 3 and Pole
    // item 4.
    ASSERT_EQ(f.items.size(), 5u);
    const MeshPtr full = primitives::byName("sphere", glm::vec3(1));
    ASSERT_EQ(full->lods.size(), 3u);
    const WorldItem &nearItem = f.items[0], &farItem = f.items[1], &box = f.items[2];

    // A metre-wide ball 4 m away covers about 130 pixels of radius: full detail, and a coarse
    // shadow. At 30 m it is about 17 pixels: the middle stand-in.
    EXPECT_EQ(nearItem.mesh, full);
    EXPECT_EQ(farItem.mesh, full->lods[0].mesh);
    EXPECT_LT(farItem.mesh->triangleCount(), full->triangleCount() / 2);
    // The shadow uses the coarsest level even when the ball itself is drawn in full.
    EXPECT_EQ(nearItem.shadowMesh, full->lods.back().mesh);
    EXPECT_EQ(farItem.mesh->subMeshes.size(), full->subMeshes.size());
    // A thin pole is as long as the ball is wide, but its facets show only across its girth:
    // 0.1 m at 4 m is about 26 pixels, the middle stand-in.
    const MeshPtr pole = primitives::byName("capsule", {0.2f, 2, 0});
    // Judged by its half length of 1 m, the pole would cover about 257 pixels and get full detail.
    EXPECT_EQ(f.items[4].mesh, pole->lods[0].mesh);
    // At 150 m it is a speck of about 3 pixels: the coarsest stand-in, the one shadows use.
    EXPECT_EQ(f.items[3].mesh, full->lods[2].mesh);
    EXPECT_LT(full->lods[2].mesh->triangleCount(), full->lods[1].mesh->triangleCount());
    // A box has nothing coarser.
    EXPECT_EQ(box.mesh, primitives::box(glm::vec3(1)));
    EXPECT_FALSE(box.shadowMesh);
    // Closed shapes are marked solid; the plane, an open sheet, is not.
    EXPECT_TRUE(full->solid && box.mesh->solid);
    EXPECT_FALSE(primitives::byName("plane", {4, 0, 4})->solid);
}
