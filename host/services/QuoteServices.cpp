// The simulated base quote data, options data and universal services.
#include "host/services/QuoteServices.h"

#include <cstring>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/MemberAccess.h"

namespace Olvex::Host {

// ---- BaseQuoteDataService ----------------------------------------------------------------------------

BaseQuoteDataService::BaseQuoteDataService() : HostService(Interface::kBaseQuoteDataSvcId) {}

BaseQuoteDataService::~BaseQuoteDataService() = default;

void BaseQuoteDataService::SetStockInfo(const ContractKey& key, const StockInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the market and the code form the map key, so two keys that agree in both share one
    // entry and the later call replaces the earlier.
    stocks_[{key.MarketID, key.QXCode}] = info;
}

void BaseQuoteDataService::SetMainContract(const ContractKey& main, const ContractKey& actual) {
    std::lock_guard<std::mutex> lock(mutex_);
    mainContracts_[{main.MarketID, main.QXCode}] = actual;
}

void BaseQuoteDataService::SetSnapshot(const ContractKey& key, const QuoteSnapshot& snapshot) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshots_[{key.MarketID, key.QXCode}] = snapshot;
}

BaseQuoteDataService::Counts BaseQuoteDataService::GetCounts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

void BaseQuoteDataService::ResetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_ = Counts();
}

void BaseQuoteDataService::GetStockInfo(std::shared_ptr<StockInfo>& info, const ContractKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the lookup, so a call that finds nothing counts as well.
    ++counts_.getStockInfo;
    auto found = stocks_.find({key.MarketID, key.QXCode});
    // The caller gets a new object copied from the entry and not a pointer into the map. A miss
    // clears whatever `info` held before.
    info = found == stocks_.end() ? nullptr : std::make_shared<StockInfo>(found->second);
}

void BaseQuoteDataService::QueryStockMapping(std::shared_ptr<ContractKey>& actual, int marketId,
                                             const std::wstring& qxCode, const Json::Value& params) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.queryStockMapping;
    // Cleared first, so the early return and a failed lookup both leave null.
    actual = nullptr;
    // Without a true MapSvrVStock in the parameters the call is counted but gets null, even when a
    // main contract is registered.
    if (!GetJsonBool(params, L"MapSvrVStock"))
        return;
    auto found = mainContracts_.find({marketId, qxCode});
    if (found != mainContracts_.end())
        actual = std::make_shared<ContractKey>(found->second);
}

bool BaseQuoteDataService::RequestData(const ContractKey& key, QuoteSnapshot* snapshot, int size) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.requestData;
    // The copy below takes a whole QuoteSnapshot, so a smaller buffer is refused; a larger one
    // passes. The cast keeps the comparison signed: as unsigned, a size of -1 would become a huge
    // number and pass.
    if (snapshot == nullptr || size < static_cast<int>(sizeof(QuoteSnapshot)))
        return false;
    auto found = snapshots_.find({key.MarketID, key.QXCode});
    if (found == snapshots_.end())
        return false;
    // Copied while the mutex is held, so SetSnapshot cannot change the entry halfway through.
    std::memcpy(static_cast<void*>(snapshot), &found->second, sizeof(QuoteSnapshot));
    return true;
}

// ---- OptionsDataService ------------------------------------------------------------------------------

OptionsDataService::OptionsDataService() : HostService(Interface::kOptionsDataSvcId) {}

OptionsDataService::~OptionsDataService() = default;

void OptionsDataService::AddOptionMarket(int marketId) {
    std::lock_guard<std::mutex> lock(mutex_);
    optionMarkets_.insert(marketId);
}

void OptionsDataService::SetOptionInfo(const ContractKey& option, const ContractKey& underlying) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Filed under the option's market and code, the same pair GetOptionInfo searches for.
    underlyings_[{option.MarketID, option.QXCode}] = underlying;
}

OptionsDataService::Counts OptionsDataService::GetCounts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

void OptionsDataService::ResetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_ = Counts();
}

bool OptionsDataService::IsOptionMarket(int marketId) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.isOptionMarket;
    return optionMarkets_.count(marketId) != 0;
}

void OptionsDataService::GetOptionInfo(std::shared_ptr<OptionInfo>& info, const ContractKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.getOptionInfo;
    info = nullptr;
    auto found = underlyings_.find({key.MarketID, key.QXCode});
    if (found != underlyings_.end()) {
        // Made only on a hit, so null means no underlying was set for the key. Underlying is the
        // one member filled in here.
        info = std::make_shared<OptionInfo>();
        info->Underlying = found->second;
    }
}

// ---- UniversalService --------------------------------------------------------------------------------

UniversalService::UniversalService() : HostService(Interface::kUniversalServiceId) {}

UniversalService::~UniversalService() = default;

void UniversalService::SetExiting(bool exiting) {
    exiting_ = exiting;
}

void UniversalService::ExitAtCall(std::uint64_t n) {
    // Turns a count from now into an absolute call number: after 5 calls, n = 2 stores 7, so the
    // sixth call is not affected and the seventh is the first to report exiting. Zero removes the
    // limit.
    exitAt_ = n == 0 ? 0 : calls_.load() + n;
}

bool UniversalService::IsExiting() {
    // Counted before the comparison, so the first call is number 1 and ExitAtCall(1) means the
    // very next call.
    const std::uint64_t call = ++calls_;
    const std::uint64_t exitAt = exitAt_.load();
    // Comparing with >= keeps the answer true after the chosen call, until ExitAtCall sets another
    // limit. The flag from SetExiting works independently of the count.
    return exiting_.load() || (exitAt != 0 && call >= exitAt);
}

}  // namespace Olvex::Host
