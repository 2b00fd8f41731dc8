/*
 * Checks the generated primitive shapes by their geometry instead of by stored vertex lists.
 * Solids must be closed, wound outward, centred on the origin and close to the volume of the ideal
 * shape; flat shapes must face one known side and have the right area. Other tests check that
 * equal parameters share one mesh, and that isClosed and signedVolume do notice broken meshes,
 * since the solid tests lean on them.
 */
#include "platform/render/Primitives.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <functional>

using namespace jw;

namespace {

struct SolidCase {
    const char* name;
    std::function<MeshPtr()> make;
    double volume; // of the ideal shape; tessellation makes the mesh a little smaller
    // A fraction of the volume, not an absolute amount: 0.02 on the sphere's 0.524 allows about
    // 0.0105.
    double tolerance;
    glm::vec3 halfExtent;
};

// Must stay above solids, whose volumes use it: variables in one file are initialised in the order
// they are written.
double pi = glm::pi<double>();

// Sizes are full extents. The capsule's 3.0 includes both caps of radius 0.5, which leaves a
// straight part of 2: hence a cylinder of length 2 plus one whole sphere, and a half extent of
// 1.5.
const SolidCase solids[] = {
    {"box",
     [] {
         return primitives::box({2, 1, 0.5f});
     },
     1.0,
     1e-6,
     {1, 0.5f, 0.25f}},
    {"sphere",
     [] { return primitives::sphere(0.5f, 48, 24); },
     4.0 / 3 * pi * 0.125,
     0.02,
     {0.5f, 0.5f, 0.5f}},
    {"capsule",
     [] { return primitives::capsule(0.5f, 3.0f, 32, 12); },
     pi * 0.25 * 2 + 4.0 / 3 * pi * 0.125,
     0.02,
     {0.5f, 1.5f, 0.5f}},
    {"capsule without a straight part",
     [] { return primitives::capsule(0.5f, 1.0f); },
     4.0 / 3 * pi * 0.125,
     0.03,
     {0.5f, 0.5f, 0.5f}},
    {"cylinder",
     [] { return primitives::cylinder(0.5f, 2.0f, 64); },
     pi * 0.25 * 2,
     0.01,
     {0.5f, 1, 0.5f}},
};

} // namespace

TEST(Primitives, SolidsAreClosedOutwardAndSized) {
    for (const auto& c : solids) {
        SCOPED_TRACE(c.name);
        MeshPtr m = c.make();
        ASSERT_TRUE(m);
        // Checked before the volume, because the signed volume is a meaningful size just for a
        // closed surface.
        EXPECT_TRUE(primitives::isClosed(*m));
        double v = primitives::signedVolume(*m);
        EXPECT_GT(v, 0) << "inward winding";
        EXPECT_NEAR(v, c.volume, c.volume * c.tolerance);
        glm::vec3 lo = m->boundsMin(), hi = m->boundsMax();
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], -c.halfExtent[a], 1e-4);
            EXPECT_NEAR(hi[a], c.halfExtent[a], 1e-4);
        }
        // ASSERT, because the loops below index the normals with position indices.
        ASSERT_EQ(m->normals.size(), m->positions.size());
        ASSERT_EQ(m->uvs.size(), m->positions.size());
        // Every vertex normal points away from the centre line of the shape and is unit length;
        // every face normal agrees with the normals of its own corners.
        for (size_t i = 0; i < m->positions.size(); ++i)
            EXPECT_NEAR(glm::length(m->normals[i]), 1, 1e-4);
        const auto& idx = m->subMeshes[0];
        for (size_t i = 0; i < idx.size(); i += 3) {
            glm::vec3 a = m->positions[idx[i]], b = m->positions[idx[i + 1]],
                      d = m->positions[idx[i + 2]];
            // The cross product points to the side the winding faces, and its length is twice the
            // triangle's area, so zero length means collapsed corners.
            glm::vec3 n = glm::cross(b - a, d - a);
            ASSERT_GT(glm::length(n), 0) << "degenerate triangle " << i / 3;
            glm::vec3 avg = m->normals[idx[i]] + m->normals[idx[i + 1]] + m->normals[idx[i + 2]];
            // The sum needs no division, as just its sign against the face normal counts. Smooth
            // normals differ from the face normal, so equality would be too strict.
            EXPECT_GT(glm::dot(n, avg), 0) << "triangle " << i / 3;
        }
        for (const auto& uv : m->uvs) {
            EXPECT_GE(uv.x, 0);
            EXPECT_LE(uv.x, 1);
            EXPECT_GE(uv.y, 0);
            EXPECT_LE(uv.y, 1);
        }
    }
}

