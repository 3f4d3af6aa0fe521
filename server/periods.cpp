/*
 * Computes the local day and month around an instant. UseTimeZone must run first, as localtime_r
 * and mktime read the zone it sets.
 */
#include "periods.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

bool UseTimeZone(const std::string& zone) {
    if (zone.empty() || zone.find("..") != std::string::npos || zone.front() == '/') return false;
    // UTC needs no zone file, so it works without the tz database installed.
    if (zone != "UTC" && !std::filesystem::is_regular_file("/usr/share/zoneinfo/" + zone)) return false;
    setenv("TZ", zone.c_str(), 1);
    tzset();
    return true;
}

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    // Plain division truncates towards zero; -1 ms must become second -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Unix ms of local 00:00:00 of the given calendar day (month and day may
// overflow; mktime normalises them).
int64_t LocalMidnight(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    // Lets mktime decide on daylight saving for that date.
    tm.tm_isdst = -1;
    return int64_t(mktime(&tm)) * 1000;
}

}  // namespace

Periods PeriodsAt(int64_t unixMs) {
    time_t secs = time_t(FloorDiv(unixMs, 1000));
    std::tm local{};
    localtime_r(&secs, &local);
    int y = local.tm_year + 1900, m = local.tm_mon, d = local.tm_mday;
    Periods p;
    // The end is the next local midnight, not start plus 24 hours, so days with a clock change
    // fit. For 31 December 2024 the key is 20241231.
    p.day = {LocalMidnight(y, m, d), LocalMidnight(y, m, d + 1), y * 10000 + (m + 1) * 100 + d};
    p.month = {LocalMidnight(y, m, 1), LocalMidnight(y, m + 1, 1), y * 100 + (m + 1)};
    return p;
}
