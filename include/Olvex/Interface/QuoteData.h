// The platform's quote and option data services.
#pragma once

#include <memory>

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// "Olvex.Platform.Service.BaseQuoteDataSvc".
class OLVEX_API BaseQuoteDataSvcI : public virtual Utility::Shared {
public:
    ~BaseQuoteDataSvcI() override = default;

    // Empty when the service does not know the key.
    virtual void GetStockInfo(std::shared_ptr<StockInfo>& info, const ContractKey& key) = 0;
    // The actual contract behind a main contract, or empty. `params` {"MapSvrVStock": true}.
    virtual void QueryStockMapping(std::shared_ptr<ContractKey>& actual, int marketId,
                                   const std::wstring& qxCode, const Json::Value& params) = 0;
    // Fills the caller's snapshot of `size` bytes in one piece; true when it was filled (callers do not
    // rely on the answer).
    virtual bool RequestData(const ContractKey& key, QuoteSnapshot* snapshot, int size) = 0;
};

// "Olvex.Platform.Service.OptionsDataSvc".
class OLVEX_API OptionsDataSvcI : public virtual Utility::Shared {
public:
    ~OptionsDataSvcI() override = default;

    virtual bool IsOptionMarket(int marketId) = 0;
    // The option's record, whose first member is the key of its underlying contract; empty when unknown.
    virtual void GetOptionInfo(std::shared_ptr<OptionInfo>& info, const ContractKey& key) = 0;
};

}  // namespace Olvex::Interface
