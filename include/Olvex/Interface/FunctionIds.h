// Ids of the trading system's trade functions, passed to DoTradeAction and found in replies.
#pragma once

namespace Olvex::Interface {

inline constexpr int FUN_INSERT_ORDER = 6021;
inline constexpr int FUN_CANCEL_ORDER = 6022;

}  // namespace Olvex::Interface
