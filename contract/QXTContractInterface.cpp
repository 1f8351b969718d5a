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
#include "framework/json/MemberAccess.h"
#include "framework/json/MemberMap.h"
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
    if (!contract.isObject())
        return std::nullopt;
    // The nodes directly: members are kept in name order, so the two names come one way round.
    using Json::detail::WriterAccess;
    const Json::detail::NodeList& nodes = WriterAccess::object(contract).nodes;
    if (nodes.size() != 2)
        return std::nullopt;
    const Json::detail::ObjectNode* code = nodes[0];
    const Json::detail::ObjectNode* exchange = nodes[1];
    if (!Olvex::Contract::internal::IsName(std::wstring_view(code->name(), code->length), L"ContractCode") ||
        !Olvex::Contract::internal::IsName(std::wstring_view(exchange->name(), exchange->length),
                                           L"ExchangeCode") ||
        !code->value.isString() || !exchange->value.isString())
        return std::nullopt;
    // A string value without text is not equal to one with empty text, so it is not taken.
    std::uint32_t codeLength = 0;
    std::uint32_t exchangeLength = 0;
    const wchar_t* codeText = WriterAccess::text(code->value, &codeLength);
    const wchar_t* exchangeText = WriterAccess::text(exchange->value, &exchangeLength);
    if (codeText == nullptr || exchangeText == nullptr)
        return std::nullopt;
    return NamedTexts{std::wstring_view(exchangeText, exchangeLength),
                      std::wstring_view(codeText, codeLength)};
}

std::uint64_t QXTContractInterface::NamedTexts::Hash() const {
    using namespace Olvex::Contract::internal;
    // The exchange takes part by its length and first characters only: codes seldom repeat across
    // exchanges, and Matches compares the whole texts.
    std::uint64_t seed = kHashSeed ^ (exchange.size() * kHashStep);
    if (exchange.size() >= 2)
        seed ^= TwoChars(exchange.data()) * kHashStep;
    else if (exchange.size() == 1)
        seed ^= OneChar(exchange.data()) * kHashStep;
    return HashText(code, seed);
}

std::uint64_t QXTContractInterface::KeyEntry::HashOf(const ContractKey& key) {
    using namespace Olvex::Contract::internal;
    return HashTextNoCaseAscii(key.QXCode,
                               kHashSeed ^ (static_cast<std::uint64_t>(key.MarketID) * kHashStep));
}

bool QXTContractInterface::KeyEntry::Matches(const ContractKey& other) const {
    return key.MarketID == other.MarketID &&
           Olvex::Contract::internal::SameTextNoCaseAscii(key.QXCode, other.QXCode);
}

QXTContractInterface::NamedEntry::NamedEntry(const NamedTexts& named, const ContractKey& contractKey)
    : exchangeLength(static_cast<std::uint32_t>(named.exchange.size())), key(contractKey) {
    texts.reserve(named.exchange.size() + named.code.size());
    texts.append(named.exchange).append(named.code);
}

bool QXTContractInterface::NamedEntry::Matches(const NamedTexts& named) const {
    using Olvex::Contract::internal::SameText;
    const std::wstring_view all(texts);
    return exchangeLength == named.exchange.size() && all.size() == exchangeLength + named.code.size() &&
           SameText(all.substr(exchangeLength), named.code) &&
           SameText(all.substr(0, exchangeLength), named.exchange);
}

std::uint64_t QXTContractInterface::AccountKey::HashOfValue(const AccountId& accountId) {
    return ValueHash(accountId, 2);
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
