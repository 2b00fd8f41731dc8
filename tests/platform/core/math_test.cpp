/*
 * Checks rotation conversion, parent and child transforms, and the seeded random generator. The
 * rotation and transform tests compare within small tolerances, since the results pass through
 * float trigonometry. The random test relies on generator state shared between calls, so it seeds
 * before each draw it wants to repeat.
 */
#include "platform/core/MathUtil.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

TEST(Math, EulerRoundTripsThroughQuaternions) {
    const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 5}, {80, 270, 180}, {0, 90, 0}};
    for (const glm::vec3 e : cases) {
        const glm::quat q = eulerToQuat(e);
        const glm::quat back = eulerToQuat(quatToEuler(q));
        // q and -q are the same rotation, hence the absolute dot product. Angles are not compared
        // directly, because different triples can name one rotation.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
    }
    // +90 about y turns forward (+z) into right (+x).
    EXPECT_NEAR((eulerToQuat({0, 90, 0}) * glm::vec3(0, 0, 1)).x, 1.0f, 1e-6f);
}

TEST(Math, TransformsComposeThroughParents) {
    TestWorld w;
    SceneObject* parent = SceneObject::Create("P");
    SceneObject* child = SceneObject::Create("C", &parent->transform());
    parent->transform().setPosition({1, 0, 0});
    parent->transform().setRotation(eulerToQuat({0, 90, 0}));
    parent->transform().setLocalScale({2, 2, 2});
    child->transform().setLocalPosition({0, 0, 1});
    const glm::vec3 p = child->transform().position();
    // Scale, then rotate, then translate: (0,0,1) becomes (0,0,2), turns to (2,0,0), and the
    // parent's position makes it (3,0,0).
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    child->transform().setPosition({0, 5, 0});
    EXPECT_NEAR(glm::length(child->transform().position() - glm::vec3(0, 5, 0)), 0, 1e-5f);
    // Re-parenting keeps the world pose by default.
    child->transform().SetParent(nullptr);
    EXPECT_NEAR(glm::length(child->transform().position() - glm::vec3(0, 5, 0)), 0, 1e-5f);
}

TEST(Random, RangesAndSeeding) {
    Random::InitState(42);
    const int a = Random::Range(0, 1000);
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 1000), a);
    for (int i = 0; i < 20000; ++i) {
        const int k = Random::Range(0, 6);
        ASSERT_TRUE(k >= 0 && k < 6); // exclusive max
        const float f = Random::Range(0.0f, 1.0f);
        ASSERT_TRUE(f >= 0 && f <= 1);
    }
    // An empty integer range gives back its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

} // namespace
} // namespace jw::test
