// Tweens in a running engine: timing, clocks, loops, kills, callbacks and dead targets. Every
// expectation is worked out from the frame count (60 frames of 1/60 s per second) and the curve.

#include "support/TestWorld.h"

#include "platform/core/SceneObject.h"
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <functional>

namespace jw::test {
namespace {

// A component whose Update runs whatever the test hands it, and a field to tween.
class TweenProbe : public Component {
public:
    float value = 0;
    // May be left empty, and most tests here never set it, so Update has to check before calling:
    // invoking an empty std::function throws.
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

// GoogleTest builds a new fixture object for each TEST_F, so every test starts with its own
// TestWorld. Time advances only when a test calls w.frame, w.frames or w.seconds, which is why
// expected values can be derived from a count of frames.
class Tweening : public ::testing::Test {
protected:
    TestWorld w;
    SceneObject* make(const char* name, glm::vec3 pos = glm::vec3(0)) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().setPosition(pos);
        return o;
    }
    // The curve of a tween on which SetEase was not called. It goes through evaluateEase, so these
    // tests check the timeline and leave the curve's own shape to the ease tests. At 0.5 it gives
    // 1 - 0.5 * 0.5 = 0.75.
    static float outQuad(float t) { return evaluateEase(Ease::OutQuad, t); }
};

void expectVec(glm::vec3 a, glm::vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Every kind of value through one timeline: halfway at start + change * ease(0.5) on the axes it
// owns (the others untouched), exactly the end value and one callback at the end. The object is
// the child of a moved and scaled parent, so world and local values differ.
TEST_F(Tweening, EveryValueKindFollowsTheDefaultEaseToItsEnd) {
    using Obj = SceneObject;
    // Static so that the lambdas with an empty capture list below can still name them. They
    // outlive each round of the loop, and k.set gives them their start value before the tween is
    // made.
    static float field = 0;
    static glm::vec3 vec{0};
    struct Kind {
        const char* name;
        std::function<void(Obj&, glm::vec3)> set;
        std::function<glm::vec3(Obj&)> read;
        std::function<Tween(Obj&, glm::vec3)> start;
        glm::vec3 from, to;
        // Bit mask of the axes the tween owns: 1 is x, 2 is y, 4 is z, and the default 7 is all
        // three. The scalar kinds use 1 because their value travels in x.
        int axes = 7;
    };
    auto probe = [](Obj& o) { return o.GetComponent<TweenProbe>(); };
    const Kind kinds[] = {
        {"Move",
         [](Obj& o, glm::vec3 v) { o.transform().setPosition(v); },
         [](Obj& o) { return o.transform().position(); },
         [](Obj& o, glm::vec3 e) { return Tweens::Move(o.transform(), e, 1); },
         {1, 2, 3},
         {5, -2, 9}},
        {"MoveZ",
         [](Obj& o, glm::vec3 v) { o.transform().setPosition(v); },
         [](Obj& o) { return o.transform().position(); },
         [](Obj& o, glm::vec3 e) { return Tweens::MoveZ(o.transform(), e.z, 1); },
         {3, 3, 0},
         {0, 0, -8},
         4},
        {"LocalMove",
         [](Obj& o, glm::vec3 v) { o.transform().setLocalPosition(v); },
         [](Obj& o) { return o.transform().localPosition(); },
         [](Obj& o, glm::vec3 e) { return Tweens::LocalMove(o.transform(), e, 1); },
         {0, 0, 0},
         {0, 4, 0}},
        {"LocalMoveX",
         [](Obj& o, glm::vec3 v) { o.transform().setLocalPosition(v); },
         [](Obj& o) { return o.transform().localPosition(); },
         [](Obj& o, glm::vec3 e) { return Tweens::LocalMoveX(o.transform(), e.x, 1); },
         {2, 7, 7},
         {6, 0, 0},
         1},
        {"Scale",
         [](Obj& o, glm::vec3 v) { o.transform().setLocalScale(v); },
         [](Obj& o) { return o.transform().localScale(); },
         [](Obj& o, glm::vec3 e) { return Tweens::Scale(o.transform(), e, 1); },
         {1, 1, 1},
         {0.5f, 2, 1}},
        {"Float field",
         [&](Obj& o, glm::vec3 v) { probe(o)->value = v.x; },
         [&](Obj& o) { return glm::vec3(probe(o)->value, 0, 0); },
         [&](Obj& o, glm::vec3 e) { return Tweens::Float(*probe(o), &TweenProbe::value, e.x, 1); },
         {3, 0, 0},
         {0, 0, 0},
         1},
        {"Float getter/setter",
         [](Obj&, glm::vec3 v) { field = v.x; },
         [](Obj&) { return glm::vec3(field, 0, 0); },
         [](Obj&, glm::vec3 e) {
             return Tweens::To([] { return field; }, [](float v) { field = v; }, e.x, 1);
         },
         {10, 0, 0},
         {-10, 0, 0},
         1},
        {"Vec3 getter/setter",
         [](Obj&, glm::vec3 v) { vec = v; },
         [](Obj&) { return vec; },
         [](Obj&, glm::vec3 e) {
             return Tweens::To([] { return vec; }, [](glm::vec3 v) { vec = v; }, e, 1);
         },
         {1, 1, 1},
         {3, 5, -1}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // The parent gets its offset, scale and quarter turn before k.set runs, because the
        // world-space kinds write a world position that must be converted through the final parent
        // transform.
        SceneObject* parent = make("Parent", {10, 0, 0});
        parent->transform().setLocalScale(glm::vec3(2));
        parent->transform().setEulerAngles({0, 90, 0});
        SceneObject* o = SceneObject::Create("O", &parent->transform());
        // Must come before k.set: the float field kind looks the probe up and writes through the
        // pointer at once.
        o->AddComponent<TweenProbe>();
        k.set(*o, k.from);
        // Both expectations begin as the start value, so an axis outside the mask is expected to
        // stay where it was. For MoveZ from (3, 3, 0) to z = -8, halfway is (3, 3, -6), since 0 +
        // (-8 - 0) * 0.75 = -6, and the end is (3, 3, -8).
        glm::vec3 half = k.from, end = k.from;
        for (int a = 0; a < 3; ++a)
            if (k.axes & (1 << a)) {
                half[a] = k.from[a] + (k.to[a] - k.from[a]) * outQuad(0.5f);
                end[a] = k.to[a];
            }
        int done = 0;
        Tween t = k.start(*o, k.to).OnComplete([&] { ++done; });
        w.frames(30);
        expectVec(k.read(*o), half);
        EXPECT_TRUE(t.IsActive());
        EXPECT_EQ(done, 0);
        w.frames(30);
        expectVec(k.read(*o), end, 1e-4f); // world values pass through the parent: float noise
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(t.IsActive());
        // Runs on past the end to show that the completion callback is not called a second time.
        w.frames(5);
        EXPECT_EQ(done, 1);
        Destroy(parent);
        w.frame();
    }
}

TEST_F(Tweening, StartValueIsReadWhenTheDelayEnds) {
    SceneObject* a = make("A");
    int done = 0;
    // The delay takes 30 frames and the run another 60. The object is moved to x = 4 in the middle
    // of the delay, so the halfway value tells when the start was read: 4 + (10 - 4) * 0.5 = 7,
    // whereas a start captured at creation would give 5.
    Tween t = Tweens::Move(a->transform(), {10, 0, 0}, 1)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.5f)
                  .OnComplete([&] { ++done; });
    w.frames(15);
    a->transform().setPosition({4, 0, 0}); // moved by someone else while the tween waits
    w.frames(15);
    EXPECT_EQ(a->transform().position().x, 4); // nothing written during the delay
    EXPECT_NEAR(t.Elapsed(), 0, 1e-4);
    w.frames(30); // half of the run: from 4 towards 10
    EXPECT_NEAR(a->transform().position().x, 7, 1e-4);
    w.frames(30);
    // Compared exactly: the last update has to write the end value itself, not a sum that lands
    // near it.
    EXPECT_EQ(a->transform().position().x, 10);
    EXPECT_EQ(done, 1);
}

TEST_F(Tweening, ZeroDurationCompletesOnItsFirstUpdate) {
    SceneObject* a = make("A", {1, 1, 1});
    int done = 0;
    Tweens::Scale(a->transform(), 3, 0).OnComplete([&] { ++done; });
    // Even with no duration nothing may finish inside Scale, because OnComplete is chained on only
    // after Scale has returned and the callback would be missed.
    EXPECT_EQ(done, 0);
    w.frame();
    EXPECT_EQ(a->transform().localScale(), glm::vec3(3));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

// An elastic tween nobody tuned swings like the textbook curve: 1.25 of the change at a tenth of
// its duration, not the 1.85 that the back curve's overshoot would give as an amplitude.
TEST_F(Tweening, UntunedElasticFollowsTheTextbookCurve) {
    SceneObject* a = make("A");
    Tweens::Move(a->transform(), glm::vec3(1, 0, 0), 1).SetEase(Ease::OutElastic);
    // Six frames are 0.1 s, a tenth of the one second duration.
    w.frames(6);
    EXPECT_NEAR(a->transform().position().x, 1.25f, 1e-3f);
}

TEST_F(Tweening, TweensMadeInUpdateAdvanceTheSameFrame) {
    SceneObject* a = make("A");
    auto* probe = a->AddComponent<TweenProbe>();
    Tween t;
    // Each run of this callback makes another tween, so the loop below stops as soon as one is
    // active and the callback is then cleared. The loop allows up to three frames for the probe's
    // first Update to arrive.
    probe->onUpdate = [&] { t = Tweens::LocalMoveX(a->transform(), 6, 1).SetEase(Ease::Linear); };
    for (int i = 0; i < 3 && !t.IsActive(); ++i)
        w.frame();
    probe->onUpdate = nullptr;
    ASSERT_TRUE(t.IsActive());
    // One frame has already been counted although the tween was born during that frame's Update.
    // The linear move has therefore covered 6 / 60 = 0.1.
    EXPECT_NEAR(t.Elapsed(), 1 / 60.0, 1e-6);
    EXPECT_NEAR(a->transform().localPosition().x, 0.1f, 1e-5);
}

TEST_F(Tweening, ScaledTimeSlowsAndRealTimeDoesNot) {
    SceneObject* a = make("A");
    SceneObject* b = make("B");
    int doneA = 0, doneB = 0;
    Tweens::MoveX(a->transform(), 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
    // SetUpdate(true) puts this tween on real time, while the one on A follows the time scale.
    Tweens::MoveX(b->transform(), 10, 1).SetEase(Ease::Linear).SetUpdate(true).OnComplete([&] {
        ++doneB;
    });
    w.setTimeScale(0.2f);
    w.seconds(1);
    EXPECT_NEAR(a->transform().position().x, 2, 1e-4); // 0.2 s of game time
    EXPECT_EQ(b->transform().position().x, 10);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1);
    w.setTimeScale(0); // paused: scaled tweens hold
    w.seconds(1);
    EXPECT_NEAR(a->transform().position().x, 2, 1e-4);
    w.setTimeScale(1);
    // A has used 0.2 s of its second and the pause added nothing, so it needs 0.8 s more. Running
    // 0.9 s takes it past its end, where it must hold exactly 10.
    w.seconds(0.9);
    EXPECT_EQ(a->transform().position().x, 10);
    EXPECT_EQ(doneA, 1);
}

TEST_F(Tweening, LoopsRestartYoyoAndIncrement) {
    struct Case {
        LoopType type;
        // With a linear ease from 0 to 10, a quarter of a loop is 2.5. Yoyo plays the second loop
        // backwards, 10 - 2.5 = 7.5, and with three loops finishes on a forward one at 10.
        // Incremental starts each loop where the last ended, giving 2.5, 12.5 and 22.5, and
        // finishes at 30.
        float at[3]; // value a quarter into each of the three loops
        float end;
    };
    const Case cases[] = {
        {LoopType::Restart, {2.5f, 2.5f, 2.5f}, 10},
        {LoopType::Yoyo, {2.5f, 7.5f, 2.5f}, 10},
        {LoopType::Incremental, {2.5f, 12.5f, 22.5f}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        SceneObject* a = make("A");
        int done = 0;
        Tween t = Tweens::MoveX(a->transform(), 10, 1)
                      .SetEase(Ease::Linear)
                      .SetLoops(3, c.type)
                      .OnComplete([&] { ++done; });
        // A quarter of a loop first, then whole loops of 60 frames, so each check falls at the
        // same phase. The last step reaches frame 195, which is 15 past the end at frame 180.
        w.frames(15);
        for (int loop = 0; loop < 3; ++loop) {
            EXPECT_NEAR(a->transform().position().x, c.at[loop], 1e-3) << "loop " << loop;
            EXPECT_EQ(t.CompletedLoops(), loop);
            w.frames(60);
        }
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(t.IsActive());
        w.frames(15);
        EXPECT_NEAR(a->transform().position().x, c.end, 1e-5);
        EXPECT_EQ(done, 1);
        Destroy(a);
    }

    SceneObject* b = make("B");
    int done = 0;
    Tween forever =
        Tweens::MoveX(b->transform(), 1, 0.25f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
            ++done;
        });
    // Ten seconds hold 10 / 0.25 = 40 loops. With -1 loops there is no last one, so the completion
    // callback does not run however many loops are counted.
    w.seconds(10);
    EXPECT_TRUE(forever.IsActive());
    EXPECT_EQ(forever.CompletedLoops(), 40);
    EXPECT_EQ(done, 0);
}

TEST_F(Tweening, KillStopsOrCompletes) {
    struct Case {
        bool complete;
        float x; // after the kill
        int callbacks;
    };
    // After 30 of 60 linear frames x is 5. A plain kill leaves it there without a callback, and a
    // completing kill jumps to 10 and calls back once.
    for (const Case& c : {Case{false, 5, 0}, Case{true, 10, 1}}) {
        for (bool byTarget : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "complete " << c.complete << " by target " << byTarget);
            SceneObject* a = make("A");
            SceneObject* other = make("Other");
            int done = 0, otherDone = 0;
            Tween t = Tweens::MoveX(a->transform(), 10, 1).SetEase(Ease::Linear).OnComplete([&] {
                ++done;
            });
            Tweens::Scale(a->transform(), 2, 1).SetEase(Ease::Linear);
            Tweens::MoveX(other->transform(), 10, 1).OnComplete([&] { ++otherDone; });
            w.frames(30);
            if (byTarget)
                EXPECT_EQ(Tweens::Kill(a->transform(), c.complete), 2);
            else
                t.Kill(c.complete);
            EXPECT_NEAR(a->transform().position().x, c.x, 1e-4);
            EXPECT_EQ(done, c.callbacks);
            EXPECT_FALSE(t.IsActive());
            EXPECT_EQ(Tweens::ActiveCount(&a->transform()), byTarget ? 0u : 1u);
            // 30 + 40 frames exceed the 60 that the tween on Other needs, so it has completed by
            // its own clock.
            w.frames(40);
            EXPECT_NEAR(a->transform().position().x, c.x, 1e-4); // nothing moves it any more
            EXPECT_EQ(done, c.callbacks);
            EXPECT_EQ(otherDone, 1); // other targets are left alone
            t.Kill(true);            // a dead handle is ignored
            EXPECT_EQ(done, c.callbacks);
            Tweens::KillAll();
            Destroy(a);
            Destroy(other);
        }
    }
}

TEST_F(Tweening, CompletingATweenStillInItsDelayReadsItsStartFirst) {
    SceneObject* a = make("A", {2, 0, 0});
    Tween t = Tweens::Rotate(a->transform(), {0, 90, 0}, 1).SetDelay(5);
    w.frames(3);
    t.Complete();
    // The absolute value matters because q and -q are the same rotation.
    EXPECT_NEAR(glm::abs(glm::dot(a->transform().rotation(), eulerToQuat({0, 90, 0}))), 1, 1e-6);
    EXPECT_EQ(a->transform().position(), glm::vec3(2, 0, 0));
}

TEST_F(Tweening, DestroyedTargetsEndSilently) {
    SceneObject* a = make("A");
    SceneObject* b = make("B");
    auto* probe = b->AddComponent<TweenProbe>();
    // Kept as a plain address so that Kill can be asked about the probe once the component is
    // gone.
    const void* probeKey = probe;
    int callbacks = 0, writes = 0;
    Tweens::Move(a->transform(), {5, 5, 5}, 1).OnComplete([&] { ++callbacks; });
    Tweens::Float(*probe, &TweenProbe::value, 1, 1).OnComplete([&] { ++callbacks; });
    // A getter and setter pair names no object, so SetTarget is what ties this tween to the life
    // of the probe.
    Tweens::To([] { return 0.0f; }, [&](float) { ++writes; }, 1, 1)
        .SetTarget(probe)
        .OnComplete([&] { ++callbacks; });
    // Still waiting out its two seconds when A is destroyed, which covers a target that dies
    // before its tween has started.
    Tween delayed = Tweens::Jump(a->transform(), {1, 0, 0}, 1, 1, 1).SetDelay(2).OnComplete([&] {
        ++callbacks;
    });
    w.frames(10);
    EXPECT_EQ(writes, 10);
    EXPECT_EQ(Tweens::ActiveCount(), 4u);
    Destroy(a);
    Destroy(probe);
    w.frame(); // destruction at the end of this frame
    // Counted only after the frame that carries out the destruction, so a write made earlier in
    // that frame is not held against the tween.
    const int before = writes;
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_FALSE(delayed.IsActive());
    EXPECT_EQ(Tweens::Kill(probeKey, true), 0); // gone already: nothing to complete
    // Long enough for the delayed jump to have waited two seconds and landed one second later, had
    // it survived.
    w.seconds(3);
    EXPECT_EQ(writes, before);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(Tweening, CallbacksMayKillAndCreateTweens) {
    SceneObject* a = make("A");
    SceneObject* b = make("B");
    int bDone = 0;
    // A's completion kills B's tween, which sits later in this frame's list: B must not move
    // again, nor complete.
    Tweens::MoveX(a->transform(), 1, 1).SetEase(Ease::Linear).OnComplete([&] {
        Tweens::Kill(b->transform());
    });
    Tweens::MoveX(b->transform(), 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++bDone; });
    // One frame short of the end for both tweens, so the next frame runs A's completion before B
    // has had its turn.
    w.frames(59);
    const float bBefore = b->transform().position().x;
    w.frame();
    EXPECT_EQ(a->transform().position().x, 1);
    EXPECT_EQ(b->transform().position().x, bBefore);
    EXPECT_EQ(bDone, 0);

    // A hop loop the way the hopping player makes one: every completion kills the target's
    // tweens and starts the next hop, which first moves on the following frame.
    int hops = 0;
    // A std::function rather than auto, since the lambda has to name itself to hand itself to
    // OnComplete. The first three calls each start a jump, and the fourth only kills what is left
    // and returns, so hops ends at 4 while z ends at 3.
    std::function<void()> hop = [&] {
        Tweens::Kill(a->transform());
        if (++hops > 3) return;
        Tween j = Tweens::Jump(a->transform(), a->transform().position() + glm::vec3(0, 0, 1), 0.5f,
                               1, 0.5f);
        j.OnComplete(hop);
        Tweens::Scale(a->transform(), 1.2f, 0.1f); // killed by the next hop if still running
    };
    a->transform().setPosition({0, 0, 0});
    hop();
    // The jump lasts 0.5 s, or 30 frames, so its completion has just made the second call.
    w.frames(30);
    EXPECT_EQ(hops, 2);
    EXPECT_NEAR(a->transform().position().z, 1, 1e-5);
    EXPECT_EQ(Tweens::ActiveCount(&a->transform()), 2u); // the new jump and its pop, not started
    w.frame();
    EXPECT_GT(a->transform().position().z, 1); // moving on the next frame
    // The second jump lands on frame 60 and the third on frame 90. With the 31 frames already run
    // this reaches frame 92, two more than are needed.
    w.frames(61);
    EXPECT_EQ(hops, 4);
    EXPECT_NEAR(a->transform().position().z, 3, 1e-5);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(Tweening, CompletingFromACallbackRunsTheOtherCallbackToo) {
    SceneObject* a = make("A");
    SceneObject* b = make("B");
    std::vector<std::string> order;
    Tweens::MoveX(b->transform(), 9, 5).OnComplete([&] { order.push_back("b"); });
    Tweens::MoveX(a->transform(), 1, 0.5f).OnComplete([&] {
        order.push_back("a");
        // Completion is immediate: B's callback runs inside this call, so "b" is recorded between
        // "a" and "a done". Left alone, B would need five seconds.
        EXPECT_EQ(Tweens::Kill(b->transform(), true), 1);
        order.push_back("a done");
    });
    w.seconds(1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a done"}));
    EXPECT_EQ(b->transform().position().x, 9);
}

TEST_F(Tweening, TheLaterOfTwoTweensOnOneValueWins) {
    SceneObject* a = make("A");
    Tweens::MoveX(a->transform(), 10, 1).SetEase(Ease::Linear);
    Tweens::MoveX(a->transform(), -10, 0.5f).SetEase(Ease::Linear);
    // Half of the second tween's 30 frames. Tweens update in the order they were made, so on each
    // frame the second overwrites what the first wrote. The value here is about 0.1667 - 10.1667 *
    // 0.5 = -4.9167.
    w.frames(15);
    // The second read its start after the first had written its first frame (10 / 60).
    const float start = 10.0f / 60;
    EXPECT_NEAR(a->transform().position().x, start + (-10 - start) * 0.5f, 1e-4);
    w.frames(45);
    EXPECT_EQ(a->transform().position().x, 10); // the first outlives the second
}

TEST_F(Tweening, StaleHandlesNeverReachANewTween) {
    SceneObject* a = make("A");
    // With zero duration it ends on the next frame, leaving a handle that refers to a finished
    // tween.
    Tween old = Tweens::MoveX(a->transform(), 1, 0);
    w.frame();
    Tween fresh = Tweens::MoveX(a->transform(), 5, 1); // likely in the recycled slot
    old.Kill();
    // Settings made through a stale handle must be dropped as well, not applied to whichever tween
    // now occupies the slot.
    old.SetEase(Ease::Linear).SetLoops(5);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.Duration(), 1);
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(Tween().IsActive());
    Tween().Kill(true); // an empty handle does nothing
    w.seconds(1);
    EXPECT_EQ(a->transform().position().x, 5);
}

TEST_F(Tweening, EngineResetDropsEverythingWithoutCallbacks) {
    SceneObject* a = make("A");
    int done = 0;
    float v = 0;
    Tweens::MoveX(a->transform(), 1, 1).OnComplete([&] { ++done; });
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1, 1).OnComplete([&] { ++done; });
    w.frame();
    Engine::get().reset();
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    w.seconds(2);
    EXPECT_EQ(done, 0);
    // Only one frame was played before the reset, which puts v near 1 - (59 / 60)^2 = 0.033. It
    // would have reached 1 if the tween had gone on through the two seconds.
    EXPECT_LT(v, 1);
}

TEST_F(Tweening, SetTargetNamesGetterSetterTweensForKill) {
    SceneObject* a = make("A");
    auto* probe = a->AddComponent<TweenProbe>();
    float fov = 60;
    int keyed = 0;
    Tweens::To([&] { return fov; }, [&](float v) { fov = v; }, 90, 1).SetTarget(probe);
    // Float uses the component it writes to as its target, so it shares a key with the tween above
    // and one Kill ends both.
    Tweens::Float(*probe, &TweenProbe::value, 3, 1);
    // The key need not be a component: here the address of a local int serves purely as an
    // identity.
    Tweens::To([] { return glm::vec3(0); }, [](glm::vec3) {}, glm::vec3(1), 1).SetTarget(&keyed);
    Tweens::To([] { return 0.0f; }, [](float) {}, 1, 1); // no target
    w.frames(2);
    EXPECT_EQ(Tweens::ActiveCount(probe), 2u);
    EXPECT_EQ(Tweens::Kill(probe), 2);
    EXPECT_EQ(Tweens::Kill(&keyed), 1);
    // What remains is the tween without a target, which no Kill by target above has matched and
    // KillAll still ends.
    EXPECT_EQ(Tweens::ActiveCount(), 1u);
    EXPECT_EQ(Tweens::KillAll(), 1);
}

} // namespace
} // namespace jw::test
