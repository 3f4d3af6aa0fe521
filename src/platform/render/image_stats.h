#pragma once
// Reads back a written PNG (screenshots in tests and outside checks) without
// exposing the image library to the caller.

#include <string>

struct ImageStats {
    int width = 0, height = 0;
    int distinctColours = 0;  // counted up to MAX_COUNTED
    static constexpr int MAX_COUNTED = 1 << 16;
};

// False with a log line when the file cannot be read as an image.
bool ReadImageStats(const std::string& path, ImageStats& out);