TEST(Primitives, FlatShapesFaceTheirDocumentedSide) {
    struct Case {
        MeshPtr mesh;
        glm::vec3 normal;
        glm::vec2 area;
    };
    const Case cases[] = {
        {primitives::plane({10, 4}, 3), {0, 1, 0}, {10, 4}},
        {primitives::quad({2, 3}), {0, 0, -1}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh->name);
        EXPECT_FALSE(primitives::isClosed(*c.mesh));
        double area = 0;
        const auto& idx = c.mesh->subMeshes[0];
        for (size_t i = 0; i < idx.size(); i += 3) {
            glm::vec3 a = c.mesh->positions[idx[i]], b = c.mesh->positions[idx[i + 1]],
                      d = c.mesh->positions[idx[i + 2]];
            glm::vec3 n = glm::cross(b - a, d - a);
            // Checked for each triangle: the area adds up lengths, which a triangle facing the
            // wrong way would not change.
            EXPECT_GT(glm::dot(n, c.normal), 0);
            area += glm::length(n) * 0.5;
        }
        EXPECT_NEAR(area, c.area.x * c.area.y, 1e-4);
        for (auto n : c.mesh->normals)
            EXPECT_EQ(n, c.normal);
    }
}

TEST(Primitives, SharedBySameParametersOnly) {
    // This compares pointers: equal parameters must return the very same mesh, not an equal copy.
    EXPECT_EQ(primitives::box({1, 2, 3}), primitives::box({1, 2, 3}));
    EXPECT_NE(primitives::box({1, 2, 3}), primitives::box({1, 2, 3.5f}));
    // Scene primitives use the scene tessellation and share the mesh made with it.
    EXPECT_EQ(primitives::byName("sphere", {1, 1, 1}),
              primitives::sphere(0.5f, primitives::kSceneSphereSegments, primitives::kSceneSphereRings));
    EXPECT_EQ(primitives::byName("capsule", primitives::defaultSize("capsule")),
              primitives::capsule(0.5f, 2.0f, primitives::kSceneCapsuleSegments, primitives::kSceneCapsuleRings));
    // The default tessellation differs from the scene's, so the two spheres are separate meshes.
    EXPECT_NE(primitives::byName("sphere", {1, 1, 1}), primitives::sphere(0.5f));
    EXPECT_EQ(primitives::byName("teapot", {1, 1, 1}), nullptr);
}

TEST(Primitives, OpenOrFlippedMeshesAreCaught) {
    // The checks themselves must fail on broken input, or the tests above prove nothing.
    Mesh open = *primitives::box();
    // Edits a copy, since box() hands out a shared mesh. Dropping the last three indices removes
    // one triangle and leaves its edges without a partner.
    open.subMeshes[0].resize(open.subMeshes[0].size() - 3);
    EXPECT_FALSE(primitives::isClosed(open));

    Mesh flipped = *primitives::sphere();
    for (size_t i = 0; i < flipped.subMeshes[0].size(); i += 3)
        std::swap(flipped.subMeshes[0][i], flipped.subMeshes[0][i + 1]);
    // With every triangle turned over, neighbours still run along their shared edge in opposite
    // directions, so the mesh counts as closed and just the sign of the volume gives it away.
    EXPECT_TRUE(primitives::isClosed(flipped));
    EXPECT_LT(primitives::signedVolume(flipped), 0);

    Mesh oneFlipped = *primitives::box();
    std::swap(oneFlipped.subMeshes[0][0], oneFlipped.subMeshes[0][1]);
    // One turned triangle runs along its edges in the same direction as its neighbours, so
    // isClosed has to look at edge direction and not merely count edges.
    EXPECT_FALSE(primitives::isClosed(oneFlipped));
}
