// Tests of the order price arithmetic: every code on one book, ticks and their rounding, the book's empty
// and missing prices, and a property run over random books that no sentinel becomes a price.
#include "orders/OrderPrice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Olvex::Orders {
namespace {

// The smallest 32-bit integer has two roles below: the book's mark for a field without data, and
// the excluded lower bound of a computed price.
constexpr std::int32_t kEmpty = kEmptyPrice;

QuoteSnapshot BlankSnapshot() {
    // Zeroing the bytes makes each price a test leaves alone read as 0, a missing price, instead
    // of an indeterminate value. This needs QuoteSnapshot to stay trivially copyable.
    QuoteSnapshot s;
    std::memset(&s, 0, sizeof s);
    return s;
}

// The book of the table: five bid and ask levels, with level 5 holding no bid (0) and an empty ask.
QuoteSnapshot Fixture() {
    // The prices set here all differ, so with the same tick count a code that reads the wrong
    // field gives a different result. Tests that need another book change their own copy.
    QuoteSnapshot s = BlankSnapshot();
    s.SecondFallbackPrice = 885;
    s.LimitUpPrice = 990;
    s.LimitDownPrice = 790;
    s.LastPrice = 890;
    const std::int32_t bids[5] = {880, 870, 860, 850, 0};
    const std::int32_t asks[5] = {900, 910, 920, 930, kEmpty};
    for (int k = 0; k < 5; ++k) {
        s.Levels[k].BidPrice = bids[k];
        s.Levels[k].AskPrice = asks[k];
    }
    return s;
}

// The defaults describe a limit-kind buy with one tick added at scale 100, so a row names only
// what departs from that. A row with nothing but a code therefore expects kind '2' and no price.
// Designated initializers must keep the order of these fields.
struct PriceRow {
    int code;
    wchar_t direction = L'0';
    int n = 1;
    bool fallback = false;
    bool required = false;
    int scale = 100;
    int kind = L'2';
    std::optional<std::int64_t> units = std::nullopt;  // none: the no-price value
};

void ExpectPrice(const PriceRow& row, const QuoteSnapshot& snapshot, double tickSize) {
    SCOPED_TRACE(::testing::Message()
                 << "code " << row.code << " ('" << static_cast<char>(row.code) << "') dir "
                 << static_cast<char>(row.direction) << " n " << row.n << " fallback " << row.fallback
                 << " required " << row.required << " scale " << row.scale);
    // Starting from 0 means that a call which forgets to write the price fails the rows that
    // expect the no-price value.
    double price = 0;
    EXPECT_EQ(CalcOrderPrice(snapshot, row.scale, tickSize, row.direction, row.code, row.n, &price,
                             row.fallback, row.required),
              row.kind);
    // A real price comes from a division, so it is compared with a tolerance of a few
    // representable steps. The no-price value is assigned, never computed, and must match exactly.
    if (row.units)
        EXPECT_DOUBLE_EQ(price, static_cast<double>(*row.units) / row.scale);
    else
        EXPECT_EQ(price, kNoPriceValue);
}

// Expected units follow from the book by hand. Code '2' selling one tick starts at bid 880 and
// takes two ticks of 20, giving 840. Integer 9 reads the fourth ask, 930, and adds one tick for
// 950. Integer 5 with fallback replaces its bid of 0 by the last price 890 and gives 910.
TEST(CalcOrderPrice, EveryCodeOnOneBook) {
    const QuoteSnapshot book = Fixture();
    // Scale 100 and tick size 0.2: one tick is 20 units.
    const std::vector<PriceRow> rows = {
        {.code = L'1', .direction = L'0', .units = 920},
        {.code = L'1', .direction = L'1', .units = 860},
        {.code = L'2', .direction = L'0', .units = 940},
        {.code = L'2', .direction = L'1', .units = 840},
        {.code = L'2', .direction = L'0', .n = 0, .units = 920},
        {.code = L'2', .direction = L'1', .n = 0, .units = 860},
        {.code = L'3', .direction = L'0', .units = 960},
        {.code = L'3', .direction = L'1', .units = 820},
        {.code = L'4', .direction = L'0', .units = 900},
        {.code = L'4', .direction = L'1', .units = 880},
        {.code = L'j', .direction = L'0', .units = 920},
        {.code = L'j', .direction = L'1', .units = 860},
        {.code = L'5', .direction = L'0', .units = 910},
        {.code = L'5', .direction = L'1', .units = 870},
        {.code = L'd', .direction = L'0', .units = 990},
        {.code = L'd', .direction = L'1', .units = 990},
        {.code = L'e', .direction = L'0', .units = 790},
        {.code = L'e', .direction = L'1', .units = 790},
        {.code = L'i', .direction = L'0', .units = 990},
        {.code = L'i', .direction = L'1', .units = 790},
        // Any direction other than '0' sells.
        {.code = L'1', .direction = L'x', .units = 860},
        // Integer codes: bid of levels 1 to 5, ask of levels 1 to 5, n ticks added for both directions.
        {.code = 1, .direction = L'0', .units = 900},
        {.code = 1, .direction = L'1', .units = 900},
        {.code = 2, .units = 890},
        {.code = 3, .units = 880},
        {.code = 4, .units = 870},
        {.code = 6, .direction = L'0', .units = 920},
        {.code = 6, .direction = L'1', .units = 920},
        {.code = 7, .units = 930},
        {.code = 8, .units = 940},
        {.code = 9, .units = 950},
        // Level 5 bid is 0: as it is, from the last price with fallback, none when required.
        {.code = 5, .units = 20},
        {.code = 5, .fallback = true, .units = 910},
        {.code = 5, .fallback = true, .required = true},
        {.code = 5, .required = true},
        // Level 5 ask is empty: 0 plus the ticks unless required; the empty value is no 0 to fall back from.
        {.code = 10, .units = 20},
        {.code = 10, .n = 2, .units = 40},
        {.code = 10, .fallback = true, .units = 20},
        {.code = 10, .required = true},
        {.code = 10, .direction = L'1', .required = true},
        // Scale 0: no price even where the book has one.
        {.code = L'1', .scale = 0},
        {.code = L'd', .scale = 0},
        {.code = 1, .scale = 0},
        // Codes without a price and their kinds.
        {.code = L'6', .kind = L'1'},
        {.code = L'7', .kind = L'1'},
        {.code = L'8', .direction = L'1', .kind = L'1'},
        {.code = L'9', .kind = L'3'},
        {.code = L'a', .kind = L'3'},
        {.code = L'b', .kind = L'G'},
        {.code = L'c', .direction = L'1', .kind = L'G'},
        {.code = L'o', .kind = L'o'},
        {.code = L's', .kind = L's'},
        {.code = L'w', .direction = L'1', .kind = L'w'},
        {.code = L'f'},
        {.code = L'g'},
        {.code = L'x'},
        {.code = L'G'},
        {.code = L'0'},
        {.code = 0},
        {.code = 11},
        {.code = -1},
    };
    for (const PriceRow& row : rows)
        ExpectPrice(row, book, 0.2);
}

// With the last price at 0, the fallback goes on to the second price: 885 + 20 = 905 to buy and
// 885 − 20 = 865 to sell. The required check comes before the fallback, so a 0 is refused even
// when both flags are set. With neither flag the 0 stays and the result is the bare tick, 20.
TEST(CalcOrderPrice, LastPriceFallsBackToTheSecondPrice) {
    QuoteSnapshot book = Fixture();
    book.LastPrice = 0;
    ExpectPrice({.code = L'5', .fallback = true, .units = 905}, book, 0.2);
    ExpectPrice({.code = L'5', .direction = L'1', .fallback = true, .units = 865}, book, 0.2);
    ExpectPrice({.code = L'5', .fallback = true, .required = true}, book, 0.2);
    ExpectPrice({.code = L'5', .units = 20}, book, 0.2);
}

// In binary 100 × 0.29 falls just short of 29, so cutting off the fraction would give a tick of
// 28. The last row, 1 × 0.5, pins the half that rounds away from 0 to 1.
TEST(CalcOrderPrice, TickIsRoundedToWholeUnits) {
    const QuoteSnapshot book = Fixture();
    struct Row {
        int scale;
        double tickSize;
        std::int64_t tick;
    };
    const Row rows[] = {
        {.scale = 100, .tickSize = 0.29, .tick = 29},  {.scale = 100, .tickSize = 0.57, .tick = 57},
        {.scale = 100, .tickSize = 0.58, .tick = 58},  {.scale = 10000, .tickSize = 0.0001, .tick = 1},
        {.scale = 1000, .tickSize = 0.005, .tick = 5}, {.scale = 10, .tickSize = 5, .tick = 50},
        {.scale = 1, .tickSize = 0.5, .tick = 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tickSize);
        ExpectPrice({.code = L'1', .n = 1, .scale = row.scale, .units = 900 + row.tick}, book, row.tickSize);
        // Three ticks show that rounding happens before the multiplication. For scale 1 and tick
        // size 0.5 the tick is 1 and the result 880 − 3 = 877; rounding the product 1.5 instead
        // would take off only 2.
        ExpectPrice(
            {.code = L'1', .direction = L'1', .n = 3, .scale = row.scale, .units = 880 - 3 * row.tick}, book,
            row.tickSize);
    }
}

TEST(CalcOrderPrice, NoWholeTickGivesNoPriceWhenTicksAreAdded) {
    const QuoteSnapshot book = Fixture();
    // 10 × 0.01 is a tenth of a unit.
    ExpectPrice({.code = L'1', .n = 1, .scale = 10}, book, 0.01);
    // Code '2' adds one tick of its own, so an offset of 0 still needs a usable tick.
    ExpectPrice({.code = L'2', .n = 0, .scale = 10}, book, 0.01);
    ExpectPrice({.code = 6, .n = -2, .scale = 10}, book, 0.01);
    // With no ticks to add, the missing tick does not matter and the plain ask stands.
    ExpectPrice({.code = L'1', .n = 0, .scale = 10, .units = 900}, book, 0.01);
    // The limit-up code drops the offset of 5, so its tick count is 0 and it keeps its price too.
    ExpectPrice({.code = L'd', .n = 5, .scale = 10, .units = 990}, book, 0.01);
    // A zero tick size, one that is not a number, and one whose product lies beyond the int range
    // all end as a tick of 0, and so as no price.
    ExpectPrice({.code = L'1', .n = 1, .scale = 100}, book, 0.0);
    ExpectPrice({.code = L'1', .n = 1, .scale = 100}, book, std::nan(""));
    ExpectPrice({.code = L'1', .n = 1, .scale = 100}, book, 1e300);
}

// A tick is 20 units. Buying, 2147483600 + 20 still fits, while three ticks reach 2147483660 and
// pass the largest int. Selling, two ticks end at −2147483640, and a third goes below the smallest
// int.
TEST(CalcOrderPrice, PricesBeyondTheIntRangeAreNone) {
    QuoteSnapshot book = Fixture();
    book.Levels[0].AskPrice = 2147483600;
    book.Levels[0].BidPrice = -2147483600;
    ExpectPrice({.code = L'1', .n = 1, .units = 2147483620}, book, 0.2);
    ExpectPrice({.code = L'1', .n = 3}, book, 0.2);
    ExpectPrice({.code = L'1', .direction = L'1', .n = 2, .units = -2147483640}, book, 0.2);
    ExpectPrice({.code = L'1', .direction = L'1', .n = 3}, book, 0.2);
    // Code '3' adds 2 to the largest int here, and the next line negates the smallest one. Neither
    // count fits an int, so both depend on the 64-bit count in AddTicks.
    ExpectPrice({.code = L'3', .n = 2147483647}, book, 0.2);
    ExpectPrice({.code = L'1', .direction = L'1', .n = -2147483647 - 1}, book, 0.2);
}

// Code 'b' has no price and leaves right after the initial reset, while code '1' gets as far as
// storing one. Together they cover both places that write through the pointer; the kind is
// returned either way.
TEST(CalcOrderPrice, NullOutPriceIsAllowed) {
    EXPECT_EQ(CalcOrderPrice(Fixture(), 100, 0.2, L'0', L'b', 0, nullptr, false, false), L'G');
    EXPECT_EQ(CalcOrderPrice(Fixture(), 100, 0.2, L'0', L'1', 0, nullptr, false, false), L'2');
}

// This checks the arithmetic without code selection or tick rounding, so prices and results are
// plain units. The row "onto the empty value" lands on −2147483648, which fits 32 bits but is the
// no-data mark and must be refused. The product in "huge product" is about −4.6 × 10^18, still
// within 64 bits, so it is the range check that rejects it.
TEST(AddPriceTicks, Steps) {
    QuoteSnapshot book = Fixture();
    struct Row {
        const char* name;
        int price;
        int tick;
        int count;
        // The snapshot matters only to the fallback, which is why the row without one keeps its
        // price of 0 and gives the bare tick.
        bool withSnapshot = true;
        bool fallback = false;
        bool required = false;
        std::int64_t result;
    };
    const Row rows[] = {
        {.name = "plain", .price = 900, .tick = 20, .count = 2, .result = 940},
        {.name = "negative count", .price = 900, .tick = 20, .count = -2, .result = 860},
        {.name = "0 required", .price = 0, .tick = 20, .count = 1, .required = true, .result = kNoPrice},
        {.name = "empty required",
         .price = kEmpty,
         .tick = 20,
         .count = 1,
         .required = true,
         .result = kNoPrice},
        {.name = "empty as 0", .price = kEmpty, .tick = 20, .count = 2, .result = 40},
        {.name = "empty, fallback", .price = kEmpty, .tick = 20, .count = 2, .fallback = true, .result = 40},
        {.name = "0 falls back", .price = 0, .tick = 20, .count = 1, .fallback = true, .result = 910},
        {.name = "0 without snapshot",
         .price = 0,
         .tick = 20,
         .count = 1,
         .withSnapshot = false,
         .fallback = true,
         .result = 20},
        {.name = "above range", .price = 2147483647, .tick = 1, .count = 1, .result = kNoPrice},
        {.name = "top of range", .price = 2147483646, .tick = 1, .count = 1, .result = 2147483647},
        {.name = "below range", .price = -2147483647, .tick = 1, .count = -2, .result = kNoPrice},
        // The empty value itself never comes out as a price.
        {.name = "onto the empty value", .price = -2147483647, .tick = 1, .count = -1, .result = kNoPrice},
        {.name = "huge product",
         .price = 0,
         .tick = 2147483647,
         .count = -2147483647 - 1,
         .result = kNoPrice},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AddPriceTicks(row.price, row.tick, row.count, row.withSnapshot ? &book : nullptr,
                                row.fallback, row.required),
                  row.result)
            << row.name;
    }
    // The rows use the last price, so it is cleared only after them. The chain then reaches the
    // second price: 885 + 20 = 905.
    book.LastPrice = 0;
    EXPECT_EQ(AddPriceTicks(0, 20, 1, &book, true, false), 905);
    // A fallback price can itself be empty. The empty value is turned into 0 after the fallback,
    // so the result is 20 rather than a sum built on the mark.
    book.SecondFallbackPrice = kEmpty;
    EXPECT_EQ(AddPriceTicks(0, 20, 1, &book, true, false), 20);
}

