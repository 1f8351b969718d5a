// The order vocabulary: table titles, market texts, price-type codes, code sets, small rules, the sort of
// position lists, the numeric contract form and the raw-reply filter.
#include "orders/OrderTables.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"

namespace Olvex::Orders {

namespace Field = Olvex::Interface;

// Translates market categories, price-type codes and position texts into fixed values, and
// reshapes, orders or filters JSON values for the order code. Input without a case of its own does
// not fail but ends in a default: "未知", the futures text, an empty text, 0 or a null value.
// TextToPriceType knows fewer texts than PriceTypeToText yields, so the two are not inverses.
// SortJsonArray turns texts into comparable values through SortValue before it moves anything.
std::wstring GetAutoReorderTitle(int category) {
    switch (category) {
        case 0:
            return L"证券交易自动追单设置";
        case 6:
            return L"个股期权交易自动追单设置";
        case 7:
            return L"黄金交易自动追单设置";
        case 8:
            return L"期货交易自动追单设置";
        case 9:
            return L"外盘交易自动追单设置";
        default:
            return L"未知";
    }
}

std::wstring GetAutoCancelTitle(int category) {
    switch (category) {
        case 0:
            return L"证券交易自动撤单设置";
        case 6:
            return L"个股期权交易自动撤单设置";
        case 7:
            return L"黄金交易自动撤单设置";
        case 8:
            return L"期货交易自动撤单设置";
        case 9:
            return L"外盘交易自动撤单设置";
        default:
            return L"未知";
    }
}

// Category 8 has no case and reaches its text through the default, so 3 or -1 also reads as
// futures; the result cannot show that a category is unknown.
std::wstring GetMarketText(int category) {
    switch (category) {
        case 0:
        case 5:
            return L"证券";
        case 6:
            return L"个股期权";
        case 7:
            return L"黄金";
        case 9:
            return L"外盘";
        default:
            return L"期货";
    }
}

std::wstring ReverseDirection(const std::wstring& direction) {
    return !direction.empty() && direction[0] == L'0' ? L"1" : L"0";
}

std::wstring NormalizeOffsetFlag(const std::wstring& positionDate) {
    if (!positionDate.empty() && positionDate[0] >= L'0' && positionDate[0] <= L'9')
        return positionDate[0] == L'2' ? L"2" : L"1";
    // Reached by texts without a leading ASCII digit. The comparison is with the whole text, so
    // "今仓x" gives "1", while above "2x" gives "2" by its first character alone.
    return positionDate == L"今仓" ? L"2" : L"1";
}

std::wstring PriceTypeToText(int code) {
    switch (code) {
        case L'1':
            return L"对手价";
        case L'2':
            return L"对手价超一";
        case L'3':
            return L"对手价超二";
        case L'4':
            return L"挂单价";
        case L'5':
            return L"最新价";
        case L'6':
            return L"市价";
        case L'7':
            return L"即时成交撤销";
        case L'8':
            return L"即时成交剩余转限价";
        case L'9':
            return L"一档剩撤";
        case L'a':
            return L"一档剩转限";
        case L'b':
            return L"五档剩撤";
        case L'c':
            return L"五档剩转限";
        case L'd':
            return L"涨停价";
        case L'e':
            return L"跌停价";
        case L'g':
            return L"止损价";
        case L'h':
            return L"止盈价";
        case L'i':
            return L"停板价";
        case L'j':
            return L"挂单价超一";
        case L'o':
            return L"市价剩余转限价";
        case L'p':
            return L"市价剩余撤销";
        case L'q':
            return L"限价FOK";
        case L'r':
            return L"市价FOK";
        case L's':
            return L"对手方最优";
        case L't':
            return L"本方最优";
        case L'u':
            return L"即时成交剩余撤销";
        case L'v':
            return L"最优五档即时成交剩余撤销";
        case L'w':
            return L"全额成交或撤销(深圳)";
        default:
            return std::wstring();
    }
}

wchar_t TextToPriceType(const std::wstring& text) {
    // Two names share L'2', so "超价" comes back from PriceTypeToText as "对手价超一". "市价" has a code
    // there but no entry here and gives 0.
    static const std::pair<const wchar_t*, wchar_t> kCodes[] = {
        {L"对手价", L'1'}, {L"挂单价", L'4'},     {L"最新价", L'5'}, {L"涨停价", L'd'},     {L"跌停价", L'e'},
        {L"停板价", L'i'}, {L"对手价超一", L'2'}, {L"超价", L'2'},   {L"对手价超二", L'3'},
    };
    for (const auto& [name, code] : kCodes) {
        if (text == name)
            return code;
    }
    return 0;
}

bool IsMarketPriceType(int code) {
    // Relies on digits and lower-case letters having consecutive codes. The limits matter: '5' and
    // 'd' name a price and lie just outside their ranges.
    return (code >= L'6' && code <= L'9') || (code >= L'a' && code <= L'c') || (code >= L'o' && code <= L'w');
}

bool IsNonLimitOrderPriceType(int kind) {
    // Not interchangeable with IsMarketPriceType: '1' is true here and false there, as the
    // character means something else in each set.
    return kind == L'1' || kind == L'3' || kind == L'G';
}

namespace {

// The sort value of one text under a mode, compared by the JSON value order.
Json::Value SortValue(const std::wstring& text, int mode) {
    // One call of the sort uses one mode, so the values it compares share a JSON type and order by
    // value. Text without a leading number becomes 0 in mode 2.
    if (mode == 1)
        return Json::Value(Utility::WStringToInt(text));
    if (mode == 2)
        return Json::Value(std::wcstod(text.c_str(), nullptr));
    return Json::Value(text);
}

// One array element with both of its sort values, computed once: which one a pair uses depends on
// whether the pair's first element is an object, and elements move during the sort.
struct SortEntry {
    Json::Value element;
    Json::Value memberValue;  // the member's text, as a sort value
    Json::Value textValue;    // the element's text, as a sort value
};

}  // namespace

// Works on copies and writes them back at the end. Equal values are not exchanged with each other,
// yet their order can change: with keys 2 (first), 2 (second), 1 the exchange of the outer two
// puts the second 2 ahead of the first.
void SortJsonArray(Json::Value& array, const std::wstring& member, bool descending, int mode) {
    if (!array.isArray() || array.size() < 2)
        return;
    std::vector<SortEntry> entries;
    entries.reserve(array.size());
    for (Json::ArrayIndex k = 0; k < array.size(); ++k) {
        const Json::Value& element = array[k];
        entries.push_back({element, SortValue(GetJsonString(element, member, L""), mode),
                           SortValue(JsonToString(element), mode)});
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            // Taken anew for each j, because an exchange puts another element at i. With 2, 10, 1
            // in mode 1 ascending, i = 0 exchanges 2 and 1, then i = 1 exchanges 10 and 2, giving
            // 1, 2, 10.
            const Json::Value& first = entries[i].element;
            if (first.empty())
                continue;
            const bool byMember = first.isObject();
            const Json::Value& a = byMember ? entries[i].memberValue : entries[i].textValue;
            const Json::Value& b = byMember ? entries[j].memberValue : entries[j].textValue;
            if (descending ? a < b : b < a)
                std::swap(entries[i], entries[j]);
        }
    }
    for (std::size_t k = 0; k < entries.size(); ++k)
        array[static_cast<Json::ArrayIndex>(k)] = std::move(entries[k].element);
}

