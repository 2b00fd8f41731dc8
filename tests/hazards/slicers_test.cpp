// The knife that slices car models and the pointer slicer, through real trigger contacts and
// real camera rays.

#include "hazards/CutterBlade.h"
#include "hazards/MeshCutterKnife.h"
#include "support/TestWorld.h"

#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"
#include "traffic/CarMoverForworder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jw {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kDt = 1.0f / 64;

// The knife stands at x = 0 across the lane; its right direction (+x) is the cut normal. The
// car "Car" (root: two box colliders, kinematic body) carries the model "Model" tagged
// "CarMesh" and, at child index 1, an inactive spare model.
std::string knifeScene(const std::string& knifeFields, const std::string& carComponents = "",
                       const char* modelTag = "CarMesh", const std::string& modelChildren = "") {
    return R"({"objects":[
      {"id":1,"name":"Knife","components":[
        {"type":"BoxCollider","isTrigger":true,"size":[0.2,3,3]},
        {"type":"MeshCutterKnife","blead":{"ref":1},"cutMatrial":{"asset":"materials/metal.json"},)" +
           knifeFields + R"(}]},
      {"id":2,"name":"Car","transform":{"position":[-10,0,0]},"components":[
        {"type":"Rigidbody","isKinematic":true,"useGravity":false},
        {"type":"BoxCollider","size":[3,1,1.5]},{"type":"BoxCollider","isTrigger":true,"size":[4,1,2]})" +
           carComponents + R"(],
       "children":[
        {"id":3,"name":"Model","tag":")" +
           modelTag + R"(","transform":{"position":[0,0.5,0]},"components":[
          {"type":"MeshFilter","primitive":"box","size":[3,1,1.5]},
          {"type":"MeshRenderer","materials":[{"asset":"materials/car_red.json"}]},
          {"type":"BoxCollider","isTrigger":true,"size":[3,1,1.5]}])" +
           (modelChildren.empty() ? "" : ",\"children\":[" + modelChildren + "]") + R"(},
        {"id":4,"name":"Spare","tag":")" +
           modelTag + R"(","active":false,"transform":{"position":[0,0.5,0]},"components":[
          {"type":"MeshFilter","primitive":"box","size":[3,1,1.5]},
          {"type":"MeshRenderer","materials":[{"asset":"materials/car_red.json"}]},
          {"type":"BoxCollider","isTrigger":true,"size":[3,1,1.5]}]}]},
      {"id":5,"name":"LaneStart","transform":{"position":[-10,0,0]}},
      {"id":6,"name":"LaneEnd","transform":{"position":[10,0,0]}}]})";
}

struct KnifeWorld {
    test::TestWorld w;
    SceneObject* car = nullptr;
    explicit KnifeWorld(const std::string& scene) {
        Time::setFixedDeltaTime(kDt); // one physics step per frame: contacts land on known frames
        w.load(scene);
        car = w.find("Car");
        w.frame(kDt);
    }
    int enabledBoxes() {
        std::vector<BoxCollider*> boxes;
        car->GetComponents(boxes);
        int n = 0;
        for (auto* b : boxes)
            n += b->enabled();
        return n;
    }
    // Moves the car to x and runs frames until a contact had the chance to happen.
    void driveTo(float x) {
        car->transform().setPosition({x, 0, 0});
        w.frames(2, kDt);
    }
};