// ---- Property run ------------------------------------------------------------------------------------

int ExpectedKind(int code) {
    // The kinds are listed as characters instead of the ranges KindOf uses, so that a wrong bound
    // there is not copied into the expectation. The guard code > 0 keeps negative codes away from
    // the cast to wchar_t.
    const std::wstring market = L"678";
    const std::wstring oneLevel = L"9a";
    const std::wstring fiveLevels = L"bc";
    if (code > 0 && market.find(static_cast<wchar_t>(code)) != std::wstring::npos)
        return L'1';
    if (code > 0 && oneLevel.find(static_cast<wchar_t>(code)) != std::wstring::npos)
        return L'3';
    if (code > 0 && fiveLevels.find(static_cast<wchar_t>(code)) != std::wstring::npos)
        return L'G';
    if (code >= L'o' && code <= L'w')
        return code;
    return L'2';
}

// The book field a code reads and the tick count it adds; false for codes without a price.
bool BookField(const QuoteSnapshot& s, int code, bool buy, long long n, std::int32_t& field,
               long long& count) {
    const std::int32_t bid1 = s.Levels[0].BidPrice;
    const std::int32_t ask1 = s.Levels[0].AskPrice;
    // Selling turns the sign of the whole count, including the extra ticks of a code. It works in
    // long long because n may be the smallest int, whose negation does not fit an int.
    const long long sign = buy ? 1 : -1;
    switch (code) {
        case L'1':
        case L'2':
        case L'3':
            field = buy ? ask1 : bid1;
            // The digits have consecutive character codes, so the difference is the number of
            // extra ticks: 0, 1 or 2. Selling with '3' and n = 7 gives −(7 + 2) = −9.
            count = sign * (n + (code - L'1'));
            return true;
        case L'4':
        case L'j':
            field = buy ? bid1 : ask1;
            count = sign * (n + (code == L'j' ? 1 : 0));
            return true;
        case L'5':
            field = s.LastPrice;
            count = sign * n;
            return true;
        case L'd':
        case L'e':
        case L'i':
            field = code == L'd' || (code == L'i' && buy) ? s.LimitUpPrice : s.LimitDownPrice;
            // A count of 0 also lets these codes keep their price when the tick rounds to 0.
            count = 0;
            return true;
        default:
            break;
    }
    if (code >= 1 && code <= 10) {
        field = code <= 5 ? s.Levels[code - 1].BidPrice : s.Levels[code - 6].AskPrice;
        // Integer codes name a side of the book themselves, so n is added as it is, whether buying
        // or selling.
        count = n;
        return true;
    }
    return false;
}

