// The simulated virtual-account manager and its accounts.
#include "host/services/VirtualAccounts.h"

#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace {

// A map of the account's as a JSON object.
Json::Value MapToObject(const std::map<std::wstring, Json::Value>& map) {
    // The object type is given at once so that an empty map becomes an empty object and not null.
    Json::Value object(Json::objectValue);
    for (const auto& [id, value] : map)
        object[id] = value;
    return object;
}

// Callers can tell a refusal from a success by the type: a refusal is an object, an accepted
// action answers with a text id.
Json::Value ErrorAnswer(const std::wstring& text) {
    Json::Value answer(Json::objectValue);
    answer[L"ErrorCode"] = text;
    return answer;
}

}  // namespace

VirtualAccount::VirtualAccount(std::wstring id, std::wstring generator, std::wstring identity)
    : id_(std::move(id)), generator_(std::move(generator)), identity_(std::move(identity)) {}

Json::Value VirtualAccount::State() const {
    // One lock covers the whole snapshot, so its parts belong to the same moment. The maps are
    // converted with MapToObject here because SmartOrders and Stops take the lock themselves.
    Port::MutexLock lock(mutex_);
    Json::Value state(Json::objectValue);
    state[L"VAccountID"] = id_;
    Json::Value& entities = state[L"EntityAccounts"] = Json::Value(Json::arrayValue);
    for (const Json::Value& entity : entityAccounts_)
        entities.append(entity);
    // Executed actions are recorded with a null plan id, so the flag leaves that member out for
    // them.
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
    state[L"SmartOrders"] = MapToObject(smartOrders_);
    state[L"Stops"] = MapToObject(stops_);
    return state;
}

Json::Value VirtualAccount::SmartOrders() const {
    Port::MutexLock lock(mutex_);
    return MapToObject(smartOrders_);
}

Json::Value VirtualAccount::Stops() const {
    Port::MutexLock lock(mutex_);
    return MapToObject(stops_);
}

// The list is returned by value, copied under the lock, so the caller can walk it while other
// threads add calls.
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
    // No lock is needed, as the three texts read here are const and set in the constructor.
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
    // Only the "EAccountID" is kept of a record that has one, so the record and its bare id count
    // as the same account. An object without that member is kept whole as its own id.
    if (entityAccount.isObject() && entityAccount.isMember(L"EAccountID"))
        id = entityAccount[L"EAccountID"];
    // This also catches a record whose "EAccountID" is null.
    if (id.isNull())
        return false;
    Port::MutexLock lock(mutex_);
    return entityAccounts_.insert(std::move(id)).second;
}

void VirtualAccount::GetTradePlanID(Json::Value& planId) {
    planId = Json::Value(L"Plan:" + id_);
}

// Trade actions and executed actions draw from the same counter, and a refused call uses up its
// number too: if the first call is taken and the second refused, the third gets "Action:3".
Json::Value VirtualAccount::NextActionIdLocked() {
    return Json::Value(L"Action:" + std::to_wstring(nextAction_++));
}

void VirtualAccount::DoTradeAction(Json::Value& result, const Json::Value& planId, const Json::Value& action,
                                   const Json::Value& request, const Json::Value& option) {
    // The lock is held from drawing the id to recording the call, so each list stays in the order
    // of the action numbers.
    Port::MutexLock lock(mutex_);
    // The id is drawn before the request is examined because a kept smart order stores it as its
    // "TradeActionId".
    result = NextActionIdLocked();
    // An action that is not a text is passed on as the empty text, which matches no branch; the
    // record below still keeps the original value.
    const std::wstring error = TakeTradeActionLocked(
        planId, action.isString() ? action.asString() : std::wstring(), request, result);
    if (!error.empty())
        result = ErrorAnswer(error);
    // Refused calls are recorded as well, with the error object as their answer.
    tradeActions_.push_back({planId, action, request, option, result});
}