TEST(MeshCutterKnife, CutsTheModelSlidesTheHalvesApartAndRemovesThem) {
    KnifeWorld k(knifeScene(R"("swiftDistince":1,"duration":1)"));
    EXPECT_EQ(k.enabledBoxes(), 2);
    k.car->transform().setPosition({0.5f, 0, 0}); // the knife plane (world x = 0) crosses the model
    k.w.frame(kDt);

    ASSERT_EQ(k.car->transform().childCount(), 3) << "model, spare, the cut-off piece";
    Ref<SceneObject> model = k.w.find("Car/Model");
    Ref<SceneObject> piece = k.w.find("Car/Model.above");
    ASSERT_TRUE(piece);
    EXPECT_EQ(k.enabledBoxes(), 0) << "the car's own box colliders go off";
    EXPECT_TRUE(k.w.find("Car/Model")->GetComponent<BoxCollider>()->enabled())
        << "the model keeps its own";
    EXPECT_TRUE(k.w.find("Car/Spare")->GetComponent<BoxCollider>()->enabled());

    // The model keeps the half behind the plane (world x < 0, local x < -0.5), the piece the rest.
    EXPECT_NEAR(model->GetComponent<MeshFilter>()->mesh()->boundsMax().x, -0.5f, kEps);
    EXPECT_NEAR(piece->GetComponent<MeshFilter>()->mesh()->boundsMin().x, -0.5f, kEps);
    EXPECT_EQ(model->GetComponent<MeshRenderer>()->materials.back()->name, "metal");

    // Both slide to local x ±1 over one second with y and z kept; then both are gone.
    float lastModelX = 0, lastPieceX = 0;
    int frames = 1;
    while (model || piece) {
        lastModelX = model->transform().localPosition().x;
        lastPieceX = piece->transform().localPosition().x;
        EXPECT_EQ(model->transform().localPosition().y, 0.5f);
        EXPECT_EQ(piece->transform().localPosition().z, 0.0f);
        k.w.frame(kDt);
        ASSERT_LT(++frames, 200);
        EXPECT_EQ(bool(model), bool(piece)) << "destroyed together";
    }
    EXPECT_NEAR(lastModelX, 1, kEps);
    EXPECT_NEAR(lastPieceX, -1, kEps);
    EXPECT_NEAR(frames * kDt, 1.0f, 1.5f * kDt) << "destroyed at the end of the slide";
    EXPECT_EQ(k.car->transform().childCount(), 1) << "only the spare is left";
}

// A car driving in touches the thin blade with its nose first. The cut waits until the plane is
// a third of the way into the body, so both halves hold part of the car, and the drawn parts
// under the model (here a cabin) are cut with it, their far half riding on the new piece.
TEST(MeshCutterKnife, CutsOnlyOnceThePlaneIsWellIntoTheWholeModel) {
    KnifeWorld k(knifeScene(R"("swiftDistince":1,"duration":1)", "", "CarMesh",
                            R"({"id":7,"name":"Cabin","transform":{"position":[0,0.75,0]},"components":[
          {"type":"MeshFilter","primitive":"box","size":[2,0.5,1.2]},
          {"type":"MeshRenderer","materials":[{"asset":"materials/car_white.json"}]}]})"));
    // The model spans local x -1.5..1.5; the blade's plane is world x = 0.
    float x = -1.7f;
    for (; x < 2 && !k.w.find("Car/Model.above"); x += 0.1f) {
        k.car->transform().setPosition({x, 0, 0});
        k.w.frame(kDt);
    }
    Ref<SceneObject> piece = k.w.find("Car/Model.above");
    ASSERT_TRUE(piece) << "never cut";
    EXPECT_GE(x, -0.6f) << "cut at first touch, with the plane hardly inside the body";
    EXPECT_LE(x, 0.6f);
    SceneObject* model = k.w.find("Car/Model");
    EXPECT_GT(model->GetComponent<MeshFilter>()->mesh()->triangleCount(), 0u);
    EXPECT_GT(piece->GetComponent<MeshFilter>()->mesh()->triangleCount(), 0u);

    SceneObject* cabin = k.w.find("Car/Model/Cabin");
    SceneObject* cabinFar = k.w.find("Car/Model.above/Cabin.above");
    ASSERT_TRUE(cabin && cabinFar) << "the cabin's far half rides on the new piece";
    EXPECT_GT(cabin->GetComponent<MeshFilter>()->mesh()->triangleCount(), 0u);
    EXPECT_GT(cabinFar->GetComponent<MeshFilter>()->mesh()->triangleCount(), 0u);
    // The cabin's far half starts at the plane (world x = 0), less the slide the piece has made
    // in this frame already.
    const glm::vec3 farMin = cabinFar->transform().TransformPoint(
        cabinFar->GetComponent<MeshFilter>()->mesh()->boundsMin());
    EXPECT_NEAR(farMin.x - piece->transform().localPosition().x, 0, 1e-3f);
}