// The price the arithmetic should give, worked out in 128 bits; none for no price.
std::optional<__int128> ExpectedUnits(const QuoteSnapshot& s, int scale, double tickSize, bool buy, int code,
                                      int n, bool fallback, bool required) {
    std::int32_t field = 0;
    long long count = 0;
    if (!BookField(s, code, buy, n, field, count) || scale == 0)
        return std::nullopt;
    // llround sends halves away from 0, as the tested code does. It has no range check of its own,
    // so the scales and tick sizes passed in must keep the product small; the largest used is
    // 10000 × 5.
    const long long tick = std::llround(scale * tickSize);
    if (tick == 0 && count != 0)
        return std::nullopt;
    // This has to precede the fallback, which would otherwise replace the 0 and let a required
    // price through.
    if (required && (field == 0 || field == kEmpty))
        return std::nullopt;
    if (field == 0 && fallback)
        field = s.LastPrice != 0 ? s.LastPrice : s.SecondFallbackPrice;
    // This has to follow the fallback, since the last or second price may be the empty value as
    // well.
    if (field == kEmpty)
        field = 0;
    const __int128 sum = static_cast<__int128>(field) + static_cast<__int128>(tick) * count;
    // The lower comparison includes equality, so a sum that hits the empty value counts as no
    // price.
    if (sum <= kEmpty || sum > 2147483647)
        return std::nullopt;
    return sum;
}

