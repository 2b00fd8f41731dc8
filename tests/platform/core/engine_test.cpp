/*
 * Exercises the engine's frame loop, object lifetime, coroutine tasks, scene loading and type
 * searches through small scenes run in a TestWorld. Probe components and StepSystem write their
 * callbacks to one shared journal, which the fixture tests clear and then compare with the
 * expected order. Waiter instead keeps its own record of when its waits end. Activation shows its
 * effect at once, while destruction and Start need a frame to run, so the tests place their frame
 * calls with care.
 */
#include "probes.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

namespace jw::test {
namespace {

// The journal outlives each test, so it is emptied before every one. SetUp runs after the
// TestWorld member is built, so entries written while building it are dropped as well.
class Journal : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    TestWorld w;
    // Entries of the journal from `from` on, that start with `prefix`.
    std::vector<std::string> since(size_t from, const std::string& prefix = "") {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of an entry, so the
        // empty default prefix takes every entry. A start index at or past the end gives an empty
        // list.
        for (size_t i = from; i < journal().size(); ++i)
            if (journal()[i].rfind(prefix, 0) == 0) out.push_back(journal()[i]);
        return out;
    }
};

// Marks in the journal where the engine calls its systems in relation to the components' own
// callbacks.
class StepSystem : public EngineSystem {
public:
    void fixedStep(float dt) override {
        // Rounds to whole milliseconds, because 0.02 and 0.004 are not exact in float: they are
        // written as physics.20 and physics.4.
        journal().push_back("physics." + std::to_string(int(dt * 1000 + 0.5)));
    }
    void afterTasks() override { journal().push_back("tweens"); }
    void lateUpdate() override { journal().push_back("brain"); }
};

TEST_F(Journal, FrameRunsItsStepsInOrder) {
    StepSystem sys;
    // The engine is given the address of a local object, so the test takes it out again before
    // returning.
    Engine::get().addSystem(&sys);
    w.load(R"({"objects":[{"id":1,"name":"A","components":[{"type":"Probe","label":"a"}]},
                          {"id":2,"name":"B","components":[{"type":"Probe","label":"b"}]}]})");
    // Awake and OnEnable have run by the time the load returns, and Awake reaches both objects
    // before either gets OnEnable. Start waits for the first frame.
    EXPECT_EQ(since(0), (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
    journal().clear();
    // 0.025 s holds one 0.02 s physics step.
    w.frame(0.025f);
    EXPECT_EQ(since(0), (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate",
                                                   "physics.20", "a.Update", "b.Update", "tweens",
                                                   "a.LateUpdate", "b.LateUpdate", "brain"}));
    Engine::get().removeSystem(&sys);
}

TEST_F(Journal, PhysicsStepLengthIsReadBeforeEveryStep) {
    StepSystem sys;
    Engine::get().addSystem(&sys);
    w.load(R"({"objects":[{"id":1,"name":"A"}]})");
    journal().clear();
    w.frame(0.02f);
    // If the step length were still 0.02, the 0.004 s of game time in the next frame would not
    // fill a step and physics.4 would be absent.
    Time::setTimeScale(0.2f);
    Time::setFixedDeltaTime(0.004f);
    w.frame(0.02f); // 0.004 s of game time: exactly one short step
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(0.02f);
    w.frame(0.02f);
    EXPECT_EQ(since(0, "physics"), (std::vector<std::string>{"physics.20", "physics.4", "physics.20"}));
    Engine::get().removeSystem(&sys);
}

TEST_F(Journal, InactiveObjectsWakeWhenActivatedAndStopOnDeactivation) {
    // The probe sits on an active child of an inactive parent, so this also covers waking through
    // an ancestor.
    w.load(R"({"objects":[{"id":1,"name":"A","active":false,"children":[
                 {"id":2,"name":"Child","components":[{"type":"Probe","label":"c"}]}]}]})");
    w.frame();
    EXPECT_TRUE(journal().empty());
    SceneObject* a = w.find("A");
    a->SetActive(true);
    EXPECT_EQ(since(0), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    w.frame();
    // Skips the Awake and OnEnable entries already checked above.
    EXPECT_EQ(since(2, "c.Start").size(), 1u);
    const size_t before = journal().size();
    a->SetActive(false);
    w.frame();
    // The whole list is compared, so this also shows that the frame after deactivation brought no
    // Update or LateUpdate.
    EXPECT_EQ(since(before), (std::vector<std::string>{"c.OnDisable"}));
}

