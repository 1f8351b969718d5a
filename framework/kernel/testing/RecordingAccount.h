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

class RecordingAccount : public Interface::EntityAccountI {
public:
    // Stand-alone, with the record `info` and the logger id.
    static Utility::Handle<RecordingAccount> Make(Json::Value info, int loggerId);
    // In front of `inner`.
    static Utility::Handle<RecordingAccount> Make(Utility::Handle<Interface::EntityAccountI> inner);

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

protected:
    RecordingAccount(Json::Value info, int loggerId, Utility::Handle<Interface::EntityAccountI> inner);

    // Records the call, runs the observer and returns the stand-alone answer.
    Json::Value Record(const std::string& operation, std::vector<Json::Value> args);
    // The stand-alone answer that was set under `key`, if any.
    bool FindAnswer(const std::string& key, Json::Value& answer) const;

    const Utility::Handle<Interface::EntityAccountI> inner_;
    mutable std::mutex mutex_;
    Json::Value info_;
    const int loggerId_ = 0;

private:
    bool keepCalls_ = true;
    std::map<std::string, Json::Value> answers_;
    std::vector<AccountCall> calls_;
    std::function<void(const AccountCall&)> observer_;
};

}  // namespace Olvex::Kernel::testing
