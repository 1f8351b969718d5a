// Smart-order and combo-order requests, their virtual-account block and the trade plan rule.
#include <set>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"
#include "orders/OrderByStrategy.h"

namespace {

// The member, or null when the value is not an object or lacks it.
Json::Value Member(const Json::Value& value, const wchar_t* name) {
    return GetJsonMember(value, name, Json::Value());
}

// The default trade plan of the virtual account `id`, or null when there is no such account.
Json::Value DefaultPlanOf(Olvex::Interface::VirtualAccountMgrI& manager, const Json::Value& id) {
    Olvex::Utility::Handle<Olvex::Interface::VirtualAccountI> account;
    manager.GetVirtualAccount(account, id);
    if (!account)
        return Json::Value();
    Json::Value plan;
    account->GetTradePlanID(plan);
    return plan;
}

}  // namespace

Json::Value OrderByStrategy::BuildSmartOrderRequest(const Json::Value& account, const Json::Value& order,
                                                    int orderSource) {
    Json::Value request(Json::objectValue);
    request[L"Order"] = BuildStrategyOrder(account, order, orderSource);
    request[L"IgnoreFetalInSuspendTime"] = false;
    request[L"VAccountInfo"] = BuildVAccountInfo(account, Json::Value());
    request[L"Id"] = Olvex::Utility::NewGuidText();
    return request;
}

Json::Value OrderByStrategy::BuildComboOrderRequest(const Json::Value& account,
                                                    const Json::Value& smartOrderList,
                                                    const Json::Value& comboItem) {
    Json::Value request(Json::objectValue);
    request[L"VAccountInfo"] = BuildVAccountInfo(account, comboItem);
    request[L"ComboOrderItem"] = comboItem;
    request[L"SmartOrderList"] = smartOrderList;
    return request;
}

Json::Value OrderByStrategy::BuildVAccountInfo(const Json::Value& account, const Json::Value& item) {
    Json::Value block(Json::objectValue);
    block[L"VAccountID"] = Member(account, L"VAccountID");
    const Json::Value ownPlan = Member(item, L"TradePlanID");
    block[L"TradePlanID"] = !ownPlan.empty() ? ownPlan : ResolveTradePlanID(account, item);
    if (HasJsonMember(item, L"PositionDetailID"))
        block[L"PositionDetailID"] = Member(item, L"PositionDetailID");
    return block;
}

Json::Value OrderByStrategy::ResolveTradePlanID(const Json::Value& account, const Json::Value& item) {
    if (GetJsonBool(item, L"NoTradePlanID"))
        return Json::Value();
    const Json::Value ownPlan = Member(item, L"TradePlanID");
    if (!ownPlan.isNull())
        return ownPlan;
    const Json::Value blockPlan = Member(Member(item, L"VAccountInfo"), L"TradePlanID");
    if (!blockPlan.isNull())
        return blockPlan;

    const auto manager = Olvex::Kernel::GetVirtualAccountMgr();
    if (!manager)
        return Json::Value();
    // The account's own virtual account: the first of the list may belong to another login type.
    const Json::Value ownId = Member(account, L"VAccountID");
    if (!ownId.isNull())
        return DefaultPlanOf(*manager, ownId);
    std::set<Json::Value> ids;
    manager->GetVirtualAccountList(ids, Json::Value());
    if (ids.empty())
        return Json::Value();
    return DefaultPlanOf(*manager, *ids.begin());
}
