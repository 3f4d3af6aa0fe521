#pragma once
// A loading indicator: its images sit on a circle and fade in turn.

#include "platform/ui/ui.h"

class LoadingAnimPlayer : public Component {
public:
    static constexpr float DURATION = 1.0f;  // seconds per fade
    static constexpr float RADIUS = 50;      // canvas units

    void OnCreate() override;
};
