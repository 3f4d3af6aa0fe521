#pragma once
// Calendar date-time with .NET-compatible ticks (100 ns since 0001-01-01) and a
// kind, because stored records carry both. All wall-clock times are local.

#include <cstdint>
#include <string>

struct DateTime {
    enum class Kind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr int64_t TICKS_PER_DAY = 86'400 * TICKS_PER_SECOND;
    static constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    int64_t ticks = 0;
    Kind kind = Kind::Unspecified;

    static constexpr DateTime MinValue() { return {}; }
    // Local time from the process clock (Clock::SetFixedNow overrides it).
    static DateTime Now();
    // Civil date and time; out-of-range fields give MinValue.
    static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              Kind kind = Kind::Local);

    DateTime AddSeconds(double s) const;
    DateTime AddDays(double d) const { return AddSeconds(d * 86400.0); }
    DateTime Date() const { return {ticks - ticks % TICKS_PER_DAY, kind}; }  // midnight of the same day

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int(ticks / (3600 * TICKS_PER_SECOND) % 24); }
    int Minute() const { return int(ticks / (60 * TICKS_PER_SECOND) % 60); }
    int Second() const { return int(ticks / TICKS_PER_SECOND % 60); }

    // "yyyy/MM/dd HH:mm:ss"
    std::string ToString() const;
    static bool TryParse(const std::string& text, DateTime& out);

    // Ordering compares ticks only, as .NET does.
    friend constexpr bool operator==(DateTime a, DateTime b) { return a.ticks == b.ticks; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.ticks <=> b.ticks; }
};

// Seam for tests: a fixed "now" for DateTime::Now().
namespace Clock {
void SetFixedNow(DateTime now);
void ClearFixedNow();
}  // namespace Clock
