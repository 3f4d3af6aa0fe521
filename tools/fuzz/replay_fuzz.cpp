// libFuzzer target for the replay reader: whole files as they arrive (the
// versions taken from their own header, so the unpacking is reached), and
// bodies packed into a well-formed file, so the field checks are reached
// past zstd's checksum; every accepted round must encode and decode to
// itself. The base64url codec of the form field likewise. Built and run by
// tools/fuzz/run.sh replay.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/replay.h"

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void CheckRound(const std::vector<uint8_t>& file) {
    if (file.size() < 14) return;
    uint32_t rules = Le32(file.data() + 6), physics = Le32(file.data() + 10);
    std::string error;
    auto round = Replay::Decode(file, rules, physics, error);
    if (!round) {
        if (error.empty()) __builtin_trap();
        return;
    }
    std::vector<uint8_t> again = Replay::Encode(*round);
    auto back = Replay::Decode(again, rules, physics, error);
    if (!back || !(*back == *round)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> rest(data + 1, data + size);
    switch (data[0] % 3) {
        case 0:
            CheckRound(rest);
            break;
        case 1:
            CheckRound(Replay::WrapBody(rest, 1, 20400, 1));  // level 1: the fuzzer's time goes to the reader
            break;
        default: {
            std::string text(rest.begin(), rest.end());
            auto bytes = Replay::FromBase64Url(text);
            if (bytes && Replay::ToBase64Url(*bytes) != text) __builtin_trap();
            if (Replay::FromBase64Url(Replay::ToBase64Url(rest)) != rest) __builtin_trap();
        }
    }
    return 0;
}
