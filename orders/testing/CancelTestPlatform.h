// Test doubles for the cancel machinery: accounts that answer cancels with a request key of their own and
// can act inside the cancel call, a manager that hands them out by "EAccountID", and a platform that
// registers it. Test-only; nothing of the product links it.
#pragma once

#include <pthread.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "framework/json/Json.h"
#include "framework/kernel/internal/HandleCache.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "host/services/HostService.h"

namespace Olvex::Orders::testing {

using Utility::Handle;

// An account whose CancelOrder answers {"5": "K" + order number} (or {} once `WithoutKeys`), records the
// order record it was handed and the name of the calling thread, and runs the hook inside the call. Every
// other operation answers nothing. Thread-safe.
class CancelAccount final : public Interface::EntityAccountI {
public:
    // Runs inside CancelOrder on the caller's thread, before the answer is returned.
    void OnCancel(std::function<void(const Json::Value& order)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    void WithoutKeys() {
        std::lock_guard lock(mutex_);
        keys_ = false;
    }
    // Keeps no record of the cancels (a benchmark's account, whose records would grow without bound).
    void KeepNoRecords() {
        std::lock_guard lock(mutex_);
        keepRecords_ = false;
    }
    void SetFlowControlled(bool limited) {
        std::lock_guard lock(mutex_);
        limited_ = limited;
    }
    std::vector<Json::Value> Cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // The order numbers of the cancels, in order.
    std::vector<std::wstring> CancelledNumbers() const {
        std::vector<std::wstring> numbers;
        for (const Json::Value& order : Cancelled())
            numbers.push_back(GetJsonString(order, L"65", L"?"));
        return numbers;
    }
    std::vector<std::string> ThreadNames() const {
        std::lock_guard lock(mutex_);
        return threadNames_;
    }

    void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value&) override {
        const Json::Value& order = request.isArray() && request.size() == 2 ? request[1] : kNull;
        std::function<void(const Json::Value&)> hook;
        bool keys = true;
        {
            std::lock_guard lock(mutex_);
            if (keepRecords_) {
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                cancelled_.push_back(order);
                threadNames_.push_back(name);
            }
            hook = hook_;
            keys = keys_;
        }
        if (hook)
            hook(order);
        answer = Json::Value(Json::objectValue);
        if (keys)
            answer[L"5"] = L"K" + GetJsonString(order, L"65", L"");
    }
    bool IsFlowControlled() override {
        std::lock_guard lock(mutex_);
        return limited_;
    }

    void GetStatus(Json::Value&, const Json::Value&) override {}
    void GetInfo(Json::Value&, const std::wstring&) override {}
    void SetInfoValue(const std::wstring&, const Json::Value&) override {}
    void UpdateInfo(const Json::Value&) override {}
    int GetLoggerId() override { return 0; }
    void QueryContract(Json::Value&, const Json::Value&, const Json::Value&, const Json::Value&) override {}
    void GetContracts(Json::Value&, const Json::Value&) override {}
    void QueryRows(Json::Value&, const Json::Value&) override {}
    void QueryOrders(Json::Value&, const Json::Value&, const Json::Value&) override {}
    void QueryPositions(Json::Value&, const Json::Value&, const Json::Value&) override {}
    void QueryRecords(Json::Value&, const Json::Value&) override {}
    void DoTradeAction(Json::Value&, const Json::Value&, const Json::Value&, const Json::Value&) override {}
    void QueryData(Json::Value&, const Json::Value&, const Json::Value&, const Json::Value&) override {}
    void Operation32(const Json::Value&) override {}
    void ConditionOrderOp(std::wstring&, const std::wstring&, const Json::Value&, const std::wstring&,
                          const Json::Value&, HWND, const std::wstring&) override {}
    void Operation40() override {}
    bool GetLookThroughInfo(Json::Value&) override { return false; }

private:
    inline static const Json::Value kNull;
    mutable std::mutex mutex_;
    std::function<void(const Json::Value&)> hook_;
    bool keys_ = true;
    bool keepRecords_ = true;
    bool limited_ = false;
    std::vector<Json::Value> cancelled_;
    std::vector<std::string> threadNames_;
};

// The entity-account manager over CancelAccounts, found by their "EAccountID" value. Thread-safe.
class CancelAccountMgr final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    CancelAccountMgr() : HostService(Interface::kEntityAccountMgrId) {}

    Handle<CancelAccount> Add(const Json::Value& id) {
        Handle<CancelAccount> account(new CancelAccount);
        std::lock_guard lock(mutex_);
        accounts_[id] = account;
        return account;
    }

    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override {
        std::lock_guard lock(mutex_);
        const auto it = accounts_.find(accountId);
        account = it == accounts_.end() ? Handle<Interface::EntityAccountI>()
                                        : Handle<Interface::EntityAccountI>(it->second);
    }
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&, const std::wstring&,
                     const std::wstring&) override {
        account = Handle<Interface::EntityAccountI>();
    }

private:
    std::mutex mutex_;
    std::map<Json::Value, Handle<CancelAccount>> accounts_;
};

// The kernel classes' fake platform with the account manager registered. One per test.
class CancelTestPlatform {
public:
    CancelTestPlatform() {
        scope.platform.registry->SetService(Interface::kEntityAccountMgrId,
                                            Handle<Interface::ServiceInterfaceI>(accounts.get()));
    }

    // Takes the manager out of the registry.
    void RemoveAccounts() {
        scope.platform.registry->RemoveService(Interface::kEntityAccountMgrId);
        Kernel::internal::ClearHandleCaches();
    }

    Kernel::testing::PlatformScope scope;
    Handle<CancelAccountMgr> accounts{new CancelAccountMgr};
};

// An account record as the engine's callers hold it.
inline Json::Value AccountRecord(const Json::Value& id) {
    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = id;
    account[L"AccountName"] = L"tester";
    return account;
}

}  // namespace Olvex::Orders::testing
