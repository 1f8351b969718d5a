// A platform for the contract service's tests and benchmark: the kernel classes' fake kernel and registry
// with the reference host's simulated accounts, settings, log, quote, options and universal services,
// an account manager that counts what is asked of the accounts, and builders of contract records.
// Test-only; nothing of the product links it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "contract/QXTContractInterface.h"
#include "framework/json/Json.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "host/services/EntityAccounts.h"
#include "host/services/HostService.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/services/QuoteServices.h"

namespace Olvex::Contract::testing {

using Utility::Handle;

inline Json::Value J(const std::wstring& text) {
    return ParseJsonText(text);
}

inline ContractKey Key(int marketId, const std::wstring& code) {
    ContractKey key;
    key.MarketID = marketId;
    key.QXCode = code;
    key.Market = 0;
    key.Serial = 0;
    return key;
}

// What was asked of the accounts, over all of them.
struct AccountCounts {
    std::uint64_t getAccount = 0;
    std::uint64_t getContracts = 0;
    std::map<std::wstring, std::uint64_t> queryContract;  // by request text

    std::uint64_t Queries(const std::wstring& request) const {
        auto found = queryContract.find(request);
        return found == queryContract.end() ? 0 : found->second;
    }
    std::uint64_t Total() const {
        std::uint64_t total = getAccount + getContracts;
        for (const auto& [request, count] : queryContract)
            total += count;
        return total;
    }
};

class CountingAccountMgr;

// An account object that counts the contract calls and hands every call to the host's account.
class CountingAccount final : public Interface::EntityAccountI {
public:
    CountingAccount(Handle<Interface::EntityAccountI> inner, CountingAccountMgr* owner)
        : inner_(std::move(inner)), owner_(owner) {}

    void GetStatus(Json::Value& status, const Json::Value& option) override {
        inner_->GetStatus(status, option);
    }
    void GetInfo(Json::Value& info, const std::wstring& option) override { inner_->GetInfo(info, option); }
    void SetInfoValue(const std::wstring& key, const Json::Value& value) override {
        inner_->SetInfoValue(key, value);
    }
    void UpdateInfo(const Json::Value& members) override { inner_->UpdateInfo(members); }
    int GetLoggerId() override { return inner_->GetLoggerId(); }
    inline void QueryContract(Json::Value& answer, const Json::Value& request, const Json::Value& params,
                              const Json::Value& option) override;
    inline void GetContracts(Json::Value& contracts, const Json::Value& filter) override;
    void QueryRows(Json::Value& rows, const Json::Value& request) override {
        inner_->QueryRows(rows, request);
    }
    void QueryOrders(Json::Value& orders, const Json::Value& contract, const Json::Value& filter) override {
        inner_->QueryOrders(orders, contract, filter);
    }
    void QueryPositions(Json::Value& positions, const Json::Value& first,
                        const Json::Value& second) override {
        inner_->QueryPositions(positions, first, second);
    }
    void QueryRecords(Json::Value& records, const Json::Value& request) override {
        inner_->QueryRecords(records, request);
    }
    void DoTradeAction(Json::Value& answer, const Json::Value& funId, const Json::Value& request,
                       const Json::Value& options) override {
        inner_->DoTradeAction(answer, funId, request, options);
    }
    void CancelOrder(Json::Value& answer, const Json::Value& request, const Json::Value& option) override {
        inner_->CancelOrder(answer, request, option);
    }
    void QueryData(Json::Value& answer, const Json::Value& first, const Json::Value& second,
                   const Json::Value& option) override {
        inner_->QueryData(answer, first, second, option);
    }
    void Operation32(const Json::Value& value) override { inner_->Operation32(value); }
    void ConditionOrderOp(std::wstring& answer, const std::wstring& label, const Json::Value& request,
                          const std::wstring& idText, const Json::Value& extra, HWND parent,
                          const std::wstring& operation) override {
        inner_->ConditionOrderOp(answer, label, request, idText, extra, parent, operation);
    }
    void Operation40() override { inner_->Operation40(); }
    bool GetLookThroughInfo(Json::Value& record) override { return inner_->GetLookThroughInfo(record); }
    bool IsFlowControlled() override { return inner_->IsFlowControlled(); }

private:
    const Handle<Interface::EntityAccountI> inner_;
    CountingAccountMgr* const owner_;
};

// The host's account manager behind a counting front. Every operation may run on any thread.
class CountingAccountMgr final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    CountingAccountMgr()
        : Host::HostService(Interface::kEntityAccountMgrId),
          inner_(new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>())) {}

    Host::EntityAccountMgr& Inner() { return *inner_; }

    AccountCounts Counts() const {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    void ResetCounts() {
        std::lock_guard lock(mutex_);
        counts_ = AccountCounts();
    }
    void Count(const wchar_t* what, const std::wstring& request = std::wstring()) {
        std::lock_guard lock(mutex_);
        if (std::wstring(what) == L"GetAccount")
            ++counts_.getAccount;
        else if (std::wstring(what) == L"GetContracts")
            ++counts_.getContracts;
        else
            ++counts_.queryContract[request];
    }

    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override {
        Count(L"GetAccount");
        Handle<Interface::EntityAccountI> inner;
        inner_->GetAccount(inner, accountId);
        account = inner ? Handle<Interface::EntityAccountI>(new CountingAccount(inner, this))
                        : Handle<Interface::EntityAccountI>();
    }
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring& category,
                     const std::wstring& field249, const std::wstring& seat) override {
        inner_->FindAccount(account, category, field249, seat);
    }

