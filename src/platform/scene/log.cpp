/*
 * Funnels log lines through Emit, which under one mutex shows them on stderr and in a file when
 * those are on, and keeps the full text in memory until TakeLines collects it. The switches are
 * atomics because they are read and set without that mutex, while the file handle and the kept
 * lines are touched only under it.
 */
#include "platform/scene/log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace Debug {
namespace {
std::atomic<bool> gEnabled{true};
std::atomic<bool> gEcho{false};
std::atomic<bool> gWhole{false};
std::FILE* gFile = nullptr;  // under gMutex
std::vector<std::string> gLines;
std::mutex gMutex;                  // the ad network logs from its own thread
constexpr size_t MAX_KEPT = 10000;  // a run that nobody drains must not grow without bound

void Emit(std::string_view prefix, std::string_view line) {
    std::string full = std::string(prefix) + std::string(line);
    std::lock_guard lock(gMutex);
    if (gEcho || gFile) {
        std::string shown = full;
        // With the limit of 240, a line of 300 ASCII characters shows its first 120 and reports
        // 180 more.
        if (!gWhole && shown.size() > LONG_LINE) {
            size_t cut = LONG_LINE / 2;
            while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
                --cut;  // whole UTF-8 characters
            shown = shown.substr(0, cut) + "... (" + std::to_string(full.size() - cut) +
                    " more characters; --log-records shows them)";
        }
        if (gEcho) std::fprintf(stderr, "%s\n", shown.c_str());
        if (gFile) {
            std::fprintf(gFile, "%s\n", shown.c_str());
            std::fflush(gFile);
        }
    }
    // Dropping the oldest 5000 in one go keeps the costly shift of the vector rare instead of
    // repeating it for each line past the cap.
    if (gLines.size() >= MAX_KEPT) gLines.erase(gLines.begin(), gLines.begin() + MAX_KEPT / 2);
    gLines.push_back(std::move(full));
}
}  // namespace

void Log(std::string_view line) {
    if (gEnabled) Emit("", line);
}
void LogWarning(std::string_view line) {
    if (gEnabled) Emit("warning: ", line);
}
void LogError(std::string_view line) {
    // With logging off an error bypasses Emit, so neither the file nor TakeLines gets it.
    if (gEnabled)
        Emit("error: ", line);
    else
        std::fprintf(stderr, "error: %.*s\n", int(line.size()), line.data());
}
void SetEnabled(bool enabled) {
    gEnabled = enabled;
}
bool Enabled() {
    return gEnabled;
}
void SetEcho(bool toStderr) {
    gEcho = toStderr;
}
bool SetFile(const std::string& path) {
    std::lock_guard lock(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = nullptr;
    if (path.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Has to precede the open, because mode "w" would empty the previous log; a failed rename, as
    // when no earlier file exists, is ignored.
    std::filesystem::rename(path, path + ".1", ec);
    gFile = std::fopen(path.c_str(), "w");
    return gFile != nullptr;
}
void SetWholeLines(bool whole) {
    gWhole = whole;
}
std::vector<std::string> TakeLines() {
    std::vector<std::string> out;
    std::lock_guard lock(gMutex);
    out.swap(gLines);
    return out;
}
}  // namespace Debug
