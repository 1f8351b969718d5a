// The strategy parameters of an order: split, re-order, automatic cancel and position stop, from the
// user's settings of the account's market and the order source, and the contract's volume limits.
#include <cstdint>
#include <string>

#include "Olvex/Interface/FieldIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "orders/OrderTables.h"

namespace Field = Olvex::Interface;
using Olvex::Orders::GetAutoCancelTitle;
using Olvex::Orders::GetAutoReorderTitle;
using Olvex::Orders::GetMarketText;
using Olvex::Orders::IsMarketPriceType;
using Olvex::Orders::PriceTypeToText;

namespace {

// The switch of a source in the automatic re-order and cancel tables.
const wchar_t* SourceKey(int orderSource) {
    if (orderSource == 1)
        return L"下单板下单";
    if (orderSource == 2)
        return L"快捷下单";
    return L"条件单下单";
}

// The first character of the order's "40" text, the selection code (0 for an empty text).
int SelectionCode(const Json::Value& order) {
    const std::wstring text = GetJsonString(order, Field::FIELD_PRICE_TYPE, L"0");
    return text.empty() ? 0 : text[0];
}

// Opponent, queue and last price: the relative price types a chase or a price-restricted cancel uses.
bool IsRelativePriceCode(int code) {
    return code == L'1' || code == L'4' || code == L'5';
}

// Seconds of a setting as milliseconds; widened so that a large setting cannot overflow.
Json::Value Milliseconds(const Json::Value& params, const wchar_t* key) {
    return Json::Value(static_cast<Json::Int64>(GetJsonInt(params, key, 0)) * 1000);
}

// A price difference may be fractional: an integer stays an integer, a real a real, anything else 0.
Json::Value NumberOr0(const Json::Value& params, const wchar_t* key) {
    const Json::Value value = GetJsonMember(params, key, Json::Value());
    if (value.isIntegral() || value.type() == Json::realValue)
        return value;
    return Json::Value(0);
}

Json::Value SwitchTable(Olvex::Interface::QXTConfigI& config, const std::wstring& title) {
    Json::Value table;
    config.ReadSection(title, table, 1);
    return table;
}

}  // namespace

Json::Value OrderByStrategy::BuildStrategyParams(const Json::Value& account, const Json::Value& order,
                                                 int orderSource) {
    const int category = Olvex::Kernel::GetQXTEngineService()->GetTradeCategory(account);
    const std::wstring market = GetMarketText(category);
    const auto config = Olvex::Kernel::GetQXTConfigService();
    const wchar_t* const sourceKey = SourceKey(orderSource);
    Json::Value result(Json::objectValue);

    // Split orders larger than the contract's limit; the section is the same for every market.
    result[L"SplitOrderEnable"] = false;
    bool split = false;
    config->ReadBool(L"期货下单设置", L"单笔委托数量大于交易限制时自动拆单", split, 1);
    if (split) {
        const Json::Value contract = Olvex::Kernel::GetQXTContractService()->GetCachedContract(
            account, GetJsonString(order, Field::FIELD_CONTRACT_CODE, L""));
        if (!contract.isNull()) {
            const wchar_t* const limitField = IsMarketPriceType(SelectionCode(order))
                                                  ? Field::FIELD_MAX_MARKET_ORDER_VOLUME
                                                  : Field::FIELD_MAX_LIMIT_ORDER_VOLUME;
            const int limit = Olvex::Utility::WStringToInt(GetJsonString(contract, limitField, L"0"));
            if (limit > 0) {
                Json::Value fixed(Json::objectValue);
                fixed[L"Threshold"] = limit;
                fixed[L"Volume"] = limit;
                Json::Value block(Json::objectValue);
                block[L"FixSplit"] = fixed;
                block[L"TimeSpan"] = 0;
                block[L"Mode"] = 1;
                block[L"Parallelism"] = 2;
                block[L"MiniTradeUnitVol"] = 1;
                result[L"SplitOrder"] = block;
                result[L"SplitOrderEnable"] = true;
            }
        }
    }

    // Re-order: chase an unfilled order priced relative to the book.
    result[L"ReorderEnable"] = false;
    if (GetJsonBool(SwitchTable(*config, GetAutoReorderTitle(category)), sourceKey)) {
        Json::Value params;
        config->GetReorderParams(params, market);
        if (IsRelativePriceCode(SelectionCode(order))) {
            Json::Value block(Json::objectValue);
            block[L"PriceType"] = 2;
            block[L"LimitPriceType"] = PriceTypeToText(GetJsonInt(params, L"自动追单价格类型", -1));
            block[L"LimitPriceOffset"] = GetJsonInt(params, L"自动追单调整价位数", 0);
            if (GetJsonBool(params, L"是否检查重新下单与首次下单价格之差值"))
                block[L"MaxaPriceOffset"] = NumberOr0(params, L"重新下单与首次下单价格之差值");
            block[L"RepeatTotal"] = GetJsonInt(params, L"自动追单最多重复追价次数", 0);
            block[L"TimeOut"] = Milliseconds(params, L"自动追单发出委托后仍未成交经过的时间");
            result[L"Reorder"] = block;
            result[L"ReorderEnable"] = true;
        }
    }

    // Automatic cancel after a time, optionally only for relative prices.
    result[L"CancelOrderEnable"] = false;
    if (GetJsonBool(SwitchTable(*config, GetAutoCancelTitle(category)), sourceKey)) {
        Json::Value params;
        config->GetAutoCancelParams(params, market);
        if (!GetJsonBool(params, L"仅当用对手价,挂单价,最新价下单时进行自动撤单") ||
            IsRelativePriceCode(SelectionCode(order))) {
            Json::Value block(Json::objectValue);
            block[L"TimeOut"] = Milliseconds(params, L"自动撤单时间");
            result[L"CancelOrder"] = block;
            result[L"CancelOrderEnable"] = true;
        }
    }

    // Position stop, for opening orders; the settings are the futures ones for every market.
    result[L"PositionStopEnable"] = false;
    const std::wstring offsetFlag = GetJsonString(order, Field::FIELD_OFFSET_FLAG, L"");
    if (offsetFlag == L"0" || offsetFlag == L"3") {
        Json::Value answer(Json::objectValue);
        if (config->GetPositionStopParams(account, L"期货", answer, order,
                                          GetJsonString(order, Field::FIELD_DIRECTION, L""))) {
            result[L"PositionStopEnable"] = true;
            result[L"PositionStop"] = GetJsonMember(answer, L"PositionStop", Json::Value());
        }
    }
    return result;
}