TEST(MeshCutterKnife, CutsNothingWhileCutOnetimeIsSetOrForOtherTags) {
    struct Case {
        const char* what;
        std::string scene;
    };
    const Case cases[] = {
        {"cutOnetime", knifeScene(R"("cutOnetime":true)")},
        {"model not tagged CarMesh", knifeScene(R"("duration":1)", "", "Car")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnifeWorld k(c.scene);
        for (float x : {-5.0f, -1.0f, 0.0f, 1.0f, 5.0f})
            k.driveTo(x);
        EXPECT_EQ(k.car->transform().childCount(), 2);
        EXPECT_EQ(k.enabledBoxes(), 2);
        EXPECT_EQ(Tweens::ActiveCount(), 0u);
    }
}

TEST(MeshCutterKnife, ModelWithoutMeshIsNotCutAndNothingSlides) {
    KnifeWorld k(knifeScene(R"("duration":1)"));
    SceneObject* model = k.w.find("Car/Model");
    Destroy(model->GetComponent<MeshFilter>());
    k.w.frame(kDt);
    k.driveTo(0.5f);
    EXPECT_EQ(k.car->transform().childCount(), 2);
    EXPECT_EQ(k.enabledBoxes(), 2);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_TRUE(k.w.logged("has no mesh to cut"));
}

// The whole cycle with a driving car (Part of the traffic's lap): sliced on its way through
// the knife, driving on without box colliders, its model back at the first lap start with only
// the spare left.
TEST(MeshCutterKnife, SlicedCarGetsItsModelBackAtALaterLapStart) {
    KnifeWorld k(knifeScene(
        R"("swiftDistince":1,"duration":0.5)",
        R"(,{"type":"CarMoverForworder","time":2,"startPosition":{"ref":5},"endPoisiton":{"ref":6}})"));
    // The first lap takes 2 s from x = -10; the knife at x = 0 is met about 1 s in.
    k.w.seconds(1.25, kDt);
    EXPECT_EQ(k.enabledBoxes(), 0);
    k.w.seconds(0.5, kDt); // pieces gone; the lap goes on without colliders or model
    EXPECT_EQ(k.car->transform().childCount(), 1);
    EXPECT_EQ(k.enabledBoxes(), 0);
    k.w.seconds(0.5, kDt); // lap end: restored from the spare
    ASSERT_EQ(k.car->transform().childCount(), 2);
    EXPECT_EQ(k.enabledBoxes(), 2);
    SceneObject* restored = &k.car->transform().GetChild(1)->gameObject();
    EXPECT_TRUE(restored->activeSelf());
    EXPECT_TRUE(restored->CompareTag("CarMesh"));
}

// ---- the pointer slicer ----

// Camera at z = -10 looking along +z; two boxes ("Left" at x = -1, "Right" at x = 1.2) and the
// slicer on its own object.
struct StrokeWorld {
    test::TestWorld w;
    Camera* cam = nullptr;
    CutterBlade* blade = nullptr;
    StrokeWorld() {
        w.load(R"({"objects":[
          {"id":1,"name":"Cam","tag":"MainCamera","transform":{"position":[0,0,-10]},"components":[{"type":"Camera"}]},
          {"id":2,"name":"Slicer","components":[{"type":"CutterBlade","capMaterial":{"asset":"materials/metal.json"}}]},
          {"id":3,"name":"Left","transform":{"position":[-1,0.3,0]},"components":[
            {"type":"BoxCollider","size":[2,2,2]},{"type":"MeshFilter","primitive":"box","size":[2,2,2]},{"type":"MeshRenderer"}]},
          {"id":4,"name":"Right","transform":{"position":[1.2,0.3,0]},"components":[
            {"type":"BoxCollider","size":[2,2,2]},{"type":"MeshFilter","primitive":"box","size":[2,2,2]},{"type":"MeshRenderer"}]}]})");
        cam = w.get<Camera>("Cam");
        blade = w.get<CutterBlade>("Slicer");
        w.frame();
    }
    glm::vec2 pixelOf(glm::vec3 world) { return glm::vec2(cam->WorldToScreenPoint(world)); }
    // One frame with the pointer at the screen position of `world`, held or not. `tap` feeds a
    // press and a release inside the same frame.
    void frame(bool held, glm::vec3 world, bool tap = false) {
        Input::beginFrame();
        if (tap) Input::setPointer(true, pixelOf(world));
        Input::setPointer(held, pixelOf(world));
        w.frame();
    }
    size_t objects() { return w.find("Cam")->scene()->objectCount(); }
    size_t triangles(const char* name) { return w.get<MeshFilter>(name)->mesh()->triangleCount(); }
};

