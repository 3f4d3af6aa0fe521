// libFuzzer target for the stored-object path: the MS-NRBF reader on raw
// bytes, every record decoder on their Base64 text, and the writer on every
// graph the reader accepts. Built and run by tools/fuzz/run.sh.

#include <cstdint>
#include <string>

#include "core/save_codec.h"
#include "platform/scene/log.h"
#include "platform/storage/base64.h"
#include "platform/storage/nrbf.h"

namespace {

// A refused text must say why; a decoded record must store and load again as
// the same value.
template <class T>
void RoundTrip(const std::string& text) {
    T value{};
    std::string why;
    if (!SaveCodec::Deserialize(text, value, &why)) {
        if (why.empty()) __builtin_trap();
        return;
    }
    T again{};
    std::string stored = SaveCodec::Serialize(value);
    if (!SaveCodec::Deserialize(stored, again) || SaveCodec::Serialize(again) != stored) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Debug::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    std::span<const uint8_t> bytes(data, size);

    Nrbf::Graph graph;
    std::string error;
    if (Nrbf::Read(bytes, graph, error)) {
        Nrbf::Written written = Nrbf::Write(graph);
        Nrbf::Graph again;
        if (!Nrbf::Read(written.buffer, again, error) || Nrbf::Write(again).buffer != written.buffer)
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }

    const std::string text = Base64::Encode(bytes);
    RoundTrip<SettingInfo>(text);
    RoundTrip<AdsInfo>(text);
    RoundTrip<ChangeFruitsNumInfo>(text);
    RoundTrip<UnLockInfo>(text);
    RoundTrip<AvatarInfo>(text);
    RoundTrip<ArcadeModeRecord>(text);
    RoundTrip<ScoreRecordDic>(text);

    // The same bytes taken as stored text.
    auto decoded = Base64::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded && Base64::Encode(*decoded) != std::string_view(reinterpret_cast<const char*>(data), size))
        __builtin_trap();
    return 0;
}
