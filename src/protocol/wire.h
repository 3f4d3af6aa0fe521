#pragma once
// What the game and the ranking server say to each other: the address and
// script names, the form fields, the period codes and the JSON answer records.
// Both sides link this library; it depends on nothing of the game.
//
// A request is an HTTP POST of a URL-encoded form (Form::Encode) to
// BASE_PATH + script name. "insert_user.php" and "insert_record.php" answer
// the player's id as bare decimal text (ParseId); the two selecting scripts
// answer a RankToday or RankDisplayInfo as JSON (FromJson). A new id comes
// with a secret in the SECRET_HEADER response header; the client keeps it and
// sends it back as the form field SECRET_FIELD with every later request that
// names the id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wire {

inline constexpr std::string_view BASE_PATH = "/myapp/app004/v1/";

inline constexpr std::string_view INSERT_USER = "insert_user.php";
inline constexpr std::string_view UPDATE_USER = "update_user.php";
inline constexpr std::string_view SELECT_TODAY_RANK = "select_today_rank.php";
inline constexpr std::string_view INSERT_RECORD = "insert_record.php";
inline constexpr std::string_view SELECT_RANK_DISP_INFO = "select_rank_disp_info.php";
inline constexpr std::string_view INSERT_REPORT = "insert_report.php";
// The six the game requests.
inline constexpr std::string_view SERVED_SCRIPTS[] = {INSERT_USER,   UPDATE_USER,           SELECT_TODAY_RANK,
                                                      INSERT_RECORD, SELECT_RANK_DISP_INFO, INSERT_REPORT};
// Named by the game but never requested; the server answers 404.
inline constexpr std::string_view UNUSED_SCRIPTS[] = {
    "select_endless_realtime_rank.php", "insert_record_online.php", "select_record_online.php",
    "select_result_disp_info.php", "select_rank_disp_info_online.php"};

inline constexpr std::string_view SECRET_HEADER = "X-Orchard-Secret";
inline constexpr std::string_view SECRET_FIELD = "secret";
// The first line of the server's refusals that mean "this id is not yours
// (any more)": 404 for an id the store does not hold, 403 for a secret that
// is absent or not the id's. Reads that carry a secret are checked alike.
inline constexpr std::string_view UNKNOWN_PLAYER = "no player with this id";
inline constexpr std::string_view MISSING_SECRET = "missing secret";
inline constexpr std::string_view WRONG_SECRET = "wrong secret";
// "insert_record.php": the round's replay file (Replay::ToBase64Url), optional.
inline constexpr std::string_view REPLAY_FIELD = "replay";
inline constexpr std::string_view FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";

// The "period" field of "select_rank_disp_info.php".
enum class PeriodCode : uint8_t { EntireDuration = 10, Today = 20, Month = 30 };
std::optional<PeriodCode> ParsePeriodCode(std::string_view text);

// Plain decimal digits that fit 32 bits ("0" included); anything else is nullopt.
std::optional<uint32_t> ParseId(std::string_view text);
std::string ToDecimal(uint32_t value);

}  // namespace Wire

// Answer of "select_today_rank.php".
struct RankToday {
    uint32_t todayMyDataCnt = 0;  // the player's records today; 0: no rank today
    uint32_t myRank = 0;
    uint32_t total = 0;  // players ranked today
    bool operator==(const RankToday&) const = default;
};

// One entry of RankDisplayInfo::rankList.
struct RankDisplayList {
    std::string user_name;  // may be empty
    uint32_t score = 0;
    int32_t dinosourTypeNum = 0;   // carried for the wire format; the game does not use it
    int32_t dinosourTypeEnum = 0;  // a piece kind as its integer; unused likewise
    bool operator==(const RankDisplayList&) const = default;
};

// Answer of "select_rank_disp_info.php": the period's ranking, best first.
struct RankDisplayInfo {
    uint32_t myRank = 0;  // 0: not ranked in the period
    std::vector<RankDisplayList> rankList;
    bool operator==(const RankDisplayInfo&) const = default;
};

std::string ToJson(const RankToday& record);
std::string ToJson(const RankDisplayInfo& record);
// A missing key leaves its field at zero (or the list empty). Text that is not
// a JSON object, or a field of the wrong type or range, gives false and leaves
// `out` as it was.
bool FromJson(std::string_view text, RankToday& out);
bool FromJson(std::string_view text, RankDisplayInfo& out);

// application/x-www-form-urlencoded bodies. Fields keep their order.
namespace Form {
using Fields = std::vector<std::pair<std::string, std::string>>;
std::string Encode(const Fields& fields);
// nullopt for a broken escape ("%4", "%zz"); '+' is a space; empty pairs are skipped.
std::optional<Fields> Decode(std::string_view body);
}  // namespace Form
