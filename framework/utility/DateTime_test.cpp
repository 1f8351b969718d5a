// The day of the week (against the calendar, negative remainders included) and date-time texts.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"

namespace Olvex::Utility {
namespace {

// Checks the weekday formula, the text formatting and the local clock through records built from
// plain numbers, with no check that they form a real date. The weekday is compared with
// hand-picked dates, then with the chrono calendar day by day, and for impossible dates only its
// range is checked. The formatting cases depend on the weekday function too, as the day name comes
// from it and not from the caller. The clock test can check only ranges, since its values change
// from run to run.
DateTimeRecord Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return DateTimeRecord{year, month, day, hour, minute, second, 0};
}

// Weekdays count from Sunday as 0. For 1 March 2000 the formula has m = 1, century 20 and year 0
// in it: 1 + 2 + 0 + 0 + 5 - 40 = -32, whose remainder -4 becomes 3, Wednesday.
TEST(DayOfWeek, KnownDates) {
    struct Case {
        int year, month, day;
        int weekday;
    };
    const std::vector<Case> cases = {
        {.year = 2024, .month = 1, .day = 1, .weekday = 1},   // Monday
        {.year = 2000, .month = 2, .day = 29, .weekday = 2},  // Tuesday, leap day of a century leap year
        {.year = 2000, .month = 1, .day = 1, .weekday = 6},   // January of a year divisible by 400
        {.year = 2000, .month = 3, .day = 1, .weekday = 3},   // the sum is negative before the reduction
        {.year = 1901,
         .month = 1,
         .day = 1,
         .weekday = 2},  // negative sum, January counted in the previous century
        {.year = 1900, .month = 1, .day = 1, .weekday = 1},  // January of a century year that is no leap year
        {.year = 1900, .month = 3, .day = 1, .weekday = 4},
        {.year = 1, .month = 1, .day = 1, .weekday = 1},  // the first day of the proleptic calendar
        {.year = 1, .month = 2, .day = 28, .weekday = 3},
        {.year = 1970, .month = 1, .day = 1, .weekday = 4},
        {.year = 2023, .month = 12, .day = 31, .weekday = 0},  // Sunday
        {.year = 2024, .month = 2, .day = 29, .weekday = 4},
        {.year = 2100, .month = 3, .day = 1, .weekday = 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOfWeek(Date(c.year, c.month, c.day)), c.weekday)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

// Walks more than a million days. For the year -1 the split must give century -1 and year 99;
// truncation would give 0 and -1.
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
            // Stops at the first wrong day, as a broken formula would otherwise report a failure
            // for a large part of the range.
            return;
        }
    }
}

// The extreme values need the formula's long long arithmetic: a month of INT_MIN is multiplied by
// 13, far outside the range of int. A negative remainder must still be moved up into 0 to 6.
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
    // The two UTF-16 halves of U+1F600, held as separate wide characters. Formatting joins them to
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 for wcsftime and must split the result again.
    const std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const std::wstring han = {static_cast<wchar_t>(0x5E74), static_cast<wchar_t>(0x6708)};
    struct Case {
        const char* name;
        std::wstring format;
        std::wstring text;
    };
    // The buffer has 400 wide characters including the terminator, so 399 is the longest text and
    // a longer one comes back empty; 396 characters and a four-digit year make 400. The English
    // names need the "C" time locale, which a program has until it calls setlocale.
    const std::vector<Case> cases = {
        {.name = "date and time", .format = L"%Y-%m-%d %H:%M:%S", .text = L"2024-03-05 07:08:09"},
        {.name = "compact", .format = L"%Y%m%d", .text = L"20240305"},
        {.name = "weekday from the record", .format = L"%A %a %w", .text = L"Tuesday Tue 2"},
        {.name = "month name", .format = L"%B", .text = L"March"},
        {.name = "day of the year is that of 1 January", .format = L"%j", .text = L"001"},
        {.name = "percent", .format = L"100%%", .text = L"100%"},
        {.name = "non-ASCII literal",
         .format = han.substr(0, 1) + L"%Y" + han.substr(1),
         .text = han.substr(0, 1) + L"2024" + han.substr(1)},
        {.name = "surrogate pair literal", .format = pair + L"%H", .text = pair + L"07"},
        {.name = "empty format", .format = L"", .text = L""},
        {.name = "399 characters fit", .format = std::wstring(399, L'x'), .text = std::wstring(399, L'x')},
        {.name = "400 characters do not", .format = std::wstring(400, L'x'), .text = L""},
        {.name = "too long after expansion", .format = std::wstring(396, L'x') + L"%Y", .text = L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(r, c.format), c.text) << c.name;
}

// Month 0 counts as December of the year before: with m = 10 and the year 2023 the sum is 0 + 25 +
// 23 + 5 + 5 - 40 = 18, remainder 4, Thursday. For the year -5 the century is -1 and the year in
// it 95.
TEST(FormatDateTime, OutOfRangeFieldsArePrintedAsNumbers) {
    struct Case {
        DateTimeRecord record;
        std::wstring text;
    };
    // The weekday comes from DayOfWeek, so it is a name whatever the month and day are.
    const std::vector<Case> cases = {
        {.record = Date(2024, 0, 0, 99, 99, 99), .text = L"2024-00-00 99:99:99 Thursday"},
        {.record = Date(2024, 14, 40, 0, 0, 0), .text = L"2024-14-40 00:00:00 Wednesday"},
        {.record = Date(-5, 3, 1, 0, 0, 0), .text = L"-5-03-01 00:00:00 Wednesday"},
    };
    for (const auto& c : cases) {
        // The narrow stream of the message gets the expected text as UTF-8.
        EXPECT_EQ(FormatDateTime(c.record, L"%Y-%m-%d %H:%M:%S %A"), c.text) << WideToUtf8(c.text);
    }
}

TEST(GetLocalDateTime, FieldsInRange) {
    DateTimeRecord r = GetLocalDateTime();
    // This bound needs a machine whose clock is set; one that starts at 1970 fails here.
    EXPECT_GE(r.year, 2020);
    EXPECT_GE(r.month, 1);
    EXPECT_LE(r.month, 12);
    EXPECT_GE(r.day, 1);
    EXPECT_LE(r.day, 31);
    EXPECT_GE(r.hour, 0);
    EXPECT_LE(r.hour, 23);
    EXPECT_LE(r.minute, 59);
    // 60 allows for a leap second.
    EXPECT_LE(r.second, 60);
    EXPECT_GE(r.milliseconds, 0);
    EXPECT_LE(r.milliseconds, 999);
}

}  // namespace
}  // namespace Olvex::Utility
