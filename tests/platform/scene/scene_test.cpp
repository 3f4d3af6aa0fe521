/*
 * Drives a scene frame by frame and checks its object tree, component hooks and coroutine tasks.
 * Recorder components append "tag:hook" strings to the shared gCalls, and the lifecycle tests
 * compare that log, in order, with what they expect. The fixture resets the driver and empties the
 * log before a test; tests that loop over several cases repeat both steps for each case. Task
 * tests hand their coroutines pointers to local counters and flags, so progress can be read
 * between frames. A task's first step runs inside StartTask, and later steps run as frames pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/task.h"
#include "platform/scene/time.h"
#include "support/frame_driver.h"

namespace {

std::vector<std::string> gCalls;

// Records every lifecycle hook it receives; an action set for a hook runs
// once, after the record (set them inside a template's build, so they are in
// place before OnCreate).
class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : _tag(std::move(tag)) {}
    std::function<void()> onCreate, onEnable, onFirstFrame, onUpdate, onLateUpdate, onDestroy;

    void OnCreate() override { Record("create", onCreate); }
    void OnEnable() override { Record("enable", onEnable); }
    void OnDisable() override { Record("disable", _none); }
    void OnFirstFrame() override { Record("first", onFirstFrame); }
    void Update() override { Record("update", onUpdate); }
    void LateUpdate() override { Record("late", onLateUpdate); }
    void OnDestroy() override { Record("destroy", onDestroy); }

private:
    void Record(const char* hook, std::function<void()>& action) {
        gCalls.push_back(_tag + ":" + hook);
        if (!action) return;
        // The function object is moved to the stack because run() may delete this component, and
        // with it the member that would otherwise be executing. The member is emptied before the
        // call, so a hook entered again from inside the action is logged but does not act twice.
        auto run = std::move(action);
        action = nullptr;
        run();  // may delete this component: nothing after it
    }
    std::string _tag;
    std::function<void()> _none;
};

class SceneTest : public ::testing::Test {
protected:
    // The log is emptied after the reset, so anything recorded while the previous scene is torn
    // down cannot reach the coming test.
    void SetUp() override {
        FrameDriver::Reset();
        gCalls.clear();
    }
    void TearDown() override { FrameDriver::Reset(); }
    static void Frame() { FrameDriver::Step(1); }
    static GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        return Scene::Get().CreateObject(name, parent);
    }
    static std::vector<std::string> Take() { return std::exchange(gCalls, {}); }
};

TEST_F(SceneTest, LifecycleRunsInOrderAcrossFrames) {
    GameObject* o = Scene::Get().CreateObject("o");
    o->AddComponent<Recorder>("a");
    Frame();
    Frame();
    // Called between frames, this only marks the object: the third frame still runs update and
    // late, which makes three such pairs before disable and destroy.
    Destroy(o);
    Frame();
    std::vector<std::string> want = {"a:create", "a:enable", "a:first", "a:update",  "a:late",   "a:update",
                                     "a:late",   "a:update", "a:late",  "a:disable", "a:destroy"};
    EXPECT_EQ(gCalls, want);
}

TEST_F(SceneTest, TemplateComesAliveAfterItsBuildAndKeepsLocalTransform) {
    GameObject* parent = Scene::Get().CreateObject("parent");
    parent->transform.SetLocalPosition({10, 0, 0});
    // Nothing comes alive while the build runs, so "built" is logged before any create; afterwards
    // the root gets create and enable before its child does.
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
    EXPECT_FLOAT_EQ(o->transform.position().x, 10);
    std::vector<std::string> want = {"built", "root:create", "root:enable", "child:create", "child:enable"};
    EXPECT_EQ(gCalls, want);
}

TEST_F(SceneTest, InactiveTemplateWaitsForActivation) {
    Template t{"t", [](GameObject& root) {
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
    // Pending is not gone: the ref and Find still reach the object until the frame ends, and both
    // lose it afterwards.
    EXPECT_TRUE(ref);
    EXPECT_TRUE(o->isPendingDestroy());
    EXPECT_EQ(Scene::Get().Find("o"), o);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Scene::Get().Find("o"), nullptr);
}

// No frame is stepped here, so the removal has to finish inside the call. The child is enabled,
// hence disable comes before destroy.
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
    // Held as a Ref so that it turns false once the victim is gone; later updates then do nothing
    // instead of using a dangling pointer.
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
    // The child's own flag is untouched; only its effective state follows the root, and Find
    // passes over an object that is inactive in this way. Reactivating gives another enable but no
    // second create.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Scene::Get().Find("child"), nullptr);
    root->SetActive(true);
    std::vector<std::string> want = {"c:disable", "c:enable"};
    EXPECT_EQ(gCalls, want);
}

// What each piece of the game does in its hooks: the walks must hold when a
// hook deactivates, destroys or adds to the tree they are walking.

TEST_F(SceneTest, DeactivationInsideCreateOrEnableHoldsBackTheRest) {
    struct Case {
        const char* hook;
        std::vector<std::string> atInstantiate;
    };
    for (const Case& c :
         {Case{"create", {"a:create"}}, Case{"enable", {"a:create", "a:enable", "a:disable"}}}) {
        SCOPED_TRACE(c.hook);
        FrameDriver::Reset();
        gCalls.clear();
        Template t{"t", [&](GameObject& root) {
                       Recorder* a = root.AddComponent<Recorder>("a");
                       (std::string(c.hook) == "create" ? a->onCreate : a->onEnable) = [&root] {
                           root.SetActive(false);
                       };
                       root.AddComponent<Recorder>("b");
                       Make("child", &root)->AddComponent<Recorder>("c");
                   }};
        GameObject* o = Instantiate(t);
        EXPECT_EQ(Take(), c.atInstantiate) << "nothing more comes alive on an inactive object";
        // The action was used up the first time, so this activation runs through. Component a
        // already had its create and only gets enable, while b and c come alive in full, which
        // lets one expected list serve both cases.
        o->SetActive(true);
        std::vector<std::string> want = {"a:enable", "b:create", "b:enable", "c:create", "c:enable"};
        EXPECT_EQ(Take(), want);
    }
}

// Component a was never enabled, so it gets destroy without disable, and b and c were never
// created, so they log nothing. The sibling is then built under the same host, which shows that
// the host's child list still works; host and sibling make the count of 2.
TEST_F(SceneTest, DestroyImmediateInsideCreateStopsTheWalkOverThatObject) {
    Template t{"t", [](GameObject& root) {
                   root.AddComponent<Recorder>("a")->onCreate = [&root] { DestroyImmediate(&root); };
                   root.AddComponent<Recorder>("b");
                   Make("child", &root)->AddComponent<Recorder>("c");
               }};
    Template sibling{"s", [](GameObject& root) { root.AddComponent<Recorder>("s"); }};
    GameObject* host = Make("host");
    Instantiate(t, host);
    Instantiate(sibling, host);
    std::vector<std::string> want = {"a:create", "a:destroy", "s:create", "s:enable"};
    EXPECT_EQ(Take(), want);
    EXPECT_EQ(host->children().size(), 1u);
    EXPECT_EQ(Scene::Get().objectCount(), 2u);
}

TEST_F(SceneTest, DestroyImmediateFromAnOnDestroyRemovesEachObjectOnce) {
    // P holds c1, c2 and c3 under the root G; P is removed at once, and c1's
    // OnDestroy removes `target` at once as well.
    struct Case {
        const char* what;
        const char* target;
    };
    for (const Case& c : {Case{"a later sibling", "c2"}, Case{"its own parent", "P"}, Case{"itself", "c1"},
                          Case{"the root above its parent", "G"}, Case{"an unrelated object", "other"}}) {
        SCOPED_TRACE(c.what);
        FrameDriver::Reset();
        gCalls.clear();
        std::map<std::string, Ref<GameObject>> objects;
        auto add = [&](const std::string& name, GameObject* parent) {
            GameObject* o = Make(name, parent);
            o->AddComponent<Recorder>(name);
            objects[name] = Ref<GameObject>(o);
            return o;
        };
        GameObject* p = add("P", add("G", nullptr));
        for (const char* name : {"c1", "c2", "c3"}) add(name, p);
        add("other", nullptr);
        Ref<GameObject> target = objects[c.target];
        // Runs in the middle of P's removal, so for P and c1 the target is itself already being
        // removed and must not be removed a second time.
        objects["c1"]->GetComponent<Recorder>()->onDestroy = [target] { DestroyImmediate(target.get()); };
        Take();

        DestroyImmediate(p);

        std::vector<std::string> calls = Take();
        for (const char* name : {"P", "c1", "c2", "c3"})
            EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(name) + ":destroy"), 1) << name;
        // Children go before their parent, so P closes the log, even when G above it is removed
        // from inside c1's hook.
        EXPECT_EQ(calls.back(), "P:destroy");
        bool targetOutside = std::string(c.target) == "G" || std::string(c.target) == "other";
        // Six objects exist at first. Removing P takes four and leaves G and other, which is 2;
        // when the target is one of those two, only 1 is left.
        EXPECT_EQ(Scene::Get().objectCount(), targetOutside ? 1u : 2u);
        Frame();  // the scene is sound afterwards
    }
}

TEST_F(SceneTest, EndOfFrameDestructionOfParentsAndTheirChildren) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    GameObject* kept = Make("kept", parent);
    child->AddComponent<Recorder>("child");
    parent->AddComponent<Recorder>("parent");
    kept->AddComponent<Recorder>("kept");
    Take();
    Destroy(child);  // a child already pending, then its parent
    Destroy(parent);
    EXPECT_TRUE(kept->isPendingDestroy()) << "a child of a doomed parent is doomed with it";
    // The pending state of kept comes from its parent, as kept was never passed to Destroy itself,
    // so leaving the doomed parent before the frame ends clears it.
    kept->SetParent(nullptr);  // unless it is moved out in time
    EXPECT_FALSE(kept->isPendingDestroy());
    Frame();
    std::vector<std::string> calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "child:destroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "parent:destroy"), 1);
    ASSERT_EQ(Scene::Get().roots().size(), 1u);
    EXPECT_EQ(Scene::Get().roots().front(), kept);
    Destroy(kept);  // and it can still be destroyed later
    Frame();
    EXPECT_EQ(Scene::Get().objectCount(), 0u);
}

// Builds nest, and hooks wait for the outermost one to end, not the nearest. That holds for the
// inner copy under outer, for the one at the scene's root and even for a child of panel, which was
// alive before. Outer's own tree then comes alive first, and the others follow in the order they
// were made.
TEST_F(SceneTest, ObjectsBuiltInsideABuildComeAliveWhenTheOutermostBuildEnds) {
    GameObject* panel = Make("panel");
    Template inner{"inner", [](GameObject& root) { root.AddComponent<Recorder>(root.name); }};
    Template outer{"outer", [&](GameObject& root) {
                       root.AddComponent<Recorder>("outer");
                       Instantiate(inner, &root);
                       GameObject* elsewhere = Instantiate(inner);  // at the scene's root
                       elsewhere->AddComponent<Recorder>("elsewhere");
                       Make("onPanel", panel)->AddComponent<Recorder>("onPanel");
                       gCalls.push_back("built");
                   }};
    Instantiate(outer);
    std::vector<std::string> want = {"built",          "outer:create",     "outer:enable",
                                     "inner:create",   "inner:enable",     "inner:create",
                                     "inner:enable",   "elsewhere:create", "elsewhere:enable",
                                     "onPanel:create", "onPanel:enable"};
    EXPECT_EQ(Take(), want);
    Frame();
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "elsewhere:update"), 1);
}

// Two frames run, but n must show one frame's worth of hooks. The spawner adds it in frame 1, and
// its first, update and late wait for frame 2, even when it was added in the first phase with the
// rest of the frame still to come.
TEST_F(SceneTest, ComponentsAddedDuringAPhaseStartOnTheNextFrame) {
    for (const char* phase : {"first", "update", "late"}) {
        SCOPED_TRACE(phase);
        FrameDriver::Reset();
        gCalls.clear();
        GameObject* target = Make("target");
        Template t{"spawner", [&](GameObject& root) {
                       Recorder* s = root.AddComponent<Recorder>("s");
                       auto add = [target] { target->AddComponent<Recorder>("n"); };
                       std::string p = phase;
                       (p == "first" ? s->onFirstFrame : p == "update" ? s->onUpdate : s->onLateUpdate) = add;
                   }};
        Instantiate(t);
        Frame();
        Frame();
        std::vector<std::string> calls = Take();
        std::vector<std::string> added;
        for (auto& c : calls)
            if (c.rfind("n:", 0) == 0) added.push_back(c);
        std::vector<std::string> want = {"n:create", "n:enable", "n:first", "n:update", "n:late"};
        EXPECT_EQ(added, want);
    }
}

// The walks pass over components that keep a base hook; those that override
// one, themselves or through a base class, get it every frame, also when they
// come alive late.
class LateOnly : public Component {
public:
    void LateUpdate() override { gCalls.push_back("late-only:late"); }
};
class UpdateOnly : public Component {
public:
    void Update() override { gCalls.push_back("update-only:update"); }
};
class InheritedHooks : public Recorder {
public:
    InheritedHooks() : Recorder("inherited") {}
};

TEST_F(SceneTest, EveryOverriddenFrameHookRunsEveryFrame) {
    GameObject* early = Make("early");
    early->AddComponent<LateOnly>();
    early->AddComponent<UpdateOnly>();
    early->AddComponent<InheritedHooks>();
    GameObject* late = Make("late");
    late->SetActive(false);
    late->AddComponent<UpdateOnly>();
    for (int f = 0; f < 3; ++f) Frame();
    late->SetActive(true);
    for (int f = 0; f < 2; ++f) Frame();
    std::map<std::string, int> counts;
    for (const auto& c : Take()) ++counts[c];
    // Five frames run in all. The early components get 5 calls per frame hook; the late UpdateOnly
    // sits out the first three frames and gets 2, so update-only adds up to 5 + 2 = 7.
    std::map<std::string, int> want = {
        {"late-only:late", 5},  {"update-only:update", 7}, {"inherited:create", 1}, {"inherited:enable", 1},
        {"inherited:first", 1}, {"inherited:update", 5},   {"inherited:late", 5}};
    EXPECT_EQ(counts, want);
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
    // FindDescendant reaches inactive objects, unlike the scene's Find. The typed search skips
    // them unless passed true, which raises the count from 1 to 2.
    EXPECT_EQ(root->FindDescendant("hidden"), hidden);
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
    // Scale, then rotation, then the parent's position: (1, 0) doubles to (2, 0), turns by 90
    // degrees to (0, 2) and moves by (1, 2) to (1, 4).
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 4, 1e-5);
    c->transform.SetPosition({5, 2, 0});
    // The inverse path: (5, 2) less (1, 2) is (4, 0), turned back by 90 degrees it is (0, -4), and
    // halved it is (0, -2).
    EXPECT_NEAR(c->transform.localPosition().x, 0, 1e-5);
    EXPECT_NEAR(c->transform.localPosition().y, -2, 1e-5);
    EXPECT_FLOAT_EQ(c->transform.rotation(), 90);
}

// ---------------------------------------------------------------- frame tasks

class Host : public Component {};

// Counts before it waits, so leaving the loop takes one more resumption after the last increment:
// with frames at 3 the count is 1 on start and 3 after two frames, and the task ends in the third.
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
    // Read only after the frame that removes the owner, since the task may still take a step
    // within it.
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
    // Ends only the waiter. The companion belongs to service, so its wait runs out normally:
    // awaiting a task does not tie its life to the one that awaits it.
    Destroy(caller);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(companionDone);
    EXPECT_FALSE(callerDone);
}

TEST_F(SceneTest, AwaitingAFinishedTaskContinuesAtOnce) {
    Host* h = Scene::Get().CreateObject("h")->AddComponent<Host>();
    bool done = false;
    TaskHandle finished;  // never started: counts as ended
    // No frame is stepped: with nothing to wait for, the coroutine runs to its end inside
    // StartTask.
    h->StartTask(WaitOther(finished, &done));
    EXPECT_TRUE(done);
}

Task StopSelf(TaskHandle* self, int* counter) {
    ++*counter;
    // The first step runs inside StartTask, before the caller has assigned the handle it returns.
    // This wait lets the assignment happen, so self refers to this task by the time Stop is
    // called.
    co_await NextFrame{};
    self->Stop();  // stopping the running task must not destroy it under our feet
    ++*counter;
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

Task Throws(int* steps) {
    ++*steps;
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(SceneTest, TaskThatThrowsIsLoggedAndEndsAlone) {
    Host* h = Make("h")->AddComponent<Host>();
    int thrown = 0, counted = 0;
    TaskHandle t = h->StartTask(Throws(&thrown));
    h->StartTask(CountFrames(&counted, 5));
    Debug::TakeLines();
    Frame();
    std::vector<std::string> lines = Debug::TakeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error: frame task failed: boom"), lines.end());
    EXPECT_FALSE(t.IsRunning());
    Frame();
    EXPECT_EQ(counted, 3) << "the other task goes on";
}

Task StopsItsStarter(TaskHandle* starter, int* counter) {
    starter->Stop();  // the starter is inside resume() right now
    ++*counter;
    co_await NextFrame{};
    ++*counter;
}

Task StartsItsStopper(Component* host, TaskHandle* self, int* counter, int* stopperCounter) {
    ++*counter;
    co_await NextFrame{};
    // The new task's first step runs inside this call, so its Stop reaches this task while it is
    // still on the stack.
    host->StartTask(StopsItsStarter(self, stopperCounter));
    ++*counter;  // this step still ends normally
    co_await NextFrame{};
    ++*counter;
}

TEST_F(SceneTest, TaskStoppedWhileItIsResumingEndsAtItsNextWait) {
    Host* h = Make("h")->AddComponent<Host>();
    int n = 0, stopper = 0;
    TaskHandle self;
    self = h->StartTask(StartsItsStopper(h, &self, &n, &stopper));
    // Starting gives n = 1. In frame 1 the stopper starts, stops the task and counts 1; then n
    // becomes 2 and the next wait ends the task. Frame 2 brings the stopper to 2, and the later
    // frames show that neither count moves again.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(self.IsRunning());
    EXPECT_EQ(stopper, 2) << "the stopper runs on";
    EXPECT_EQ(TaskScheduler::RunningCount(), 0u);
}

TEST_F(SceneTest, TasksStartedInsideOnDestroy) {
    GameObject* o = Make("o");
    Recorder* dying = o->AddComponent<Recorder>("dying");
    Host* service = Make("service")->AddComponent<Host>();
    int own = 0, companion = 0;
    dying->onDestroy = [&, dying] {
        dying->StartTask(CountFrames(&own, 10));  // its owner is going: one step only
        service->StartTask(CountFrames(&companion, 3));
    };
    Destroy(o);
    // The companion counts 1 inside the hook at the end of frame 1, reaches 3 in frame 3 and
    // leaves its loop in frame 4, so five frames are enough for no task to be left.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(companion, 3);
    EXPECT_EQ(TaskScheduler::RunningCount(), 0u);
}

Task StopsEverything(int* counter) {
    ++*counter;
    co_await NextFrame{};
    // Includes the calling task, which goes on to its next wait and ends there.
    TaskScheduler::StopAll();
    ++*counter;
    co_await NextFrame{};
    ++*counter;
}

TEST_F(SceneTest, StopAllFromInsideATask) {
    Host* h = Make("h")->AddComponent<Host>();
    int n = 0, other = 0;
    // Started first, so it is stepped first: in frame 1 it reaches 2 before the other task stops
    // everything.
    h->StartTask(CountFrames(&other, 10));
    h->StartTask(StopsEverything(&n));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(other, 2);
    EXPECT_EQ(TaskScheduler::RunningCount(), 0u);
}

}  // namespace
