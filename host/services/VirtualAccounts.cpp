// The simulated virtual-account manager and its accounts.
#include "host/services/VirtualAccounts.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

VirtualAccount::VirtualAccount(std::wstring id, std::wstring generator, std::wstring identity)
    : id_(std::move(id)), generator_(std::move(generator)), identity_(std::move(identity)) {}

Json::Value VirtualAccount::State() const {
    Port::MutexLock lock(mutex_);
    Json::Value state(Json::objectValue);
    state[L"VAccountID"] = id_;
    Json::Value& entities = state[L"EntityAccounts"] = Json::Value(Json::arrayValue);
    for (const Json::Value& entity : entityAccounts_)
        entities.append(entity);
    auto calls = [](const std::vector<ActionCall>& list, bool withPlan) {
        Json::Value array(Json::arrayValue);
        for (const ActionCall& call : list) {
            Json::Value entry(Json::objectValue);
            if (withPlan)
                entry[L"PlanID"] = call.planId;
            entry[L"Action"] = call.action;
            entry[L"Request"] = call.request;
            entry[L"Option"] = call.option;
            entry[L"Answer"] = call.answer;
            array.append(std::move(entry));
        }
        return array;
    };
    state[L"TradeActions"] = calls(tradeActions_, true);
    state[L"ExecutedActions"] = calls(executedActions_, false);
    Json::Value& plans = state[L"Plans"] = Json::Value(Json::objectValue);
    for (const auto& [planId, record] : plans_)
        plans[planId] = record;
    Json::Value& values = state[L"Operation35"] = Json::Value(Json::arrayValue);
    for (const Json::Value& value : operation35_)
        values.append(value);
    return state;
}

std::vector<VirtualAccount::ActionCall> VirtualAccount::TradeActions() const {
    Port::MutexLock lock(mutex_);
    return tradeActions_;
}

std::vector<VirtualAccount::ActionCall> VirtualAccount::ExecutedActions() const {
    Port::MutexLock lock(mutex_);
    return executedActions_;
}

std::vector<Json::Value> VirtualAccount::Operation35Values() const {
    Port::MutexLock lock(mutex_);
    return operation35_;
}

void VirtualAccount::GetInfo(Json::Value& info) {
    info = Json::Value(Json::objectValue);
    info[L"VAccountID"] = id_;
    info[L"Type"] = L"VAccountID";
    info[L"Generator"] = generator_;
    info[L"Identity"] = identity_;
}

void VirtualAccount::GetEntityAccounts(std::set<Json::Value>& accounts, const Json::Value&) {
    Port::MutexLock lock(mutex_);
    accounts = entityAccounts_;
}

bool VirtualAccount::BindEntityAccount(const Json::Value& entityAccount) {
    Json::Value id = entityAccount;
    if (entityAccount.isObject() && entityAccount.isMember(L"EAccountID"))
        id = entityAccount[L"EAccountID"];
    if (id.isNull())
        return false;
    Port::MutexLock lock(mutex_);
    return entityAccounts_.insert(std::move(id)).second;
}

void VirtualAccount::GetTradePlanID(Json::Value& planId) {
    planId = Json::Value(L"Plan:" + id_);
}

Json::Value VirtualAccount::NextActionIdLocked() {
    return Json::Value(L"Action:" + std::to_wstring(nextAction_++));
}

void VirtualAccount::DoTradeAction(Json::Value& result, const Json::Value& planId, const Json::Value& action,
                                   const Json::Value& request, const Json::Value& option) {
    Port::MutexLock lock(mutex_);
    result = NextActionIdLocked();
    tradeActions_.push_back({planId, action, request, option, result});
}

void VirtualAccount::ExecuteAction(Json::Value& result, const Json::Value& action, const Json::Value& item,
                                   const Json::Value& option) {
    Port::MutexLock lock(mutex_);
    result = NextActionIdLocked();
    executedActions_.push_back({Json::Value(), action, item, option, result});
}

void VirtualAccount::LoadPlanData(Json::Value& record, const Json::Value& planId, const Json::Value&) {
    Port::MutexLock lock(mutex_);
    auto found = plans_.find(JsonToString(planId));
    record = found != plans_.end() ? found->second : Json::Value();
}

void VirtualAccount::StorePlanData(const Json::Value& planId, const Json::Value& record) {
    Port::MutexLock lock(mutex_);
    plans_[JsonToString(planId)] = record;
}

void VirtualAccount::Operation35(const Json::Value& value) {
    Port::MutexLock lock(mutex_);
    operation35_.push_back(value);
}

VirtualAccountMgr::VirtualAccountMgr() : HostService(Interface::kVirtualAccountMgrId) {}

VirtualAccountMgr::~VirtualAccountMgr() = default;

void VirtualAccountMgr::CreateVirtualAccount(Utility::Handle<Interface::VirtualAccountI>& account,
                                             const Json::Value& request) {
    account = Utility::Handle<Interface::VirtualAccountI>();
    const std::wstring generator = GetJsonString(request, L"Generator", L"");
    const std::wstring identity = GetJsonString(request, L"Identity", L"");
    if (GetJsonString(request, L"Type", L"") != L"VAccountID" || generator.empty() || identity.empty())
        return;

    const std::wstring id = generator + L":" + identity;
    Port::MutexLock lock(mutex_);
    auto found = accounts_.find(id);
    if (found == accounts_.end()) {
        found = accounts_
                    .emplace(id, Utility::Handle<VirtualAccount>(new VirtualAccount(id, generator, identity)))
                    .first;
    }
    account = found->second;
}

void VirtualAccountMgr::GetVirtualAccount(Utility::Handle<Interface::VirtualAccountI>& account,
                                          const Json::Value& id) {
    account = Utility::Handle<Interface::VirtualAccountI>();
    const Json::Value& idValue = id.isObject() && id.isMember(L"VAccountID") ? id[L"VAccountID"] : id;
    if (!idValue.isString())
        return;
    Port::MutexLock lock(mutex_);
    auto found = accounts_.find(idValue.asString());
    if (found != accounts_.end())
        account = found->second;
}

void VirtualAccountMgr::GetVirtualAccountList(std::set<Json::Value>& ids, const Json::Value& filter) {
    ids.clear();
    if (!filter.isNull())
        return;
    Port::MutexLock lock(mutex_);
    for (const auto& [id, account] : accounts_)
        ids.insert(Json::Value(id));
}

Utility::Handle<VirtualAccount> VirtualAccountMgr::Find(const std::wstring& id) const {
    Port::MutexLock lock(mutex_);
    auto found = accounts_.find(id);
    return found != accounts_.end() ? found->second : Utility::Handle<VirtualAccount>();
}

}  // namespace Olvex::Host