TEST_F(Journal, DestroyIsDeferredToTheEndOfTheFrameAndEmptiesRefs) {
    w.load(R"({"objects":[{"id":1,"name":"A","components":[{"type":"Probe","label":"a"}],
                 "children":[{"id":2,"name":"Kid","components":[{"type":"Probe","label":"k"}]}]}]})");
    Ref<SceneObject> a(w.find("A"));
    Ref<Probe> kid(w.get<Probe>("A/Kid"));
    w.frame();
    Destroy(a.get());
    EXPECT_TRUE(a); // still there until the frame ends
    journal().clear();
    w.frame();
    EXPECT_FALSE(a);
    EXPECT_FALSE(kid);
    // The child goes with its parent, and each probe hears of it exactly once.
    EXPECT_EQ(since(0, "k.OnDestroy").size(), 1u);
    EXPECT_EQ(since(0, "a.OnDestroy").size(), 1u);
}

TEST_F(Journal, DelayedDestroyUsesScaledTime) {
    w.load(R"({"objects":[{"id":1,"name":"A"}]})");
    Ref<SceneObject> a(w.find("A"));
    Destroy(a.get(), 1.0f);
    // One game second at half speed is 2 real seconds: 1.9 s gives 0.95 and the further 0.2 s
    // brings it to 1.05.
    w.setTimeScale(0.5f);
    w.seconds(1.9);
    EXPECT_TRUE(a);
    w.seconds(0.2);
    EXPECT_FALSE(a);
}

// A timed-task host: records when its waits end.
class Waiter : public Component {
public:
    std::vector<double> realStamps;
    bool finished = false;
    Task RealWait(double s) {
        co_await WaitRealtime(s);
        realStamps.push_back(Time::realtimeSinceStartup());
        finished = true;
    }
    Task ScaledWait(double s) {
        co_await WaitSeconds(s);
        finished = true;
    }
    // Here realStamps holds frame numbers, not times.
    Task Frames() {
        co_await NextFrame();
        realStamps.push_back(double(Time::frameCount()));
        // A wait of zero still gives up the current frame and resumes on the next one.
        co_await WaitSeconds(0);
        realStamps.push_back(double(Time::frameCount()));
    }
};

TEST(Tasks, RealtimeWaitIgnoresTheTimeScaleAndScaledWaitDoesNot) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})");
    auto* real = w.find("A")->AddComponent<Waiter>();
    auto* scaled = w.find("B")->AddComponent<Waiter>();
    w.setTimeScale(0.2f);
    real->StartCoroutine(real->RealWait(2));
    scaled->StartCoroutine(scaled->ScaledWait(2));
    w.seconds(1.95);
    EXPECT_FALSE(real->finished);
    w.seconds(0.1);
    EXPECT_TRUE(real->finished);
    EXPECT_FALSE(scaled->finished); // 0.41 s of game time so far
    // The total is now 10.05 real seconds, or 2.01 game seconds, just past the scaled wait of 2.
    w.seconds(8);
    EXPECT_TRUE(scaled->finished);
}

TEST(Tasks, NextFrameAndZeroWaitResumeOnTheFollowingFrames) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"A"}]})");
    w.frame();
    auto* t = w.find("A")->AddComponent<Waiter>();
    const double started = double(Time::frameCount());
    t->StartCoroutine(t->Frames());
    // Two frames are enough for both stamps; the third would show a stamp too many.
    w.frames(3);
    EXPECT_EQ(t->realStamps, (std::vector<double>{started + 1, started + 2}));
}

TEST(Tasks, DroppedWhenTheObjectIsDeactivatedOrDestroyed) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})");
    auto* a = w.find("A")->AddComponent<Waiter>();
    auto* b = w.find("B")->AddComponent<Waiter>();
    a->StartCoroutine(a->ScaledWait(0.5));
    b->StartCoroutine(b->ScaledWait(0.5));
    w.frame();
    w.find("A")->SetActive(false);
    // B's waiter is not looked at again, since it goes with its object. The second that follows
    // runs well past the end of its wait.
    Destroy(w.find("B"));
    w.seconds(1);
    EXPECT_FALSE(a->finished);
    w.find("A")->SetActive(true);
    w.seconds(1);
    EXPECT_FALSE(a->finished); // a dropped task does not come back with its object
}

