#pragma once
// Touches with phases. On the desktop the mouse is touch 0; the automation
// channel feeds the same queue. Keyboard keys and controller buttons the game
// binds arrive as game buttons and key presses by what they do, so game code
// never sees a key code.

#include <string>

#include "platform/scene/math.h"

// Left / Right: arrow keys, A / D, the d-pad or the left stick; Drop: space,
// Down, S or the controller's A; Change: C or X; Rotate (held): R, Up, W or Y.
enum class GameButton { Left, Right, Drop, Change, Rotate, Count };

// The desktop keys the game reads, by what they do: the game buttons above,
// Escape (closes the topmost dialog, pauses a round, asks to quit on the
// home screen), Return and Space (the main button of what is shown) and the
// phone's back key (a quit confirmation above everything).
enum class Key { Escape, Return, Space, Left, Right, Up, Down, C, X, R, Back };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom left
    Vector2 deltaPosition;  // since last frame
    TouchPhase phase = TouchPhase::Began;
    bool mouse = false;  // a desktop mouse button, not a finger
};

class Input {
public:
    static int touchCount();  // 0 or 1
    static Touch GetTouch(int index);
    static bool GetMouseButton(int button);  // 0: touch 0 is down
    static Vector2 mousePosition();
    static bool backKeyDown();    // the phone's back key, pressed this frame
    static bool escapeKeyDown();  // Escape (or a controller's B), pressed this frame
    static bool submitKeyDown();  // Return or Space, pressed this frame
    // Text typed this frame for the focused text field (UTF-8; a backspace is
    // "\b"), the IME composition in progress, and whether editing ended (Return).
    static const std::string& inputString();
    static const std::string& compositionString();
    static bool textEditEnded();
    static bool GetButton(GameButton b);      // held this frame
    static bool GetButtonDown(GameButton b);  // went down this frame
    static bool GetButtonUp(GameButton b);    // went up this frame

    // Feeds (backends and automation). Applied at the next BeginFrame, in order;
    // a down and up fed between two frames give a Began frame then an Ended frame.
    // Going to the background takes a press away (Canceled): it is neither a
    // release nor a click, and a later press is a new one.
    enum class PointerPhase { Down, Move, Up };
    static void FeedPointer(PointerPhase phase, Vector2 screen, bool mouse = false);
    static void FeedBackKey();
    static void FeedEscapeKey();
    // A desktop key going down or up: the game button it stands for, and on
    // its press Escape, the main button (Return also ends text editing) or back.
    static void FeedKey(Key key, bool down);
    static void FeedText(const std::string& utf8);
    static void FeedComposition(const std::string& utf8);
    static void FeedTextEnd();
    // A press and release fed between two frames give a down frame, then an up frame.
    static void FeedButton(GameButton b, bool down);
    // The application goes to the background (true) or comes back (false);
    // repeats of the current state are dropped. At most one change per frame.
    // It is in the background while any cause holds it there: a full-screen ad
    // covers the game as a phone's ad screen does, and a window that loses
    // focus meanwhile does not bring it back when the ad closes.
    enum class PauseCause { Player, FullScreenAd };
    static void FeedApplicationPause(bool paused, PauseCause cause = PauseCause::Player);
    // This frame's change, if any, and the state after it.
    static bool applicationPauseChanged();
    static bool applicationPaused();
    // Turns fed events into this frame's state; called by the main loop first thing.
    static void BeginFrame();
    static void Reset();
    static bool hasPendingEvents();
};
