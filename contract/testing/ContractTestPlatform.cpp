// The contract tests' platform: simulated services behind counting fronts.
#include "contract/testing/ContractTestPlatform.h"

#include <utility>

namespace Olvex::Contract::testing {

ContractKey Key(int marketId, const std::wstring& code) {
    ContractKey key;
    key.MarketID = marketId;
    key.QXCode = code;
    key.Market = 0;
    key.Serial = 0;
    return key;
}

std::uint64_t AccountCounts::Queries(const std::wstring& request) const {
    auto found = queryContract.find(request);
    return found == queryContract.end() ? 0 : found->second;
}

std::uint64_t AccountCounts::Total() const {
    std::uint64_t total = getAccount + getContracts;
    for (const auto& [request, count] : queryContract)
        total += count;
    return total;
}

CountingAccountMgr::CountingAccountMgr()
    : Host::HostService(Interface::kEntityAccountMgrId),
      inner_(new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>())) {}

Host::EntityAccountMgr& CountingAccountMgr::Inner() {
    return *inner_;
}

AccountCounts CountingAccountMgr::Counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void CountingAccountMgr::ResetCounts() {
    std::lock_guard lock(mutex_);
    counts_ = AccountCounts();
}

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
    Count(L"GetAccount");
    Handle<Interface::EntityAccountI> inner;
    inner_->GetAccount(inner, accountId);
    if (!inner) {
        account = Handle<Interface::EntityAccountI>();
        return;
    }
    Handle<Kernel::testing::RecordingAccount> recording = Kernel::testing::RecordingAccount::Make(inner);
    recording->KeepCalls(false);
    recording->OnCall([this](const Kernel::testing::AccountCall& call) {
        if (call.operation == "GetContracts") {
            Count(L"GetContracts");
        } else if (call.operation == "QueryContract") {
            const Json::Value& request = call.args[0];
            Count(L"QueryContract", request.isString() ? request.asString() : request.toFastString());
        }
    });
    account = Handle<Interface::EntityAccountI>(recording);
}

void CountingAccountMgr::FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring& category,
                                     const std::wstring& field249, const std::wstring& seat) {
    inner_->FindAccount(account, category, field249, seat);
}

CountingConfig::CountingConfig(Handle<Interface::QXTConfigI> inner)
    : Host::HostService(Interface::kQXTConfigServiceId), inner_(std::move(inner)) {}

std::uint64_t CountingConfig::Calls() const {
    return calls_.load();
}

void CountingConfig::ResetCalls() {
    calls_ = 0;
}

bool CountingConfig::HasItem(const std::vector<std::wstring>& path) {
    ++calls_;
    return inner_->HasItem(path);
}

void CountingConfig::WriteBool(const std::wstring& section, const std::wstring& key, const bool& value) {
    ++calls_;
    inner_->WriteBool(section, key, value);
}

void CountingConfig::WriteSection(const std::wstring& section, const Json::Value& table) {
    ++calls_;
    inner_->WriteSection(section, table);
}

bool CountingConfig::ReadInt(const std::wstring& section, const std::wstring& key, int& out, int mode) {
    ++calls_;
    return inner_->ReadInt(section, key, out, mode);
}

bool CountingConfig::ReadGlobalInt(const std::wstring& key, int& out, int mode) {
    ++calls_;
    return inner_->ReadGlobalInt(key, out, mode);
}

bool CountingConfig::ReadBool(const std::wstring& section, const std::wstring& key, bool& out, int mode) {
    ++calls_;
    return inner_->ReadBool(section, key, out, mode);
}

bool CountingConfig::ReadSection(const std::wstring& section, Json::Value& out, int mode) {
    ++calls_;
    return inner_->ReadSection(section, out, mode);
}

bool CountingConfig::ReadString(const std::wstring& section, const std::wstring& key, std::wstring& out,
                                int mode) {
    ++calls_;
    return inner_->ReadString(section, key, out, mode);
}

bool CountingConfig::ReadGlobalString(const std::wstring& key, std::wstring& out, int mode) {
    ++calls_;
    return inner_->ReadGlobalString(key, out, mode);
}

void CountingConfig::GetOrderSectionName(std::wstring& out, const std::wstring& category) {
    ++calls_;
    inner_->GetOrderSectionName(out, category);
}

bool CountingConfig::IsSelfTradePreventionOn(const std::wstring& category) {
    ++calls_;
    return inner_->IsSelfTradePreventionOn(category);
}

bool CountingConfig::GetPositionStopParams(const Json::Value& account, const std::wstring& category,
                                           Json::Value& out, const Json::Value& order,
                                           const std::wstring& direction) {
    ++calls_;
    return inner_->GetPositionStopParams(account, category, out, order, direction);
}

bool CountingConfig::GetReorderParams(Json::Value& out, const std::wstring& category) {
    ++calls_;
    return inner_->GetReorderParams(out, category);
}

bool CountingConfig::GetAutoCancelParams(Json::Value& out, const std::wstring& category) {
    ++calls_;
    return inner_->GetAutoCancelParams(out, category);
}

wchar_t CountingConfig::GetSuspendOrderMode() {
    ++calls_;
    return inner_->GetSuspendOrderMode();
}

bool CountingConfig::Operation94(const Json::Value& contract) {
    ++calls_;
    return inner_->Operation94(contract);
}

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
    Kernel::internal::ClearHandleCaches();
}

void ContractTestPlatform::Replace(const std::wstring& id, Interface::ServiceInterfaceI* service) {
    Register(id, service);
    Kernel::internal::ClearHandleCaches();
}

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
    exitingChecksAtReset_ = universal->IsExitingCount();
    config->ResetCalls();
}

void ContractTestPlatform::SetConfig(const std::wstring& path, const Json::Value& value) {
    scope.platform.kernel->SetConfig(path, value);
}

Handle<Host::EntityAccount> ContractTestPlatform::AddAccount(const Json::Value& accountId) {
    Json::Value info(Json::objectValue);
    info[L"EAccountID"] = accountId;
    return accounts->Inner().CreateAccount(info, 1);
}

Json::Value ContractTestPlatform::Record(const ContractSpec& spec) {
    Json::Value record(Json::objectValue);
    record[L"54"] = spec.exchange;
    record[L"63"] = spec.code;
    if (!spec.product.empty())
        record[L"364"] = spec.product;
    return record;
}

void ContractTestPlatform::AddContract(Host::EntityAccount& account, const ContractSpec& spec) {
    const ContractKey key = Key(spec.marketId, spec.code);
    account.AddContract(Record(spec), key.ToJson());
    if (!spec.name.empty())
        quotes->SetStockInfo(key, StockInfo{spec.name, 1});
    if (spec.underlying.MarketID >= 0)
        options->SetOptionInfo(key, spec.underlying);
}

void ContractTestPlatform::Register(const std::wstring& id, Interface::ServiceInterfaceI* service) {
    scope.platform.registry->SetService(id, Handle<Interface::ServiceInterfaceI>(service));
}

}  // namespace Olvex::Contract::testing
