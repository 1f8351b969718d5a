// The local date and time, the day of the week, and date-time texts.
#include <ctime>
#include <cwchar>

#include "OlvexUtility/StringUtil.h"
#include "port/LocalTime.h"

namespace Olvex::Utility {
namespace {

long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr size_t kDateTimeBuffer = 400;

}  // namespace

DateTimeRecord GetLocalDateTime() {
    Port::LocalTime t = Port::GetLocalTime();
    return DateTimeRecord{t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

int DayOfWeek(const DateTimeRecord& record) {
    // Zeller's congruence with March as month 1. The century and the year in it are split with floor
    // division so that years before 1 give the proleptic weekday too; for later years this is the same
    // as truncation.
    long long m = record.month - 2LL;
    long long y = record.year;
    if (record.month <= 2) {
        m = record.month + 10LL;
        y -= 1;
    }
    long long c = FloorDiv(y, 100);
    long long r = y - 100 * c;
    long long w = record.day + (13 * m - 1) / 5 + r + FloorDiv(r, 4) + FloorDiv(c, 4) - 2 * c;
    long long d = w % 7;
    return static_cast<int>(d < 0 ? d + 7 : d);
}

std::wstring FormatDateTime(const DateTimeRecord& record, const std::wstring& format) {
    std::tm t{};
    t.tm_sec = record.second;
    t.tm_min = record.minute;
    t.tm_hour = record.hour;
    t.tm_mday = record.day;
    t.tm_mon = record.month - 1;
    t.tm_year = record.year - 1900;
    t.tm_wday = DayOfWeek(record);
    t.tm_yday = 0;
    t.tm_isdst = 0;

    // wcsftime works on whole code points here, so a surrogate pair of the format goes in as one
    // character and every character above U+FFFF that comes out goes back as a pair.
    std::wstring points;
    points.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        auto c = static_cast<std::uint32_t>(format[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < format.size()) {
            auto low = static_cast<std::uint32_t>(format[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        points.push_back(static_cast<wchar_t>(c));
    }

    wchar_t buffer[kDateTimeBuffer];
    size_t n = std::wcsftime(buffer, kDateTimeBuffer, points.c_str(), &t);
    if (n == 0)
        return std::wstring();
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<std::uint32_t>(buffer[i]);
        if (c > 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    if (out.size() >= kDateTimeBuffer)
        return std::wstring();
    return out;
}

}  // namespace Olvex::Utility
