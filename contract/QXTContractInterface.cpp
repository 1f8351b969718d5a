// The contract service object: construction, the key order of its caches, and the quote pass-through.
#include "contract/QXTContractInterface.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>

#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "contract/internal/Members.h"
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

std::size_t QXTContractInterface::KeyHash::operator()(const ContractKey& key) const {
    return Olvex::Contract::internal::HashNoCaseAscii(key.QXCode) ^
           (std::hash<int>()(key.MarketID) * 0x9E3779B97F4A7C15ull);
}

bool QXTContractInterface::KeyEqual::operator()(const ContractKey& a, const ContractKey& b) const {
    return a.MarketID == b.MarketID && Olvex::Contract::internal::EqualNoCaseAscii(a.QXCode, b.QXCode);
}

namespace {

constexpr std::size_t kMix = 0x9E3779B97F4A7C15ull;

// Kind and content of a value; containers below `depth` levels give their kind and size only. Values that
// compare() calls equal hash alike: the same kinds, texts, numbers and member names in the same order.
std::size_t ValueHash(const Json::Value& value, int depth) {
    std::size_t hash = std::size_t(value.type()) * kMix;
    switch (value.type()) {
        case Json::stringValue:
            return hash ^ std::hash<std::wstring_view>()(Olvex::Contract::internal::TextOf(value));
        case Json::intValue:
            return hash ^ std::hash<Json::Int64>()(value.asInt64());
        case Json::uintValue:
            return hash ^ std::hash<Json::UInt64>()(value.asUInt64());
        case Json::realValue: {
            const double real = value.asDouble();
            // 0.0 and -0.0 are equal and hash alike; a NaN gives the kind alone.
            return std::isnan(real) ? hash : hash ^ std::hash<double>()(real == 0 ? 0.0 : real);
        }
        case Json::booleanValue:
            return hash ^ std::size_t(value.asBool());
        case Json::arrayValue:
        case Json::objectValue:
            break;
        default:
            return hash;
    }
    hash ^= value.size();
    if (depth <= 0)
        return hash;
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
        hash = (hash ^ ValueHash(*entry, depth - 1)) * kMix;
        const wchar_t* nameEnd = nullptr;
        if (const wchar_t* name = entry.memberName(&nameEnd))
            hash ^= std::hash<std::wstring_view>()(std::wstring_view(name, std::size_t(nameEnd - name)));
        else
            hash ^= std::size_t(entry.index());
    }
    return hash;
}

}  // namespace

std::size_t QXTContractInterface::ContractHash::operator()(const Json::Value& contract) const {
    // Two levels: a contract's members and what they hold directly.
    return ValueHash(contract, 2);
}

std::optional<QXTContractInterface::NamedTexts> QXTContractInterface::NamedTexts::Of(
    const Json::Value& contract) {
    if (!contract.isObject() || contract.size() != 2)
        return std::nullopt;
    const Json::Value* exchange = Olvex::Contract::internal::FindMember(contract, L"ExchangeCode");
    const Json::Value* code = Olvex::Contract::internal::FindMember(contract, L"ContractCode");
    const wchar_t* exchangeBegin = nullptr;
    const wchar_t* exchangeEnd = nullptr;
    const wchar_t* codeBegin = nullptr;
    const wchar_t* codeEnd = nullptr;
    // A string value without text is not equal to one with empty text, so it is not taken.
    if (exchange == nullptr || code == nullptr || !exchange->getString(&exchangeBegin, &exchangeEnd) ||
        !code->getString(&codeBegin, &codeEnd))
        return std::nullopt;
    return NamedTexts{std::wstring_view(exchangeBegin, std::size_t(exchangeEnd - exchangeBegin)),
                      std::wstring_view(codeBegin, std::size_t(codeEnd - codeBegin))};
}

QXTContractInterface::NamedTexts QXTContractInterface::NamedTexts::Of(const std::wstring& stored) {
    const std::wstring_view all(stored);
    const std::size_t length = std::size_t(static_cast<std::uint32_t>(all.front()));
    return NamedTexts{all.substr(1, length), all.substr(1 + length)};
}

std::wstring QXTContractInterface::NamedTexts::Stored() const {
    std::wstring stored;
    stored.reserve(1 + exchange.size() + code.size());
    stored.push_back(static_cast<wchar_t>(exchange.size()));
    stored.append(exchange);
    stored.append(code);
    return stored;
}

std::size_t QXTContractInterface::NamedHash::operator()(const NamedTexts& texts) const {
    const std::hash<std::wstring_view> hash;
    return hash(texts.exchange) * 31 + hash(texts.code);
}

bool QXTContractInterface::NamedEqual::operator()(const NamedTexts& a, const std::wstring& b) const {
    const NamedTexts stored = NamedTexts::Of(b);
    return a.code == stored.code && a.exchange == stored.exchange;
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
