#pragma once
// Touches with phases. On the desktop the mouse is touch 0; the automation
// channel feeds the same queue. The platform back key is Escape.

#include <string>

#include "platform/scene/math.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom left
    Vector2 deltaPosition;  // since last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static int touchCount();  // 0 or 1
    static Touch GetTouch(int index);
    static bool GetMouseButton(int button);  // 0: touch 0 is down
    static Vector2 mousePosition();
    static bool backKeyDown();  // pressed this frame
    // Text typed this frame for the focused text field (UTF-8; a backspace is
    // "\b"), the IME composition in progress, and whether editing ended (Return).
    static const std::string& inputString();
    static const std::string& compositionString();
    static bool textEditEnded();

    // Feeds (backends and automation). Applied at the next BeginFrame, in order;
    // a down and up fed between two frames give a Began frame then an Ended frame.
    enum class PointerPhase { Down, Move, Up };
    static void FeedPointer(PointerPhase phase, Vector2 screen);
    static void FeedBackKey();
    static void FeedText(const std::string& utf8);
    static void FeedComposition(const std::string& utf8);
    static void FeedTextEnd();
    // Turns fed events into this frame's state; called by the main loop first thing.
    static void BeginFrame();
    static void Reset();
    static bool hasPendingEvents();
};
