// The recording entity account.
#include "framework/kernel/testing/RecordingAccount.h"

#include <utility>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace Olvex::Kernel::testing {
namespace {

using Utility::Handle;

// Each operation is recorded, then handed on to the inner account when there is one; stand-alone it
// answers what was set.
class Account final : public RecordingAccount {
public:
    // Stands in for an entity account, or in front of one, and logs what is asked of it. Each
    // operation first goes through Record, which stores the call, runs the observer and looks up
    // the answer set for that name; then either the inner account is called or the stand-alone
    // result is given. inner_ is const, so this choice is fixed at construction and needs no lock.
    // The answers, the record and the log share mutex_, which is not held while the observer or
    // the inner account runs, so both may call back into this object.
    Account(Json::Value info, int loggerId, Handle<Interface::EntityAccountI> inner)
        : RecordingAccount(std::move(info), loggerId, std::move(inner)) {}

    // The pattern of most operations here: Record runs in both modes, but its answer is used only
    // without an inner account. With no answer set, `status` becomes null rather than keeping its
    // old content.
    void GetStatus(Json::Value& status, const Json::Value& option) override {
        const Json::Value answer = Record("GetStatus", {option});
        if (inner_)
            inner_->GetStatus(status, option);
        else
            status = answer;
    }
    // The answer comes from info_, not from SetAnswer, so the result of Record is dropped. The
    // lock is taken only after Record has returned, because Record locks the same non-recursive
    // mutex; an observer that changes the record is therefore seen by this very call.
    void GetInfo(Json::Value& info, const std::wstring& option) override {
        Record("GetInfo", {Json::Value(option)});
        if (inner_) {
            inner_->GetInfo(info, option);
            return;
        }
        std::lock_guard lock(mutex_);
        info = info_;
    }
    // Stand-alone this changes info_, so a later GetInfo or Info shows the value. With an inner
    // account the local record stays as it was.
    void SetInfoValue(const std::wstring& key, const Json::Value& value) override {
        Record("SetInfoValue", {Json::Value(key), value});
        if (inner_) {
            inner_->SetInfoValue(key, value);
            return;
        }
        std::lock_guard lock(mutex_);
        info_[key] = value;
    }
    // A merge one level deep: a record {a:1, b:2} updated with {b:3, c:4} becomes {a:1, b:3, c:4}.
    // A nested object is replaced whole, and members that are not named stay. The lock spans the
    // loop, so no reader sees half an update.
    void UpdateInfo(const Json::Value& members) override {
        Record("UpdateInfo", {members});
        if (inner_) {
            inner_->UpdateInfo(members);
            return;
        }
        std::lock_guard lock(mutex_);
        for (auto it = members.begin(); it != members.end(); ++it)
            info_[it.name()] = *it;
    }
    // loggerId_ is const, so it is read without the lock.
    int GetLoggerId() override {
        Record("GetLoggerId", {});
        return inner_ ? inner_->GetLoggerId() : loggerId_;
    }
    // Stand-alone there are two levels of answer: the one set for plain "QueryContract" is the
    // fallback, and one set for this exact request overrides it. Only `request` forms the key;
    // `params` and `option` are recorded but do not affect the choice.
    void QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                       const Json::Value& option) override {
        const Json::Value set = Record("QueryContract", {request, params, option});
        if (inner_) {
            inner_->QueryContract(answer, request, params, option);
            return;
        }
        // The fallback must be assigned first, since FindAnswer writes only on a hit. The key
        // needs the same text that JsonToFastString produces for the request, after
        // "QueryContract" and one space; otherwise the fallback stands.
        answer = set;
        // A lookup of one kind of request answers from its own entry when one was set.
        FindAnswer("QueryContract " + Utility::WideToUtf8(JsonToFastString(request)), answer);
    }
    void GetContracts(Json::Value& contracts, const Json::Value& filter) override {
        const Json::Value answer = Record("GetContracts", {filter});
        if (inner_)
            inner_->GetContracts(contracts, filter);
        else
            contracts = answer;
    }
    void QueryRows(Json::Value& rows, const Json::Value& request) override {
        const Json::Value answer = Record("QueryRows", {request});
        if (inner_)
            inner_->QueryRows(rows, request);
        else
            rows = answer;
    }
    void QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) override {
        const Json::Value answer = Record("QueryOrders", {contract, filter});
        if (inner_)
            inner_->QueryOrders(orders, contract, filter);
        else
            orders = answer;
    }
    void QueryPositions(Json::Value& positions, const Json::Value& first,
                        const Json::Value& second) override {
        const Json::Value answer = Record("QueryPositions", {first, second});
        if (inner_)
            inner_->QueryPositions(positions, first, second);
        else
            positions = answer;
    }
    void QueryRecords(Json::Value& records, const Json::Value& request) override {
        const Json::Value answer = Record("QueryRecords", {request});
        if (inner_)
            inner_->QueryRecords(records, request);
        else
            records = answer;
    }
    void DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                       const Json::Value& options) override {
        const Json::Value set = Record("DoTradeAction", {funId, request, options});
        if (inner_)
            inner_->DoTradeAction(answer, funId, request, options);
        else
            answer = set;
    }
    void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value& option) override {
        const Json::Value set = Record("CancelOrder", {request, option});
        if (inner_)
            inner_->CancelOrder(answer, request, option);
        else
            answer = set;
    }
    void QueryData(Json::Value& answer, const Json::Value& first, const Json::Value& second,
                   const Json::Value& option) override {
        const Json::Value set = Record("QueryData", {first, second, option});
        if (inner_)
            inner_->QueryData(answer, first, second, option);
        else
            answer = set;
    }
    void Operation32(const Json::Value& value) override {
        Record("Operation32", {value});
        if (inner_)
            inner_->Operation32(value);
    }
    // Logged by name with an empty argument list. The stand-alone answer is always an empty
    // string, and one set with SetAnswer is not consulted.
    void ConditionOrderOp(std::wstring& answer, const std::wstring& label, const Json::Value& request,
                          const std::wstring& idText, const Json::Value& extra, HWND parent,
                          const std::wstring& operation) override {
        Record("ConditionOrderOp", {});
        if (inner_)
            inner_->ConditionOrderOp(answer, label, request, idText, extra, parent, operation);
        else
            answer.clear();
    }
    void Operation40() override {
        Record("Operation40", {});
        if (inner_)
            inner_->Operation40();
    }
    // Stand-alone the false result comes with `record` untouched, so a caller must check the
    // result before reading it.
    bool GetLookThroughInfo(Json::Value& record) override {
        Record("GetLookThroughInfo", {});
        return inner_ ? inner_->GetLookThroughInfo(record) : false;
    }
    bool IsFlowControlled() override {
        Record("IsFlowControlled", {});
        return inner_ ? inner_->IsFlowControlled() : false;
    }
};

}  // namespace

