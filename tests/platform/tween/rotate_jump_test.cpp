// Rotation modes and the jump arc, against orientations and heights worked out by hand.

#include "support/TestWorld.h"

#include "platform/core/SceneObject.h"
#include "platform/tween/Tween.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace jw::test {
namespace {

glm::quat axisAngle(float deg, glm::vec3 axis) {
    return glm::angleAxis(glm::radians(deg), axis);
}

void expectSameRotation(glm::quat a, glm::quat b) {
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1, 1e-5)
        << "got euler " << quatToEuler(a).x << " " << quatToEuler(a).y << " " << quatToEuler(a).z
        << ", want " << quatToEuler(b).x << " " << quatToEuler(b).y << " " << quatToEuler(b).z;
}

TEST(RotateTween, FourModesInWorldAndLocalSpace) {
    const glm::vec3 Y(0, 1, 0);
    const glm::quat rolled = eulerToQuat({0, 0, 90}); // the object's own y axis points along -x
    struct Case {
        const char* name;
        bool local;
        RotateMode mode;
        glm::quat start;
        glm::vec3 end;
        glm::quat half, last;
    };
    const glm::quat id(1, 0, 0, 0);
    // clang-format off
    const Case cases[] = {
        // Shortest way from 350 to 10 crosses 0; beyond 360 takes the raw -340 through 180.
        {"fast",   false, RotateMode::Fast,          eulerToQuat({0, 350, 0}), {0, 10, 0}, eulerToQuat({0, 0, 0}),   eulerToQuat({0, 10, 0})},
        {"beyond", false, RotateMode::FastBeyond360, eulerToQuat({0, 350, 0}), {0, 10, 0}, eulerToQuat({0, 180, 0}), eulerToQuat({0, 10, 0})},
        // 540 is 180 the short way, one and a half turns the long way.
        {"fast 540",   false, RotateMode::Fast,          id, {0, 540, 0}, eulerToQuat({0, 90, 0}),  eulerToQuat({0, 180, 0})},
        {"beyond 540", false, RotateMode::FastBeyond360, id, {0, 540, 0}, eulerToQuat({0, 270, 0}), eulerToQuat({0, 180, 0})},
        // Added about the fixed y axis (on the left) or the rolled object's own y (on the right).
        {"world add",     false, RotateMode::WorldAxisAdd, rolled, {0, 90, 0},  axisAngle(45, Y) * rolled,  axisAngle(90, Y) * rolled},
        {"local add",     false, RotateMode::LocalAxisAdd, rolled, {0, 90, 0},  rolled * axisAngle(45, Y),  rolled * axisAngle(90, Y)},
        {"local add 360", false, RotateMode::LocalAxisAdd, rolled, {0, 360, 0}, rolled * axisAngle(180, Y), rolled},
        // The same, on the local rotation of a child of a tilted parent.
        {"local fast",      true, RotateMode::Fast,          eulerToQuat({0, 350, 0}), {0, 10, 0}, eulerToQuat({0, 0, 0}),   eulerToQuat({0, 10, 0})},
        {"local beyond",    true, RotateMode::FastBeyond360, eulerToQuat({0, 350, 0}), {0, 10, 0}, eulerToQuat({0, 180, 0}), eulerToQuat({0, 10, 0})},
        {"local world add", true, RotateMode::WorldAxisAdd,  rolled, {0, 90, 0}, axisAngle(45, Y) * rolled, axisAngle(90, Y) * rolled},
        {"local local add", true, RotateMode::LocalAxisAdd,  rolled, {0, 90, 0}, rolled * axisAngle(45, Y), rolled * axisAngle(90, Y)},
    };
    // clang-format on
    TestWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* parent = SceneObject::Create("Parent");
        parent->transform().setEulerAngles({30, 0, 0});
        SceneObject* o = SceneObject::Create("O", &parent->transform());
        Transform& t = o->transform();
        if (c.local)
            t.setLocalRotation(c.start);
        else
            t.setRotation(c.start);
        auto read = [&] { return c.local ? t.localRotation() : t.rotation(); };
        if (c.local)
            Tweens::LocalRotate(t, c.end, 1, c.mode).SetEase(Ease::Linear);
        else
            Tweens::Rotate(t, c.end, 1, c.mode).SetEase(Ease::Linear);
        w.frames(30);
        expectSameRotation(read(), c.half);
        w.frames(30);
        expectSameRotation(read(), c.last);
        EXPECT_EQ(Tweens::ActiveCount(), 0u);
        Destroy(parent);
        w.frame();
    }
}

TEST(RotateTween, IncrementalLoopsKeepTurning) {
    TestWorld w;
    SceneObject* o = SceneObject::Create("Blade");
    Tweens::Rotate(o->transform(), {0, 0, 120}, 1, RotateMode::LocalAxisAdd)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
    w.seconds(2.5); // 2.5 turns of 120 degrees
    expectSameRotation(o->transform().rotation(), eulerToQuat({0, 0, 300}));
}

TEST(JumpTween, ArcApexAndLanding) {
    struct Sample {
        int frame; // of 60 per second; the jump lasts 1 s
        glm::vec3 pos;
    };
    struct Case {
        const char* name;
        glm::vec3 start, end;
        float height;
        int jumps;
        Ease ease;
        std::vector<Sample> samples;
    };
    // clang-format off
    const Case cases[] = {
        // Level ground: the arc tops out at the height halfway, out-quad up and mirrored down.
        {"one jump", {0, 0, 0}, {0, 0, 4}, 2, 1, Ease::Unset,
         {{15, {0, 1.5f, 1}}, {30, {0, 2, 2}}, {45, {0, 1.5f, 3}}, {60, {0, 0, 4}}}},
        // Down by one: the drop closes with out-quad over the whole jump, under the arc.
        {"jump down", {0, 1, 0}, {2, 0, 4}, 2, 1, Ease::Unset,
         {{15, {0.5f, 1 - 0.4375f + 1.5f, 1}}, {30, {1, 1 - 0.75f + 2, 2}}, {60, {2, 0, 4}}}},
        // Two hops: the first lands halfway.
        {"two jumps", {0, 0, 0}, {0, 0, 4}, 1, 2, Ease::Unset,
         {{8, {0, 0.7822222f, 0.5333333f}}, {15, {0, 1, 1}}, {30, {0, 0, 2}}, {45, {0, 1, 3}}, {60, {0, 0, 4}}}},
        // An ease bends the jump's own clock: halfway in time is a quarter of the way.
        {"eased", {0, 0, 0}, {0, 0, 4}, 2, 1, Ease::InQuad, {{30, {0, 1.5f, 1}}, {60, {0, 0, 4}}}},
    };
    // clang-format on
    TestWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = SceneObject::Create("Chiken");
        o->transform().setPosition(c.start);
        int landed = 0;
        Tweens::Jump(o->transform(), c.end, c.height, c.jumps, 1).SetEase(c.ease).OnComplete([&] {
            ++landed;
        });
        int at = 0;
        for (const Sample& s : c.samples) {
            w.frames(s.frame - at);
            at = s.frame;
            const glm::vec3 p = o->transform().position();
            EXPECT_NEAR(p.x, s.pos.x, 1e-4) << "frame " << s.frame;
            EXPECT_NEAR(p.y, s.pos.y, 1e-4) << "frame " << s.frame;
            EXPECT_NEAR(p.z, s.pos.z, 1e-4) << "frame " << s.frame;
        }
        EXPECT_EQ(landed, 1);
        EXPECT_EQ(o->transform().position(), c.end);
        Destroy(o);
        w.frame();
    }
}

} // namespace
} // namespace jw::test
