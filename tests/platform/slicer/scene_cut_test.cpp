// The cut of a scene object: which object gets which half, what the new piece carries, where it
// stands, and the material list rule. Geometry itself is MeshSlicerTest's business; here only
// enough of it is checked to know the plane reached the mesh in the right space.

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/slicer/MeshMeasure.h"
#include "platform/slicer/SliceShapes.h"
#include "platform/slicer/Slicer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

namespace jw {
namespace {

class CutProbe final : public Component {};

constexpr float kEps = 1e-4f;

// A car-like rig: "Car" (moved, turned) holding "Body", a 2 × 2 × 2 box stretched by a
// non-uniform local scale, tagged, with one extra component.
struct CutRig {
    test::TestWorld w;
    SceneObject* car = nullptr;
    SceneObject* body = nullptr;
    MaterialPtr red = Material::colored("Red", {1, 0, 0, 1});
    MaterialPtr cap = Material::colored("Cap", {1, 1, 0, 1});

    explicit CutRig(int subMeshes = 2) {
        w.load(
            R"({"objects":[{"id":1,"name":"Car","transform":{"position":[10,0,5],"rotation":[0,90,0]},
                   "children":[{"id":2,"name":"Body","tag":"CarMesh",
                                "transform":{"position":[0,1,0],"rotation":[0,0,30],"scale":[2,1,0.5]}}]}]})");
        car = w.find("Car");
        body = w.find("Car/Body");
        Mesh m = shapes::makeBox({1, 1, 1});
        if (subMeshes == 1) {
            for (size_t k = 1; k < m.subMeshes.size(); ++k)
                m.subMeshes[0].insert(m.subMeshes[0].end(), m.subMeshes[k].begin(),
                                      m.subMeshes[k].end());
            m.subMeshes.resize(1);
        }
        body->AddComponent<MeshFilter>()->setMesh(std::make_shared<Mesh>(std::move(m)));
        body->AddComponent<MeshRenderer>()->setMaterial(0, red);
        body->AddComponent<CutProbe>();
    }
    MeshRenderer& renderer(SceneObject* o) { return *o->GetComponent<MeshRenderer>(); }
    const Mesh& mesh(SceneObject* o) { return *o->GetComponent<MeshFilter>()->mesh(); }
};

