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

}  // namespace Olvex::Interface
