// The named strategy order: a trade record with numeric field ids turned into the record with named keys
// and a price rule that the platform's strategy machinery runs.
#include <string>

#include "Olvex/Interface/FieldIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "orders/OrderTables.h"

namespace Field = Olvex::Interface;

namespace {

// What the strategy machinery receives for an order that brings no price information.
constexpr wchar_t kNoPriceMarker[] = L"Erorr!!!";

std::wstring Text(const Json::Value& order, const wchar_t* field) {
    return GetJsonString(order, field, L"");
}

// The "40" member as text: a string as it is, a number or boolean in its text form, anything else empty.
std::wstring PriceKindText(const Json::Value& order) {
    const Json::Value kind = GetJsonMember(order, Field::FIELD_PRICE_TYPE, Json::Value());
    if (kind.isArray() || kind.isObject())
        return std::wstring();
    return kind.asString();
}

// "涨跌停价" and "停板价" name the limit price on the order's side.
bool IsSideLimitText(const std::wstring& text) {
    return text == L"涨跌停价" || text == L"停板价";
}

// "161" of the account's record whose "52" matches, or empty when none does.
std::wstring LookupField161(const Json::Value& account, const std::wstring& key52, bool& found) {
    found = false;
    Olvex::Utility::Handle<Olvex::Interface::EntityAccountI> entity;
    Olvex::Kernel::GetEntityAccountMgr()->GetAccount(entity,
                                                     GetJsonMember(account, L"EAccountID", Json::Value()));
    if (!entity)
        return std::wstring();
    Json::Value records;
    entity->QueryRecords(records, account);
    if (!records.isArray())
        return std::wstring();
    for (const Json::Value& record : records) {
        if (Text(record, Field::FIELD_52) == key52) {
            found = true;
            return Text(record, Field::FIELD_161);
        }
    }
    return std::wstring();
}

}  // namespace

Json::Value OrderByStrategy::BuildStrategyOrder(const Json::Value& account, const Json::Value& order,
                                                int orderSource) {
    Json::Value named(Json::objectValue);
    named[L"EAccountId"] = GetJsonMember(account, L"EAccountID", Json::Value());
    named[L"IgnoreAccidentCancel"] = false;
    Json::Value contract(Json::objectValue);
    contract[L"ExchangeCode"] = GetJsonMember(order, Field::FIELD_EXCHANGE_CODE, Json::Value());
    contract[L"ContractCode"] = GetJsonMember(order, Field::FIELD_CONTRACT_CODE, Json::Value());
    named[L"Contract"] = contract;
    const std::wstring direction = Text(order, Field::FIELD_DIRECTION);
    named[L"Direction"] = direction;
    named[L"OffsetFlag"] = Text(order, Field::FIELD_OFFSET_FLAG);
    named[L"HedgeFlag"] = Text(order, Field::FIELD_HEDGE_FLAG);

    const std::wstring kindText = PriceKindText(order);
    named[L"PriceType"] = kindText;
    const std::wstring price = Text(order, Field::FIELD_PRICE);
    if (!kindText.empty() && Olvex::Orders::IsNonLimitOrderPriceType(kindText[0])) {
        // A market-type order: only SHFE and INE take a price with it.
        named[L"PriceType"] = std::wstring(1, kindText[0]);
        named[L"LimitPriceType"] = L"";
        named[L"LimitPrice"] =
            Olvex::Kernel::GetQXTContractService()->IsSHFEOrINEContract(order) ? price : std::wstring();
    } else if (!price.empty()) {
        named[L"LimitPriceType"] = L"CustomPrice";
        named[L"LimitPrice"] = price;
        named[L"LimitPriceOffset"] = 0;
    } else if (HasJsonMember(order, Field::FIELD_PRICE_TYPE_NAME)) {
        const std::wstring typeText = Text(order, Field::FIELD_PRICE_TYPE_NAME);
        std::wstring limitType = typeText;
        int offset = Olvex::Utility::WStringToInt(GetJsonString(order, Field::FIELD_PRICE_TICK_OFFSET, L"0"));
        if (typeText == L"对手价超一") {
            limitType = L"对手价";
            offset = 1;
        } else if (typeText == L"对手价超二") {
            limitType = L"对手价";
            offset = 2;
        } else if (IsSideLimitText(typeText) && (direction == L"0" || direction == L"1")) {
            limitType = direction == L"0" ? L"涨停价" : L"跌停价";
            offset = 0;
        }
        named[L"LimitPriceType"] = limitType;
        named[L"LimitPriceOffset"] = offset;
    } else if (orderSource != 0) {
        const int category = Olvex::Kernel::GetQXTEngineService()->GetTradeCategory(account);
        std::wstring defaultType;
        int ticks = 0;
        GetDefaultPriceSetting(orderSource, defaultType, ticks, Olvex::Orders::GetMarketText(category));
        if (IsSideLimitText(defaultType) && direction == L"0")
            defaultType = L"涨停价";
        else if (IsSideLimitText(defaultType) && direction == L"1")
            defaultType = L"跌停价";
        named[L"PriceType"] = L"2";
        named[L"LimitPriceType"] = defaultType;
        named[L"LimitPriceOffset"] = ticks;
    } else {
        named[L"LimitPriceType"] = kNoPriceMarker;
        named[L"LimitPriceOffset"] = kNoPriceMarker;
    }

    named[L"Volume"] = Olvex::Utility::WStringToInt(Text(order, Field::FIELD_VOLUME));

    // The order itself travels along, with its carried fields as texts and without price and volume.
    Json::Value raw = order.isObject() ? order : Json::Value(Json::objectValue);
    for (const wchar_t* field :
         {Field::FIELD_HEDGE_FLAG, Field::FIELD_PRICE_TYPE, Field::FIELD_42, Field::FIELD_41})
        raw[field] = Text(order, field);
    raw[Field::FIELD_683] = GetJsonString(order, Field::FIELD_683, L"0");
    const std::wstring key52 = Text(order, Field::FIELD_52);
    if (!key52.empty() && Text(order, Field::FIELD_161).empty()) {
        bool found = false;
        const std::wstring value161 = LookupField161(account, key52, found);
        if (found)
            raw[Field::FIELD_161] = value161;
    }
    raw.removeMember(Field::FIELD_VOLUME);
    raw.removeMember(Field::FIELD_PRICE);
    named[L"ExtRawData"] = raw;
    return named;
}
