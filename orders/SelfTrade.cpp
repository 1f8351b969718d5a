// Self-trade prevention: cancel the account's own working orders that a new smart order would trade
// against, before the smart order leaves.
#include <cstring>
#include <optional>
#include <string>

#include "Olvex/Interface/ContractKey.h"
#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/QuoteRecords.h"
#include "framework/json/Json.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"
#include "orders/OrderPrice.h"
#include "orders/OrderTables.h"

namespace {

using Olvex::Utility::Handle;

// The login type whose virtual account names the context of a self-trade line.
constexpr int kLoginTypeOfContext = 8;

// Falls back to null for a missing member, so a lookup can be chained on the result.
Json::Value Member(const Json::Value& value, const wchar_t* name) {
    return GetJsonMember(value, name, Json::Value());
}

// An empty text gives the null character, which is neither buy '0' nor sell '1', so Crosses
// answers false for a missing direction.
wchar_t First(const std::wstring& text) {
    return text.empty() ? L'\0' : text.front();
}

// The text read as a decimal number; 0 for a text that is none.
double Number(const std::wstring& text) {
    // std::stod throws for unreadable and for out-of-range texts; both end as 0, which Crosses
    // treats as having no price.
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// The new order's price from its price-type name and the quote; 0 when there is none.
double PriceFromQuote(Olvex::Interface::EntityAccountI& account, Olvex::Interface::QXTContractI& contracts,
                      const Json::Value& order, const std::wstring& direction, const std::wstring& typeName) {
    // A code of 0 means the name has no price type, and the function then returns before it
    // queries anything.
    const int code = Olvex::Orders::TextToPriceType(typeName);
    const int offset = GetJsonInt(order, L"LimitPriceOffset", 0);
    const Json::Value tickMember = Member(order, L"MiniPriceTick");
    // A tick offset without the contract's tick would be counted in whole currency units.
    if (code == 0 || direction.empty() ||
        (!(tickMember.type() == Json::realValue || tickMember.isIntegral()) && offset != 0))
        return 0.0;

    // The order names its contract by members, while quotes are looked up by key, so the account
    // is asked for the key first.
    Json::Value params(Json::objectValue);
    params[L"Contract"] = Member(order, L"Contract");
    Json::Value answer;
    account.QueryContract(answer, Json::Value(L"STKPTR"), params, Json::Value());
    ContractKey key;
    key.FromJson(answer);
    QuoteSnapshot snapshot;
    // The result of GetQuoteSnapshot is not checked; clearing the record first means a snapshot
    // that was not filled is read as zeros and not as indeterminate bytes.
    std::memset(&snapshot, 0, sizeof snapshot);
    contracts.GetQuoteSnapshot(key, &snapshot);
    const auto info = contracts.GetQuoteInfo(key);
    if (!info)
        return 0.0;
    // Starts at the no-price value, so an output that is left untouched also counts as no price
    // below.
    double price = Olvex::Orders::kNoPriceValue;
    // The fallback tick of 1.0 can only apply when the offset is 0, since the check above has
    // returned for an offset without a numeric tick.
    Olvex::Orders::CalcOrderPrice(snapshot, info->PriceScale, GetJsonDouble(order, L"MiniPriceTick", 1.0),
                                  direction.front(), code, offset, &price, true, true);
    // The no-price value is no price: taken as one, it would cross every working order.
    return price == Olvex::Orders::kNoPriceValue ? 0.0 : price;
}

// Tells whether the new order could trade with a working one: the sides must be opposite, and
// either one order has no limit or the prices meet. A buy at 3510 crosses a sell at 3500 but not
// one at 3600.
bool Crosses(wchar_t direction, wchar_t kind, double price, const Json::Value& working) {
    const wchar_t workingDirection = First(GetJsonString(working, L"112", L""));
    const wchar_t workingKind = First(GetJsonString(working, L"40", L""));
    const double workingPrice = Number(GetJsonString(working, L"129", L"0"));
    const bool noLimit =
        Olvex::Orders::IsNonLimitOrderPriceType(kind) || Olvex::Orders::IsNonLimitOrderPriceType(workingKind);
    // A price of 0 stands for unknown on either side. Without this test a sell with no known price
    // would cross each priced buy, as 3500 >= 0.
    const bool priced = price > 0 && workingPrice > 0;
    if (direction == L'0' && workingDirection == L'1')
        return noLimit || (priced && price >= workingPrice);
    if (direction == L'1' && workingDirection == L'0')
        return noLimit || (priced && workingPrice >= price);
    return false;
}

// Handles one smart order. The contract, the futures switch and the account are checked in that
// order, and each failed check returns before any working order is queried.
void PreventFor(const Json::Value& smartOrder) {
    const Json::Value order = Member(smartOrder, L"Order");
    const Json::Value contract = Member(order, L"Contract");
    if (!Olvex::Kernel::GetQXTContractService()->IsFourExchangeFuturesContract(contract))
        return;
    if (!Olvex::Kernel::GetQXTConfigService()->IsSelfTradePreventionOn(L"期货"))
        return;
    const Json::Value accountId = Member(order, L"EAccountId");
    Handle<Olvex::Interface::EntityAccountI> account;
    Olvex::Kernel::GetEntityAccountMgr()->GetAccount(account, accountId);
    if (!account)
        return;

    const Json::Value raw = Member(order, L"ExtRawData");
    // The query gets the order's contract in its numeric form, built from the raw fields, together
    // with a filter for orders that can still be cancelled.
    const Json::Value numeric = Olvex::Orders::NamedToNumericContract(raw);
    const std::wstring direction = GetJsonString(raw, L"112", L"");
    const std::wstring limitPrice = GetJsonString(order, L"LimitPrice", L"");
    const std::wstring typeName = GetJsonString(order, L"LimitPriceType", L"");
    const wchar_t kind = First(GetJsonString(raw, L"40", L""));

    Json::Value filter(Json::objectValue);
    filter[L"CanBeCancelled"] = true;
    Json::Value working;
    account->QueryOrders(working, numeric, filter);
    if (!working.isArray())
        return;

    // Asked once for the smart order, when the first working order is looked at.
    std::optional<double> price;
    // Filled at the first crossing, so a smart order that crosses nothing does not ask the engine
    // for its login account.
    std::optional<Json::Value> context;
    for (const Json::Value& candidate : working) {
        // An optional is needed because 0.0 is itself a valid outcome, meaning no price, and must
        // not cause a second quote request.
        if (!price) {
            // An explicit limit price wins over the price-type name. With neither, the price is 0
            // and only orders without a limit can cross.
            if (!limitPrice.empty())
                price = Number(limitPrice);
            else if (!typeName.empty())
                price = PriceFromQuote(*account, *Olvex::Kernel::GetQXTContractService(), order, direction,
                                       typeName);
            else
                price = 0.0;
        }
        if (!Crosses(First(direction), kind, *price, candidate))
            continue;

        Json::Value cancel(Json::objectValue);
        // The cancel names the working order by its number alone.
        cancel[L"65"] = Member(candidate, L"65");
        Json::Value params(Json::arrayValue);
        params.append(Json::Value());
        params.append(std::move(cancel));
        Json::Value answer;
        // The answer is not read: the event below records that a cancel was sent, not how it
        // ended.
        account->DoTradeAction(answer, Json::Value(Olvex::Interface::FUN_CANCEL_ORDER), params,
                               Json::Value());

        if (!context) {
            Json::Value made(Json::objectValue);
            made[L"VAccountID"] =
                Olvex::Kernel::GetQXTEngineService()->GetLoginTypeVAccount(kLoginTypeOfContext);
            made[L"EAccountID"] = accountId;
            context = std::move(made);
        }
        OrderByStrategy::LogSelfTradeCancel(*context, candidate);
    }
}

}  // namespace

// Anything but an array is ignored, including a single smart order passed without a list. Each
// entry is handled separately, with its own price and context.
void OrderByStrategy::PreventSelfTrade(const Json::Value& smartOrders) {
    if (!smartOrders.isArray())
        return;
    for (const Json::Value& smartOrder : smartOrders)
        PreventFor(smartOrder);
}

// Called after the cancel was sent, so without a log service only the line is lost.
void OrderByStrategy::LogSelfTradeCancel(const Json::Value& context, const Json::Value& order) {
    const auto log = Olvex::Kernel::GetLogService();
    if (!log)
        return;
    // For order 17 of rb2405 on SHFE the text is "rb2405|委托编号：17|市场代码：SHFE|自成交撤单"; absent fields
    // leave their place empty.
    const std::wstring text = GetJsonString(order, L"63", L"") + L"|委托编号：" +
                              GetJsonString(order, L"65", L"") + L"|市场代码：" +
                              GetJsonString(order, L"54", L"") + L"|自成交撤单";
    log->WriteEvent(3004, context, text, L"|自成交撤单", std::wstring());
}
