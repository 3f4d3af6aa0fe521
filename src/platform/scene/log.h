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
void SetEcho(bool toStderr);  // the desktop build echoes lines to stderr; headless runs do not

// Lines logged since the last call (all three levels, when enabled).
std::vector<std::string> TakeLines();

}  // namespace Debug
