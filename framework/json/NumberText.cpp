// The texts of numbers for the writers and Json::Value::asString: decimal integers, and reals exactly
// as "%.17g" prints them in the classic locale.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "framework/json/MemberMap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Json::detail {

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

// The nearest doubles to 10^-6 ... 10^39, for a first guess of a number's decimal exponent.
constexpr double kDoublePowers[] = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                    1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17,
                                    1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29,
                                    1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39};

using Wide = unsigned __int128;

// 10^0 ... 10^22 as the two 64-bit halves of an exact 128-bit number.
struct WidePowers {
    std::uint64_t low[23];
    std::uint64_t high[23];
    constexpr WidePowers() : low(), high() {
        Wide p = 1;
        for (int i = 0; i < 23; ++i, p *= 10) {
            low[i] = static_cast<std::uint64_t>(p);
            high[i] = static_cast<std::uint64_t>(p >> 64);
        }
    }
};
constexpr WidePowers kWidePowers;

// The 17 significant digits of a positive v, rounded exactly as printf rounds (to nearest, ties to
// even), as an integer in [10^16, 10^17) with the decimal exponent of its first digit. Works on exact
// 128-bit products, so only numbers from 10^-6 to 10^38 qualify; false for the rest, and for the few
// whose exponent the first guess misses (the nearest doubles to some large powers of ten). Without
// wide, also false for the numbers that need 128-bit shifts or a division (below 2^-11 or from 10^17
// on), which then cost no registers or stack in the common case.
template <bool wide>
bool seventeenDigits(double v, std::uint64_t& digits, int& exponent) {
    if (!(v >= 1e-6 && v < 1e38))
        return false;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int e = static_cast<int>(bits >> 52) - 1075;  // v = m * 2^e, exactly
    int k = ((e + 52) * 78913) >> 18;                   // floor(log10(2^(e+52))), then one step up
    k += v >= kDoublePowers[k + 7];
    // The integer part of v * 10^p has 17 digits when the guess is right.
    const int p = 16 - k;
    if (p > 22 || p < -22)
        return false;
    std::uint64_t q;
    std::uint64_t up = 0;  // 1 when q rounds up
    if (p >= 0) {
        const Wide n = Wide(m) * kWidePowers.low[p] + (Wide(m * kWidePowers.high[p]) << 64);
        const auto low = static_cast<std::uint64_t>(n);
        if (e >= 0) {
            q = low << e;
        } else if (e > -64) {
            // The usual case: the bits shifted out are all in the low half.
            const int shift = -e;
            q = (static_cast<std::uint64_t>(n >> 64) << (64 - shift)) | (low >> shift);
            const std::uint64_t rest = low & ((std::uint64_t(1) << shift) - 1);
            const std::uint64_t half = std::uint64_t(1) << (shift - 1);
            // Carries out of the rest when it is over half, or half and q odd: no branch on a bit that
            // is as likely 0 as 1.
            up = (rest + (half - 1) + (q & 1)) >> shift;
        } else {
            if (!wide)
                return false;
            const int shift = -e;
            const Wide rest = n & ((Wide(1) << shift) - 1);
            const Wide half = Wide(1) << (shift - 1);
            q = static_cast<std::uint64_t>(n >> shift);
            up = static_cast<std::uint64_t>((rest + (half - 1) + (q & 1)) >> shift);
        }
    } else {
        if (!wide)
            return false;
        const Wide x = Wide(m) << e;
        const Wide d = Wide(kWidePowers.low[-p]) | (Wide(kWidePowers.high[-p]) << 64);
        const Wide whole = x / d;
        const Wide rest = x - whole * d;
        q = static_cast<std::uint64_t>(whole);
        up = 2 * rest + (q & 1) > d;
    }
    if (q < kPowersOfTen[16] || q >= kPowersOfTen[17])
        return false;
    q += up;
    if (q == kPowersOfTen[17]) {
        q = kPowersOfTen[16];
        ++k;
    }
    digits = q;
    exponent = k;
    return true;
}

// Two decimal digits as two wide characters in one word, for the digit pairs 00 to 99.
struct WidePairs {
    std::uint64_t pair[100];
    constexpr WidePairs() : pair() {
        for (int i = 0; i < 100; ++i)
            pair[i] = std::uint64_t('0' + i / 10) | (std::uint64_t('0' + i % 10) << 32);
    }
};
constexpr WidePairs kWidePairs;

