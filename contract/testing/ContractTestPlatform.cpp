// The contract tests' platform: simulated services behind counting fronts.
#include "contract/testing/ContractTestPlatform.h"

#include <utility>

namespace Olvex::Contract::testing {

// Puts counting fronts before simulated services and registers them where the contract service
// looks them up. An account fetched through the manager comes back wrapped in a recorder whose
// callback reports contract calls to the manager's counters, while the configuration front counts
// each call and can be told to fail some by name. The platform object sums these counters with
// those kept by the quote, options and universal services. Test data is put in through the inner
// objects, past the counters, so a test can set up, reset, run the service and read what it asked
// for.
ContractKey Key(int marketId, const std::wstring& code) {
    ContractKey key;
    key.MarketID = marketId;
    key.QXCode = code;
    key.Market = 0;
    key.Serial = 0;
    return key;
}

// A request that was not asked gives 0; the lookup adds no entry to the map.
std::uint64_t AccountCounts::Queries(const std::wstring& request) const {
    auto found = queryContract.find(request);
    return found == queryContract.end() ? 0 : found->second;
}

// Sums the two plain counters and the queries of all request texts: 1 GetAccount, 1 GetContracts
// and 2 queries for one code give 4.
std::uint64_t AccountCounts::Total() const {
    std::uint64_t total = getAccount + getContracts;
    for (const auto& [request, count] : queryContract)
        total += count;
    return total;
}

CountingAccountMgr::CountingAccountMgr()
    : Host::HostService(Interface::kEntityAccountMgrId),
      inner_(new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>())) {}

// Calls made on the inner manager directly are not counted, which is what test setup wants.
Host::EntityAccountMgr& CountingAccountMgr::Inner() {
    return *inner_;
}

// Returns a copy taken under the lock, so a test can walk the map while other threads go on
// counting.
AccountCounts CountingAccountMgr::Counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void CountingAccountMgr::ResetCounts() {
    std::lock_guard lock(mutex_);
    counts_ = AccountCounts();
}

// A name other than the two tested here lands in the per-request map under the request text alone;
// the name itself is not kept.
void CountingAccountMgr::Count(const wchar_t* what, const std::wstring& request) {
    std::lock_guard lock(mutex_);
    if (std::wstring(what) == L"GetAccount")
        ++counts_.getAccount;
    else if (std::wstring(what) == L"GetContracts")
        ++counts_.getContracts;
    else
        ++counts_.queryContract[request];
}

void CountingAccountMgr::GetAccount(Handle<Interface::EntityAccountI>& account,
                                    const Json::Value& accountId) {
    // Counted before the lookup, so a request for an unknown account counts as well.
    Count(L"GetAccount");
    Handle<Interface::EntityAccountI> inner;
    inner_->GetAccount(inner, accountId);
    // An unknown account clears the caller's handle, so no earlier account stays in it, and no
    // recorder is put around nothing.
    if (!inner) {
        account = Handle<Interface::EntityAccountI>();
        return;
    }
    Handle<Kernel::testing::RecordingAccount> recording = Kernel::testing::RecordingAccount::Make(inner);
    recording->KeepCalls(false);
    // The callback holds a plain pointer to this manager, which must therefore outlive the
    // accounts it hands out. Operations other than these two pass uncounted.
    recording->OnCall([this](const Kernel::testing::AccountCall& call) {
        if (call.operation == "GetContracts") {
            Count(L"GetContracts");
        } else if (call.operation == "QueryContract") {
            // A string request is counted under its own text, any other value under its JSON text,
            // so tests must ask Queries with the same form.
            const Json::Value& request = call.args[0];
            Count(L"QueryContract", request.isString() ? request.asString() : request.toFastString());
        }
    });
    account = Handle<Interface::EntityAccountI>(recording);
}

// Passed straight through: neither this call nor later calls on the account it yields reach the
// counters.
void CountingAccountMgr::FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring& category,
                                     const std::wstring& field249, const std::wstring& seat) {
    inner_->FindAccount(account, category, field249, seat);
}

namespace {

// Each operation is counted, then asked of the host's service unless it is to fail.
class Config final : public CountingConfig {
public:
    explicit Config(Handle<Interface::QXTConfigI> inner) : CountingConfig(std::move(inner)) {}

