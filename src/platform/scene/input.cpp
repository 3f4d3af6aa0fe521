/*
 * Collects input events as they are fed and turns them into a steady per-frame state. The Feed
 * functions append to two queues; each BeginFrame call starts a frame, applies as many events as
 * one frame can show and leaves the rest queued. The getters read the globals it filled, so their
 * answers hold until the next BeginFrame or Reset.
 */
#include "platform/scene/input.h"

#include <deque>

namespace {

// One shape for all kinds, so a single queue keeps their order. Pause uses text as a flag:
// non-empty means paused.
struct Event {
    enum class Kind { Pointer, Back, Escape, Submit, Text, Composition, TextEnd, Pause } kind;
    Input::PointerPhase phase = Input::PointerPhase::Move;
    Vector2 position;
    std::string text;
    bool mouse = false;
};

std::deque<Event> gQueue;

bool gHasTouch = false;  // touch 0 exists this frame (including its Ended frame)
Touch gTouch;
Vector2 gMouse;
bool gBack = false;
bool gEscape = false;
bool gSubmit = false;
std::string gText;
// Lasts across frames, unlike gText, until a new composition, committed text or the end of editing
// replaces it.
std::string gComposition;
bool gTextEnded = false;
bool gPaused = false;        // in the background, as of this frame
bool gPauseChanged = false;  // it changed this frame
bool gPausedFed = false;     // the state after everything fed so far
bool gPausedBy[2] = {};      // by cause (Input::PauseCause)

constexpr int BUTTONS = int(GameButton::Count);
struct ButtonEvent {
    GameButton button;
    bool down;
};
// Apart from gQueue, so a button event held back does not delay touches or text.
std::deque<ButtonEvent> gButtonQueue;
bool gHeld[BUTTONS] = {}, gWentDown[BUTTONS] = {}, gWentUp[BUTTONS] = {};

// One change per button per frame, so a quick tap still shows both frames.
void ApplyButtons() {
    for (int i = 0; i < BUTTONS; ++i) gWentDown[i] = gWentUp[i] = false;
    bool changed[BUTTONS] = {};
    std::deque<ButtonEvent> later;
    for (const ButtonEvent& e : gButtonQueue) {
        int i = int(e.button);
        // Later events of a changed button wait while other buttons go on. Left down, Left up,
        // Right down fed together show both presses in one frame and Left's release in the next.
        if (changed[i]) {
            later.push_back(e);
            continue;
        }
        if (e.down == gHeld[i]) continue;  // a repeat, or a release of what was never pressed
        gHeld[i] = e.down;
        (e.down ? gWentDown : gWentUp)[i] = true;
        changed[i] = true;
    }
    gButtonQueue.swap(later);
}

// True while the press lasts. In its final frame the touch still exists but no longer counts as
// down.
bool TouchDown() {
    return gHasTouch && gTouch.phase != TouchPhase::Ended && gTouch.phase != TouchPhase::Canceled;
}

}  // namespace

int Input::touchCount() {
    return gHasTouch ? 1 : 0;
}
Touch Input::GetTouch(int index) {
    return index == 0 && gHasTouch ? gTouch : Touch{};
}
// Button 0 mirrors the touch, so it already reads false in the Ended frame.
bool Input::GetMouseButton(int button) {
    return button == 0 && TouchDown();
}
Vector2 Input::mousePosition() {
    return gMouse;
}
bool Input::backKeyDown() {
    return gBack;
}
bool Input::escapeKeyDown() {
    return gEscape;
}
bool Input::submitKeyDown() {
    return gSubmit;
}
const std::string& Input::inputString() {
    return gText;
}
const std::string& Input::compositionString() {
    return gComposition;
}
bool Input::textEditEnded() {
    return gTextEnded;
}
bool Input::GetButton(GameButton b) {
    return b < GameButton::Count && gHeld[int(b)];
}
bool Input::GetButtonDown(GameButton b) {
    return b < GameButton::Count && gWentDown[int(b)];
}
bool Input::GetButtonUp(GameButton b) {
    return b < GameButton::Count && gWentUp[int(b)];
}
void Input::FeedButton(GameButton b, bool down) {
    // Dropping Count and above here lets ApplyButtons index its arrays unchecked.
    if (b < GameButton::Count) gButtonQueue.push_back({b, down});
}

void Input::FeedPointer(PointerPhase phase, Vector2 screen, bool mouse) {
    gQueue.push_back({Event::Kind::Pointer, phase, screen, {}, mouse});
}
void Input::FeedBackKey() {
    gQueue.push_back({Event::Kind::Back, PointerPhase::Move, {}, {}});
}
void Input::FeedEscapeKey() {
    gQueue.push_back({Event::Kind::Escape, PointerPhase::Move, {}, {}});
}

