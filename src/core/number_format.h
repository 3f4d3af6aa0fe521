#pragma once
// Numbers in log lines and labels, in the shortest text that reads back to the
// same value ("0.9", "30", "-1.25").

#include <charconv>
#include <string>

inline std::string FloatToString(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
