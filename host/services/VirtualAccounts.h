// The simulated virtual accounts: the manager "Olvex.Platform.Service.VirtualAccountMgr" and its accounts,
// which keep their bound entity accounts, trade plans, running smart orders and position stops, and record
// the strategy actions they receive.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// A virtual account is named by the text Generator + ":" + Identity of the request that made it, its
// "VAccountID". Its record (GetInfo) is {"VAccountID": id, "Type": "VAccountID", "Generator", "Identity"};
// its trade plan id is "Plan:" followed by the id. Every operation may run on any thread.
class VirtualAccount final : public Interface::VirtualAccountI {
public:
    VirtualAccount(std::wstring id, std::wstring generator, std::wstring identity);

    const std::wstring& Id() const { return id_; }

    // One recorded call of DoTradeAction or ExecuteAction (`planId` is null for ExecuteAction).
    struct ActionCall {
        Json::Value planId;
        Json::Value action;
        Json::Value request;
        Json::Value option;
        Json::Value answer;
    };
    std::vector<ActionCall> TradeActions() const;
    std::vector<ActionCall> ExecutedActions() const;
    std::vector<Json::Value> Operation35Values() const;
    // The smart orders taken in, by id: {id: {"PlanID", "Action", "SmartOrderItem", "ComboOrderId"
    // (combo orders only), "TradeActionId"}}.
    Json::Value SmartOrders() const;
    // The position stops in place, by id: {id: item}.
    Json::Value Stops() const;
    // Everything the account holds, for scenarios: {"VAccountID", "EntityAccounts": [ids],
    // "TradeActions": [{"PlanID", "Action", "Request", "Option", "Answer"}, ...], "ExecutedActions": [the
    // same without "PlanID"], "Plans": {plan id text: record}, "Operation35": [values], "SmartOrders",
    // "Stops"}.
    Json::Value State() const;

    void GetInfo(Json::Value& info) override;
    void GetEntityAccounts(std::set<Json::Value>& accounts, const Json::Value& filter) override;
    // Binds an entity account: a record's "EAccountID" when it has one, else the value itself. False for a
    // null id or one that is bound already.
    bool BindEntityAccount(const Json::Value& entityAccount) override;
    void GetTradePlanID(Json::Value& planId) override;
    // Both record the call and answer a new action id text ("Action:" and a number counted per account),
    // or {"ErrorCode": text} for a request the strategy machinery refuses (nothing is kept then):
    //  - "InsertSmartOrder2" {"SmartOrderItem": smart order with a non-empty "Id"}: keeps the smart order;
    //  - "InsertComboOrder2" {"Id": non-empty, "SmartOrderList": [...], ...}: keeps each smart order that
    //    has a non-empty "Id", under the combo's id;
    //  - "CreateStopPosition" item: keeps the stop under its "Id" text, or the action id when it has none;
    //  - "RemoveStopPosition" {"Id": stop id}: drops the stop; refused for a stop that is not in place.
    // A smart order or stop id that is kept already is refused. Other actions are recorded only.
    void DoTradeAction(Json::Value& result, const Json::Value& planId, const Json::Value& action,
                       const Json::Value& request, const Json::Value& option) override;
    void ExecuteAction(Json::Value& result, const Json::Value& action, const Json::Value& item,
                       const Json::Value& option) override;
    // The record stored under the plan id's text, or null.
    void LoadPlanData(Json::Value& record, const Json::Value& planId, const Json::Value& option) override;
    void StorePlanData(const Json::Value& planId, const Json::Value& record) override;
    void Operation35(const Json::Value& value) override;

private:
    Json::Value NextActionIdLocked() REQUIRES(mutex_);
    // The error text of a refused action, or empty when the action was taken in.
    std::wstring TakeTradeActionLocked(const Json::Value& planId, const std::wstring& action,
                                       const Json::Value& request, const Json::Value& actionId)
        REQUIRES(mutex_);
    std::wstring TakeExecutedActionLocked(const std::wstring& action, const Json::Value& item,
                                          const Json::Value& actionId) REQUIRES(mutex_);

    const std::wstring id_;
    const std::wstring generator_;
    const std::wstring identity_;

    mutable Port::Mutex mutex_;
    std::set<Json::Value> entityAccounts_ GUARDED_BY(mutex_);
    std::map<std::wstring, Json::Value> plans_ GUARDED_BY(mutex_);
    std::vector<ActionCall> tradeActions_ GUARDED_BY(mutex_);
    std::vector<ActionCall> executedActions_ GUARDED_BY(mutex_);
    std::vector<Json::Value> operation35_ GUARDED_BY(mutex_);
    std::map<std::wstring, Json::Value> smartOrders_ GUARDED_BY(mutex_);
    std::map<std::wstring, Json::Value> stops_ GUARDED_BY(mutex_);
    int nextAction_ GUARDED_BY(mutex_) = 1;
};

class VirtualAccountMgr final : public HostService, public Interface::VirtualAccountMgrI {
public:
    VirtualAccountMgr();
    ~VirtualAccountMgr() override;

    // A request {"Type": "VAccountID", "Generator": non-empty text, "Identity": non-empty text} makes the
    // account of that generator and identity, or hands out the one made before; any other request gives
    // an empty handle.
    void CreateVirtualAccount(Utility::Handle<Interface::VirtualAccountI>& account,
                              const Json::Value& request) override;
    // `id` is a "VAccountID" text or a record holding one.
    void GetVirtualAccount(Utility::Handle<Interface::VirtualAccountI>& account,
                           const Json::Value& id) override;
    // Every account's id for a null filter; nothing for any other filter.
    void GetVirtualAccountList(std::set<Json::Value>& ids, const Json::Value& filter) override;

    // The account of an id, for tests and the host.
    Utility::Handle<VirtualAccount> Find(const std::wstring& id) const;

private:
    mutable Port::Mutex mutex_;
    std::map<std::wstring, Utility::Handle<VirtualAccount>> accounts_ GUARDED_BY(mutex_);
};

}  // namespace Olvex::Host
