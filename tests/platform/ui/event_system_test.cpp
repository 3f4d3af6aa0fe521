// Hit-testing order and the press / release / click / drag rules, driven
// through the real input queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace {

// Shared log of the handlers below. They append in call order, so one comparison checks which
// events came, to which object and in what sequence. SetUp empties it, and tests that run several
// gestures clear it between them.
std::vector<std::string> gEvents;

// Logs presses, releases and clicks with the name of the object that received them, which can
// differ from the object under the pointer. It takes no drags, so pointer moves alone do not cost
// it a click.
class Recorder : public Component,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler {
public:
    void OnPointerDown(const PointerEventData&) override { gEvents.push_back("down " + gameObject().name); }
    void OnPointerUp(const PointerEventData&) override { gEvents.push_back("up " + gameObject().name); }
    void OnPointerClick(const PointerEventData&) override { gEvents.push_back("click " + gameObject().name); }
};

// Handles drags only. A press on an object with just this component has no press handler there,
// which lets a test give presses to a child and drags to its parent.
class DragRecorder : public Component, public DragHandler {
public:
    void OnBeginDrag(const PointerEventData&) override { gEvents.push_back("begin " + gameObject().name); }
    void OnDrag(const PointerEventData& e) override {
        // The x position is cut to a whole number so that the expected text stays short and exact.
        gEvents.push_back("drag " + gameObject().name + " " + std::to_string(int(e.position.x)));
    }
    void OnEndDrag(const PointerEventData&) override { gEvents.push_back("end " + gameObject().name); }
};

// Destroys its own object at once from its press or its release handler.
class SelfDestroyer : public Component,
                      public PointerDownHandler,
                      public PointerUpHandler,
                      public PointerClickHandler {
public:
    // Chooses the handler that destroys the object: true for the press, false for the release.
    bool onPress = true;
    void OnPointerDown(const PointerEventData&) override {
        gEvents.push_back("down");
        // The entry is logged first and the destruction comes last, because this component belongs
        // to the object being destroyed and must not be touched after it.
        if (onPress) Scene::Get().DestroyImmediate(&gameObject());
    }
    void OnPointerUp(const PointerEventData&) override {
        gEvents.push_back("up");
        if (!onPress) Scene::Get().DestroyImmediate(&gameObject());
    }
    void OnPointerClick(const PointerEventData&) override { gEvents.push_back("click"); }
};

class EventSystemTest : public ::testing::Test {
protected:
    // Input queue, event system, scene and log are global. Without the resets, a press left open
    // by one test would carry into the next. The fixed screen size makes the pixel positions in
    // the tests meaningful.
    void SetUp() override {
        Scene::Get().Clear();
        Screen::SetSize(1080, 2640);
        Input::Reset();
        EventSystem::Reset();
        gEvents.clear();
        canvas = MakeCanvas("canvas", 0, false);
    }
    void TearDown() override {
        Scene::Get().Clear();
        Input::Reset();
        EventSystem::Reset();
    }

    // The two settings decide hit order between canvases: the sorting order ranks them, and a
    // canvas drawn behind the world ranks below those in front whatever its order.
    GameObject* MakeCanvas(const char* name, int order, bool behind) {
        GameObject* o = Scene::Get().CreateObject(name);
        auto* c = o->AddComponent<Canvas>();
        c->sortingOrder = order;
        c->drawBehindWorld = behind;
        return o;
    }
    // A 200 x 200 image whose bottom-left corner is at (x, y) on the 1080 x 2640 screen.
    GameObject* Box(const char* name, GameObject* parent, float x, float y) {
        GameObject* o = Scene::Get().CreateObject(name, parent);
        o->AddComponent<Image>();
        // No RectTransform is added by hand; the object has one once the Image is there.
        auto* rt = o->GetComponent<RectTransform>();
        // With anchors and pivot at the bottom-left, the anchored position is the plain offset
        // from the parent's corner. A box at (100, 100) inside one at (200, 200) covers 300 to 500
        // on both axes.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->pivot = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {200, 200};
        return o;
    }
    // Plays one pointer event as one frame. The order counts: the event is queued, BeginFrame
    // takes up the queued input, and Process turns it into handler calls.
    void Frame(Input::PointerPhase phase, Vector2 at) {
        Input::FeedPointer(phase, at);
        Input::BeginFrame();
        EventSystem::Process();
    }
    void Tap(Vector2 down, Vector2 up) {
        Frame(Input::PointerPhase::Down, down);
        Frame(Input::PointerPhase::Up, up);
    }
    // Gives the name of the front object at a point, or "none" when nothing is hit, so a failed
    // check prints something readable.
    std::string Top(Vector2 p) {
        GameObject* o = EventSystem::RaycastTop(p);
        return o ? o->name : "none";
    }

