/*
 * Supplies sample save records for tests, each as encoded text beside a readable dump of its
 * fields. Cases() builds them through Make, which runs SaveCodec::Serialize and the Dump overload
 * for the record's type. DecodeAndDump goes the other way, from a kind name and a text to a dump,
 * so two records can be compared as plain strings. LoadFixture reads bytes from hex files, and
 * FixtureNames lists names that also occur among the cases.
 */
#include "save_samples.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/save_codec.h"

namespace SaveSamples {
namespace {

using F = Consts::FruitsType;

std::string Time(DateTime t) {
    // Indexed by the numeric value of kind, so the order must follow DateTime::Kind and the value
    // must lie between 0 and 2.
    static constexpr const char* KINDS[] = {"Unspecified", "Utc", "Local"};
    return std::to_string(t.ticks) + "/" + KINDS[static_cast<int>(t.kind)];
}

// The type of value selects both the encoder and the Dump overload, while kind is a free string
// that must match a name DecodeAndDump knows. The exact flag is passed on unchanged; the two
// samples that set it to false are those with a key removed from their dictionary.
template <class T>
Case Make(std::string name, std::string kind, const T& value, bool exact = true) {
    return {std::move(name), std::move(kind), SaveCodec::Serialize(value), Dump(value), exact};
}

// Gives nullopt when the text does not decode, and then leaves reencoded untouched. A null
// reencoded skips the second encoding.
template <class T>
std::optional<std::string> Decoded(std::string_view text, std::string* reencoded) {
    T value{};
    if (!SaveCodec::Deserialize(text, value)) return std::nullopt;
    if (reencoded) *reencoded = SaveCodec::Serialize(value);
    return Dump(value);
}

}  // namespace

DateTime Local(int64_t ticks) {
    return {ticks, DateTime::Kind::Local};
}

// Fills keys 0 to n-1 with times 36,000,000,001 ticks apart, so no two are equal. Scores(3) holds
// the scores 0, 4294967295 and 15838; key 1 carries the largest uint32_t to cover the full range.
// The product i * 7919 is computed as int, which fits for i up to 271181.
ScoreRecordDic Scores(int n) {
    ScoreRecordDic map;
    for (int i = 0; i < n; ++i)
        map.Set(i, {Local(638764272000000000 + i * 36000000000LL + i),
                    i == 1 ? UINT32_MAX : uint32_t(i * 7919 % 100000)});
    return map;
}

std::string Dump(const SettingInfo& v) {
    return "fruitsRotation=" + std::string(ToString(v.fruitsRotation));
}
std::string Dump(const AdsInfo& v) {
    return "lastInterstitialTime=" + Time(v.lastInterstitialTime) +
           " lastBannerTime=" + Time(v.lastBannerTime) + " lastAppOpendTime=" + Time(v.lastAppOpendTime);
}
std::string Dump(const ChangeFruitsNumInfo& v) {
    return "restPlayNum=" + std::to_string(v.restPlayNum);
}
std::string Dump(const UnLockInfo& v) {
    std::string s = "lastLoginDate=" + Time(v.lastLoginDate) +
                    " continuousLoginCnt=" + std::to_string(v.continuousLoginCnt) +
                    " challengeCnt=" + std::to_string(v.challengeCnt) + " dinosaurUnlockDic=";
    // A flag is needed because s already holds the earlier fields, so testing it for emptiness
    // would not find the first entry.
    bool first = true;
    for (const auto& [fruit, unlocked] : v.dinosaurUnlockDic.Entries()) {
        if (!first) s += ",";
        first = false;
        s += std::string(ToString(fruit)) + ":" + (unlocked ? "True" : "False");
    }
    return s;
}
// No field is read, so every AvatarInfo gives the same dump.
std::string Dump(const AvatarInfo&) {
    return "-";
}
std::string Dump(const ArcadeModeRecord& v) {
    return "level=" + std::to_string(v.level);
}
// Entries appear in the order Entries() yields them, so a change of order changes the dump. The
// first entry of Scores(3) reads "0=638764272000000000/Local:0", and an empty dictionary gives
// "-".
std::string Dump(const ScoreRecordDic& v) {
    std::string s;
    for (const auto& [key, record] : v.Entries()) {
        if (!s.empty()) s += ",";
        s += std::to_string(key) + "=" + Time(record.first) + ":" + std::to_string(record.second);
    }
    return s.empty() ? "-" : s;
}

const std::vector<Case>& Cases() {
    // Built once, on the first call, by a lambda that is run on the spot; later calls return the
    // same vector.
    static const std::vector<Case> cases = [] {
        std::vector<Case> c;
        c.push_back(Make("setting_info_default", "SettingInfo", SettingInfo{}));
        c.push_back(
            Make("setting_info_degrees", "SettingInfo", SettingInfo{Consts::FruitsRotationType::degrees}));
        c.push_back(Make("ads_info_default", "AdsInfo", AdsInfo{}));
        c.push_back(
            Make("ads_info", "AdsInfo",
                 AdsInfo{Local(638505760891234567), DateTime::MinValue(), Local(638712864000000000)}));
        c.push_back(Make("change_fruits_num_info", "ChangeFruitsNumInfo", ChangeFruitsNumInfo{5}));
        c.push_back(Make("unlock_info_default", "UnLockInfo", UnLockInfo{}));

        UnLockInfo unlock{Local(638712863990000000), 3, 12, {}};
        for (const auto& [fruit, unlocked] : UnLockInfo::DefaultUnlockDic().Entries())
            unlock.dinosaurUnlockDic.Set(
                fruit, unlocked || fruit == F::Peach || fruit == F::Pear || fruit == F::Strawberry);
        c.push_back(Make("unlock_info", "UnLockInfo", unlock));

        UnLockInfo edited;
        edited.dinosaurUnlockDic.Set(F::Pear, true);
        // Grapes is removed and then set again, so the dictionary has a history of edits and not
        // just insertions.
        edited.dinosaurUnlockDic.Remove(F::Grapes);
        edited.dinosaurUnlockDic.Set(F::Grapes, true);
        c.push_back(Make("unlock_info_edited", "UnLockInfo", edited, false));

        c.push_back(Make("avatar_info", "AvatarInfo", AvatarInfo{}));
        c.push_back(Make("arcade_mode_record", "ArcadeModeRecord", ArcadeModeRecord{7}));
        c.push_back(Make("score_map_empty", "ScoreMap", ScoreRecordDic{}));
        c.push_back(Make("score_map", "ScoreMap", Scores(3)));
        c.push_back(Make("score_map_100", "ScoreMap", Scores(100)));
        // Starts with keys 0 to 100, loses key 1 with its maximum score, and gains key 101, so it
        // holds 101 entries with a gap in the keys.
        ScoreRecordDic pruned = Scores(101);
        pruned.Remove(1);
        pruned.Set(101, {Local(638764272000000000), 42});
        c.push_back(Make("score_map_pruned", "ScoreMap", pruned, false));
        return c;
    }();
    return cases;
}

// An unknown kind gives nullopt, just as undecodable text does. A new kind used in Cases() needs
// its own line here.
std::optional<std::string> DecodeAndDump(std::string_view kind, std::string_view text,
                                         std::string* reencoded) {
    if (kind == "SettingInfo") return Decoded<SettingInfo>(text, reencoded);
    if (kind == "AdsInfo") return Decoded<AdsInfo>(text, reencoded);
    if (kind == "ChangeFruitsNumInfo") return Decoded<ChangeFruitsNumInfo>(text, reencoded);
    if (kind == "UnLockInfo") return Decoded<UnLockInfo>(text, reencoded);
    if (kind == "AvatarInfo") return Decoded<AvatarInfo>(text, reencoded);
    if (kind == "ArcadeModeRecord") return Decoded<ArcadeModeRecord>(text, reencoded);
    if (kind == "ScoreMap") return Decoded<ScoreRecordDic>(text, reencoded);
    return std::nullopt;
}

std::vector<uint8_t> LoadFixture(std::string_view name) {
    std::string path = std::string(ORCHARD_SOURCE_DIR) + "/tests/core/fixtures/" + std::string(name) + ".hex";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("missing fixture " + path);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Cuts a comment that starts with '#'. Without one, find returns npos and substr keeps the
        // whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        // Each word is one byte in hex: "0A ff # head" adds 10 and 255. Words must stay within 00
        // to ff because the cast keeps only the low eight bits, and std::stoul throws on a word
        // that does not start as a number.
        std::string hex;
        while (words >> hex) bytes.push_back(uint8_t(std::stoul(hex, nullptr, 16)));
    }
    return bytes;
}

// Each name is both a file that LoadFixture can be asked for and the name of a case in Cases(), so
// a rename has to be made in both places.
const std::vector<std::string>& FixtureNames() {
    static const std::vector<std::string> names = {
        "setting_info_degrees", "ads_info",        "change_fruits_num_info",
        "unlock_info_default",  "unlock_info",     "avatar_info",
        "arcade_mode_record",   "score_map_empty", "score_map"};
    return names;
}

}  // namespace SaveSamples
