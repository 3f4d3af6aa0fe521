#pragma once
// Opens the platform's share sheet from a frame task. What is shared is left
// empty (no text, no link, no picture), as the game end dialog asks for it.

#include <functional>
#include <string>

#include "platform/scene/scene.h"
#include "platform/scene/task.h"

class ShareController : public Component {
public:
    // The hand-over to the platform's share sheet: the share service installs
    // itself here. It answers false with a message when the sheet cannot open.
    using ShareSheet =
        std::function<bool(const std::string& text, const std::string& link, std::string& error)>;
    static inline ShareSheet shareSheet;

    // Starts the share task and returns at once.
    void Share();
    // The task itself; the game end dialog may start it on its own controller.
    static Task ShareTask();
};