TEST(Tasks, DelayedCallByNameRunsTheRegisteredOperation) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"A","components":[{"type":"Probe"}]}]})");
    auto* p = w.get<Probe>("A");
    // The operation is looked up by its name, so a misspelt one shows up as a log message, checked
    // at the end.
    p->Invoke("Ping", 3);
    w.seconds(2.9);
    EXPECT_EQ(p->calls, 0);
    w.seconds(0.2);
    EXPECT_EQ(p->calls, 1);
    p->Invoke("NoSuchOperation", 0);
    w.frame();
    EXPECT_TRUE(TestWorld::logged("no operation 'NoSuchOperation'"));
}

TEST(Scenes, AsyncLoadReportsProgressOverFramesThenReplacesTheScenes) {
    TestWorld w;
    TempAssets assets;
    // Index 1 picks the second name in this list, which leads to scenes/Second.scene.json. First
    // needs no file because it is not loaded.
    assets.write("build.json", R"({"scenes":["First","Second"]})");
    assets.write("scenes/Second.scene.json", R"({"objects":[{"id":1,"name":"New"}]})");
    w.load(R"({"objects":[{"id":1,"name":"Old"}]})");
    auto op = SceneManager::LoadSceneAsync(1);
    std::vector<float> seen{op->progress()};
    // The limit of ten frames keeps a load that never finishes from hanging the test.
    for (int i = 0; i < 10 && !op->isDone(); ++i) {
        w.frame();
        seen.push_back(op->progress());
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.size(), 4u); // visibly spread over frames
    // The sample before the last must be 0.9: the final tenth is reported only with completion.
    EXPECT_FLOAT_EQ(seen[seen.size() - 2], 0.9f);
    EXPECT_EQ(w.find("Old"), nullptr);
    EXPECT_NE(w.find("New"), nullptr);
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
}

TEST(Scenes, FindObjectOfTypeSkipsInactiveAndDisabled) {
    TestWorld w;
    // The inactive object comes first, so a search that ignored activity would answer 1.
    w.load(R"({"objects":[{"id":1,"name":"Off","active":false,"components":[{"type":"Idle","value":1}]},
                          {"id":2,"name":"On","components":[{"type":"Idle","value":2}]}]})");
    ASSERT_NE(FindObjectOfType<Idle>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Idle>()->value, 2);
    FindObjectOfType<Idle>()->setEnabled(false);
    EXPECT_EQ(FindObjectOfType<Idle>(), nullptr);
}

// Type searches keep their last answer between changes, so every way a component can start or
// stop counting must show in the next answer.
TEST(Scenes, TypeSearchesFollowEveryChangeOfWhatIsLive) {
    TestWorld w;
    w.load(R"({"objects":[{"id":1,"name":"P","children":[{"id":2,"name":"C","components":[{"type":"Idle","value":1}]}]},
                          {"id":3,"name":"D","components":[{"type":"Idle","value":2}]}]})");
    // Apart from Destroy, which needs a frame, the changes below are followed by a search with no
    // frame between, so a remembered answer must be dropped at once.
    auto values = [] {
        std::vector<Idle*> found;
        Engine::get().FindObjectsOfType(found);
        std::vector<int> v;
        for (Idle* i : found) v.push_back(i->value);
        return v;
    };
    using V = std::vector<int>;
    EXPECT_EQ(values(), (V{1, 2}));
    w.find("P")->SetActive(false);
    EXPECT_EQ(values(), (V{2}));
    w.find("P")->SetActive(true);
    // The reactivated object returns to its old place ahead of D; results do not follow the order
    // of activation.
    EXPECT_EQ(values(), (V{1, 2}));
    w.get<Idle>("D")->setEnabled(false);
    EXPECT_EQ(values(), (V{1}));
    EXPECT_EQ(FindObjectOfType<Idle>()->value, 1);
    // Covers a component added by code after earlier searches have been answered.
    SceneObject* late = SceneObject::Create("Late", Engine::get().activeScene());
    late->AddComponent<Idle>()->value = 3;
    EXPECT_EQ(values(), (V{1, 3}));
    Destroy(w.find("P"));
    w.frame();
    EXPECT_EQ(values(), (V{3}));
    EXPECT_EQ(FindObjectOfType<Idle>()->value, 3);
    w.get<Idle>("D")->setEnabled(true);
    // D was enabled last yet comes before Late.
    EXPECT_EQ(values(), (V{2, 3}));
    // Loading replaces the previous scene, including the object created by code.
    w.load(R"({"objects":[{"id":1,"name":"E","components":[{"type":"Idle","value":4}]}]})");
    EXPECT_EQ(values(), (V{4}));
}

} // namespace
} // namespace jw::test