std::int32_t RandomPrice(std::mt19937& random) {
    // Seven draws in ten go to edge cases: missing prices, both ends of the range, any 32-bit
    // value and negatives. The other three give ordinary positive prices, without which few cases
    // would be priced.
    std::uniform_int_distribution<int> pick(0, 9);
    switch (pick(random)) {
        case 0:
            return 0;
        case 1:
            return kEmpty;
        case 2:
            return 2147483647;
        case 3:
            return 2147483647 - std::uniform_int_distribution<int>(0, 100)(random);
        case 4:
            // The offset of 1 keeps this branch on the lowest real prices; the empty value has a
            // branch of its own.
            return kEmpty + 1 + std::uniform_int_distribution<int>(0, 100)(random);
        case 5:
            return std::uniform_int_distribution<std::int32_t>(kEmpty, 2147483647)(random);
        case 6:
            return -std::uniform_int_distribution<int>(1, 100000)(random);
        default:
            return std::uniform_int_distribution<int>(1, 10000000)(random);
    }
}

QuoteSnapshot RandomSnapshot(std::mt19937& random) {
    QuoteSnapshot s = BlankSnapshot();
    s.SecondFallbackPrice = RandomPrice(random);
    s.LimitUpPrice = RandomPrice(random);
    s.LimitDownPrice = RandomPrice(random);
    s.LastPrice = RandomPrice(random);
    for (QuoteLevel& level : s.Levels) {
        level.BidPrice = RandomPrice(random);
        level.AskPrice = RandomPrice(random);
    }
    return s;
}

