/*
 * Runs the installed share sheet inside a frame task; a missing sheet or a refusal without a
 * message still gets an error text to log.
 */
#include "ads/share_controller.h"

#include "platform/scene/log.h"

void ShareController::Share() {
    StartTask(ShareTask());
}

Task ShareController::ShareTask() {
    std::string error;
    if (!shareSheet)
        error = "no share sheet on this build";
    else if (!shareSheet("", "", error) && error.empty())
        error = "the share sheet could not open";
    if (!error.empty()) Debug::LogError(error);
    co_await NextFrame{};
}
