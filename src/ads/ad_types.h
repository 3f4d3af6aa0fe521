#pragma once
// Where and how large a banner is asked for.

#include <optional>
#include <string>

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
    int width = 0, height = 0;  // density-independent pixels
    std::string name;           // e.g. "MEDIUM_RECTANGLE"
};

using OptionalAdSize = std::optional<AdSize>;
