// The platform's real (entity) accounts and virtual accounts, and the managers that hand them out.
// Account objects are always found by the value of an account record's "EAccountID" (null when absent).
// Operations with an out answer take it first; calls run on the caller's thread.
#pragma once

#include <set>

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// One real trading account. Plain trade functions and account queries go through it.
class OLVEX_API EntityAccountI : public virtual Utility::Shared {
public:
    ~EntityAccountI() override = default;

    // "ConnectStatus" is "OK" while connected. The system passes a null `option`.
    virtual void GetStatus(Json::Value& status, const Json::Value& option) = 0;
    // The account record: "67" category, "75" trading day, "Cache" object. The system passes an empty text.
    virtual void GetInfo(Json::Value& info, const std::wstring& option) = 0;
    // Sets one member of the account record.
    virtual void SetInfoValue(const std::wstring& key, const Json::Value& value) = 0;
    // Writes the members of `members` into the account record.
    virtual void UpdateInfo(const Json::Value& members) = 0;
    virtual int GetLoggerId() = 0;
    // `request` is a JSON string ("ContractInfo", "STKPTR"); without parameters element 0 of the answer is
    // a head row. The system passes a null `option`.
    virtual void QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                               const Json::Value& option) = 0;
    // An array whose element 0 is a head row, then the contracts.
    virtual void GetContracts(Json::Value& contracts, const Json::Value& filter) = 0;
    // An array whose element 0 is a head row.
    virtual void QueryRows(Json::Value& rows, const Json::Value& request) = 0;
    // `contract` in the numeric form {"54", "63"}, or null for all orders.
    virtual void QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) = 0;
    virtual void QueryPositions(Json::Value& positions, const Json::Value& first,
                                const Json::Value& second) = 0;
    virtual void QueryRecords(Json::Value& records, const Json::Value& request) = 0;
    // `funId` is a JSON int; `request` is the trade request array [null, parameters]. Replies arrive later
    // as messages.
    virtual void DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                               const Json::Value& options) = 0;
    // `request` is [null, order record]; the answer's "5" is the cancel's request key. The system passes a
    // null `option`.
    virtual void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value& option) = 0;
    virtual void QueryData(Json::Value& answer, const Json::Value& first, const Json::Value& second,
                           const Json::Value& option) = 0;
    virtual void Operation32(const Json::Value& value) = 0;
    // Performs a cloud condition-order operation for the account.
    virtual void ConditionOrderOp(std::wstring& answer, const std::wstring& label, const Json::Value& request,
                                  const std::wstring& idText, const Json::Value& extra, HWND parent,
                                  const std::wstring& operation) = 0;
    // Told that the account became the current trade account.
    virtual void Operation40() = 0;
    // The "SeatNumber" record; false on failure.
    virtual bool GetLookThroughInfo(Json::Value& record) = 0;
    // True while the account is rate-limited.
    virtual bool IsFlowControlled() = 0;
};

// "Olvex.Platform.Service.EntityAccountMgr".
class OLVEX_API EntityAccountMgrI : public virtual Utility::Shared {
public:
    ~EntityAccountMgrI() override = default;

    // Empty when no account has that id.
    virtual void GetAccount(Utility::Handle<EntityAccountI>& account, const Json::Value& accountId) = 0;
    // The account matching the texts of fields "67" and "249" and a third text ("879", else "SeatNumber").
    virtual void FindAccount(Utility::Handle<EntityAccountI>& account, const std::wstring& category,
                             const std::wstring& field249, const std::wstring& seat) = 0;
};

// One virtual account: a set of bound entity accounts with its strategy machinery and trade plans.
class OLVEX_API VirtualAccountI : public virtual Utility::Shared {
public:
    ~VirtualAccountI() override = default;

    virtual void GetInfo(Json::Value& info) = 0;
    // The entity accounts bound to it. The system passes a null `filter`.
    virtual void GetEntityAccounts(std::set<Json::Value>& accounts, const Json::Value& filter) = 0;
    // The system does not read the answer.
    virtual bool BindEntityAccount(const Json::Value& entityAccount) = 0;
    virtual void GetTradePlanID(Json::Value& planId) = 0;
    // `action` is a JSON text value ("InsertSmartOrder2", "InsertComboOrder2").
    virtual void DoTradeAction(Json::Value& result, const Json::Value& planId, const Json::Value& action,
                               const Json::Value& request, const Json::Value& option) = 0;
    // `action` is a JSON text value ("CreateStopPosition", "RemoveStopPosition").
    virtual void ExecuteAction(Json::Value& result, const Json::Value& action, const Json::Value& item,
                               const Json::Value& option) = 0;
    // The stored plan record, null when none.
    virtual void LoadPlanData(Json::Value& record, const Json::Value& planId, const Json::Value& option) = 0;
    virtual void StorePlanData(const Json::Value& planId, const Json::Value& record) = 0;
    virtual void Operation35(const Json::Value& value) = 0;
};

// "Olvex.Platform.Service.VirtualAccountMgr".
class OLVEX_API VirtualAccountMgrI : public virtual Utility::Shared {
public:
    ~VirtualAccountMgrI() override = default;

    // `request` {"Type", "Generator", "Identity"}; empty when the account cannot be made.
    virtual void CreateVirtualAccount(Utility::Handle<VirtualAccountI>& account,
                                      const Json::Value& request) = 0;
    // Empty when no such virtual account. Callers pass a "VAccountID" value or a whole virtual-account
    // record; what the manager accepts as id is its own business.
    virtual void GetVirtualAccount(Utility::Handle<VirtualAccountI>& account, const Json::Value& id) = 0;
    // For a null filter: the ids of every virtual account, smallest first.
    virtual void GetVirtualAccountList(std::set<Json::Value>& ids, const Json::Value& filter) = 0;
};

}  // namespace Olvex::Interface