// Signed distances of a piece's vertices, taken in the world, from the world plane.
std::pair<float, float> worldSpan(SceneObject* o, glm::vec3 anchor, glm::vec3 normal) {
    const glm::mat4 m = o->transform().localToWorldMatrix();
    const glm::vec3 n = glm::normalize(normal);
    float lo = 1e9f, hi = -1e9f;
    for (glm::vec3 p : o->GetComponent<MeshFilter>()->mesh()->positions) {
        const float d = glm::dot(glm::vec3(m * glm::vec4(p, 1)) - anchor, n);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

TEST(SceneCut, VictimKeepsItselfNewPieceCarriesOnlyTheOtherHalf) {
    CutRig r;
    r.renderer(r.body).castShadows = false;
    const glm::vec3 anchor = r.body->transform().position() + glm::vec3(0.3f, 0.1f, -0.2f);
    const glm::vec3 normal(1, 0.4f, 0.2f); // oblique and not unit length
    const double whole = meshVolume(r.mesh(r.body));

    auto pieces = Slicer::Cut(*r.body, anchor, normal, r.cap);
    ASSERT_EQ(pieces[0], r.body);
    ASSERT_NE(pieces[1], nullptr);
    SceneObject* other = pieces[1];

    // Element 0: still the victim, with everything it had.
    EXPECT_EQ(r.body->transform().parent(), &r.car->transform());
    EXPECT_EQ(r.body->tag(), "CarMesh");
    EXPECT_NE(r.body->GetComponent<CutProbe>(), nullptr);
    EXPECT_EQ(r.body->components().size(), 3u);

    // Element 1: a filter and a renderer, nothing else, posed like the victim under its parent.
    ASSERT_EQ(other->components().size(), 2u);
    EXPECT_NE(other->GetComponent<MeshFilter>(), nullptr);
    EXPECT_NE(other->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(other->transform().parent(), &r.car->transform());
    EXPECT_NEAR(glm::distance(other->transform().position(), r.body->transform().position()), 0,
                kEps);
    EXPECT_NEAR(std::abs(glm::dot(other->transform().rotation(), r.body->transform().rotation())),
                1, kEps);
    EXPECT_EQ(other->transform().localScale(), r.body->transform().localScale());
    EXPECT_FALSE(r.renderer(other).castShadows);
    EXPECT_EQ(other->tag(), "Untagged");

    // The plane is the world plane even under a turned parent and a stretched, turned victim:
    // element 0 lies wholly on the side opposite the normal, element 1 on the normal's side.
    auto [lo0, hi0] = worldSpan(r.body, anchor, normal);
    auto [lo1, hi1] = worldSpan(other, anchor, normal);
    EXPECT_LT(lo0, -0.1f);
    EXPECT_NEAR(hi0, 0, kEps);
    EXPECT_NEAR(lo1, 0, kEps);
    EXPECT_GT(hi1, 0.1f);

    // Both halves are closed solids that make up the whole.
    EXPECT_TRUE(isClosedManifold(r.mesh(r.body), 1e-5));
    EXPECT_TRUE(isClosedManifold(r.mesh(other), 1e-5));
    EXPECT_NEAR(meshVolume(r.mesh(r.body)) + meshVolume(r.mesh(other)), whole, 1e-4);
}

TEST(SceneCut, RootVictimsPieceIsARootOfTheSameScene) {
    CutRig r;
    r.body->transform().SetParent(nullptr);
    auto pieces = Slicer::Cut(*r.body, r.body->transform().position(), {0, 1, 0}, r.cap);
    ASSERT_NE(pieces[1], nullptr);
    EXPECT_EQ(pieces[1]->transform().parent(), nullptr);
    EXPECT_EQ(pieces[1]->scene(), r.body->scene());
    EXPECT_EQ(pieces[1]->transform().localScale(), glm::vec3(2, 1, 0.5f));
}

// The cap is appended unless the list already ends in a material of the cap's name; then the
// cap faces go into the last sub-mesh and the list is left alone.
TEST(SceneCut, MaterialListRule) {
    struct Case {
        const char* what;
        std::vector<std::string> before; // material names on the victim
        int subMeshes;
        std::vector<std::string> after;
        size_t capSubMesh;
    };
    const Case cases[] = {
        {"one material, cap appended", {"Red"}, 1, {"Red", "Cap"}, 1},
        {"last is another cap", {"Red", "Blue"}, 2, {"Red", "Blue", "Cap"}, 2},
        {"last already named like the cap", {"Red", "Cap"}, 2, {"Red", "Cap"}, 1},
        {"cap name earlier in the list only", {"Cap", "Red"}, 2, {"Cap", "Red", "Cap"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutRig r(c.subMeshes);
        MeshRenderer& mr = r.renderer(r.body);
        mr.materials.clear();
        // A same-named material that is a different object still counts as the cap.
        for (size_t i = 0; i < c.before.size(); ++i)
            mr.setMaterial(i, Material::colored(c.before[i], {0.5f, 0.5f, 0.5f, 1}));

        auto pieces = Slicer::Cut(*r.body, r.body->transform().position(), {1, 0, 0}, r.cap);
        ASSERT_NE(pieces[1], nullptr);
        for (SceneObject* piece : pieces) {
            const MeshRenderer& pr = r.renderer(piece);
            ASSERT_EQ(pr.materials.size(), c.after.size());
            for (size_t i = 0; i < c.after.size(); ++i)
                EXPECT_EQ(pr.materials[i]->name, c.after[i]) << i;
            if (c.after.size() > c.before.size()) {
                EXPECT_EQ(pr.materials.back().get(), r.cap.get());
            }
            const Mesh& m = r.mesh(piece);
            ASSERT_EQ(m.subMeshes.size(), c.after.size());
            // Closed means the cap is there; with the list unchanged it can only have joined
            // the last sub-mesh, with a cap appended it is the new last one.
            EXPECT_TRUE(isClosedManifold(m, 1e-5));
            EXPECT_FALSE(m.subMeshes[c.capSubMesh].empty());
        }
    }
}

TEST(SceneCut, MissStillGivesTwoPieces) {
    CutRig r;
    const double whole = meshVolume(r.mesh(r.body));
    // Plane far beyond the box on the normal's side: the victim keeps it all.
    auto pieces = Slicer::Cut(*r.body, r.body->transform().position() + glm::vec3(50, 0, 0),
                              {1, 0, 0}, r.cap);
    ASSERT_EQ(pieces[0], r.body);
    ASSERT_NE(pieces[1], nullptr);
    EXPECT_NEAR(meshVolume(r.mesh(r.body)), whole, 1e-4);
    EXPECT_EQ(r.mesh(pieces[1]).triangleCount(), 0u);

    // A zero normal defines no plane: a miss as well.
    auto again = Slicer::Cut(*r.body, r.body->transform().position(), glm::vec3(0), r.cap);
    ASSERT_NE(again[1], nullptr);
    EXPECT_EQ(r.mesh(again[1]).triangleCount(), 0u);
}

TEST(SceneCut, ObjectWithoutMeshIsLeftWholeAndReportedOnce) {
    test::TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"Bare"},
                          {"id":2,"name":"NoRenderer","components":[{"type":"MeshFilter","primitive":"box"}]},
                          {"id":3,"name":"EmptyFilter","components":[{"type":"MeshFilter"},{"type":"MeshRenderer"}]}]})");
    MaterialPtr cap = Material::colored("Cap", {1, 1, 0, 1});
    for (const char* name : {"Bare", "NoRenderer", "EmptyFilter"}) {
        SCOPED_TRACE(name);
        SceneObject* o = w.find(name);
        const size_t before = o->scene()->objectCount();
        const size_t components = o->components().size();
        auto pieces = Slicer::Cut(*o, {0, 0, 0}, {1, 0, 0}, *cap);
        EXPECT_EQ(pieces[0], nullptr);
        EXPECT_EQ(pieces[1], nullptr);
        EXPECT_EQ(o->scene()->objectCount(), before);
        EXPECT_EQ(o->components().size(), components);
        EXPECT_TRUE(w.logged(std::string("Slicer: ") + name));
    }
    const size_t lines = Log::lines().size();
    Slicer::Cut(*w.find("Bare"), {0, 0, 0}, {1, 0, 0}, *cap);
    EXPECT_EQ(Log::lines().size(), lines);
}

TEST(SceneCut, BoxPrimitiveIsNotEditedInPlace) {
    test::TestWorld w;
    w.load(
        R"({"objects":[{"id":1,"name":"A","components":[{"type":"MeshFilter","primitive":"box"},{"type":"MeshRenderer"}]},
                          {"id":2,"name":"B","components":[{"type":"MeshFilter","primitive":"box"},{"type":"MeshRenderer"}]}]})");
    const MeshPtr shared = w.get<MeshFilter>("B")->mesh();
    const size_t triangles = shared->triangleCount();
    auto pieces =
        Slicer::Cut(*w.find("A"), {0, 0, 0}, {0, 0, 1}, *Material::colored("Cap", {1, 1, 1, 1}));
    ASSERT_NE(pieces[1], nullptr);
    EXPECT_EQ(w.get<MeshFilter>("B")->mesh(), shared);
    EXPECT_EQ(shared->triangleCount(), triangles);
    EXPECT_NE(w.get<MeshFilter>("A")->mesh(), shared);
}

} // namespace
} // namespace jw
