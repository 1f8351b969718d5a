// The order price of a price-type selection code from a quote snapshot: which book price a code takes,
// the tick offsets added to it, and the order price kind that goes with the code. Free functions without
// state; each may run on any thread.
#pragma once

#include <cstdint>
#include <limits>

#include "Olvex/Interface/QuoteRecords.h"

namespace Olvex::Orders {

// The snapshot's empty price value: the field holds no data.
inline constexpr std::int32_t kEmptyPrice = std::numeric_limits<std::int32_t>::min();
// No price, as a price in units and as the resulting double.
inline constexpr std::int64_t kNoPrice = std::numeric_limits<std::int64_t>::max();
inline constexpr double kNoPriceValue = std::numeric_limits<double>::max();

// `price` + `tick` × `count` in price units, for a book price read from `snapshot` (may be null).
//  - A price of 0 or the empty value with `required` set gives kNoPrice.
//  - A price of 0 with `fallback` set and a snapshot takes the snapshot's last price, and when that is 0
//    its second fallback price.
//  - A price that is (still) the empty value counts as 0.
// The sum is taken in 64 bits; one outside the 32-bit range, or the empty value itself, gives kNoPrice.
std::int64_t AddPriceTicks(int price, int tick, int count, const QuoteSnapshot* snapshot, bool fallback,
                           bool required);

// The order price of selection code `code` for a buy (`direction` '0') or a sell (any other character),
// `tickOffset` ticks of `tickSize` beyond the book price, in the snapshot's units of 1 / `scale`.
//
// Returns the order price kind: '1' for the market codes '6' to '8', '3' for '9' and 'a', 'G' for 'b'
// and 'c', the code itself for 'o' to 'w', and '2' (limit) for every other code. `*price` (when not null)
// is set to the price in currency, or kNoPriceValue when the code has no price, the book gives none
// (see AddPriceTicks for `fallback` and `required`), the price leaves the 32-bit range, or `scale` is 0.
//
// The tick in units is scale × tickSize rounded to the nearest unit (a product such as 100 × 0.29 is not
// exact in binary). When it comes to 0 while ticks are to be added, there is no price. Codes with a
// book price:
//   '1' 对手价       buy ask 1 + n ticks, sell bid 1 − n ticks ('2': n + 1, '3': n + 2)
//   '4' 挂单价       buy bid 1 + n ticks, sell ask 1 − n ticks ('j': n + 1)
//   '5' 最新价       buy last + n ticks, sell last − n ticks
//   'd' / 'e'        limit-up / limit-down price; 'i' 停板价: limit-up to buy, limit-down to sell
//   integers 1 to 5  bid of book level 1 to 5 + n ticks; 6 to 10: ask of level 1 to 5 + n ticks
int CalcOrderPrice(const QuoteSnapshot& snapshot, int scale, double tickSize, wchar_t direction, int code,
                   int tickOffset, double* price, bool fallback, bool required);

}  // namespace Olvex::Orders