    GameObject* canvas = nullptr;
};

TEST_F(EventSystemTest, HitTestRunsFrontToBack) {
    Box("a", canvas, 100, 100);
    // a covers 100 to 300 and b covers 200 to 400, so (250, 250) lies in both and the order
    // decides.
    GameObject* b = Box("b", canvas, 200, 200);  // later sibling: drawn over a
    Box("c", b, 100, 100);                       // child of b, drawn after it
    EXPECT_EQ(Top({150, 150}), "a");
    EXPECT_EQ(Top({250, 250}), "b");
    EXPECT_EQ(Top({360, 360}), "c") << "a child is drawn after, so hit before, its parent";
    EXPECT_EQ(Top({50, 50}), "none");

    // A canvas with a higher sorting order is hit first even if made later;
    // a backdrop canvas loses to every overlay canvas.
    GameObject* over = MakeCanvas("over", 5, false);
    Box("d", over, 120, 120);
    GameObject* back = MakeCanvas("back", 99, true);
    // This box covers 0 to 200, so it lies under both points below. At (150, 150) it loses to d
    // despite its order of 99; at (50, 50) nothing else is there and it wins.
    Box("e", back, 0, 0);
    EXPECT_EQ(Top({150, 150}), "d");
    EXPECT_EQ(Top({50, 50}), "e");
}

TEST_F(EventSystemTest, HitTestSkipsWhatCannotBeHit) {
    Box("a", canvas, 100, 100);
    // Both boxes cover the same square with b in front, so an answer of "a" means b was passed
    // over. Each setting is put back before the next one is tried, which leaves a single cause for
    // each result.
    GameObject* b = Box("b", canvas, 100, 100);
    ASSERT_EQ(Top({150, 150}), "b");

    auto* group = b->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(Top({150, 150}), "a") << "canvas group with blocksRaycasts off";
    group->blocksRaycasts = true;
    group->alpha = 0;
    EXPECT_EQ(Top({150, 150}), "b") << "an invisible group still takes hits";
    group->alpha = 1;

    b->SetActive(false);
    EXPECT_EQ(Top({150, 150}), "a") << "inactive object";
    b->SetActive(true);
    b->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(Top({150, 150}), "a") << "not a raycast target";
    b->GetComponent<Image>()->raycastTarget = true;
    b->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(Top({150, 150}), "a") << "disabled graphic";
    b->GetComponent<Image>()->SetEnabled(true);

    GameObject* label = Scene::Get().CreateObject("label", canvas);
    label->AddComponent<Text>()->text = "over everything";
    // Stretched over the canvas and created last, the label would win at this point if it took
    // hits.
    label->GetComponent<RectTransform>()->Stretch();
    EXPECT_EQ(Top({150, 150}), "b") << "labels are not raycast targets unless asked";

    // The scale is not put back, so this check has to stay the last one.
    b->transform.SetLocalScale({0, 0, 1});
    EXPECT_EQ(Top({150, 150}), "a") << "collapsed to nothing";
}

