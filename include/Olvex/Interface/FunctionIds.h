// Ids of the trading system's trade functions, passed to DoTradeAction and found in replies.
#pragma once

namespace Olvex::Interface {

inline constexpr int FUN_INSERT_ORDER = 6021;
inline constexpr int FUN_CANCEL_ORDER = 6022;
// Functions whose calls the engine does not log.
inline constexpr int FUN_ID_6044 = 6044;
inline constexpr int FUN_ID_6078 = 6078;
inline constexpr int FUN_ID_6079 = 6079;
inline constexpr int FUN_OPTION_ENQUIRY = 6075;
// Further functions whose replies the trade monitor watches (6101 and 6120 answer cancels).
inline constexpr int FUN_ID_6011 = 6011;
inline constexpr int FUN_ID_6014 = 6014;
inline constexpr int FUN_ID_6101 = 6101;
inline constexpr int FUN_ID_6120 = 6120;
// Pushes of the trading system: a market's trading status (field "84") and a fill.
inline constexpr int FUN_PUSH_TRADING_STATUS = 56001;
inline constexpr int FUN_PUSH_TRADE = 56006;
// Push of an order's new state.
inline constexpr int FUN_PUSH_ORDER = 56005;

}  // namespace Olvex::Interface
