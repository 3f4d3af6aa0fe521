#pragma once
// Where a test's pictures go: ORCHARD_SCREENSHOT_DIR when it is set (to keep
// them, as the README's pictures are made), else `fallback`.

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path ScreenshotDir(const std::filesystem::path& fallback) {
    const char* keep = std::getenv("ORCHARD_SCREENSHOT_DIR");
    return keep && *keep ? std::filesystem::path(keep) : fallback;
}