TEST_F(EventSystemTest, MasksStopHitsOutsideTheirRectangle) {
    GameObject* viewport = Box("viewport", canvas, 100, 100);
    viewport->AddComponent<RectMask2D>();
    // The row covers 250 to 450 in height and the viewport ends at 300. A point at 280 is inside
    // both, while 350 is inside the row only and must miss.
    Box("row", viewport, 0, 150);  // pokes out above the viewport's top at 300
    EXPECT_EQ(Top({150, 280}), "row");
    EXPECT_EQ(Top({150, 350}), "none");
}

TEST_F(EventSystemTest, ClickOnlyWhenReleasedOverThePressedObject) {
    GameObject* a = Box("a", canvas, 100, 100);
    GameObject* b = Box("b", canvas, 500, 100);
    a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();

    // The release goes to the object that was pressed, not to the one under the pointer. b hears
    // nothing, and a gets no click.
    Tap({150, 150}, {550, 150});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"down a", "up a"})) << "released over b";

    gEvents.clear();
    Tap({150, 150}, {50, 50});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"down a", "up a"})) << "released over nothing";

    gEvents.clear();
    Frame(Input::PointerPhase::Down, {150, 150});
    EXPECT_EQ(EventSystem::currentPress(), a);
    Frame(Input::PointerPhase::Move, {550, 150});  // wander off and come back
    Frame(Input::PointerPhase::Move, {160, 160});
    Frame(Input::PointerPhase::Up, {160, 160});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"down a", "up a", "click a"}));
    // The release ends the press, so no object is left as the pressed one.
    EXPECT_EQ(EventSystem::currentPress(), nullptr);
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerUpTheParents) {
    GameObject* button = Box("button", canvas, 100, 100);
    button->AddComponent<Recorder>();
    // Same corner and size as the button, so the icon is what the pointer hits, and the event has
    // to climb one parent to find a handler.
    GameObject* icon = Box("icon", button, 0, 0);  // covers the button, no handler of its own
    Tap({150, 150}, {150, 150});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"down button", "up button", "click button"}));

    gEvents.clear();
    icon->AddComponent<Recorder>();
    // Now that the icon has a handler, the search stops there and the button gets nothing.
    Tap({150, 150}, {150, 150});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"down icon", "up icon", "click icon"}));
}

TEST_F(EventSystemTest, ADragOnAParentTakesThePointerFromThePressedChild) {
    GameObject* list = Box("list", canvas, 100, 100);
    list->AddComponent<DragRecorder>();
    GameObject* row = Box("row", list, 0, 0);
    row->AddComponent<Recorder>();

    Frame(Input::PointerPhase::Down, {150, 150});
    Frame(Input::PointerPhase::Move, {155, 150});  // under the drag threshold
    // 40 pixels from the press, past the threshold. In this one frame the list begins its drag,
    // the row gets its release early, and the list gets the first drag position. The real release
    // then only ends the drag, with no click for the row.
    Frame(Input::PointerPhase::Move, {190, 150});
    Frame(Input::PointerPhase::Up, {190, 150});
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"down row", "begin list", "up row", "drag list 190", "end list"}));

    gEvents.clear();
    Tap({150, 150}, {150, 150});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"down row", "up row", "click row"})) << "a tap still clicks";
}

TEST_F(EventSystemTest, AnObjectDestroyedByItsOwnHandlerGetsNoFurtherEvents) {
    struct Case {
        bool onPress;
        std::vector<std::string> events;
    } cases[] = {{true, {"down"}}, {false, {"down", "up"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onPress ? "destroyed on press" : "destroyed on release");
        gEvents.clear();
        // The previous case destroyed its button, so each pass builds a new one in the same place.
        GameObject* button = Box("button", canvas, 100, 100);
        button->AddComponent<SelfDestroyer>()->onPress = c.onPress;
        Box("icon", button, 0, 0);  // the object hit, gone with its parent
        Tap({150, 150}, {150, 150});
        EXPECT_EQ(gEvents, c.events);
        // The event system must not go on holding the destroyed object as the pressed one.
        EXPECT_EQ(EventSystem::currentPress(), nullptr);
        EXPECT_EQ(Top({150, 150}), "none");
    }
}

}  // namespace
