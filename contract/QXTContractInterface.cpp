// The contract service object: construction, the key order of its caches, and the quote pass-through.
#include "contract/QXTContractInterface.h"

#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Utility::Handle;

namespace {

// The quote service fills this many bytes of the caller's snapshot.
constexpr int kQuoteSnapshotSize = 960;
static_assert(sizeof(QuoteSnapshot) == kQuoteSnapshotSize);

}  // namespace

QXTContractInterface::QXTContractInterface()
    : Olvex::Kernel::ServiceInterface(Olvex::Interface::kQXTContractServiceId,
                                      Olvex::Interface::kQXTContractServiceVersion) {}

QXTContractInterface::~QXTContractInterface() = default;

bool QXTContractInterface::KeyLess::operator()(const ContractKey& a, const ContractKey& b) const {
    if (a.MarketID != b.MarketID)
        return a.MarketID < b.MarketID;
    return Olvex::Utility::CompareNoCaseAscii(a.QXCode, b.QXCode) < 0;
}

std::shared_ptr<StockInfo> QXTContractInterface::GetQuoteInfo(const ContractKey& key) {
    std::shared_ptr<StockInfo> info;
    if (Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc())
        quotes->GetStockInfo(info, key);
    return info;
}

bool QXTContractInterface::GetQuoteSnapshot(const ContractKey& key, QuoteSnapshot* snapshot) {
    Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc();
    if (!quotes || snapshot == nullptr)
        return false;
    return quotes->RequestData(key, snapshot, kQuoteSnapshotSize);
}
