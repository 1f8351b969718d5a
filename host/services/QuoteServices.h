// The simulated quote side of the platform: the base quote data service
// "Olvex.Platform.Service.BaseQuoteDataSvc" (quote information, main-contract mapping, quote snapshots),
// the options data service "Olvex.Platform.Service.OptionsDataSvc" (option markets, options' underlyings)
// and the universal service "Olvex.Platform.Service.UniversalService" (whether the platform is exiting).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/QuoteRecords.h"
#include "framework/json/Value.h"
#include "framework/kernel/ContractKey.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// Contracts are known by MarketID and QXCode, compared exactly; Market and Serial take no part. Every
// operation may run on any thread. The counts say how often each operation was asked, for tests and
// benchmarks that count the platform calls of a component.
class BaseQuoteDataService final : public HostService, public Interface::BaseQuoteDataSvcI {
public:
    BaseQuoteDataService();
    ~BaseQuoteDataService() override;

    void SetStockInfo(const ContractKey& key, const StockInfo& info);
    // The actual contract that QueryStockMapping answers for a main contract.
    void SetMainContract(const ContractKey& main, const ContractKey& actual);
    // The record RequestData copies out for the key.
    void SetSnapshot(const ContractKey& key, const QuoteSnapshot& snapshot);

    struct Counts {
        std::uint64_t getStockInfo = 0;
        std::uint64_t queryStockMapping = 0;
        std::uint64_t requestData = 0;
    };
    Counts GetCounts() const;
    void ResetCounts();

    // A new copy of the key's record; empty for a key without one.
    void GetStockInfo(std::shared_ptr<StockInfo>& info, const ContractKey& key) override;
    // Answers only when `params` has "MapSvrVStock" true; empty for a key that is not a main contract.
    void QueryStockMapping(std::shared_ptr<ContractKey>& actual, int marketId, const std::wstring& qxCode,
                           const Json::Value& params) override;
    // Copies the key's record when `size` covers it; false, with the caller's record untouched, for a
    // null record, a smaller size or a key without a snapshot.
    bool RequestData(const ContractKey& key, QuoteSnapshot* snapshot, int size) override;

private:
    using Id = std::pair<int, std::wstring>;

    mutable std::mutex mutex_;
    std::map<Id, StockInfo> stocks_;
    std::map<Id, ContractKey> mainContracts_;
    std::map<Id, QuoteSnapshot> snapshots_;
    Counts counts_;
};

class OptionsDataService final : public HostService, public Interface::OptionsDataSvcI {
public:
    OptionsDataService();
    ~OptionsDataService() override;

    void AddOptionMarket(int marketId);
    void SetOptionInfo(const ContractKey& option, const ContractKey& underlying);

    struct Counts {
        std::uint64_t isOptionMarket = 0;
        std::uint64_t getOptionInfo = 0;
    };
    Counts GetCounts() const;
    void ResetCounts();

    bool IsOptionMarket(int marketId) override;
    // A new record whose Underlying is the option's underlying; empty for a key that is not an option.
    void GetOptionInfo(std::shared_ptr<OptionInfo>& info, const ContractKey& key) override;

private:
    using Id = std::pair<int, std::wstring>;

    mutable std::mutex mutex_;
    std::set<int> optionMarkets_;
    std::map<Id, ContractKey> underlyings_;
    Counts counts_;
};

// False until the host says the platform is exiting, or until a set number of questions has been asked.
class UniversalService final : public HostService, public Interface::UniversalServiceI {
public:
    UniversalService();
    ~UniversalService() override;

    void SetExiting(bool exiting);
    // IsExiting answers true from its n-th call on (counting from 1, from now); 0 takes the limit away.
    void ExitAtCall(std::uint64_t n);
    std::uint64_t IsExitingCount() const { return calls_.load(); }

    bool IsExiting() override;

private:
    std::atomic<bool> exiting_{false};
    std::atomic<std::uint64_t> calls_{0};
    std::atomic<std::uint64_t> exitAt_{0};
};

}  // namespace Olvex::Host