Json::Value NamedToNumericContract(const Json::Value& contract) {
    // The named pair is tried first and wins when both are present. One key from each pair is not
    // enough: "ExchangeCode" with "63" gives null.
    if (HasJsonMember(contract, L"ExchangeCode") && HasJsonMember(contract, L"ContractCode")) {
        Json::Value numeric(Json::objectValue);
        numeric[Field::FIELD_EXCHANGE_CODE] = GetJsonString(contract, L"ExchangeCode", L"");
        numeric[Field::FIELD_CONTRACT_CODE] = GetJsonString(contract, L"ContractCode", L"");
        return numeric;
    }
    if (HasJsonMember(contract, Field::FIELD_EXCHANGE_CODE) &&
        HasJsonMember(contract, Field::FIELD_CONTRACT_CODE)) {
        Json::Value numeric(Json::objectValue);
        numeric[Field::FIELD_EXCHANGE_CODE] = contract[Field::FIELD_EXCHANGE_CODE];
        numeric[Field::FIELD_CONTRACT_CODE] = contract[Field::FIELD_CONTRACT_CODE];
        return numeric;
    }
    return Json::Value();
}

bool IsFunctionIdInSet(int messageId, const Json::Value& param, std::set<int> funIds) {
    if (messageId != Interface::MSG_TRADE_RAW_DATA)
        return true;
    if (!HasJsonMember(param, L"RawContent"))
        return false;
    const Json::Value& content = param[L"RawContent"];
    // The reply head is element 0; a content of another shape has no head.
    const Json::Value head = content.isArray() && content.size() > 0 ? content[0u] : Json::Value();
    // An id stored as a number, like a missing head, gives the empty text and so 0, which matches
    // only a set that holds 0.
    const int funId = Utility::WStringToInt(GetJsonString(head, Field::FIELD_FUN_ID, L""));
    return funIds.count(funId) != 0;
}

}  // namespace Olvex::Orders