#if defined(__SSE2__)
// The digits of two numbers below 10^8, leading zeros included, as 16-bit lanes: the first number's
// eight digits in the first register, the second's in the second. Each half of eight digits is split
// into two halves of four; each of those is divided by 1000, 100, 10 and 1 at once with multiplications
// (exact for every value below 10^4), and each quotient less ten times the one before is a digit.
void sixteenDigits(std::uint32_t a, std::uint32_t b, __m128i& first, __m128i& second) {
    const __m128i both = _mm_set_epi64x(b, a);
    // floor(n / 10^4) = (n * 3518437209) >> 45 for every n below 10^8.
    const __m128i fours = _mm_srli_epi64(_mm_mul_epu32(both, _mm_set1_epi64x(3518437209)), 45);
    const __m128i lasts = _mm_sub_epi32(both, _mm_mul_epu32(fours, _mm_set1_epi64x(10000)));
    // Each half of four as four lanes of four times itself, so the quotients below keep their bits.
    auto spread = [](__m128i pair) {
        const __m128i twice = _mm_unpacklo_epi16(pair, pair);
        return _mm_slli_epi16(_mm_unpacklo_epi32(twice, twice), 2);
    };
    // Lanes of 4n: (4n * 8389) >> 16 >> 9 = n / 1000, (4n * 5243) >> 16 >> 5 = n / 100,
    // (4n * 13108) >> 16 >> 3 = n / 10, (4n * 32768) >> 16 >> 1 = n; a shift by s is a high
    // multiplication by 2^(16-s). The lanes are unsigned: -32768 is 32768.
    const __m128i divisors = _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389);
    const __m128i shifts = _mm_set_epi16(-32768, 1 << 13, 1 << 11, 1 << 7, -32768, 1 << 13, 1 << 11, 1 << 7);
    auto digits = [&](__m128i spread4) {
        const __m128i quotients = _mm_mulhi_epu16(_mm_mulhi_epu16(spread4, divisors), shifts);
        const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(quotients, _mm_set1_epi16(10)), 16);
        return _mm_sub_epi16(quotients, tens);
    };
    first = digits(spread(_mm_unpacklo_epi16(fours, lasts)));
    second = digits(spread(_mm_unpackhi_epi16(fours, lasts)));
}
#else
// The eight digits of n < 10^8, leading zeros included, as four pairs of wide characters.
void eightDigits(std::uint32_t n, std::uint64_t* pairs) {
    const std::uint32_t high = n / 10000;
    const std::uint32_t low = n % 10000;
    pairs[0] = kWidePairs.pair[high / 100];
    pairs[1] = kWidePairs.pair[high % 100];
    pairs[2] = kWidePairs.pair[low / 100];
    pairs[3] = kWidePairs.pair[low % 100];
}
#endif

// "%.17g" of a positive v whose digits d and exponent x seventeenDigits found, into room for 34
// characters; what lands past the end of the text is left there.
int formatSeventeen(std::uint64_t d, int x, wchar_t* out) {
    static_assert(sizeof(wchar_t) == 4);
    const std::uint64_t high = d / 100000000u;  // the first 9 digits
    const auto first = static_cast<std::uint32_t>(high / 100000000u);
    const auto second = static_cast<std::uint32_t>(high - std::uint64_t(first) * 100000000u);
    const auto third = static_cast<std::uint32_t>(d - high * 100000000u);
    const auto firstDigit = static_cast<wchar_t>(L'0' + first);
#if defined(__SSE2__)
    // The digits stay in registers, and every layout is made of whole-register stores: no store is
    // read back, and the place of the point is a mask rather than a branch. The layouts are made in
    // 16-bit lanes, eight characters to a register, and widened to wide characters as they are stored.
    __m128i front;  // digits 1-8
    __m128i back;   // digits 9-16
    sixteenDigits(second, third, front, back);
    const __m128i nothing = _mm_setzero_si128();
    // Bit i: digit i + 1 is 0. Trailing zeros of the fraction are dropped.
    const auto zeros = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(front, nothing), _mm_cmpeq_epi16(back, nothing))));
    const unsigned others = ~zeros & 0xFFFFu;
    const int last = others == 0 ? 0 : 32 - std::countl_zero(others);
    front = _mm_add_epi16(front, _mm_set1_epi16('0'));
    back = _mm_add_epi16(back, _mm_set1_epi16('0'));
    auto store = [&nothing](wchar_t* to, __m128i text) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(text, nothing));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(text, nothing));
    };
    // All 17 digits: 0-7, 8-15, and 16 alone.
    const __m128i all0 = _mm_or_si128(_mm_slli_si128(front, 2), _mm_cvtsi32_si128(firstDigit));
    const __m128i all1 = _mm_or_si128(_mm_slli_si128(back, 2), _mm_srli_si128(front, 14));
    const __m128i all2 = _mm_srli_si128(back, 14);
    if (static_cast<unsigned>(x) < 17u) {
        // Place j shows digit j up to the point at x + 1, digit j - 1 after it.
        const __m128i moved0 = _mm_slli_si128(all0, 2);
        const __m128i moved1 = _mm_or_si128(_mm_slli_si128(all1, 2), _mm_srli_si128(all0, 14));
        const __m128i moved2 = _mm_or_si128(_mm_slli_si128(all2, 2), _mm_srli_si128(all1, 14));
        const __m128i point = _mm_set1_epi16(static_cast<short>(x + 1));
        auto place = [&point](__m128i same, __m128i moved, short from) {
            const __m128i places = _mm_add_epi16(_mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0), _mm_set1_epi16(from));
            const __m128i before = _mm_cmplt_epi16(places, point);
            const __m128i at = _mm_cmpeq_epi16(places, point);
            const __m128i text = _mm_or_si128(_mm_and_si128(before, same), _mm_andnot_si128(before, moved));
            return _mm_or_si128(_mm_andnot_si128(at, text), _mm_and_si128(at, _mm_set1_epi16('.')));
        };
        store(out, place(all0, moved0, 0));
        store(out + 8, place(all1, moved1, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_unpacklo_epi16(place(all2, moved2, 16), nothing));
        return last > x ? last + 2 : x + 1;
    }
    if (x < 0 && x >= -4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set_epi32(L'0', L'0', L'.', L'0'));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_set1_epi32(L'0'));
        wchar_t* digits = out + 1 - x;
        store(digits, all0);
        store(digits + 8, all1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 16), _mm_unpacklo_epi16(all2, nothing));
        return 2 - x + last;
    }
    out[0] = firstDigit;
    out[1] = L'.';
    store(out + 2, front);
    store(out + 10, back);
