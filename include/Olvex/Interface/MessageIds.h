// Ids of the platform's message-centre messages that the system subscribes to or posts.
#pragma once

namespace Olvex::Interface {

// A timer of the time service fired; first parameter: the timer id.
inline constexpr int MSG_TIMER_FIRED = 10000004;
inline constexpr int MSG_STRATEGY_ORDER_SUBMITTED = 10000419;
inline constexpr int MSG_POSITION_STOP_REMOVED = 10000420;
inline constexpr int MSG_PLATFORM_CONFIG_CHANGED = 10000551;
inline constexpr int MSG_FLOW_CONTROL_CANCEL = 10000570;
inline constexpr int MSG_TRADE_CONFIG_CHANGED = 58007014;
inline constexpr int MSG_TRADE_ACCOUNT_CHANGED = 58007062;
// A raw reply or push of the trading system.
inline constexpr int MSG_TRADE_RAW_DATA = 58007160;
inline constexpr int MSG_ACCOUNT_CONTRACTS_RELOADED = 58007162;
inline constexpr int MSG_TIMED_CANCEL_ALL_CHANGED = 58007209;

}  // namespace Olvex::Interface
