// Order prices from quote snapshots: book prices by selection code, tick offsets and the price kind.
#include "orders/OrderPrice.h"

#include <cmath>

namespace Olvex::Orders {

namespace {

constexpr std::int64_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// AddPriceTicks with a count that may lie beyond the int range (n + 2, or −n of the smallest int).
std::int64_t AddTicks(std::int32_t price, std::int64_t tick, std::int64_t count,
                      const QuoteSnapshot* snapshot, bool fallback, bool required) {
    if (required && (price == 0 || price == kEmptyPrice))
        return kNoPrice;
    if (price == 0 && fallback && snapshot != nullptr) {
        price = snapshot->LastPrice;
        if (price == 0)
            price = snapshot->SecondFallbackPrice;
    }
    if (price == kEmptyPrice)
        price = 0;
    // |tick| and |count| stay below 2^32, so the product and the sum fit 64 bits.
    const std::int64_t sum = price + tick * count;
    // The empty value is no price either, so it never comes out as one.
    return sum <= kMinInt32 || sum > kMaxInt32 ? kNoPrice : sum;
}

// scale × tickSize to the nearest unit (halves away from 0); 0 when the product is no number or lies beyond
// the int range.
std::int64_t TickUnits(int scale, double tickSize) {
    const double units = std::round(static_cast<double>(scale) * tickSize);
    if (!std::isfinite(units) || units < static_cast<double>(kMinInt32) ||
        units > static_cast<double>(kMaxInt32))
        return 0;
    return static_cast<std::int64_t>(units);
}

// What a code takes from the book: a price field and a tick count factor, or nothing.
struct BookChoice {
    bool priced = false;
    std::int32_t price = 0;
    std::int64_t ticks = 0;  // tick count to add (signed)
};

BookChoice ChooseBookPrice(const QuoteSnapshot& s, bool buy, int code, std::int64_t n) {
    const std::int32_t bid1 = s.Levels[0].BidPrice;
    const std::int32_t ask1 = s.Levels[0].AskPrice;
    switch (code) {
        case L'1':
            return buy ? BookChoice{true, ask1, n} : BookChoice{true, bid1, -n};
        case L'2':
            return buy ? BookChoice{true, ask1, n + 1} : BookChoice{true, bid1, -(n + 1)};
        case L'3':
            return buy ? BookChoice{true, ask1, n + 2} : BookChoice{true, bid1, -(n + 2)};
        case L'4':
            return buy ? BookChoice{true, bid1, n} : BookChoice{true, ask1, -n};
        case L'j':
            return buy ? BookChoice{true, bid1, n + 1} : BookChoice{true, ask1, -(n + 1)};
        case L'5':
            return BookChoice{true, s.LastPrice, buy ? n : -n};
        case L'd':
            return BookChoice{true, s.LimitUpPrice, 0};
        case L'e':
            return BookChoice{true, s.LimitDownPrice, 0};
        case L'i':
            return BookChoice{true, buy ? s.LimitUpPrice : s.LimitDownPrice, 0};
        default:
            break;
    }
    if (code >= 1 && code <= 5)
        return BookChoice{true, s.Levels[code - 1].BidPrice, n};
    if (code >= 6 && code <= 10)
        return BookChoice{true, s.Levels[code - 6].AskPrice, n};
    return BookChoice{};
}

int KindOf(int code) {
    if (code >= L'6' && code <= L'8')
        return L'1';
    if (code == L'9' || code == L'a')
        return L'3';
    if (code == L'b' || code == L'c')
        return L'G';
    if (code >= L'o' && code <= L'w')
        return code;
    return L'2';
}

}  // namespace

std::int64_t AddPriceTicks(int price, int tick, int count, const QuoteSnapshot* snapshot, bool fallback,
                           bool required) {
    return AddTicks(price, tick, count, snapshot, fallback, required);
}

int CalcOrderPrice(const QuoteSnapshot& snapshot, int scale, double tickSize, wchar_t direction, int code,
                   int tickOffset, double* price, bool fallback, bool required) {
    if (price != nullptr)
        *price = kNoPriceValue;
    const int kind = KindOf(code);
    const BookChoice choice = ChooseBookPrice(snapshot, direction == L'0', code, tickOffset);
    if (!choice.priced || scale == 0)
        return kind;
    const std::int64_t tick = TickUnits(scale, tickSize);
    // Without a tick in whole units the offset cannot be honoured; the bare book price would be wrong.
    if (tick == 0 && choice.ticks != 0)
        return kind;
    const std::int64_t units = AddTicks(choice.price, tick, choice.ticks, &snapshot, fallback, required);
    if (units != kNoPrice && price != nullptr)
        *price = static_cast<double>(units) * 1.0 / scale;
    return kind;
}

}  // namespace Olvex::Orders
