#pragma once
// Stored form of the record objects: Base64 of the MS-NRBF stream that .NET's
// BinaryFormatter writes for the same classes, over the whole zero-padded
// MemoryStream buffer (capacity 256, then doubling).
//
// Deserialize never trusts the input: on any malformed, truncated or foreign
// stream it leaves `out` untouched, returns false and puts the reason in `why`
// (when given) without logging, so that the caller can write the one line
// that also names the key.
// Maps come back in their stored iteration order. A repeated key fails the
// whole record (as in .NET); an UnLockInfo entry of a FruitsType this build
// does not know is dropped alone, with a warning, keeping the other avatars.

#include <string>
#include <string_view>

#include "core/records.h"

namespace SaveCodec {

std::string Serialize(const SettingInfo& v);
std::string Serialize(const AdsInfo& v);
std::string Serialize(const ChangeFruitsNumInfo& v);
std::string Serialize(const UnLockInfo& v);
std::string Serialize(const AvatarInfo& v);
std::string Serialize(const ArcadeModeRecord& v);
std::string Serialize(const ScoreRecordDic& v);

bool Deserialize(std::string_view text, SettingInfo& out, std::string* why = nullptr);
bool Deserialize(std::string_view text, AdsInfo& out, std::string* why = nullptr);
bool Deserialize(std::string_view text, ChangeFruitsNumInfo& out, std::string* why = nullptr);
bool Deserialize(std::string_view text, UnLockInfo& out, std::string* why = nullptr);
bool Deserialize(std::string_view text, AvatarInfo& out, std::string* why = nullptr);
bool Deserialize(std::string_view text, ArcadeModeRecord& out, std::string* why = nullptr);
bool Deserialize(std::string_view text, ScoreRecordDic& out, std::string* why = nullptr);

}  // namespace SaveCodec
