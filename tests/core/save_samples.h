#pragma once
// Sample records shared by the save-codec tests and mirrored one for one by
// tests/core/mono/NrbfInterop.cs, with a text dump in the same format as the
// C# side prints, so that both sides can be compared line by line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace SaveSamples {

DateTime Local(int64_t ticks);
// n entries, keys 0..n-1, local times an hour apart, entry 1 with the largest score.
ScoreRecordDic Scores(int n);

struct Case {
    std::string name;  // as in NrbfInterop.cs; also the fixture's file name when there is one
    std::string kind;  // SettingInfo, AdsInfo, ..., ScoreMap
    std::string text;  // our Base64
    std::string dump;  // what both sides print for the value
    bool exact;        // .NET writes the same bytes (a dictionary built by adds only)
};
const std::vector<Case>& Cases();

// Deserialises `text` as `kind` and dumps it; nothing when it does not decode.
// `reencoded`, when given, receives the decoded value serialised again.
std::optional<std::string> DecodeAndDump(std::string_view kind, std::string_view text,
                                         std::string* reencoded = nullptr);

std::string Dump(const SettingInfo& v);
std::string Dump(const AdsInfo& v);
std::string Dump(const ChangeFruitsNumInfo& v);
std::string Dump(const UnLockInfo& v);
std::string Dump(const AvatarInfo& v);
std::string Dump(const ArcadeModeRecord& v);
std::string Dump(const ScoreRecordDic& v);

// The bytes of tests/core/fixtures/<name>.hex ("#" comments, hex pairs).
std::vector<uint8_t> LoadFixture(std::string_view name);
// Names of the committed fixtures.
const std::vector<std::string>& FixtureNames();

}  // namespace SaveSamples