// Cases that return feed just a button, Escape or Back; Space and Return break out and also queue
// a Submit on press. Return queues the text end first, so both can show in the same frame.
void Input::FeedKey(Key key, bool down) {
    switch (key) {
        case Key::Left:
            return FeedButton(GameButton::Left, down);
        case Key::Right:
            return FeedButton(GameButton::Right, down);
        case Key::Down:
            return FeedButton(GameButton::Drop, down);
        case Key::Up:
        case Key::R:
            return FeedButton(GameButton::Rotate, down);
        case Key::C:
        case Key::X:
            return FeedButton(GameButton::Change, down);
        case Key::Space:
            FeedButton(GameButton::Drop, down);
            break;
        case Key::Return:
            if (down) FeedTextEnd();
            break;
        case Key::Escape:
            if (down) FeedEscapeKey();
            return;
        case Key::Back:
            if (down) FeedBackKey();
            return;
    }
    if (down) gQueue.push_back({Event::Kind::Submit, PointerPhase::Move, {}, {}});
}
void Input::FeedText(const std::string& utf8) {
    gQueue.push_back({Event::Kind::Text, PointerPhase::Move, {}, utf8});
}
void Input::FeedComposition(const std::string& utf8) {
    gQueue.push_back({Event::Kind::Composition, PointerPhase::Move, {}, utf8});
}
void Input::FeedTextEnd() {
    gQueue.push_back({Event::Kind::TextEnd, PointerPhase::Move, {}, {}});
}
void Input::FeedApplicationPause(bool paused, PauseCause cause) {
    gPausedBy[int(cause)] = paused;
    // Paused while either cause holds. If both pause and one resumes, nothing is queued until the
    // other resumes as well.
    paused = gPausedBy[0] || gPausedBy[1];
    // Compared with the last state fed, not with gPaused, which lags while events wait in the
    // queue.
    if (paused == gPausedFed) return;
    gPausedFed = paused;
    gQueue.push_back({Event::Kind::Pause, PointerPhase::Move, {}, paused ? "1" : ""});
}
bool Input::applicationPauseChanged() {
    return gPauseChanged;
}
bool Input::applicationPaused() {
    return gPaused;
}

// Moves between two frames merge into one; a press or release is one frame's
// change, so whatever follows it waits (in order) for the next frame. That way
// a tap fed in one go still shows a Began frame and an Ended frame.
void Input::BeginFrame() {
    ApplyButtons();
    gBack = gEscape = gSubmit = false;
    gText.clear();
    gTextEnded = false;
    gPauseChanged = false;
    // A touch that ended or was cancelled has been visible for one frame and goes now.
    if (gHasTouch && !TouchDown()) gHasTouch = false;
    Vector2 previous = gTouch.position;
    bool changed = false;  // the touch began or ended this frame

    while (!gQueue.empty()) {
        Event& e = gQueue.front();
        bool wait = false;
        switch (e.kind) {
            case Event::Kind::Pointer:
                if (changed) {
                    wait = true;
                    break;
                }
                gMouse = e.position;
                if (e.phase == PointerPhase::Down && !TouchDown()) {
                    gHasTouch = true;
                    gTouch = Touch{0, e.position, {}, TouchPhase::Began, e.mouse};
                    previous = e.position;
                    changed = true;
                } else if (e.phase == PointerPhase::Up && TouchDown()) {
                    gTouch.position = e.position;
                    gTouch.phase = TouchPhase::Ended;
                    changed = true;
                } else if (TouchDown()) {
                    gTouch.position = e.position;  // a move (or a repeated press) while held
                }
                break;
            case Event::Kind::Back:
                // A second press in one frame stays queued and is reported in the next.
                if (gBack) wait = true;
                gBack = true;
                break;
            case Event::Kind::Escape:
                if (gEscape) wait = true;
                gEscape = true;
                break;
            case Event::Kind::Submit:
                if (gSubmit) wait = true;
                gSubmit = true;
                break;
            case Event::Kind::Text:
                // Text fed after the end of an edit must not join the finished text, so it waits.
                if (gTextEnded) {
                    wait = true;
                    break;
                }
                gText += e.text;
                gComposition.clear();
                break;
            case Event::Kind::Composition:
                if (gTextEnded) {
                    wait = true;
                    break;
                }
                gComposition = e.text;
                break;
            case Event::Kind::TextEnd:
                gTextEnded = true;
                gComposition.clear();
                break;
            case Event::Kind::Pause:
                if (gPauseChanged) {
                    wait = true;
                    break;
                }
                // A pause cancels a held touch in the same frame. If that touch has just begun,
                // the pause waits one frame, so Began is seen before Canceled.
                if (!e.text.empty() && TouchDown()) {
                    // The press is taken away first, in a frame of its own.
                    if (changed) {
                        wait = true;
                        break;
                    }
                    gTouch.phase = TouchPhase::Canceled;
                    changed = true;
                }
                gPaused = !e.text.empty();
                gPauseChanged = true;
                break;
        }
        // One waiting event holds back all behind it, whatever their kind, which keeps the order
        // they were fed in.
        if (wait) break;
        gQueue.pop_front();
    }

    if (!gHasTouch) return;
    // Began, Ended and Canceled must survive, so movement sets the phase in other frames alone.
    // Moves from 10 to 14 and then 19 in one frame give one Moved with a delta of 9.
    if (!changed) gTouch.phase = gTouch.position == previous ? TouchPhase::Stationary : TouchPhase::Moved;
    gTouch.deltaPosition = gTouch.position - previous;
    gMouse = gTouch.position;
}

// Held buttons are let go without a GetButtonUp frame, and events still queued are lost.
void Input::Reset() {
    gQueue.clear();
    gHasTouch = false;
    gTouch = Touch{};
    gMouse = {};
    gBack = gEscape = gSubmit = false;
    gText.clear();
    gComposition.clear();
    gTextEnded = false;
    gButtonQueue.clear();
    for (int i = 0; i < BUTTONS; ++i) gHeld[i] = gWentDown[i] = gWentUp[i] = false;
    gPaused = gPauseChanged = gPausedFed = false;
    gPausedBy[0] = gPausedBy[1] = false;
}

// Also true for events BeginFrame held back, so a caller can tell that another frame is needed to
// show them.
bool Input::hasPendingEvents() {
    return !gQueue.empty() || !gButtonQueue.empty();
}
