/*
 * Converts between 100 ns tick counts and calendar fields, and builds the clock, parsing and
 * formatting on that. Fields pass a range check in TicksOfCivil and become a day count plus a time
 * of day; CivilOf goes the other way. Now() returns gFixedNow while one is set, and failures come
 * back as MinValue or false instead of exceptions.
 */
#include "platform/scene/datetime.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int64_t TICKS_PER_MINUTE = 60 * DateTime::TICKS_PER_SECOND;
constexpr int64_t TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t DAYS_TO_UNIX_EPOCH = 719'162;

std::optional<DateTime> gFixedNow;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : DAYS[m - 1];
}

// Days since 1970-01-01 (H. Hinnant's civil calendar algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years here start in March, so a leap day falls at the end and does not shift the months.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within that year: 1 March gives 0 and 1 January gives 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. For 1970-01-01, era 4 and doe 135080 add up to
    // 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days gathered so far before dividing by 365; the last term keeps day
    // 146096 in year 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

// Expects ticks of 0 or more; the division drops the time of day. Ticks 0 gives day -719162, which
// is 0001-01-01.
Civil CivilOf(int64_t ticks) {
    return CivilFromDays(ticks / DateTime::TICKS_PER_DAY - DAYS_TO_UNIX_EPOCH);
}

std::optional<int64_t> TicksOfCivil(int year, int month, int day, int hour, int minute, int second) {
    // The year limit also keeps the result within MAX_TICKS.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    int64_t days = DaysFromCivil(year, month, day) + DAYS_TO_UNIX_EPOCH;
    return days * DateTime::TICKS_PER_DAY + hour * TICKS_PER_HOUR + minute * TICKS_PER_MINUTE +
           second * DateTime::TICKS_PER_SECOND;
}

}  // namespace

DateTime DateTime::Now() {
    if (gFixedNow) return *gFixedNow;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t seconds = ts.tv_sec;
    tm local{};
    if (!localtime_r(&seconds, &local)) return MinValue();
    // tm_sec is 60 during a leap second; the calendar has no such second.
    DateTime now = FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, Kind::Local);
    // FromCivil stops at whole seconds; the rest is added in units of 100 ns.
    now.ticks += ts.tv_nsec / 100;
    return now;
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second, Kind kind) {
    auto ticks = TicksOfCivil(year, month, day, hour, minute, second);
    if (!ticks) return MinValue();
    return {*ticks, kind};
}

DateTime DateTime::AddSeconds(double s) const {
    double delta = s * double(TICKS_PER_SECOND);
    if (std::isnan(delta)) return *this;
    // Clamped rather than thrown as .NET would: callers run inside the frame loop.
    double target = double(ticks) + delta;
    // The range is tested in double first, so llround cannot overflow on a huge delta.
    if (target <= 0) return {0, kind};
    if (target >= double(MAX_TICKS)) return {MAX_TICKS, kind};
    // Added as integers, because doubles of this size can lie 512 ticks apart; that rounding is
    // also why the limits are checked again.
    int64_t result = ticks + std::llround(delta);
    if (result < 0) result = 0;
    if (result > MAX_TICKS) result = MAX_TICKS;
    return {result, kind};
}

int DateTime::Year() const {
    return CivilOf(ticks).year;
}
int DateTime::Month() const {
    return CivilOf(ticks).month;
}
int DateTime::Day() const {
    return CivilOf(ticks).day;
}

std::string DateTime::ToString() const {
    Civil c = CivilOf(ticks);
    char text[64];  // room for any int the fields could hold
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, Hour(),
                  Minute(), Second());
    return text;
}

bool DateTime::TryParse(const std::string& text, DateTime& out) {
    // Exactly the "yyyy/MM/dd HH:mm:ss" that ToString writes.
    static constexpr char PATTERN[] = "dddd/dd/dd dd:dd:dd";
    if (text.size() != sizeof PATTERN - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (PATTERN[i] == 'd' ? !digit : text[i] != PATTERN[i]) return false;
    }
    auto number = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    auto ticks =
        TicksOfCivil(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2));
    // Text can match the pattern and still be no date, such as 2023/02/29 00:00:00; out then keeps
    // its old value.
    if (!ticks) return false;
    // A parsed wall-clock text carries no kind, as with .NET's DateTime.Parse.
    out = {*ticks, Kind::Unspecified};
    return true;
}

namespace Clock {
void SetFixedNow(DateTime now) {
    gFixedNow = now;
}
void ClearFixedNow() {
    gFixedNow.reset();
}
}  // namespace Clock
