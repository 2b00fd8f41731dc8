#include "platform/slicer/MeshMeasure.h"
#include "platform/slicer/SliceShapes.h"

#include <gtest/gtest.h>

#include <numbers>

namespace jw {
namespace {

TEST(MeshMeasure, VolumeOfKnownSolids) {
    EXPECT_NEAR(meshVolume(shapes::makeBox({1, 2, 3}, {5, -7, 2})), 48.0, 1e-9);
    EXPECT_NEAR(meshVolume(shapes::inverted(shapes::makeBox({1, 1, 1}))), -8.0, 1e-9);
    EXPECT_NEAR(meshVolume(shapes::makePrism(shapes::lProfile(), 0, 2)), 6.0, 1e-9);
    // A fine sphere approaches 4/3 π r³ from below.
    const double v = meshVolume(shapes::makeUvSphere(2, 256, 128));
    const double ball = 4.0 / 3.0 * std::numbers::pi * 8;
    EXPECT_LT(v, ball);
    EXPECT_GT(v, 0.999 * ball);
}

TEST(MeshMeasure, ClosedManifoldNeedsEveryEdgeTwice) {
    EXPECT_TRUE(isClosedManifold(shapes::makeBox({1, 1, 1}), 1e-6));
    EXPECT_TRUE(isClosedManifold(shapes::makeTorus(2, 0.5f, 16, 8), 1e-6));
    EXPECT_FALSE(isClosedManifold(Mesh{}, 1e-6));

    Mesh open = shapes::makeBox({1, 1, 1});
    open.subMeshes[1].resize(open.subMeshes[1].size() - 3);
    EXPECT_FALSE(isClosedManifold(open, 1e-6));

    // A third triangle on an edge (a fin) is not a manifold either.
    Mesh fin = shapes::makeBox({1, 1, 1});
    const uint32_t tip = shapes::addVertex(fin, {3, 3, 3}, {0, 0, 1}, {0, 0});
    fin.subMeshes[0].insert(fin.subMeshes[0].end(),
                            {fin.subMeshes[0][0], fin.subMeshes[0][1], tip});
    EXPECT_FALSE(isClosedManifold(fin, 1e-6));

    // Seam copies a little apart join only when the weld distance covers the gap.
    Mesh shifted = shapes::makeBox({1, 1, 1});
    for (size_t v = 0; v < shifted.positions.size(); ++v)
        shifted.positions[v].x += 1e-4f * (v % 3);
    EXPECT_TRUE(isClosedManifold(shifted, 1e-3));
    EXPECT_FALSE(isClosedManifold(shifted, 1e-6));
}

} // namespace
} // namespace jw
