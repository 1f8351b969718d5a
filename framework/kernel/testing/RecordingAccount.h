// RecordingAccount: an entity account that records every call made to it. Test-only; nothing of the
// product links it.
//
// Surface: every operation of the account interface is recorded with its arguments (Calls, CallsOf).
// Stand-alone it answers what SetAnswer set for the operation (null when unset; a QueryContract whose
// request has an answer under "QueryContract <request as JSON text>" answers that), keeps its record
// (starting as `info`; SetInfoValue and UpdateInfo change it) and its logger id. With an inner account
// every call is handed on to that one, which answers. OnCall sets an observer that runs inside every
// call. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "OlvexUtility/Handle"
#include "framework/json/Value.h"

namespace Olvex::Kernel::testing {

// One call of an account operation: its name and the arguments that have a JSON form.
struct AccountCall {
    std::string operation;
    std::vector<Json::Value> args;
};

class RecordingAccount final : public Interface::EntityAccountI {
public:
    RecordingAccount(Json::Value info, int loggerId);
    explicit RecordingAccount(Utility::Handle<Interface::EntityAccountI> inner);

    // Stand-alone: what `operation` answers from now on.
    void SetAnswer(const std::string& operation, const Json::Value& answer);
    // Runs inside every call, on the caller's thread, after the call is recorded and before it is
    // answered; outside the account's lock. Null: none.
    void OnCall(std::function<void(const AccountCall&)> observer);
    // False: calls are no longer kept (the observer still sees them), for long runs.
    void KeepCalls(bool keep);

    std::vector<AccountCall> Calls() const;
    std::vector<AccountCall> CallsOf(const std::string& operation) const;
    // Stand-alone: the account's record now.
    Json::Value Info() const;

    void GetStatus(Json::Value& status, const Json::Value& option) override;
    void GetInfo(Json::Value& info, const std::wstring& option) override;
    void SetInfoValue(const std::wstring& key, const Json::Value& value) override;
    void UpdateInfo(const Json::Value& members) override;
    int GetLoggerId() override;
    void QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                       const Json::Value& option) override;
    void GetContracts(Json::Value& contracts, const Json::Value& filter) override;
    void QueryRows(Json::Value& rows, const Json::Value& request) override;
    void QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) override;
    void QueryPositions(Json::Value& positions, const Json::Value& first, const Json::Value& second) override;
    void QueryRecords(Json::Value& records, const Json::Value& request) override;
    void DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                       const Json::Value& options) override;
    void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value& option) override;
    void QueryData(Json::Value& answer, const Json::Value& first, const Json::Value& second,
                   const Json::Value& option) override;
    void Operation32(const Json::Value& value) override;
    void ConditionOrderOp(std::wstring& answer, const std::wstring& label, const Json::Value& request,
                          const std::wstring& idText, const Json::Value& extra, HWND parent,
                          const std::wstring& operation) override;
    void Operation40() override;
    bool GetLookThroughInfo(Json::Value& record) override;
    bool IsFlowControlled() override;

private:
    // Records the call, runs the observer and returns the stand-alone answer.
    Json::Value Record(const std::string& operation, std::vector<Json::Value> args);

    const Utility::Handle<Interface::EntityAccountI> inner_;
    mutable std::mutex mutex_;
    Json::Value info_;
    const int loggerId_ = 0;
    bool keepCalls_ = true;
    std::map<std::string, Json::Value> answers_;
    std::vector<AccountCall> calls_;
    std::function<void(const AccountCall&)> observer_;
};

}  // namespace Olvex::Kernel::testing