    // The pattern of the operations that answer a truth value: count first, and if the operation
    // is set to fail, answer false without reaching the inner service.
    bool HasItem(const std::vector<std::wstring>& path) override {
        if (Count(L"HasItem"))
            return false;
        return inner_->HasItem(path);
    }
    // There is no result to turn into false, so Count's answer is dropped and the write goes
    // through even if its name was given to Fail.
    void WriteBool(const std::wstring& section, const std::wstring& key, const bool& value) override {
        Count(L"WriteBool");
        inner_->WriteBool(section, key, value);
    }
    void WriteSection(const std::wstring& section, const Json::Value& table) override {
        Count(L"WriteSection");
        inner_->WriteSection(section, table);
    }
    // On a forced failure `out` keeps what the caller put there, so a default set beforehand
    // survives.
    bool ReadInt(const std::wstring& section, const std::wstring& key, int& out, int mode) override {
        if (Count(L"ReadInt"))
            return false;
        return inner_->ReadInt(section, key, out, mode);
    }
    bool ReadGlobalInt(const std::wstring& key, int& out, int mode) override {
        if (Count(L"ReadGlobalInt"))
            return false;
        return inner_->ReadGlobalInt(key, out, mode);
    }
    bool ReadBool(const std::wstring& section, const std::wstring& key, bool& out, int mode) override {
        if (Count(L"ReadBool"))
            return false;
        return inner_->ReadBool(section, key, out, mode);
    }
    bool ReadSection(const std::wstring& section, Json::Value& out, int mode) override {
        if (Count(L"ReadSection"))
            return false;
        return inner_->ReadSection(section, out, mode);
    }
    bool ReadString(const std::wstring& section, const std::wstring& key, std::wstring& out,
                    int mode) override {
        if (Count(L"ReadString"))
            return false;
        return inner_->ReadString(section, key, out, mode);
    }
    bool ReadGlobalString(const std::wstring& key, std::wstring& out, int mode) override {
        if (Count(L"ReadGlobalString"))
            return false;
        return inner_->ReadGlobalString(key, out, mode);
    }
    void GetOrderSectionName(std::wstring& out, const std::wstring& category) override {
        Count(L"GetOrderSectionName");
        inner_->GetOrderSectionName(out, category);
    }
    // A forced failure looks the same to the caller as the setting being off.
    bool IsSelfTradePreventionOn(const std::wstring& category) override {
        if (Count(L"IsSelfTradePreventionOn"))
            return false;
        return inner_->IsSelfTradePreventionOn(category);
    }
    bool GetPositionStopParams(const Json::Value& account, const std::wstring& category, Json::Value& out,
                               const Json::Value& order, const std::wstring& direction) override {
        if (Count(L"GetPositionStopParams"))
            return false;
        return inner_->GetPositionStopParams(account, category, out, order, direction);
    }
    bool GetReorderParams(Json::Value& out, const std::wstring& category) override {
        if (Count(L"GetReorderParams"))
            return false;
        return inner_->GetReorderParams(out, category);
    }
    bool GetAutoCancelParams(Json::Value& out, const std::wstring& category) override {
        if (Count(L"GetAutoCancelParams"))
            return false;
        return inner_->GetAutoCancelParams(out, category);
    }
    // The answer is a character, not a truth value, so Fail has no effect on it beyond the count.
    wchar_t GetSuspendOrderMode() override {
        Count(L"GetSuspendOrderMode");
        return inner_->GetSuspendOrderMode();
    }
    bool Operation94(const Json::Value& contract) override {
        if (Count(L"Operation94"))
            return false;
        return inner_->Operation94(contract);
    }
};

}  // namespace

// The concrete class is local to this file and the base constructor is protected, so outside code
// gets a front through here.
Handle<CountingConfig> CountingConfig::Make(Handle<Interface::QXTConfigI> inner) {
    return Handle<CountingConfig>(new Config(std::move(inner)));
}

CountingConfig::CountingConfig(Handle<Interface::QXTConfigI> inner)
    : Host::HostService(Interface::kQXTConfigServiceId), inner_(std::move(inner)) {}

// Includes the calls that were made to fail, since counting comes before that decision.
std::uint64_t CountingConfig::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::uint64_t CountingConfig::Calls(const std::wstring& operation) const {
    std::lock_guard lock(mutex_);
    auto found = callsOf_.find(operation);
    return found == callsOf_.end() ? 0 : found->second;
}

// Clears the counts but not the set of failing operations: what was told to fail still fails after
// a reset.
void CountingConfig::ResetCalls() {
    std::lock_guard lock(mutex_);
    calls_ = 0;
    callsOf_.clear();
}