// Each round takes one random book through 128 codes, two directions, four scales, nine tick sizes
// and four flag settings, 884736 calls over 24 rounds. Every call is compared with ExpectedKind
// and ExpectedUnits, which work the answer out separately from the tested functions.
TEST(CalcOrderPrice, PropertyNoSentinelBecomesAPrice) {
    // The fixed seed repeats the same books on each run with the same standard library, so a
    // failure can be reproduced. Adding or reordering draws changes all the books after that
    // point.
    std::mt19937 random(20240617);
    const int scales[] = {10, 100, 1000, 10000};
    // At scale 10 the sizes 0.01 and 0.02 round to no tick while 0.05 rounds up to one, so the run
    // also covers refusals for lack of a tick.
    const double tickSizes[] = {0.2, 0.5, 1, 5, 0.01, 0.02, 0.05, 0.29, 0.57};
    const int offsets[] = {0, 1, -1, 2, 7, -30, 2147483647, -2147483647 - 1};
    int priced = 0;
    for (int round = 0; round < 24; ++round) {
        const QuoteSnapshot s = RandomSnapshot(random);
        // The first eight rounds use each listed offset once, so both int limits are certain to
        // occur; later rounds draw small offsets.
        const int n = round < 8 ? offsets[round] : std::uniform_int_distribution<int>(-50, 50)(random);
        for (int code = 0; code < 128; ++code) {
            for (const wchar_t direction : {L'0', L'1'}) {
                for (const int scale : scales) {
                    for (const double tickSize : tickSizes) {
                        // The two low bits run through all pairs: 0 sets neither flag, 1 fallback,
                        // 2 required, 3 both.
                        for (int flags = 0; flags < 4; ++flags) {
                            const bool fallback = (flags & 1) != 0;
                            const bool required = (flags & 2) != 0;
                            double price = 0;
                            const int kind = CalcOrderPrice(s, scale, tickSize, direction, code, n, &price,
                                                            fallback, required);
                            // The kind is checked before the price because it must be right for
                            // unpriced cases too. The ASSERT forms end the test at the first
                            // mismatch, which avoids a flood of failures from one cause.
                            ASSERT_EQ(kind, ExpectedKind(code)) << code;
                            const auto units = ExpectedUnits(s, scale, tickSize, direction == L'0', code, n,
                                                             fallback, required);
                            if (!units) {
                                ASSERT_EQ(price, kNoPriceValue) << "code " << code << " scale " << scale
                                                                << " tick " << tickSize << " n " << n;
                                continue;
                            }
                            ++priced;
                            // A price is a whole number of units strictly inside the 32-bit range.
                            ASSERT_NE(price, kNoPriceValue) << code;
                            // Multiplying by the scale and rounding recovers the units from the
                            // currency price. The range checks on them do not use ExpectedUnits,
                            // so they would catch a sentinel even if that helper made the same
                            // mistake.
                            const double back = std::round(price * scale);
                            ASSERT_GT(back, static_cast<double>(kEmpty));
                            ASSERT_LE(back, 2147483647.0);
                            ASSERT_DOUBLE_EQ(price, static_cast<double>(*units) / scale)
                                << "code " << code << " scale " << scale << " tick " << tickSize << " n "
                                << n;
                        }
                    }
                }
            }
        }
    }
    // The run must have priced a fair share of its cases, or it proves nothing.
    EXPECT_GT(priced, 10000);
}

}  // namespace
}  // namespace Olvex::Orders