Utility::Handle<RecordingAccount> RecordingAccount::Make(Json::Value info, int loggerId) {
    return Utility::Handle<RecordingAccount>(new Account(std::move(info), loggerId, {}));
}

// The null record and the logger id 0 are only fillers: GetInfo and GetLoggerId ask the inner
// account, while Info() would show the filler.
Utility::Handle<RecordingAccount> RecordingAccount::Make(Utility::Handle<Interface::EntityAccountI> inner) {
    return Utility::Handle<RecordingAccount>(new Account(Json::Value(), 0, std::move(inner)));
}

RecordingAccount::RecordingAccount(Json::Value info, int loggerId,
                                   Utility::Handle<Interface::EntityAccountI> inner)
    : inner_(std::move(inner)), info_(std::move(info)), loggerId_(loggerId) {}

// Replaces an earlier answer for the same key. It has no effect on GetInfo, GetLoggerId,
// ConditionOrderOp, GetLookThroughInfo or IsFlowControlled, whose stand-alone results do not come
// from answers_.
void RecordingAccount::SetAnswer(const std::string& operation, const Json::Value& answer) {
    std::lock_guard lock(mutex_);
    answers_[operation] = answer;
}

void RecordingAccount::OnCall(std::function<void(const AccountCall&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// Switching off keeps the calls logged so far; only later ones are left out.
void RecordingAccount::KeepCalls(bool keep) {
    std::lock_guard lock(mutex_);
    keepCalls_ = keep;
}

std::vector<AccountCall> RecordingAccount::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Calls() returns a copy of the log, so moving the matches out of it costs the real log nothing,
// and the filtering runs without the lock.
std::vector<AccountCall> RecordingAccount::CallsOf(const std::string& operation) const {
    std::vector<AccountCall> found;
    for (AccountCall& call : Calls()) {
        if (call.operation == operation)
            found.push_back(std::move(call));
    }
    return found;
}

Json::Value RecordingAccount::Info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

// The log entry, the observer and the answer are all taken under one lock, then the observer runs
// on copies with the lock released. So an observer may call SetAnswer, Calls or OnCall without
// deadlock, but a new answer under the plain operation name counts from the next call, because
// this call's answer is already copied. An operation with no answer gives null.
Json::Value RecordingAccount::Record(const std::string& operation, std::vector<Json::Value> args) {
    AccountCall call{operation, std::move(args)};
    std::function<void(const AccountCall&)> observer;
    Json::Value answer;
    {
        std::lock_guard lock(mutex_);
        if (keepCalls_)
            calls_.push_back(call);
        observer = observer_;
        auto found = answers_.find(operation);
        if (found != answers_.end())
            answer = found->second;
    }
    if (observer)
        observer(call);
    return answer;
}

// A miss returns false and leaves `answer` alone, which QueryContract relies on to keep its
// fallback. Taking the lock afresh here means an entry that the observer has just set for the
// request is found.
bool RecordingAccount::FindAnswer(const std::string& key, Json::Value& answer) const {
    std::lock_guard lock(mutex_);
    auto found = answers_.find(key);
    if (found == answers_.end())
        return false;
    answer = found->second;
    return true;
}

}  // namespace Olvex::Kernel::testing
