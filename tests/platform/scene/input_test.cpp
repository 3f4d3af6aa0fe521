/*
 * Feeds raw pointer, key, text and pause events into the static Input class and checks what a game
 * would read in each frame. Fed events wait until BeginFrame, which applies as many as one frame
 * can show and leaves the rest for later frames, so that quick presses are not lost. The getters
 * then describe that frame until the next BeginFrame. Because this state is shared by the whole
 * program, it is reset around every test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/input.h"

namespace {

using P = Input::PointerPhase;

// One raw event as the window would deliver it. Several can arrive between two frames, and their
// order matters.
struct Feed {
    P phase;
    Vector2 at;
};

// What touch 0 looks like in one frame (nullopt: no touch).
struct Expect {
    std::optional<TouchPhase> phase;
    Vector2 position;
    // Measured from the position in the previous frame, not from the previous event: moves through
    // (3, 0) and (3, 4) to (6, 8) after a frame at (0, 0) give (6, 8).
    Vector2 delta;
};

struct Script {
    std::string name;
    // May be shorter than the list of frames; the remaining frames then run without new input,
    // which is how events held back get their turn.
    std::vector<std::vector<Feed>> feedsBeforeFrame;  // one list per frame
    std::vector<Expect> frames;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// A press takes a frame for itself, while moves merge with each other and with the release after
// them. With Down (0, 0), Move (2, 0) and Up (4, 0) fed at once, the first frame shows Began at
// (0, 0) and the second Ended at (4, 0) with a delta of (4, 0). A new press after a release waits
// one frame more.
TEST_F(InputTest, TouchPhasesFollowTheFedPointer) {
    const std::vector<Script> scripts = {
        {"press, hold, drag, hold, release",
         {{{P::Down, {10, 20}}}, {}, {{P::Move, {15, 20}}}, {{P::Move, {15, 20}}}, {{P::Up, {15, 20}}}, {}},
         {{TouchPhase::Began, {10, 20}, {}},
          {TouchPhase::Stationary, {10, 20}, {}},
          {TouchPhase::Moved, {15, 20}, {5, 0}},
          {TouchPhase::Stationary, {15, 20}, {}},  // a move to where it already is
          {TouchPhase::Ended, {15, 20}, {}},
          {std::nullopt, {}, {}}}},
        {"down and up between two frames still give a Began and an Ended frame",
         {{{P::Down, {5, 5}}, {P::Up, {5, 5}}}, {}, {}},
         {{TouchPhase::Began, {5, 5}, {}}, {TouchPhase::Ended, {5, 5}, {}}, {std::nullopt, {}, {}}}},
        {"moves between two frames merge into one",
         {{{P::Down, {0, 0}}}, {{P::Move, {3, 0}}, {P::Move, {3, 4}}, {P::Move, {6, 8}}}},
         {{TouchPhase::Began, {0, 0}, {}}, {TouchPhase::Moved, {6, 8}, {6, 8}}}},
        {"a move after the press waits for the next frame",
         {{{P::Down, {0, 0}}, {P::Move, {2, 0}}, {P::Up, {4, 0}}}, {}, {}},
         {{TouchPhase::Began, {0, 0}, {}}, {TouchPhase::Ended, {4, 0}, {4, 0}}, {std::nullopt, {}, {}}}},
        {"a tap right after a release starts a new touch next frame",
         {{{P::Down, {1, 1}}}, {{P::Up, {1, 1}}, {P::Down, {9, 9}}, {P::Up, {9, 9}}}, {}, {}},
         {{TouchPhase::Began, {1, 1}, {}},
          {TouchPhase::Ended, {1, 1}, {}},
          {TouchPhase::Began, {9, 9}, {}},
          {TouchPhase::Ended, {9, 9}, {}}}},
        {"hover moves and stray releases make no touch",
         {{{P::Move, {7, 7}}, {P::Up, {7, 7}}}},
         {{std::nullopt, {}, {}}}},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.name);
        // SetUp runs once for the whole test, so each script needs its own reset to start without
        // a touch.
        Input::Reset();
        for (size_t f = 0; f < s.frames.size(); ++f) {
            if (f < s.feedsBeforeFrame.size())
                for (const Feed& feed : s.feedsBeforeFrame[f]) Input::FeedPointer(feed.phase, feed.at);
            Input::BeginFrame();
            const Expect& want = s.frames[f];
            SCOPED_TRACE("frame " + std::to_string(f));
            if (!want.phase) {
                EXPECT_EQ(Input::touchCount(), 0);
                EXPECT_FALSE(Input::GetMouseButton(0));
                continue;
            }
            // An ASSERT, since reading touch 0 below makes sense only when there is one.
            ASSERT_EQ(Input::touchCount(), 1);
            Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.fingerId, 0);
            EXPECT_EQ(int(t.phase), int(*want.phase));
            EXPECT_EQ(t.position, want.position);
            EXPECT_EQ(t.deltaPosition, want.delta);
            // The mouse button mirrors the touch but is already up in the Ended frame, although
            // the touch is still listed there.
            EXPECT_EQ(Input::GetMouseButton(0), *want.phase != TouchPhase::Ended);
            EXPECT_EQ(Input::mousePosition(), want.position);
        }
        // Everything fed must have been used up within the listed frames, so an event held back
        // too long fails here.
        EXPECT_FALSE(Input::hasPendingEvents());
    }
}

TEST_F(InputTest, BackKeyIsDownForOneFramePerPress) {
    // Two presses before the first frame are not merged: they show in frames one and two, and the
    // third frame is clear.
    Input::FeedBackKey();
    Input::FeedBackKey();
    std::vector<bool> seen;
    for (int i = 0; i < 3; ++i) {
        Input::BeginFrame();
        seen.push_back(Input::backKeyDown());
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST_F(InputTest, GameButtonsChangeOncePerFrameSoATapBetweenFramesShowsBothEdges) {
    using B = GameButton;
    // held, went down, went up for Drop and Left in each frame.
    struct Frame {
        std::vector<std::pair<B, bool>> feeds;
        bool dropHeld, dropDown, dropUp, leftHeld;
    };
    // In the first frame Drop goes down and its release is held back to the second, so both edges
    // are seen. Left, fed after that release, still shows in the first frame: waiting applies to
    // each button separately. In the third frame neither event changes a button's state, so no
    // edge is reported for Drop and Left stays held.
    const Frame frames[] = {
        {{{B::Drop, true}, {B::Drop, false}, {B::Left, true}}, true, true, false, true},
        {{}, false, false, true, true},
        {{{B::Left, true}, {B::Drop, false}}, false, false, false, true},  // a key repeat, a stray release
        {{{B::Left, false}}, false, false, false, false},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        for (auto [b, down] : frames[i].feeds) Input::FeedButton(b, down);
        Input::BeginFrame();
        EXPECT_EQ(Input::GetButton(B::Drop), frames[i].dropHeld);
        EXPECT_EQ(Input::GetButtonDown(B::Drop), frames[i].dropDown);
        EXPECT_EQ(Input::GetButtonUp(B::Drop), frames[i].dropUp);
        EXPECT_EQ(Input::GetButton(B::Left), frames[i].leftHeld);
    }
    // Count is the number of buttons, one past the last valid value, and must not index the button
    // state.
    EXPECT_FALSE(Input::GetButton(B::Count)) << "out of range reads as up";
}

TEST_F(InputTest, TypedTextCollectsPerFrameAndEndOfEditingSplitsIt) {
    // Text still being composed is kept apart from typed text, so a field can show it without
    // storing it.
    Input::FeedComposition("ka");
    Input::BeginFrame();
    EXPECT_EQ(Input::compositionString(), "ka");
    EXPECT_EQ(Input::inputString(), "");
    Input::FeedText("\xE3\x81\x8B");  // the composition commits
    Input::FeedText("b");
    Input::FeedTextEnd();
    // Typed after the end of the edit, so it must not join the text of the field being closed; it
    // waits for the next frame.
    Input::FeedText("next");
    Input::BeginFrame();
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the last byte and the letter b would be read as one escape.
    EXPECT_EQ(Input::inputString(),
              "\xE3\x81\x8B"
              "b");
    EXPECT_EQ(Input::compositionString(), "");
    EXPECT_TRUE(Input::textEditEnded());
    Input::BeginFrame();
    EXPECT_EQ(Input::inputString(), "next");
    EXPECT_FALSE(Input::textEditEnded());
    Input::BeginFrame();
    EXPECT_EQ(Input::inputString(), "");
}

// Each desktop key does what it stands for, on its press only: a game
// button, Escape, the main button, the end of a text edit or the back key.
TEST_F(InputTest, DesktopKeysFeedWhatTheyStandFor) {
    struct Case {
        Key key;
        std::optional<GameButton> button;
        bool escape, submit, textEnd, back;
    };
    // Some keys have more than one effect: Return both submits and ends a text edit, and Space
    // both drops and submits. Two keys may also share a button, such as Up and R for Rotate.
    const Case cases[] = {
        {Key::Escape, std::nullopt, true, false, false, false},
        {Key::Return, std::nullopt, false, true, true, false},
        {Key::Space, GameButton::Drop, false, true, false, false},
        {Key::Down, GameButton::Drop, false, false, false, false},
        {Key::Left, GameButton::Left, false, false, false, false},
        {Key::Right, GameButton::Right, false, false, false, false},
        {Key::Up, GameButton::Rotate, false, false, false, false},
        {Key::R, GameButton::Rotate, false, false, false, false},
        {Key::C, GameButton::Change, false, false, false, false},
        {Key::X, GameButton::Change, false, false, false, false},
        {Key::Back, std::nullopt, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        // Clears what the previous key left behind, so that a button shared by two rows starts out
        // released.
        Input::Reset();
        Input::FeedKey(c.key, true);
        Input::BeginFrame();
        // Goes through all buttons and not just the expected one, so a key that also presses a
        // second button fails. For keys without a button, each of them must stay up.
        for (int b = 0; b < int(GameButton::Count); ++b)
            EXPECT_EQ(Input::GetButtonDown(GameButton(b)), c.button && int(*c.button) == b) << b;
        EXPECT_EQ(Input::escapeKeyDown(), c.escape);
        EXPECT_EQ(Input::submitKeyDown(), c.submit);
        EXPECT_EQ(Input::textEditEnded(), c.textEnd);
        EXPECT_EQ(Input::backKeyDown(), c.back);
        Input::FeedKey(c.key, false);
        Input::BeginFrame();
        // These three report presses only, whereas a game button also has an edge for its release,
        // checked below.
        EXPECT_FALSE(Input::escapeKeyDown() || Input::submitKeyDown() || Input::backKeyDown())
            << "the release presses nothing";
        if (c.button) {
            EXPECT_TRUE(Input::GetButtonUp(*c.button));
        }
    }
}

// Going to the background takes the press away: a Canceled frame, then no
// touch; its late release is nothing, and the next press is a new one.
TEST_F(InputTest, BackgroundCancelsAPressAndItsLateReleaseIsIgnored) {
    // The last argument marks the press as coming from a mouse. The later presses leave it out and
    // count as a finger.
    Input::FeedPointer(P::Down, {10, 10}, true);
    Input::BeginFrame();
    ASSERT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetTouch(0).mouse);
    Input::FeedApplicationPause(true);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::applicationPaused());
    // The cancelled touch is still listed for this frame, but the button already reads as up.
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::FeedApplicationPause(false);
    // The system may deliver the release only after the game is back. The touch it belonged to is
    // gone, so it must not produce an Ended frame.
    Input::FeedPointer(P::Up, {20, 10});
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::FeedPointer(P::Down, {30, 10});
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_FALSE(Input::GetTouch(0).mouse) << "a finger";

    // A press and the background fed together: the press shows first.
    Input::FeedPointer(P::Up, {30, 10});
    Input::BeginFrame();
    Input::FeedPointer(P::Down, {40, 10});
    // The pause keeps its place behind the press. The first frame shows Began with the game not
    // yet paused, and the second shows Canceled and the pause together, so code that saw the press
    // also sees it end.
    Input::FeedApplicationPause(true);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_FALSE(Input::applicationPaused());
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::applicationPaused());
}

}  // namespace
