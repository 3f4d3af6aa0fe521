#pragma once
// Debug log: plain text lines. Can be switched off for the whole run and
// captured by tests and the automation channel.

#include <string>
#include <string_view>
#include <vector>

namespace Debug {

void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);

void SetEnabled(bool enabled);  // off: Log/LogWarning drop lines; LogError still goes to stderr
bool Enabled();
void SetEcho(bool toStderr);  // lines to stderr too (--log-stderr)
// Lines also go to this file (the desktop's log in its data directory); the
// previous run's file is kept beside it as "<path>.1". Empty: no file.
bool SetFile(const std::string& path);
// Off (the default): lines longer than LONG_LINE characters (saved records as
// Base64) are cut in the file and on stderr; the captured lines stay whole.
void SetWholeLines(bool whole);
inline constexpr size_t LONG_LINE = 240;

// Lines logged since the last call (all three levels, when enabled).
std::vector<std::string> TakeLines();

}  // namespace Debug
