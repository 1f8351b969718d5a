// Member names of trade records: the trading system's numeric field ids, as JSON keys.
#pragma once

namespace Olvex::Interface {

// The order price kind: '2' limit, '1' market, '3' best level, 'G' five levels, 'o' to 'w' special types.
inline constexpr wchar_t FIELD_PRICE_TYPE[] = L"40";
inline constexpr wchar_t FIELD_EXCHANGE_CODE[] = L"54";
inline constexpr wchar_t FIELD_CONTRACT_CODE[] = L"63";
// A contract's display name, filled from the quote service when an account's answer lacks it.
inline constexpr wchar_t FIELD_QUOTE_64[] = L"64";
// The market category of an account: 0 and 5 securities, 6 stock options, 7 gold, 8 futures, 9 foreign.
inline constexpr wchar_t FIELD_TRADE_CATEGORY[] = L"67";
// The product of a contract record (DCE product texts are kept under it).
inline constexpr wchar_t FIELD_364[] = L"364";
// A further identifying field of a contract record.
inline constexpr wchar_t FIELD_512[] = L"512";

// The return code of a reply head (below 0: refused).
inline constexpr wchar_t FIELD_RETURN_CODE[] = L"1";
// The function id of a reply head.
inline constexpr wchar_t FIELD_FUN_ID[] = L"3";
// A market's trading status in a trading-status push: 1 trading starts, 2 trading stops.
inline constexpr wchar_t FIELD_TRADING_STATUS[] = L"84";
// Carried with an order only.
inline constexpr wchar_t FIELD_41[] = L"41";
inline constexpr wchar_t FIELD_42[] = L"42";
// The key under which an account's records give "161".
inline constexpr wchar_t FIELD_52[] = L"52";
inline constexpr wchar_t FIELD_161[] = L"161";
// '0' buy, '1' sell.
inline constexpr wchar_t FIELD_DIRECTION[] = L"112";
// The offset flag; "1" close and "2" close today on closing orders.
inline constexpr wchar_t FIELD_OFFSET_FLAG[] = L"117";
inline constexpr wchar_t FIELD_HEDGE_FLAG[] = L"119";
// The order price and volume, as texts.
inline constexpr wchar_t FIELD_PRICE[] = L"129";
inline constexpr wchar_t FIELD_VOLUME[] = L"130";
// A contract's largest volume of one limit order and of one market-type order, as integer texts.
inline constexpr wchar_t FIELD_MAX_LIMIT_ORDER_VOLUME[] = L"246";
inline constexpr wchar_t FIELD_MAX_MARKET_ORDER_VOLUME[] = L"247";
inline constexpr wchar_t FIELD_683[] = L"683";
// A position's date: today's or an earlier position.
inline constexpr wchar_t FIELD_POSITION_DATE[] = L"742";
// The price type of an order as text ("对手价", "对手价超一" ...) and its tick offset as integer text.
inline constexpr wchar_t FIELD_PRICE_TYPE_NAME[] = L"3012";
inline constexpr wchar_t FIELD_PRICE_TICK_OFFSET[] = L"3013";

// Part of a position query of a stock-option account.
inline constexpr wchar_t FIELD_125[] = L"125";
// The volume that a position can close, as an integer text.
inline constexpr wchar_t FIELD_137[] = L"137";
// With "67" and "879", what names an account that has no "EAccountID".
inline constexpr wchar_t FIELD_249[] = L"249";
inline constexpr wchar_t FIELD_879[] = L"879";

// The terminal record of a login or of the look-through collection.
inline constexpr wchar_t FIELD_TERMINAL_UUID[] = L"70";
inline constexpr wchar_t FIELD_LOCAL_IP[] = L"71";
inline constexpr wchar_t FIELD_MAC[] = L"72";
inline constexpr wchar_t FIELD_CLIENT_VERSION[] = L"73";
inline constexpr wchar_t FIELD_PRODUCT_ID[] = L"254";
inline constexpr wchar_t FIELD_255[] = L"255";
inline constexpr wchar_t FIELD_LOGIN_NAME[] = L"281";
inline constexpr wchar_t FIELD_EDITION[] = L"445";
inline constexpr wchar_t FIELD_OS_INFO[] = L"7010";
inline constexpr wchar_t FIELD_CLIENT_VERSION_COPY[] = L"7055";

// Reply heads and order records of the cancel machinery: the return code (integer text, below 0 a
// failure), the request key, the order number and the order's status, all texts.
inline constexpr wchar_t FIELD_RET_CODE[] = L"1";
inline constexpr wchar_t FIELD_REQ_KEY[] = L"5";
inline constexpr wchar_t FIELD_ORDER_NO[] = L"65";
inline constexpr wchar_t FIELD_156[] = L"156";

}  // namespace Olvex::Interface
