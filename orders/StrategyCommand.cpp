// The strategy command: smart orders, combo orders and position stops handed to the virtual account.
#include <string>

#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"

namespace {

using Olvex::Interface::VirtualAccountI;
using Olvex::Utility::Handle;

// A missing member comes back as null, so lookups can be nested: a smart order without
// "VAccountInfo" yields null for its "VAccountID". The result is a copy, and callers may change it
// without touching the source.
Json::Value Member(const Json::Value& value, const wchar_t* name) {
    return GetJsonMember(value, name, Json::Value());
}

// The account's virtual account; empty when it names none the platform knows, or there is no manager.
Handle<VirtualAccountI> FindVirtualAccount(const Json::Value& account) {
    Handle<VirtualAccountI> found;
    const auto manager = Olvex::Kernel::GetVirtualAccountMgr();
    if (manager)
        manager->GetVirtualAccount(found, Member(account, L"VAccountID"));
    return found;
}

// {"SmartOrderId", "AccountId": {"VAccountID", "EAccountID"}} of a smart order; the order record spells
// its account key "EAccountId".
Json::Value AccountIdEntry(const std::wstring& id, const Json::Value& smartOrder) {
    // Both account keys are written even when the order lacks the values, in which case they hold
    // null.
    Json::Value accountId(Json::objectValue);
    accountId[L"VAccountID"] = Member(Member(smartOrder, L"VAccountInfo"), L"VAccountID");
    accountId[L"EAccountID"] = Member(Member(smartOrder, L"Order"), L"EAccountId");
    Json::Value entry(Json::objectValue);
    entry[L"SmartOrderId"] = id;
    entry[L"AccountId"] = std::move(accountId);
    return entry;
}

// item[name] as an object, turning any other value into an empty object first.
Json::Value& ObjectMember(Json::Value& item, const wchar_t* name) {
    // This reference points into item, so whatever the caller sets through the result lands in
    // item itself. Keys already in an object member are kept.
    Json::Value& member = item[name];
    if (!member.isObject())
        member = Json::Value(Json::objectValue);
    return member;
}

// The submission is announced before crossing orders are cancelled, the reverse of
// InsertComboOrder. The trade action follows the self-trade check, and the position plan is
// updated last. Without a virtual account it returns null before any of these effects.
Json::Value InsertSmartOrder(const Json::Value& account, const Json::Value& item) {
    const auto log = Olvex::Kernel::GetLogService();
    const Handle<VirtualAccountI> vaccount = FindVirtualAccount(account);
    if (!vaccount)
        return Json::Value();
    const Json::Value plan = OrderByStrategy::ResolveTradePlanID(account, item);

    Json::Value request(Json::objectValue);
    // The request gets its own copy and order refers into it, so the id and plan added below never
    // show up in item. An item that is no object starts as an empty one.
    Json::Value& order = request[L"SmartOrderItem"] = item.isObject() ? item : Json::Value(Json::objectValue);
    // A missing, empty or non-text id is replaced by a new one.
    if (GetJsonString(item, L"Id", L"").empty())
        order[L"Id"] = Olvex::Utility::NewGuidText();
    Json::Value& info = ObjectMember(order, L"VAccountInfo");
    info[L"TradePlanID"] = plan;
    const std::wstring positionDetail = GetJsonString(item, L"PositionDetailID", L"");
    if (!positionDetail.empty())
        info[L"PositionDetailID"] = positionDetail;
    // Read back from the completed order, so that it covers both a given id and a generated one.
    const std::wstring id = GetJsonString(order, L"Id", L"");

    Json::Value announcement(Json::objectValue);
    announcement[L"Count"] = 1;
    announcement[L"TradePlanID"] = plan;
    announcement[L"SmartOrder"] = request;
    Olvex::Kernel::SendNormalMsg(Olvex::Interface::MSG_STRATEGY_ORDER_SUBMITTED, announcement);

    if (log)
        log->Operation8(11, 0, 3);
    Json::Value one(Json::arrayValue);
    one.append(item);
    OrderByStrategy::PreventSelfTrade(one);
    if (log)
        log->Operation8(11, 0, 4);

    Json::Value summary(Json::objectValue);
    summary[L"OrderId"] = id;
    // Indexing creates the "TradeActionId" member, and the virtual account writes its result
    // straight into the summary.
    vaccount->DoTradeAction(summary[L"TradeActionId"], plan, Json::Value(L"InsertSmartOrder2"), request,
                            Json::Value());
    OrderByStrategy::UpdatePositionPlan(account, plan, Json::Value(), item);

    Json::Value& entries = summary[L"AccountIdList"] = Json::Value(Json::arrayValue);
    entries.append(AccountIdEntry(id, request[L"SmartOrderItem"]));
    Json::Value& ids = summary[L"SmartOrderIdList"] = Json::Value(Json::arrayValue);
    ids.append(id);
    Json::Value& list = summary[L"SmartOrderList"] = Json::Value(Json::arrayValue);
    // The summary returns the caller's item, so an id generated above appears in "OrderId" and
    // "SmartOrderIdList" but not here.
    list.append(item);
    return summary;
}

// Completes copies of the combo item and its smart orders, cancels crossing orders, announces,
// trades and then updates the plan. The ids must be filled in before the request is built, because
// the request holds copies.
Json::Value InsertComboOrder(const Json::Value& account, const Json::Value& item) {
    // The virtual account first: without one nothing may be cancelled or announced.
    const Handle<VirtualAccountI> vaccount = FindVirtualAccount(account);
    if (!vaccount)
        return Json::Value();

    Json::Value combo = Member(item, L"ComboOrderItem");
    OrderByStrategy::NormalizeComboOrderItem(combo);
    const Json::Value plan = OrderByStrategy::ResolveTradePlanID(account, item);
    // One id for the request, the combo item and every smart order's "ComboOrderId".
    const Json::Value comboId(Olvex::Utility::NewGuidText());
    // Replaces any id the caller put into the combo item.
    combo[L"Id"] = comboId;

    Json::Value list = Member(item, L"SmartOrderList");
    if (list.isArray()) {
        for (Json::Value& order : list) {
            if (!order.isObject())
                order = Json::Value(Json::objectValue);
            // Only an id that is no text is replaced, so an empty text stays, unlike in
            // InsertSmartOrder. Ids "A", "" and none become "A", "" and a new one.
            const Json::Value ownId = Member(order, L"Id");
            order[L"Id"] = ownId.isString() ? ownId : Json::Value(Olvex::Utility::NewGuidText());
            order[L"ComboOrderId"] = comboId;
            // A missing or non-array list is replaced when the first order is reached; an array
            // already there is extended.
            Json::Value& idList = combo[L"SmartOrderIdList"];
            if (!idList.isArray())
                idList = Json::Value(Json::arrayValue);
            idList.append(order[L"Id"]);
            ObjectMember(order, L"VAccountInfo")[L"TradePlanID"] = plan;
        }
    }

    Json::Value request(Json::objectValue);
    request[L"Id"] = comboId;
    request[L"ComboOrderItem"] = combo;
    request[L"SmartOrderList"] = list;
    request[L"VAccountInfo"] = Member(item, L"VAccountInfo");

    OrderByStrategy::PreventSelfTrade(list);

    Json::Value announcement(Json::objectValue);
    announcement[L"Count"] = list.isArray() ? static_cast<int>(list.size()) : 0;
    announcement[L"TradePlanID"] = plan;
    announcement[L"ComboOrder"] = request;
    Olvex::Kernel::SendNormalMsg(Olvex::Interface::MSG_STRATEGY_ORDER_SUBMITTED, announcement);

    Json::Value summary(Json::objectValue);
    vaccount->DoTradeAction(summary[L"TradeActionId"], plan, Json::Value(L"InsertComboOrder2"), request,
                            Json::Value());

    // The plan keeps the combo item as the caller gave it, with the completed smart orders.
    Json::Value planItem = Member(item, L"ComboOrderItem");
    // Taken afresh from item rather than from combo, so the plan keeps the caller's id and not
    // comboId.
    if (!planItem.isObject())
        planItem = Json::Value(Json::objectValue);
    planItem[L"SmartOrderList"] = list;
    OrderByStrategy::UpdatePositionPlan(account, plan, Json::Value(), planItem);

    summary[L"OrderId"] = comboId;
    // Stays null, not an empty array, when no smart order has a non-empty id.
    Json::Value entries;
    if (list.isArray()) {
        for (const Json::Value& order : list) {
            const std::wstring id = GetJsonString(order, L"Id", L"");
            if (id.empty())
                continue;
            if (!entries.isArray())
                entries = Json::Value(Json::arrayValue);
            entries.append(AccountIdEntry(id, order));
        }
    }
    summary[L"AccountIdList"] = std::move(entries);
    summary[L"SmartOrderIdList"] = Member(combo, L"SmartOrderIdList");
    summary[L"SmartOrderList"] = list;
    return summary;
}

}  // namespace

// Command names must match exactly, including case. An unknown command returns null before any
// virtual account is looked up, and null is also the answer when the account names no known
// virtual account.
Json::Value OrderByStrategy::ExecuteStrategyCommand(const Json::Value& account, const Json::Value& item,
                                                    const std::wstring& command) {
    if (command == L"InsertSmartOrder")
        return InsertSmartOrder(account, item);
    if (command == L"InsertComboOrder")
        return InsertComboOrder(account, item);
    if (command == L"CreateStopPosition") {
        const Handle<VirtualAccountI> vaccount = FindVirtualAccount(account);
        if (!vaccount)
            return Json::Value();
        Json::Value answer;
        // The item goes on unchanged, with no announcement, self-trade check or plan update of its
        // own.
        vaccount->ExecuteAction(answer, Json::Value(L"CreateStopPosition"), item, Json::Value());
        return answer;
    }
    return Json::Value();
}
