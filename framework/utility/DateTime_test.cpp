// The day of the week (against the calendar, negative remainders included) and date-time texts.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"

namespace Olvex::Utility {
namespace {

DateTimeRecord Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return DateTimeRecord{year, month, day, hour, minute, second, 0};
}

TEST(DayOfWeek, KnownDates) {
    struct Case {
        int year, month, day;
        int weekday;
    };
    const std::vector<Case> cases = {
        {2024, 1, 1, 1},                 // Monday
        {2000, 2, 29, 2},                // Tuesday, leap day of a century leap year
        {2000, 1, 1, 6},                 // January of a year divisible by 400
        {2000, 3, 1, 3},                 // the sum is negative before the reduction
        {1901, 1, 1, 2},                 // negative sum, January counted in the previous century
        {1900, 1, 1, 1},                 // January of a century year that is no leap year
        {1900, 3, 1, 4},  {1, 1, 1, 1},  // the first day of the proleptic calendar
        {1, 2, 28, 3},    {1970, 1, 1, 4}, {2023, 12, 31, 0},  // Sunday
        {2024, 2, 29, 4}, {2100, 3, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOfWeek(Date(c.year, c.month, c.day)), c.weekday)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(DayOfWeek, AgreesWithTheCalendarForEveryDay) {
    using namespace std::chrono;
    // Years before 1 too, where the century split must round down.
    for (sys_days d = sys_days{year{-401} / 1 / 1}; d <= sys_days{year{2401} / 12 / 31}; d += days{1}) {
        year_month_day ymd{d};
        DateTimeRecord r =
            Date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                 static_cast<int>(static_cast<unsigned>(ymd.day())));
        int expected = static_cast<int>(weekday{d}.c_encoding());
        if (DayOfWeek(r) != expected) {
            ADD_FAILURE() << r.year << "-" << r.month << "-" << r.day << ": " << DayOfWeek(r)
                          << " != " << expected;
            return;
        }
    }
}

TEST(DayOfWeek, NonsenseDatesStayInRange) {
    const std::vector<DateTimeRecord> cases = {
        Date(2024, 0, 1),          Date(2024, 13, 1),   Date(2024, 1, -40), Date(INT_MAX, 2, INT_MAX),
        Date(INT_MIN, 1, INT_MIN), Date(0, INT_MIN, 0), Date(0, INT_MAX, 0)};
    for (const auto& r : cases) {
        int w = DayOfWeek(r);
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 6);
    }
}

TEST(FormatDateTime, Formats) {
    const DateTimeRecord r = Date(2024, 3, 5, 7, 8, 9);
    const std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const std::wstring han = {static_cast<wchar_t>(0x5E74), static_cast<wchar_t>(0x6708)};
    struct Case {
        const char* name;
        std::wstring format;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"date and time", L"%Y-%m-%d %H:%M:%S", L"2024-03-05 07:08:09"},
        {"compact", L"%Y%m%d", L"20240305"},
        {"weekday from the record", L"%A %a %w", L"Tuesday Tue 2"},
        {"month name", L"%B", L"March"},
        {"day of the year is that of 1 January", L"%j", L"001"},
        {"percent", L"100%%", L"100%"},
        {"non-ASCII literal", han.substr(0, 1) + L"%Y" + han.substr(1),
         han.substr(0, 1) + L"2024" + han.substr(1)},
        {"surrogate pair literal", pair + L"%H", pair + L"07"},
        {"empty format", L"", L""},
        {"399 characters fit", std::wstring(399, L'x'), std::wstring(399, L'x')},
        {"400 characters do not", std::wstring(400, L'x'), L""},
        {"too long after expansion", std::wstring(396, L'x') + L"%Y", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(r, c.format), c.text) << c.name;
}

TEST(FormatDateTime, OutOfRangeFieldsArePrintedAsNumbers) {
    struct Case {
        DateTimeRecord record;
        std::wstring text;
    };
    // The weekday comes from DayOfWeek, so it is a name whatever the month and day are.
    const std::vector<Case> cases = {
        {Date(2024, 0, 0, 99, 99, 99), L"2024-00-00 99:99:99 Thursday"},
        {Date(2024, 14, 40, 0, 0, 0), L"2024-14-40 00:00:00 Wednesday"},
        {Date(-5, 3, 1, 0, 0, 0), L"-5-03-01 00:00:00 Wednesday"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(c.record, L"%Y-%m-%d %H:%M:%S %A"), c.text) << WideToUtf8(c.text);
    }
}

TEST(GetLocalDateTime, FieldsInRange) {
    DateTimeRecord r = GetLocalDateTime();
    EXPECT_GE(r.year, 2020);
    EXPECT_GE(r.month, 1);
    EXPECT_LE(r.month, 12);
    EXPECT_GE(r.day, 1);
    EXPECT_LE(r.day, 31);
    EXPECT_GE(r.hour, 0);
    EXPECT_LE(r.hour, 23);
    EXPECT_LE(r.minute, 59);
    EXPECT_LE(r.second, 60);
    EXPECT_GE(r.milliseconds, 0);
    EXPECT_LE(r.milliseconds, 999);
}

}  // namespace
}  // namespace Olvex::Utility