#else
    std::uint64_t pairs[8];  // digits 1-2, 3-4 ... 15-16
    eightDigits(second, pairs);
    eightDigits(third, pairs + 4);
    wchar_t ds[17];
    ds[0] = firstDigit;
    std::memcpy(ds + 1, pairs, sizeof pairs);
    int last = 16;  // trailing zeros of the fraction are dropped
    while (last > 0 && ds[last] == L'0')
        --last;
    if (static_cast<unsigned>(x) < 17u) {
        for (int i = 0; i <= x; ++i)
            out[i] = ds[i];
        out[x + 1] = L'.';
        for (int i = x + 1; i <= last; ++i)
            out[i + 1] = ds[i];
        return last > x ? last + 2 : x + 1;
    }
    if (x < 0 && x >= -4) {
        wchar_t* o = out;
        *o++ = L'0';
        *o++ = L'.';
        for (int i = 0; i < -x - 1; ++i)
            *o++ = L'0';
        for (int i = 0; i <= last; ++i)
            *o++ = ds[i];
        return static_cast<int>(o - out);
    }
    out[0] = firstDigit;
    out[1] = L'.';
    for (int i = 1; i <= last; ++i)
        out[i + 1] = ds[i];
#endif
    wchar_t* o = out + (last > 0 ? last + 2 : 1);
    o[0] = L'e';
    o[1] = x < 0 ? L'-' : L'+';
    const int ax = x < 0 ? -x : x;  // 4 < ax < 39 here
    std::memcpy(o + 2, &kWidePairs.pair[ax], 8);
    return static_cast<int>(o + 4 - out);
}

}  // namespace

int formatInt(LargestInt value, wchar_t* out) {
    if (value < 0) {
        out[0] = L'-';
        return 1 + formatUInt(~static_cast<LargestUInt>(value) + 1, out + 1);
    }
    return formatUInt(static_cast<LargestUInt>(value), out);
}

int formatUInt(LargestUInt value, wchar_t* out) {
    wchar_t digits[24];
    wchar_t* p = digits + 24;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, &kWidePairs.pair[value % 100], 8);
        value /= 100;
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, &kWidePairs.pair[value], 8);
    } else {
        *--p = static_cast<wchar_t>(L'0' + value);
    }
    const int n = static_cast<int>(digits + 24 - p);
    for (int i = 0; i < n; ++i)
        out[i] = p[i];
    return n;
}

namespace {

// formatReal for the numbers its quick path leaves: kept apart so that the quick path needs no stack.
[[gnu::noinline]] int formatRealRest(double value, wchar_t* out) {
    std::uint64_t digits;
    int exponent;
    if (seventeenDigits<true>(std::fabs(value), digits, exponent)) {
        out[0] = L'-';
        const int sign = std::signbit(value) ? 1 : 0;
        return sign + formatSeventeen(digits, exponent, out + sign);
    }
    if (value == 0.0 && std::signbit(value)) {
        std::wmemcpy(out, L"-0.0", 4);
        return 4;
    }
    // As "%.17g" in the classic locale, for zero and the far ends of the range.
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + 32, value, std::chars_format::general, 17);
    const int n = static_cast<int>(result.ptr - buffer);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<wchar_t>(buffer[i]);
    return n;
}

}  // namespace

int formatReal(double value, wchar_t* out) {
    std::uint64_t digits;
    int exponent;
    if (!seventeenDigits<false>(std::fabs(value), digits, exponent))
        return formatRealRest(value, out);
    // The sign is written either way and kept only for a negative value.
    out[0] = L'-';
    const int sign = std::signbit(value) ? 1 : 0;
    return sign + formatSeventeen(digits, exponent, out + sign);
}

}  // namespace Json::detail
