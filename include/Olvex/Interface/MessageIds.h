// Ids of the platform's message-centre messages that the system subscribes to or posts.
#pragma once

namespace Olvex::Interface {

// A timer of the time service fired; first parameter: the timer id.
inline constexpr int MSG_TIMER_FIRED = 10000004;
// The host's main window; first parameter: its handle as an int (0: none).
inline constexpr int MSG_HOST_MAIN_WINDOW = 10000014;
inline constexpr int MSG_STRATEGY_ORDER_SUBMITTED = 10000419;
inline constexpr int MSG_POSITION_STOP_REMOVED = 10000420;
// The trading panel was shown in the money bar's place; no parameter.
inline constexpr int MSG_TRADE_PANEL_SHOWN = 10000421;
inline constexpr int MSG_PLATFORM_CONFIG_CHANGED = 10000551;
inline constexpr int MSG_START_TRADE_MONITOR = 10000565;
inline constexpr int MSG_FLOW_CONTROL_CANCEL = 10000570;
inline constexpr int MSG_TRADE_CONFIG_CHANGED = 58007014;
// Stop a sound that is playing (two senders, two ids).
inline constexpr int MSG_STOP_SOUND = 58007061;
inline constexpr int MSG_TRADE_ACCOUNT_CHANGED = 58007062;
inline constexpr int MSG_STOP_SOUND_2 = 58007063;
// The trade connection was lost.
inline constexpr int MSG_TRADE_CONNECT_FAILED = 58007074;
// A re-order item of a smart order changed; first parameter: the item's state, with "ErrorMsg" on failure.
inline constexpr int MSG_REORDER_STATE = 58007101;
inline constexpr int MSG_SMART_ORDER_STATE = 58007150;
// A stop-loss, take-profit or condition order fired; first parameter: {"TriggerType", "ConditionType"}.
inline constexpr int MSG_CONDITION_TRIGGERED = 58007107;
// A raw reply or push of the trading system.
inline constexpr int MSG_TRADE_RAW_DATA = 58007160;
// Reload an account's contract tables; first parameter: the account. Answered by ..._RELOADED with it.
inline constexpr int MSG_ACCOUNT_CONTRACTS_RELOAD = 58007161;
inline constexpr int MSG_ACCOUNT_CONTRACTS_RELOADED = 58007162;
inline constexpr int MSG_TIMED_CANCEL_ALL_CHANGED = 58007209;

}  // namespace Olvex::Interface
