// The order vocabulary of the trading client: titles of the per-market settings tables, market texts,
// price-type selection codes and their texts, the code sets that tell market-type orders from limit
// orders, direction and offset-flag rules, the sort of position lists, the named-to-numeric contract
// form and the raw-reply filter. Free functions without state; each may run on any thread.
#pragma once

#include <set>
#include <string>

#include "framework/json/Value.h"

namespace Olvex::Orders {

// ---- Market categories (the account's field "67": 0 and 5 securities, 6 stock options, 7 gold,
// 8 futures, 9 foreign markets) --------------------------------------------------------------------------

// The title of the automatic re-order settings table of a category; "未知" for 5 and every category
// without a table of its own.
std::wstring GetAutoReorderTitle(int category);
// The title of the automatic cancel settings table; "未知" as above.
std::wstring GetAutoCancelTitle(int category);
// "证券" (0, 5), "个股期权" (6), "黄金" (7), "期货" (8 and any unknown category), "外盘" (9).
std::wstring GetMarketText(int category);

// ---- Direction and offset flag -----------------------------------------------------------------------

// "1" when the direction text starts with '0' (buy), else "0" (also for the empty text).
std::wstring ReverseDirection(const std::wstring& direction);
// The offset flag of a closing order for a position's date text: "2" (close today) for a leading '2' or
// the whole text "今仓", "1" (close) for every other text.
std::wstring NormalizeOffsetFlag(const std::wstring& positionDate);

// ---- Price-type selection codes ----------------------------------------------------------------------
// One character each ('1' 对手价, '4' 挂单价, '5' 最新价 ...), passed as integers. They are not the order
// price kinds of field "40" that CalcOrderPrice produces ('2' limit, '1' market, '3', 'G', 'o' to 'w').

// The text of a code ("对手价" for '1'); empty for a code outside the table (also 'f', '0', negatives).
std::wstring PriceTypeToText(int code);
// The code of the texts the strategies use ("超价" gives '2'); 0 for any other text.
wchar_t TextToPriceType(const std::wstring& text);
// The selection codes for which no limit price is computed: '6' to '9', 'a' to 'c', 'o' to 'w'.
bool IsMarketPriceType(int code);
// The order price kinds without a limit price: '1', '3' and 'G'.
bool IsNonLimitOrderPriceType(int kind);

// ---- JSON helpers ------------------------------------------------------------------------------------

// An exchange sort of `array` in place (anything but an array is left alone). For each pair i < j whose
// element i is neither null nor empty, the pair is exchanged when its values are out of order: the
// `member` texts of both when element i is an object (empty for a missing or non-text member), else
// both elements' texts. `mode` 1 compares the texts' integer values, 2 their floating values, any other
// mode the texts. Quadratic in the array's length; callers sort position lists.
void SortJsonArray(Json::Value& array, const std::wstring& member, bool descending, int mode);

// {"54", "63"} from a named contract {"ExchangeCode", "ContractCode"} (texts; empty for non-texts), or a
// copy of "54" and "63" of a numeric one; null when the value has neither pair.
Json::Value NamedToNumericContract(const Json::Value& contract);

// Whether a message concerns a listener of the function ids in `funIds`: true for every message but a
// raw trade reply; for a raw reply, whether the function id "3" of its first "RawContent" element (0
// when missing) is in the set; false for a raw reply without "RawContent".
bool IsFunctionIdInSet(int messageId, const Json::Value& param, std::set<int> funIds);

}  // namespace Olvex::Orders