private:
    const Handle<Host::EntityAccountMgr> inner_;
    mutable std::mutex mutex_;
    AccountCounts counts_;
};

inline void CountingAccount::QueryContract(Json::Value& answer, const Json::Value& request,
                                           const Json::Value& params, const Json::Value& option) {
    owner_->Count(L"QueryContract", request.isString() ? request.asString() : request.toFastString());
    inner_->QueryContract(answer, request, params, option);
}

inline void CountingAccount::GetContracts(Json::Value& contracts, const Json::Value& filter) {
    owner_->Count(L"GetContracts");
    inner_->GetContracts(contracts, filter);
}

// The host's trade configuration service behind a front that counts the calls. Thread-safe. Tests
// derive from it to change single answers.
class CountingConfig : public Host::HostService, public Interface::QXTConfigI {
public:
    explicit CountingConfig(Handle<Interface::QXTConfigI> inner)
        : Host::HostService(Interface::kQXTConfigServiceId), inner_(std::move(inner)) {}

    std::uint64_t Calls() const { return calls_.load(); }
    void ResetCalls() { calls_ = 0; }

    bool HasItem(const std::vector<std::wstring>& path) override {
        ++calls_;
        return inner_->HasItem(path);
    }
    void WriteBool(const std::wstring& section, const std::wstring& key, const bool& value) override {
        ++calls_;
        inner_->WriteBool(section, key, value);
    }
    void WriteSection(const std::wstring& section, const Json::Value& table) override {
        ++calls_;
        inner_->WriteSection(section, table);
    }
    bool ReadInt(const std::wstring& section, const std::wstring& key, int& out, int mode) override {
        ++calls_;
        return inner_->ReadInt(section, key, out, mode);
    }
    bool ReadGlobalInt(const std::wstring& key, int& out, int mode) override {
        ++calls_;
        return inner_->ReadGlobalInt(key, out, mode);
    }
    bool ReadBool(const std::wstring& section, const std::wstring& key, bool& out, int mode) override {
        ++calls_;
        return inner_->ReadBool(section, key, out, mode);
    }
    bool ReadSection(const std::wstring& section, Json::Value& out, int mode) override {
        ++calls_;
        return inner_->ReadSection(section, out, mode);
    }
    bool ReadString(const std::wstring& section, const std::wstring& key, std::wstring& out,
                    int mode) override {
        ++calls_;
        return inner_->ReadString(section, key, out, mode);
    }
    bool ReadGlobalString(const std::wstring& key, std::wstring& out, int mode) override {
        ++calls_;
        return inner_->ReadGlobalString(key, out, mode);
    }
    void GetOrderSectionName(std::wstring& out, const std::wstring& category) override {
        ++calls_;
        inner_->GetOrderSectionName(out, category);
    }
    bool IsSelfTradePreventionOn(const std::wstring& category) override {
        ++calls_;
        return inner_->IsSelfTradePreventionOn(category);
    }
    bool GetPositionStopParams(const Json::Value& account, const std::wstring& category, Json::Value& out,
                               const Json::Value& order, const std::wstring& direction) override {
        ++calls_;
        return inner_->GetPositionStopParams(account, category, out, order, direction);
    }
    bool GetReorderParams(Json::Value& out, const std::wstring& category) override {
        ++calls_;
        return inner_->GetReorderParams(out, category);
    }
    bool GetAutoCancelParams(Json::Value& out, const std::wstring& category) override {
        ++calls_;
        return inner_->GetAutoCancelParams(out, category);
    }
    wchar_t GetSuspendOrderMode() override {
        ++calls_;
        return inner_->GetSuspendOrderMode();
    }
    bool Operation94(const Json::Value& contract) override {
        ++calls_;
        return inner_->Operation94(contract);
    }

private:
    const Handle<Interface::QXTConfigI> inner_;
    std::atomic<std::uint64_t> calls_{0};
};

