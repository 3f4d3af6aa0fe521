#include "platform/scene/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Debug {
namespace {
std::atomic<bool> gEnabled{true};
std::atomic<bool> gEcho{false};
std::vector<std::string> gLines;
std::mutex gMutex;                  // the ad network logs from its own thread
constexpr size_t MAX_KEPT = 10000;  // a run that nobody drains must not grow without bound

void Emit(std::string_view prefix, std::string_view line) {
    std::string full = std::string(prefix) + std::string(line);
    std::lock_guard lock(gMutex);
    if (gEcho) std::fprintf(stderr, "%s\n", full.c_str());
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
std::vector<std::string> TakeLines() {
    std::vector<std::string> out;
    std::lock_guard lock(gMutex);
    out.swap(gLines);
    return out;
}
}  // namespace Debug
