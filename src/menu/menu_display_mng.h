#pragma once
// The home screen. Until its own layout and one-time start-up are in place it
// acts as a home screen whose start button is pressed at once: while it is
// shown it starts a round on its next update.

#include "core/manager.h"
#include "ui/display_mng.h"

class MenuDisplayMng : public AbstractDisplay, public Manager<MenuDisplayMng> {
public:
    bool isInit = true;  // the one-time start-up has not run yet

    void OnCreate() override;
    void Update() override;

    void InitDisplay() override;
    // Refresh on every return to the home screen.
    void InitHomeDisplayUpdate();
    void OnClickHomeStart();
    // Leaving a round for the home screen: the stage is reset and removed at
    // the end of the frame, the home screen shown, the play field emptied.
    void ReturnFromStage();
    // Removes the current stage at once so the new one can register this frame.
    void RetrySingleModeGame();
};