// One contract as the platform knows it: the account's record, its key, the quote name and, for an
// option, the underlying's key.
struct ContractSpec {
    std::wstring exchange;
    std::wstring code;
    int marketId;
    std::wstring name;       // quote display name; empty: the quote service does not know it
    std::wstring product;    // "364"; empty: none
    ContractKey underlying;  // options: the underlying's key (MarketID -1: none)
};

// A platform with every service the contract service uses, registered and reachable through the kernel
// classes' getters, and the service itself. One per test.
class ContractTestPlatform {
public:
    ContractTestPlatform() {
        Register(Interface::kEntityAccountMgrId, accounts.get());
        Register(Interface::kQXTConfigServiceId, config.get());
        Register(Interface::kLogServiceId, log.get());
        Register(Interface::kBaseQuoteDataSvcId, quotes.get());
        Register(Interface::kOptionsDataSvcId, options.get());
        Register(Interface::kUniversalServiceId, universal.get());
    }

    // Takes the service out of the registry and empties the getters' caches.
    void Remove(const std::wstring& id) {
        scope.platform.registry->RemoveService(id);
        Kernel::internal::ClearHandleCaches();
    }
    // Puts `service` in the registry under `id` in place of what was there.
    void Replace(const std::wstring& id, Interface::ServiceInterfaceI* service) {
        Register(id, service);
        Kernel::internal::ClearHandleCaches();
    }

    // Every call that the contract service made to the platform's services since the last reset.
    std::uint64_t PlatformCalls() const {
        const AccountCounts a = accounts->Counts();
        const auto q = quotes->GetCounts();
        const auto o = options->GetCounts();
        return a.Total() + q.getStockInfo + q.queryStockMapping + q.requestData + o.isOptionMarket +
               o.getOptionInfo + (universal->IsExitingCount() - exitingChecksAtReset_) + config->Calls();
    }
    void ResetPlatformCalls() {
        accounts->ResetCounts();
        quotes->ResetCounts();
        options->ResetCounts();
        universal->ExitAtCall(0);
        exitingChecksAtReset_ = universal->IsExitingCount();
        config->ResetCalls();
    }

    void SetConfig(const std::wstring& path, const Json::Value& value) {
        scope.platform.kernel->SetConfig(path, value);
    }

    // An account with the id, without contracts.
    Handle<Host::EntityAccount> AddAccount(const Json::Value& accountId) {
        Json::Value info(Json::objectValue);
        info[L"EAccountID"] = accountId;
        return accounts->Inner().CreateAccount(info, 1);
    }

    // The contract's record on the account, its name in the quote service and its underlying in the
    // options service.
    static Json::Value Record(const ContractSpec& spec) {
        Json::Value record(Json::objectValue);
        record[L"54"] = spec.exchange;
        record[L"63"] = spec.code;
        if (!spec.product.empty())
            record[L"364"] = spec.product;
        return record;
    }
    void AddContract(Host::EntityAccount& account, const ContractSpec& spec) {
        const ContractKey key = Key(spec.marketId, spec.code);
        account.AddContract(Record(spec), key.ToJson());
        if (!spec.name.empty())
            quotes->SetStockInfo(key, StockInfo{spec.name, 1});
        if (spec.underlying.MarketID >= 0)
            options->SetOptionInfo(key, spec.underlying);
    }

    Kernel::testing::PlatformScope scope;
    Handle<CountingAccountMgr> accounts{new CountingAccountMgr};
    Handle<Host::QXTConfigService> settings{new Host::QXTConfigService(std::wstring())};
    // What the registry holds for the trade configuration service: `settings` behind a counter.
    Handle<CountingConfig> config{new CountingConfig(Handle<Interface::QXTConfigI>(settings.get()))};
    Handle<Host::LogService> log{new Host::LogService()};
    Handle<Host::BaseQuoteDataService> quotes{new Host::BaseQuoteDataService};
    Handle<Host::OptionsDataService> options{new Host::OptionsDataService};
    Handle<Host::UniversalService> universal{new Host::UniversalService};
    Handle<QXTContractInterface> service{new QXTContractInterface};

private:
    std::uint64_t exitingChecksAtReset_ = 0;

    void Register(const std::wstring& id, Interface::ServiceInterfaceI* service) {
        scope.platform.registry->SetService(id, Handle<Interface::ServiceInterfaceI>(service));
    }
};

}  // namespace Olvex::Contract::testing