// The name must be spelled exactly as the override passes it to Count, such as ReadInt; another
// spelling is stored but matches nothing. Naming an operation twice changes nothing.
void CountingConfig::Fail(const std::wstring& operation) {
    std::lock_guard lock(mutex_);
    failing_.insert(operation);
}

// The count and the decision to fail are made under one lock, which is released before the caller
// goes on to the inner service.
bool CountingConfig::Count(const wchar_t* operation) {
    std::lock_guard lock(mutex_);
    ++calls_;
    ++callsOf_[operation];
    return failing_.count(operation) != 0;
}

// The service members are already built here by their initializers in the class. The counting
// front is registered for the configuration, not `settings` behind it, or its calls would go
// uncounted.
ContractTestPlatform::ContractTestPlatform() {
    Register(Interface::kEntityAccountMgrId, accounts.get());
    Register(Interface::kQXTConfigServiceId, config.get());
    Register(Interface::kLogServiceId, log.get());
    Register(Interface::kBaseQuoteDataSvcId, quotes.get());
    Register(Interface::kOptionsDataSvcId, options.get());
    Register(Interface::kUniversalServiceId, universal.get());
}

void ContractTestPlatform::Remove(const std::wstring& id) {
    scope.platform.registry->RemoveService(id);
    // Cleared after the registry has changed; the other way round, a lookup in between could cache
    // the removed service again.
    Kernel::internal::ClearHandleCaches();
}

// The public members still point to the original services, so PlatformCalls does not include calls
// made to the replacement.
void ContractTestPlatform::Replace(const std::wstring& id, Interface::ServiceInterfaceI* service) {
    Register(id, service);
    Kernel::internal::ClearHandleCaches();
}

// The universal service's count is taken relative to the last reset: 12 checks now against 9 then
// add 3. Calls to the log service are not part of the sum. The counters are read one after
// another, so the total is exact only while no calls are running.
std::uint64_t ContractTestPlatform::PlatformCalls() const {
    const AccountCounts a = accounts->Counts();
    const auto q = quotes->GetCounts();
    const auto o = options->GetCounts();
    return a.Total() + q.getStockInfo + q.queryStockMapping + q.requestData + o.isOptionMarket +
           o.getOptionInfo + (universal->IsExitingCount() - exitingChecksAtReset_) + config->Calls();
}

void ContractTestPlatform::ResetPlatformCalls() {
    accounts->ResetCounts();
    quotes->ResetCounts();
    options->ResetCounts();
    universal->ExitAtCall(0);
    // Read after ExitAtCall, so that whatever that call does to the count is already in the
    // baseline.
    exitingChecksAtReset_ = universal->IsExitingCount();
    config->ResetCalls();
}

void ContractTestPlatform::SetConfig(const std::wstring& path, const Json::Value& value) {
    scope.platform.kernel->SetConfig(path, value);
}

Handle<Host::EntityAccount> ContractTestPlatform::AddAccount(const Json::Value& accountId) {
    Json::Value info(Json::objectValue);
    info[L"EAccountID"] = accountId;
    // Created on the inner manager, so adding an account leaves the counters alone.
    return accounts->Inner().CreateAccount(info, 1);
}

Json::Value ContractTestPlatform::Record(const ContractSpec& spec) {
    Json::Value record(Json::objectValue);
    record[L"54"] = spec.exchange;
    record[L"63"] = spec.code;
    // Without a product the member is left out altogether rather than stored as empty text.
    if (!spec.product.empty())
        record[L"364"] = spec.product;
    return record;
}

// One key ties the three services together, so the account, the quotes and the options agree on
// the contract. A spec with an empty name and an underlying MarketID of -1 adds only the account's
// record.
void ContractTestPlatform::AddContract(Host::EntityAccount& account, const ContractSpec& spec) {
    const ContractKey key = Key(spec.marketId, spec.code);
    account.AddContract(Record(spec), key.ToJson());
    if (!spec.name.empty())
        quotes->SetStockInfo(key, StockInfo{spec.name, 1});
    // Market 0 counts as a real underlying; only a negative MarketID means there is none.
    if (spec.underlying.MarketID >= 0)
        options->SetOptionInfo(key, spec.underlying);
}

// Leaves the getters' caches as they are, so a change made after something has been looked up must
// go through Replace.
void ContractTestPlatform::Register(const std::wstring& id, Interface::ServiceInterfaceI* service) {
    scope.platform.registry->SetService(id, Handle<Interface::ServiceInterfaceI>(service));
}

}  // namespace Olvex::Contract::testing