std::wstring VirtualAccount::TakeTradeActionLocked(const Json::Value& planId, const std::wstring& action,
                                                   const Json::Value& request, const Json::Value& actionId) {
    // The smart order as kept; the caller stores it under its id.
    auto entryOf = [&](const Json::Value& order, const Json::Value& comboId) {
        Json::Value entry(Json::objectValue);
        entry[L"PlanID"] = planId;
        entry[L"Action"] = action;
        entry[L"SmartOrderItem"] = order;
        if (!comboId.isNull())
            entry[L"ComboOrderId"] = comboId;
        entry[L"TradeActionId"] = actionId;
        return entry;
    };
    if (action == L"InsertSmartOrder2") {
        // A request without a "SmartOrderItem" gives a null order, whose id reads as empty, so the
        // check below refuses it.
        const Json::Value order = GetJsonMember(request, L"SmartOrderItem", Json::Value());
        const std::wstring id = GetJsonString(order, L"Id", L"");
        if (id.empty())
            return L"智能单没有编号";
        if (smartOrders_.count(id) != 0)
            return L"智能单编号重复";
        smartOrders_[id] = entryOf(order, Json::Value());
        return std::wstring();
    }
    if (action == L"InsertComboOrder2") {
        const std::wstring comboId = GetJsonString(request, L"Id", L"");
        const Json::Value list = GetJsonMember(request, L"SmartOrderList", Json::Value());
        if (comboId.empty())
            return L"组合单没有编号";
        if (!list.isArray())
            return L"组合单没有智能单列表";
        // The list is walked twice, first to check and then to store, so that a refused combo
        // leaves nothing behind. With the ids A, B, A the third entry is refused before A or B has
        // been kept.
        std::set<std::wstring> ids;
        for (const Json::Value& order : list) {
            const std::wstring id = GetJsonString(order, L"Id", L"");
            // An id is refused when it is kept already or when the insert finds it earlier in this
            // same list. Entries without an id are skipped in both passes and do not cause a
            // refusal.
            if (!id.empty() && (smartOrders_.count(id) != 0 || !ids.insert(id).second))
                return L"智能单编号重复";
        }
        for (const Json::Value& order : list) {
            const std::wstring id = GetJsonString(order, L"Id", L"");
            if (!id.empty())
                smartOrders_[id] = entryOf(order, Json::Value(comboId));
        }
        return std::wstring();
    }
    // The empty text means accepted, so an action not known here still gets its id and is
    // recorded.
    return std::wstring();
}

void VirtualAccount::ExecuteAction(Json::Value& result, const Json::Value& action, const Json::Value& item,
                                   const Json::Value& option) {
    Port::MutexLock lock(mutex_);
    result = NextActionIdLocked();
    const std::wstring error =
        TakeExecutedActionLocked(action.isString() ? action.asString() : std::wstring(), item, result);
    if (!error.empty())
        result = ErrorAnswer(error);
    // The null stands in the plan id's place, since both kinds of call share one record type.
    executedActions_.push_back({Json::Value(), action, item, option, result});
}

std::wstring VirtualAccount::TakeExecutedActionLocked(const std::wstring& action, const Json::Value& item,
                                                      const Json::Value& actionId) {
    if (action == L"CreateStopPosition") {
        std::wstring id = GetJsonString(item, L"Id", L"");
        // A stop without an id is kept under the action id, for example "Action:4". The item
        // itself is stored unchanged, so the caller removes the stop with the id it got as the
        // answer.
        if (id.empty())
            id = actionId.asString();
        // When the key exists, emplace leaves the stop in place untouched, so a refused duplicate
        // does not replace it.
        if (!stops_.emplace(id, item).second)
            return L"止损单编号重复";
        return std::wstring();
    }
    if (action == L"RemoveStopPosition") {
        // A missing "Id" reads as the empty text. No stop is ever kept under that key, because
        // creation replaces an empty id, so the removal is refused.
        if (stops_.erase(GetJsonString(item, L"Id", L"")) == 0)
            return L"止损单不存在";
        return std::wstring();
    }
    return std::wstring();
}

void VirtualAccount::LoadPlanData(Json::Value& record, const Json::Value& planId, const Json::Value&) {
    Port::MutexLock lock(mutex_);
    // The key must be made in the same way as in StorePlanData, or stored records would not be
    // found.
    auto found = plans_.find(JsonToString(planId));
    record = found != plans_.end() ? found->second : Json::Value();
}

void VirtualAccount::StorePlanData(const Json::Value& planId, const Json::Value& record) {
    Port::MutexLock lock(mutex_);
    // A later record for the same plan replaces the earlier one.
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
    // The handle is emptied first, so the early return below leaves no account from before in it.
    account = Utility::Handle<Interface::VirtualAccountI>();
    const std::wstring generator = GetJsonString(request, L"Generator", L"");
    const std::wstring identity = GetJsonString(request, L"Identity", L"");
    if (GetJsonString(request, L"Type", L"") != L"VAccountID" || generator.empty() || identity.empty())
        return;

    const std::wstring id = generator + L":" + identity;
    // The search and the insertion share one lock, so two threads asking for the same generator
    // and identity get the same account.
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
    // A record without "VAccountID" is still an object at this point and ends here with the empty
    // handle.
    if (!idValue.isString())
        return;
    Port::MutexLock lock(mutex_);
    auto found = accounts_.find(idValue.asString());
    if (found != accounts_.end())
        account = found->second;
}

void VirtualAccountMgr::GetVirtualAccountList(std::set<Json::Value>& ids, const Json::Value& filter) {
    // The set is cleared before the filter is looked at, so an unsupported filter gives an empty
    // set and not the caller's old one.
    ids.clear();
    if (!filter.isNull())
        return;
    Port::MutexLock lock(mutex_);
    for (const auto& [id, account] : accounts_)
        ids.insert(Json::Value(id));
}

// The handle has the concrete type, which gives access to State and the recorded calls; an unknown
// id gives an empty handle and creates nothing.
Utility::Handle<VirtualAccount> VirtualAccountMgr::Find(const std::wstring& id) const {
    Port::MutexLock lock(mutex_);
    auto found = accounts_.find(id);
    return found != accounts_.end() ? found->second : Utility::Handle<VirtualAccount>();
}

}  // namespace Olvex::Host
