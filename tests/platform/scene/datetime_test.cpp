/*
 * Checks a date type that stores a count of 100-nanosecond ticks since 0001/01/01 together with a
 * kind. Civil fields are turned into ticks and read back, ticks are written as text and parsed
 * again, and arithmetic is pushed past both ends of the range. Bad fields give the minimum value,
 * while bad text leaves the output alone. The last test replaces the shared clock and has to clear
 * it again.
 */
#include "platform/scene/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

using Kind = DateTime::Kind;

TEST(DateTime, CivilDatesHaveDotNetTicks) {
    struct Row {
        int y, mo, d, h, mi, s;
        int64_t ticks;
    };
    // Ticks as .NET's DateTime(y, mo, d, h, mi, s).Ticks gives them.
    const Row rows[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1, 1, 2, 0, 0, 1, DateTime::TICKS_PER_DAY + DateTime::TICKS_PER_SECOND},
        {1970, 1, 1, 0, 0, 0, 621355968000000000},
        {2000, 2, 29, 12, 0, 0, 630874224000000000},
        {2024, 5, 6, 7, 8, 9, 638505760890000000},
        {2025, 1, 1, 0, 0, 0, 638712864000000000},
        {9999, 12, 31, 23, 59, 59, DateTime::MAX_TICKS - 9'999'999},
    };
    // The last row is a whole second, while MAX_TICKS is the final tick of that second. A second
    // has 10,000,000 ticks, hence the difference of 9,999,999.
    for (const Row& r : rows) {
        DateTime t = DateTime::FromCivil(r.y, r.mo, r.d, r.h, r.mi, r.s);
        EXPECT_EQ(t.ticks, r.ticks) << r.y << "-" << r.mo << "-" << r.d;
        EXPECT_EQ(t.kind, Kind::Local);
        EXPECT_EQ(t.Year(), r.y);
        EXPECT_EQ(t.Month(), r.mo);
        EXPECT_EQ(t.Day(), r.d);
        EXPECT_EQ(t.Hour(), r.h);
        EXPECT_EQ(t.Minute(), r.mi);
        EXPECT_EQ(t.Second(), r.s);
    }
}

TEST(DateTime, EveryDayOfFourCenturiesRoundTrips) {
    DateTime t = DateTime::FromCivil(1900, 1, 1);
    // 146097 days is 400 * 365 + 97, one full Gregorian cycle, so the loop meets 2000, a leap
    // year, as well as 1900, 2100 and 2200, which are not. ASSERT stops at the first bad day
    // instead of reporting thousands.
    for (int i = 0; i < 146097; ++i, t = t.AddDays(1)) {
        DateTime again = DateTime::FromCivil(t.Year(), t.Month(), t.Day());
        ASSERT_EQ(again.ticks, t.ticks) << t.ToString();
    }
    // Pins where the walk ends, which the round trip alone would not: AddDays could skip or repeat
    // days and each date would still convert back.
    EXPECT_EQ(t.ToString(), "2300/01/01 00:00:00");
}

TEST(DateTime, OutOfRangeFieldsGiveMinValue) {
    const int bad[][6] = {{0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
                          {2024, 13, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0},
                          {2024, 4, 31, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
                          {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, -1, 0, 0}};
    // Each row has one field out of range, and nothing is carried over: 2023/2/29 does not become
    // March 1. The kind tells failure from a real 0001/01/01, which also has 0 ticks but is Local.
    for (const auto& f : bad) {
        DateTime t = DateTime::FromCivil(f[0], f[1], f[2], f[3], f[4], f[5]);
        EXPECT_EQ(t.ticks, 0) << f[0] << "-" << f[1] << "-" << f[2];
        EXPECT_EQ(t.kind, Kind::Unspecified);
    }
    EXPECT_EQ(DateTime::FromCivil(2024, 2, 29).Day(), 29);
}

TEST(DateTime, TextFormRoundTripsAndIsStrict) {
    DateTime t = DateTime::FromCivil(2024, 3, 9, 7, 5, 3);
    EXPECT_EQ(t.ToString(), "2024/03/09 07:05:03");
    DateTime back;
    ASSERT_TRUE(DateTime::TryParse(t.ToString(), back));
    EXPECT_EQ(back, t);
    // The text carries no kind, so parsing cannot restore Local. The equality above still holds
    // because it compares ticks only.
    EXPECT_EQ(back.kind, Kind::Unspecified);
    EXPECT_EQ(DateTime::MinValue().ToString(), "0001/01/01 00:00:00");

    // A value other than the minimum, so that a failed parse that resets its output would be
    // noticed.
    DateTime untouched = DateTime::FromCivil(2020, 1, 1);
    for (const char* bad :
         {"", "2024/3/9 07:05:03", "2024-03-09 07:05:03", "2024/03/09 07:05", "2024/02/30 00:00:00",
          "2024/03/09 24:00:00", " 2024/03/09 07:05:03", "2024/03/09 07:05:03 ", "0000/01/01 00:00:00",
          "2024/03/09T07:05:03", "２０２４/03/09 07:05:03"}) {
        DateTime out = untouched;
        EXPECT_FALSE(DateTime::TryParse(bad, out)) << bad;
        EXPECT_EQ(out.ticks, untouched.ticks);
    }
}

TEST(DateTime, ArithmeticKeepsKindAndStaysInRange) {
    DateTime t = DateTime::FromCivil(2024, 12, 31, 23, 59, 59);
    DateTime next = t.AddSeconds(1);
    EXPECT_EQ(next.ToString(), "2025/01/01 00:00:00");
    EXPECT_EQ(next.kind, Kind::Local);
    EXPECT_EQ(t.AddDays(-31).ToString(), "2024/11/30 23:59:59");
    EXPECT_EQ(t.AddSeconds(0.5).ticks - t.ticks, 5'000'000);
    EXPECT_EQ(t.Date().ToString(), "2024/12/31 00:00:00");
    EXPECT_EQ(t.Date().kind, Kind::Local);
    EXPECT_EQ(DateTime::MinValue().AddSeconds(-1).ticks, 0);
    // A billion days is about 8.6e20 ticks, more than 64 bits hold, so the limit has to be applied
    // before converting to an integer.
    EXPECT_EQ(t.AddDays(1e9).ticks, DateTime::MAX_TICKS);
    // NaN compares false with everything, so range checks alone would let it through; it must
    // leave the time as it was.
    EXPECT_EQ(t.AddSeconds(std::nan("")).ticks, t.ticks);
    EXPECT_LT(DateTime::MinValue(), t);
    EXPECT_EQ(t, (DateTime{t.ticks, Kind::Utc}));  // kind does not take part in comparisons
}

TEST(DateTime, NowIsLocalAndCanBeFixed) {
    DateTime now = DateTime::Now();
    EXPECT_EQ(now.kind, Kind::Local);
    std::time_t raw = std::time(nullptr);
    std::tm local{};
    localtime_r(&raw, &local);
    EXPECT_EQ(now.Year(), local.tm_year + 1900);

    DateTime fixed = DateTime::FromCivil(2025, 6, 1, 12, 0, 0);
    // The override is static and would reach later callers of Now, so it is cleared before the
    // test ends.
    Clock::SetFixedNow(fixed);
    EXPECT_EQ(DateTime::Now().ticks, fixed.ticks);
    Clock::ClearFixedNow();
    EXPECT_GE(DateTime::Now().Year(), 2024);
}

}  // namespace