// The signed distances of a mesh's world vertices from the plane through E with normal n.
std::pair<float, float> span(SceneObject* o, glm::vec3 e, glm::vec3 n) {
    const glm::mat4 m = o->transform().localToWorldMatrix();
    n = glm::normalize(n);
    float lo = 1e9f, hi = -1e9f;
    for (glm::vec3 p : o->GetComponent<MeshFilter>()->mesh()->positions) {
        const float d = glm::dot(glm::vec3(m * glm::vec4(p, 1)) - e, n);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

SceneObject* pieceOf(test::TestWorld& w, const char* name) {
    return w.find(std::string(name) + ".above");
}

TEST(CutterBlade, StrokeAcrossOneObjectCutsAlongTheSweptPlane) {
    StrokeWorld s;
    const glm::vec3 e(0, 0, -10);
    s.frame(true, {-1.5f, 1.0f, -1}); // press on Left
    s.frame(true, {-1.2f, 0.2f, -1});
    s.frame(true, {-0.8f, -0.4f, -1}); // still on Left: the end point
    const glm::vec3 a = s.blade->pointA, b = s.blade->pointB;
    EXPECT_NEAR(a.z, -1, kEps) << "on the front face of Left";
    EXPECT_NEAR(b.y, -0.4f, 1e-3f);
    s.frame(false, {-0.8f, -0.4f, -1}); // release

    SceneObject* piece = pieceOf(s.w, "Left");
    ASSERT_NE(piece, nullptr);
    const glm::vec3 n = glm::cross(a - e, a - b);
    auto [lo0, hi0] = span(s.w.find("Left"), e, n);
    auto [lo1, hi1] = span(piece, e, n);
    EXPECT_NEAR(hi0, 0, 1e-3f);
    EXPECT_LT(lo0, -0.1f);
    EXPECT_NEAR(lo1, 0, 1e-3f);
    EXPECT_GT(hi1, 0.1f);
    EXPECT_NE(piece->GetComponent<Rigidbody>(), nullptr) << "the cut-off half falls";
    EXPECT_NE(s.w.find("Left")->GetComponent<BoxCollider>(), nullptr) << "the object itself stays";

    // The falling half is gone one second later; the stroke state stays until the next press.
    Ref<SceneObject> falling = piece;
    s.w.seconds(0.9);
    EXPECT_TRUE(falling);
    EXPECT_LT(falling->transform().position().y, 0.3f - 1.0f) << "under gravity";
    s.w.seconds(0.2);
    EXPECT_FALSE(falling);
    EXPECT_EQ(s.blade->target.get(), s.w.find("Left"));
    EXPECT_EQ(s.blade->pointA, a);
}

TEST(CutterBlade, SingleHitCutsThroughTheWorldOrigin) {
    StrokeWorld s;
    s.frame(true, {1.5f, 0.9f, -1}); // press on Right, one hit only
    s.frame(true, {5, 5, 0});        // off every object
    const glm::vec3 a = s.blade->pointA;
    EXPECT_EQ(s.blade->pointB, glm::vec3(0));
    s.frame(false, {5, 5, 0});
    SceneObject* piece = pieceOf(s.w, "Right");
    ASSERT_NE(piece, nullptr);
    const glm::vec3 e(0, 0, -10), n = glm::cross(a - e, a);
    auto [lo0, hi0] = span(s.w.find("Right"), e, n);
    auto [lo1, hi1] = span(piece, e, n);
    EXPECT_NEAR(hi0, 0, 1e-3f);
    EXPECT_NEAR(lo1, 0, 1e-3f);
    EXPECT_LT(lo0, hi1);
}

TEST(CutterBlade, StrokeOntoAnotherObjectCutsOnlyTheFirst) {
    StrokeWorld s;
    const size_t rightTriangles = s.triangles("Right");
    s.frame(true, {-1.5f, 0.8f, -1}); // Left
    s.frame(true, {-0.5f, 0.1f, -1}); // Left: the last point on it
    const glm::vec3 bOnLeft = s.blade->pointB;
    s.frame(true, {1.0f, -0.5f, -1}); // Right: ignored
    s.frame(true, {1.5f, -0.6f, -1});
    EXPECT_EQ(s.blade->target.get(), s.w.find("Left"));
    EXPECT_EQ(s.blade->pointB, bOnLeft);
    s.frame(false, {1.5f, -0.6f, -1});
    EXPECT_NE(pieceOf(s.w, "Left"), nullptr);
    EXPECT_EQ(pieceOf(s.w, "Right"), nullptr);
    EXPECT_EQ(s.triangles("Right"), rightTriangles);
}

TEST(CutterBlade, StrokesThatCutNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<bool, glm::vec3>> frames; // held, where; the last frame releases
        bool tapInLastFrame;
        const char* logged;
    };
    const Case cases[] = {
        {"press and release in one frame", {{false, {-1, 0.3f, -1}}}, true, nullptr},
        {"stroke over nothing",
         {{true, {5, 5, 0}}, {true, {6, 5, 0}}, {false, {6, 5, 0}}},
         false,
         nullptr},
        // Held still on one point: B = A, so the camera, A and B span no plane.
        {"held still",
         {{true, {-1, 0.8f, -1}}, {true, {-1, 0.8f, -1}}, {false, {-1, 0.8f, -1}}},
         false,
         "on one line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeWorld s;
        const size_t before = s.objects();
        for (size_t i = 0; i < c.frames.size(); ++i)
            s.frame(c.frames[i].first, c.frames[i].second,
                    c.tapInLastFrame && i + 1 == c.frames.size());
        EXPECT_EQ(s.objects(), before);
        EXPECT_EQ(pieceOf(s.w, "Left"), nullptr);
        if (c.logged) {
            EXPECT_TRUE(s.w.logged(c.logged));
        }
    }
}

TEST(CutterBlade, PressClearsThePreviousStroke) {
    StrokeWorld s;
    s.frame(true, {-1.5f, 0.8f, -1});
    s.frame(true, {-0.5f, 0.1f, -1});
    s.frame(false, {-0.5f, 0.1f, -1});
    ASSERT_NE(pieceOf(s.w, "Left"), nullptr);
    s.frame(true, {5, 5, 0}); // a new press over nothing
    EXPECT_FALSE(s.blade->target);
    EXPECT_EQ(s.blade->pointA, glm::vec3(0));
    EXPECT_EQ(s.blade->pointB, glm::vec3(0));
}

} // namespace
} // namespace jw
