// Tests of the number texts: every real's text is what "%.17g" prints, across the edges of the quick
// path (its range, the 64-bit shift, the point's places, the exponent forms), ties, carries to the
// next power of ten, subnormals and random bit patterns; and integers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/json/MemberMap.h"

namespace {

std::wstring realText(double v) {
    wchar_t out[48];
    const int n = Json::detail::formatReal(v, out);
    return std::wstring(out, static_cast<std::size_t>(n));
}

std::wstring printed(double v) {
    if (v == 0.0 && std::signbit(v))
        return L"-0.0";  // negative zero keeps its point, so it reads back as a real
    char text[48];
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::wstring(text, text + std::strlen(text));
}

// xorshift64: the same values on every run.
struct Bits {
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

double fromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Compares each value and its negation with printf; reports the first few that differ.
void expectAllLikePrintf(const std::vector<double>& values) {
    int mismatches = 0;
    for (double d : values) {
        if (!std::isfinite(d))
            continue;  // the writers' business
        for (double v : {d, -d}) {
            const std::wstring want = printed(v);
            const std::wstring got = realText(v);
            if (got != want && ++mismatches <= 10)
                ADD_FAILURE() << "for " << testing::PrintToString(want) << " got "
                              << testing::PrintToString(got);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size() * 2;
}

// The values around v, n steps of the last bit to each side.
void addNeighbours(std::vector<double>& values, double v, int n) {
    double down = v;
    double up = v;
    values.push_back(v);
    for (int i = 0; i < n; ++i) {
        down = std::nextafter(down, 0.0);
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        values.push_back(down);
        values.push_back(up);
    }
}

TEST(JsonNumberText, EachLayout) {
    struct Case {
        double value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {.value = 0.0, .text = L"0"},
        {.value = -0.0, .text = L"-0.0"},
        {.value = 1.0, .text = L"1"},
        {.value = -2.5, .text = L"-2.5"},
        {.value = 0.1, .text = L"0.10000000000000001"},
        {.value = 104.123456, .text = L"104.123456"},
        {.value = 35.1234567, .text = L"35.123456699999998"},
        {.value = 1e16, .text = L"10000000000000000"},                 // the last place of the point
        {.value = 12345678901234567.0, .text = L"12345678901234568"},  // 17 digits, no point
        {.value = 1e17, .text = L"1e+17"},
        {.value = 1.5e17, .text = L"1.5e+17"},
        {.value = 1e-4, .text = L"0.0001"},  // the furthest leading zeros
        {.value = 1.25e-4, .text = L"0.000125"},
        {.value = 1e-5, .text = L"1.0000000000000001e-05"},
        {.value = 1e-6, .text = L"9.9999999999999995e-07"},
        {.value = 1e38, .text = L"9.9999999999999998e+37"},
        {.value = 1e23, .text = L"9.9999999999999992e+22"},             // the nearest double is under 10^23
        {.value = 1234567890123456.25, .text = L"1234567890123456.2"},  // a tie kept even
        {.value = 1234567890123456.75, .text = L"1234567890123456.8"},  // a tie rounded up to even
        {.value = 5e-324, .text = L"4.9406564584124654e-324"},
        {.value = 1.7976931348623157e308, .text = L"1.7976931348623157e+308"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(realText(c.value), c.text) << c.text;
}

// Powers of ten and 2 and their neighbours, and the edges of the quick path: its range (1e-6, 1e38),
// the end of 64-bit shifting (2^-11 and below), numbers from 1e17 on (a division), and from 2^52 on
// (no bits shifted out).
TEST(JsonNumberText, PowersAndEdgesMatchPrintf) {
    std::vector<double> values;
    for (int k = -325; k <= 308; ++k) {
        const double p = std::pow(10.0, k);
        addNeighbours(values, p, 40);
        addNeighbours(values, 5 * p, 3);
        addNeighbours(values, 2.5 * p, 3);
    }
    for (int e = -1074; e <= 1023; ++e)
        addNeighbours(values, std::ldexp(1.0, e), 3);
    for (double edge : {1e-6, 1e38, 1e17, 1e16, 0x1p-11, 0x1p-12, 0x1p52, 0x1p53, 0x1p56, 1e22, 1e23})
        addNeighbours(values, edge, 2000);
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(std::numeric_limits<double>::min());
    values.push_back(std::numeric_limits<double>::denorm_min());
    expectAllLikePrintf(values);
}

// Numbers whose 18 significant digits end in an exact 5, so that 17 digits are a tie (kept even),
// and numbers just under a power of ten whose 17 digits carry into the next power.
TEST(JsonNumberText, TiesAndCarriesMatchPrintf) {
    std::vector<double> values;
    Bits bits;
    // An integer of 18 - t digits plus an odd number of 2^-t: exactly 18 digits, the last a 5.
    for (int t = 3; t <= 12; ++t) {
        const double low = std::pow(10.0, 17 - t);
        for (int i = 0; i < 5000; ++i) {
            const auto whole = static_cast<double>(bits.next() % static_cast<std::uint64_t>(9 * low)) + low;
            const auto odd = static_cast<double>((bits.next() % (std::uint64_t(1) << (t - 1))) * 2 + 1);
            values.push_back(whole + std::ldexp(odd, -t));
        }
    }
    // Scaled by powers of two, a tie stays exact and moves through every decimal place.
    const std::size_t ties = values.size();
    for (std::size_t i = 0; i < ties; i += 7)
        for (int s : {-40, -20, -9, 5, 30, 60})
            values.push_back(std::ldexp(values[i], s));
    for (int k = -7; k <= 39; ++k) {
        double v = std::pow(10.0, k);
        for (int i = 0; i < 200; ++i) {
            v = std::nextafter(v, 0.0);
            values.push_back(v);
        }
    }
    expectAllLikePrintf(values);
}

// Random bit patterns, subnormals, and short decimals of every magnitude (as read from texts), many
// of them in the quick path's range.
TEST(JsonNumberText, RandomValuesMatchPrintf) {
    std::vector<double> values;
    Bits bits;
    for (int i = 0; i < 100000; ++i) {
        values.push_back(fromBits(bits.next()));
        values.push_back(fromBits(bits.next() % 0x0010000000000000u));  // subnormal
        // Exponents from -8 to 40, so that every place of the point and both exponent forms show.
        values.push_back(
            std::ldexp(static_cast<double>(bits.next() >> 11), static_cast<int>(bits.next() % 160) - 80));
        const auto decimals = static_cast<int>(bits.next() % 13);
        values.push_back(static_cast<double>(bits.next() % 100000000000u) / std::pow(10.0, decimals) *
                         std::pow(10.0, static_cast<int>(bits.next() % 30) - 10));
    }
    expectAllLikePrintf(values);
}

TEST(JsonNumberText, Integers) {
    struct Case {
        Json::LargestInt value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {.value = 0, .text = L"0"},
        {.value = 9, .text = L"9"},
        {.value = 10, .text = L"10"},
        {.value = -99, .text = L"-99"},
        {.value = 100, .text = L"100"},
        {.value = std::numeric_limits<Json::LargestInt>::max(), .text = L"9223372036854775807"},
        {.value = std::numeric_limits<Json::LargestInt>::min(), .text = L"-9223372036854775808"},
    };
    for (const Case& c : cases) {
        wchar_t out[24];
        EXPECT_EQ(std::wstring(out, static_cast<std::size_t>(Json::detail::formatInt(c.value, out))), c.text);
    }
    wchar_t out[24];
    EXPECT_EQ(
        std::wstring(out, static_cast<std::size_t>(Json::detail::formatUInt(18446744073709551615u, out))),
        L"18446744073709551615");
}

}  // namespace
