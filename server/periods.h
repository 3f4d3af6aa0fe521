#pragma once
// Calendar periods of the ranking in the server's time zone: "today" and
// "month" start at local midnight and on the first of the month; "all time"
// never resets. Times are Unix milliseconds.
//
// The zone is process-wide (the C library's TZ): UseTimeZone once at start,
// before any thread that reads the clock.

#include <cstdint>
#include <string>

struct PeriodBounds {
    int64_t start = 0, end = 0;  // [start, end) in Unix ms
    int32_t key = 0;             // yyyymmdd for a day, yyyymm for a month
    bool Contains(int64_t t) const { return t >= start && t < end; }
};

struct Periods {
    PeriodBounds day, month;
};

// False (and the zone unchanged) when the zone is not a known IANA name.
bool UseTimeZone(const std::string& zone);
Periods PeriodsAt(int64_t unixMs);
