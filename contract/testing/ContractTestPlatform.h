// A platform for the contract service's tests and benchmark: the kernel classes' fake kernel and registry
// with the reference host's simulated accounts, settings, log, quote, options and universal services,
// an account manager that counts what is asked of the accounts, and builders of contract records.
// Test-only; nothing of the product links it.
//
// Surface: ContractTestPlatform (the services, `service`, PlatformCalls, AddAccount, AddContract),
// CountingAccountMgr, CountingConfig, ContractSpec and Key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "contract/QXTContractInterface.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "framework/kernel/testing/RecordingAccount.h"
#include "host/services/EntityAccounts.h"
#include "host/services/HostService.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/services/QuoteServices.h"

namespace Olvex::Contract::testing {

using Utility::Handle;

using Json::testing::J;

// The key of a contract on a market (Market and Serial 0).
ContractKey Key(int marketId, const std::wstring& code);

// What was asked of the accounts, over all of them.
struct AccountCounts {
    std::uint64_t getAccount = 0;
    std::uint64_t getContracts = 0;
    std::map<std::wstring, std::uint64_t> queryContract;  // by request text

    std::uint64_t Queries(const std::wstring& request) const;
    std::uint64_t Total() const;
};

// The host's account manager behind a counting front. Every operation may run on any thread.
class CountingAccountMgr final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    CountingAccountMgr();

    Host::EntityAccountMgr& Inner();

    AccountCounts Counts() const;
    void ResetCounts();
    void Count(const wchar_t* what, const std::wstring& request = std::wstring());

    // The host's account behind a recorder that counts the contract calls here.
    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override;
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring& category,
                     const std::wstring& field249, const std::wstring& seat) override;

private:
    const Handle<Host::EntityAccountMgr> inner_;
    mutable std::mutex mutex_;
    AccountCounts counts_;
};

// The host's trade configuration service behind a front that counts the calls. Thread-safe.
class CountingConfig : public Host::HostService, public Interface::QXTConfigI {
public:
    static Handle<CountingConfig> Make(Handle<Interface::QXTConfigI> inner);

    // Calls of every operation, or of the one named, since the last reset.
    std::uint64_t Calls() const;
    std::uint64_t Calls(const std::wstring& operation) const;
    void ResetCalls();
    // The operation, one that answers a truth value, answers false from now on without asking the host's
    // service.
    void Fail(const std::wstring& operation);

protected:
    explicit CountingConfig(Handle<Interface::QXTConfigI> inner);

    // Counts a call of `operation`; true when it is to fail.
    bool Count(const wchar_t* operation);

    const Handle<Interface::QXTConfigI> inner_;

private:
    mutable std::mutex mutex_;
    std::uint64_t calls_ = 0;
    std::map<std::wstring, std::uint64_t> callsOf_;
    std::set<std::wstring> failing_;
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
    ContractTestPlatform();

    // Takes the service out of the registry and empties the getters' caches.
    void Remove(const std::wstring& id);
    // Puts `service` in the registry under `id` in place of what was there.
    void Replace(const std::wstring& id, Interface::ServiceInterfaceI* service);

    // Every call that the contract service made to the platform's services since the last reset.
    std::uint64_t PlatformCalls() const;
    void ResetPlatformCalls();

    void SetConfig(const std::wstring& path, const Json::Value& value);

    // An account with the id, without contracts.
    Handle<Host::EntityAccount> AddAccount(const Json::Value& accountId);

    // The contract's record on the account, its name in the quote service and its underlying in the
    // options service.
    static Json::Value Record(const ContractSpec& spec);
    void AddContract(Host::EntityAccount& account, const ContractSpec& spec);

    Kernel::testing::PlatformScope scope;
    Handle<CountingAccountMgr> accounts{new CountingAccountMgr};
    Handle<Host::QXTConfigService> settings{new Host::QXTConfigService(std::wstring())};
    // What the registry holds for the trade configuration service: `settings` behind a counter.
    Handle<CountingConfig> config = CountingConfig::Make(Handle<Interface::QXTConfigI>(settings.get()));
    Handle<Host::LogService> log{new Host::LogService()};
    Handle<Host::BaseQuoteDataService> quotes{new Host::BaseQuoteDataService};
    Handle<Host::OptionsDataService> options{new Host::OptionsDataService};
    Handle<Host::UniversalService> universal{new Host::UniversalService};
    Handle<QXTContractInterface> service{new QXTContractInterface};

private:
    std::uint64_t exitingChecksAtReset_ = 0;

    void Register(const std::wstring& id, Interface::ServiceInterfaceI* service);
};

}  // namespace Olvex::Contract::testing
