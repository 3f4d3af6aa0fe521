/*
 * Runs a scene through hand-written frames and checks the order of component hooks, deferred and
 * immediate removal, lookups, transforms and coroutine tasks. The fixture's Frame() stands in for
 * a main loop: it calls the clock, the scene's phases and the task scheduler in a fixed order, on
 * which the expected logs and counts depend. Recorder components write "tag:hook" into the shared
 * gCalls for tests to compare. Scene, scheduler and clock are global, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/task.h"
#include "platform/time.h"

namespace {

std::vector<std::string> gCalls;

// Records every lifecycle hook it receives.
class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : _tag(std::move(tag)) {}
    void OnCreate() override { gCalls.push_back(_tag + ":create"); }
    void OnEnable() override { gCalls.push_back(_tag + ":enable"); }
    void OnDisable() override { gCalls.push_back(_tag + ":disable"); }
    void OnFirstFrame() override { gCalls.push_back(_tag + ":first"); }
    void Update() override { gCalls.push_back(_tag + ":update"); }
    void LateUpdate() override { gCalls.push_back(_tag + ":late"); }
    void OnDestroy() override { gCalls.push_back(_tag + ":destroy"); }

private:
    std::string _tag;
};

class SceneTest : public ::testing::Test {
protected:
    // The log is emptied last, so that nothing recorded while the old scene is cleared is left in
    // it for the coming test.
    void SetUp() override {
        Scene::Get().Clear();
        TaskScheduler::StopAll();
        Time::Reset();
        gCalls.clear();
    }
    // The test's locals are gone by now, while unfinished tasks may still hold pointers to them;
    // stopping those tasks keeps a later Tick from resuming them.
    void TearDown() override {
        Scene::Get().Clear();
        TaskScheduler::StopAll();
    }
    // One frame of 1/30 s. The clock moves first, so the phases after it see the new time. Tasks
    // step after Update and before LateUpdate. Removals are flushed last, so an object marked by
    // Destroy between frames still gets its update and late before it goes.
    static void Frame() {
        Time::BeginFrame(1.0 / 30);
        Scene& s = Scene::Get();
        s.RunFirstFrames();
        s.RunUpdate();
        TaskScheduler::Tick();
        s.RunLateUpdate();
        s.FlushDestroyed();
    }
};

TEST_F(SceneTest, LifecycleRunsInOrderAcrossFrames) {
    GameObject* o = Scene::Get().CreateObject("o");
    o->AddComponent<Recorder>("a");
    Frame();
    Frame();
    Destroy(o);
    Frame();
    std::vector<std::string> want = {"a:create", "a:enable", "a:first", "a:update",  "a:late",   "a:update",
                                     "a:late",   "a:update", "a:late",  "a:disable", "a:destroy"};
    EXPECT_EQ(gCalls, want);
}

TEST_F(SceneTest, TemplateComesAliveAfterItsBuildAndKeepsLocalTransform) {
    GameObject* parent = Scene::Get().CreateObject("parent");
    parent->transform.SetLocalPosition({10, 0, 0});
    Template t{"piece", [](GameObject& root) {
                   root.transform.SetLocalScale({2, 2, 1});
                   root.transform.SetLocalRotation(30);
                   root.AddComponent<Recorder>("root");
                   // Fields set after AddComponent must be visible to OnCreate.
                   GameObject* child = Scene::Get().CreateObject("child", &root);
                   child->AddComponent<Recorder>("child");
                   gCalls.push_back("built");
               }};
    GameObject* o = Instantiate(t, parent);
    EXPECT_EQ(o->name, "piece");
    EXPECT_EQ(o->transform.localScale(), (Vector3{2, 2, 1}));
    EXPECT_FLOAT_EQ(o->transform.localRotation(), 30);
    // The build sets no position, so the parent's x of 10 shows through; the root's own scale and
    // rotation do not move it.
    EXPECT_FLOAT_EQ(o->transform.position().x, 10);
    std::vector<std::string> want = {"built", "root:create", "root:enable", "child:create", "child:enable"};
    EXPECT_EQ(gCalls, want);
}

TEST_F(SceneTest, InactiveTemplateWaitsForActivation) {
    Template t{"t", [](GameObject& root) {
                   // Leaving the root inactive holds back even create: a whole frame logs nothing,
                   // and the hooks start only after activation.
                   root.AddComponent<Recorder>("r");
                   root.SetActive(false);
               }};
    GameObject* o = Instantiate(t);
    Frame();
    EXPECT_TRUE(gCalls.empty());
    o->SetActive(true);
    Frame();
    std::vector<std::string> want = {"r:create", "r:enable", "r:first", "r:update", "r:late"};
    EXPECT_EQ(gCalls, want);
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrameAndReadableUntilThen) {
    GameObject* o = Scene::Get().CreateObject("o");
    Ref<GameObject> ref(o);
    Destroy(o);
    Destroy(o);  // a repeat is ignored
    EXPECT_TRUE(ref);
    EXPECT_TRUE(o->isPendingDestroy());
    EXPECT_EQ(Scene::Get().Find("o"), o);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Scene::Get().Find("o"), nullptr);
}

TEST_F(SceneTest, DestroyImmediateRemovesChildrenAtOnce) {
    GameObject* root = Scene::Get().CreateObject("root");
    GameObject* child = Scene::Get().CreateObject("child", root);
    child->AddComponent<Recorder>("c");
    Ref<GameObject> childRef(child);
    DestroyImmediate(root);
    EXPECT_FALSE(childRef);
    std::vector<std::string> want = {"c:create", "c:enable", "c:disable", "c:destroy"};
    EXPECT_EQ(gCalls, want);
    EXPECT_EQ(Scene::Get().objectCount(), 0u);
}

// A component that destroys another object immediately from its Update.
class Killer : public Component {
public:
    // A Ref turns false once its object is gone, so updates after the removal do nothing.
    Ref<GameObject> victim;
    void Update() override {
        if (victim) DestroyImmediate(victim.get());
    }
};

TEST_F(SceneTest, DestroyImmediateDuringTheUpdateWalkSkipsTheRemoved) {
    GameObject* a = Scene::Get().CreateObject("a");
    GameObject* b = Scene::Get().CreateObject("b");
    a->AddComponent<Killer>()->victim = Ref<GameObject>(b);
    b->AddComponent<Recorder>("b");
    Frame();  // first frames only start; b's Update runs after a's
    gCalls.clear();
    Frame();
    for (auto& c : gCalls) EXPECT_NE(c, "b:update");
    EXPECT_EQ(Scene::Get().Find("b"), nullptr);
}

TEST_F(SceneTest, ActivationCascadesToChildren) {
    GameObject* root = Scene::Get().CreateObject("root");
    GameObject* child = Scene::Get().CreateObject("child", root);
    child->AddComponent<Recorder>("c");
    gCalls.clear();
    root->SetActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Scene::Get().Find("child"), nullptr);
    root->SetActive(true);
    std::vector<std::string> want = {"c:disable", "c:enable"};
    EXPECT_EQ(gCalls, want);
}

TEST_F(SceneTest, LookupsByNameAndType) {
    GameObject* root = Scene::Get().CreateObject("root");
    GameObject* a = Scene::Get().CreateObject("a", root);
    GameObject* b = Scene::Get().CreateObject("b", a);
    b->AddComponent<Recorder>("rb");
    GameObject* hidden = Scene::Get().CreateObject("hidden", root);
    hidden->AddComponent<Recorder>("rh");
    hidden->SetActive(false);

    EXPECT_EQ(root->FindChild("a/b"), b);
    EXPECT_EQ(root->FindChild("a/x"), nullptr);
    EXPECT_EQ(root->FindDescendant("hidden"), hidden);
    // The typed search skips inactive objects unless passed true, so the recorder on hidden raises
    // the count from 1 to 2.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(b->GetComponentInParent<Recorder>(), b->GetComponent<Recorder>());
}

TEST_F(SceneTest, WorldTransformComposesThroughParents) {
    GameObject* p = Scene::Get().CreateObject("p");
    p->transform.SetLocalPosition({1, 2, 0});
    p->transform.SetLocalRotation(90);
    p->transform.SetLocalScale({2, 2, 1});
    GameObject* c = Scene::Get().CreateObject("c", p);
    c->transform.SetLocalPosition({1, 0, 0});
    Vector3 w = c->transform.position();
    // The parent scales, rotates, then moves: (1, 0) becomes (2, 0), then (0, 2), then (1, 4).
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 4, 1e-5);
    c->transform.SetPosition({5, 2, 0});
    // Setting the world position undoes those steps in reverse: (5, 2) less (1, 2) is (4, 0),
    // turned back (0, -4), halved (0, -2).
    EXPECT_NEAR(c->transform.localPosition().x, 0, 1e-5);
    EXPECT_NEAR(c->transform.localPosition().y, -2, 1e-5);
    EXPECT_FLOAT_EQ(c->transform.rotation(), 90);
}

// ---------------------------------------------------------------- frame tasks

class Host : public Component {};

// The increment comes before the wait, so a task given 3 frames reaches 3 after two of them and
// needs the third to leave its loop and end.
Task CountFrames(int* counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        ++*counter;
        co_await NextFrame{};
    }
}

Task WaitSeconds(bool* done, float s) {
    co_await Seconds(s);
    *done = true;
}

Task WaitOther(TaskHandle other, bool* done) {
    co_await other;
    *done = true;
}

TEST_F(SceneTest, TaskFirstStepRunsAtOnceThenOncePerFrame) {
    Host* h = Scene::Get().CreateObject("h")->AddComponent<Host>();
    int n = 0;
    TaskHandle t = h->StartTask(CountFrames(&n, 3));
    EXPECT_EQ(n, 1);
    Frame();
    EXPECT_EQ(n, 2);
    Frame();
    Frame();
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(SceneTest, GameTimeWaitsHoldAtTimeScaleZero) {
    Host* h = Scene::Get().CreateObject("h")->AddComponent<Host>();
    bool done = false;
    h->StartTask(WaitSeconds(&done, 0.1f));
    Time::SetTimeScale(0);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(done);
    Time::SetTimeScale(1);
    // Four frames add 4/30, about 0.133 s, which passes the 0.1 s wait; the 30 frames before would
    // have added a full second had the scale not been 0.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(done);
}

TEST_F(SceneTest, TaskEndsWithItsOwner) {
    GameObject* o = Scene::Get().CreateObject("h");
    Host* h = o->AddComponent<Host>();
    int n = 0;
    TaskHandle t = h->StartTask(CountFrames(&n, 100));
    Frame();
    Destroy(o);
    Frame();
    // Tick comes before the flush in Frame, so the task may take one more step in the frame that
    // removes its owner; the count is read after that.
    int seen = n;
    Frame();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(n, seen);
}

TEST_F(SceneTest, CompanionTaskOutlivesItsWaiter) {
    GameObject* caller = Scene::Get().CreateObject("caller");
    Host* callerHost = caller->AddComponent<Host>();
    Host* service = Scene::Get().CreateObject("service")->AddComponent<Host>();
    bool companionDone = false, callerDone = false;
    TaskHandle companion = service->StartTask(WaitSeconds(&companionDone, 0.2f));
    callerHost->StartTask(WaitOther(companion, &callerDone));
    Frame();
    Destroy(caller);
    // With the frame before, 11 frames make about 0.37 s, past the companion's 0.2 s, so a waiter
    // still alive would have finished too.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(companionDone);
    EXPECT_FALSE(callerDone);
}

TEST_F(SceneTest, AwaitingAFinishedTaskContinuesAtOnce) {
    Host* h = Scene::Get().CreateObject("h")->AddComponent<Host>();
    bool done = false;
    TaskHandle finished;  // never started: counts as ended
    h->StartTask(WaitOther(finished, &done));
    EXPECT_TRUE(done);
}

Task StopSelf(TaskHandle* self, int* counter) {
    ++*counter;
    // StartTask runs the first step before it returns the handle that the caller stores in self,
    // so Stop can be called only after this wait.
    co_await NextFrame{};
    self->Stop();  // stopping the running task must not destroy it under our feet
    ++*counter;
    // The stopped task ends at this wait, so the count stays at 2.
    co_await NextFrame{};
    ++*counter;
}

TEST_F(SceneTest, TaskMayStopItself) {
    Host* h = Scene::Get().CreateObject("h")->AddComponent<Host>();
    int n = 0;
    TaskHandle self;
    self = h->StartTask(StopSelf(&self, &n));
    Frame();
    Frame();
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(self.IsRunning());
}

}  // namespace
