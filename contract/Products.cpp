// Products and option series: product letters and names, the product-name cache, copies of the account's
// tables, the first contract of a product, the DCE product texts and the price-type split.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/QuoteData.h"
#include "contract/CodePatterns.h"
#include "contract/QXTContractInterface.h"
#include "contract/internal/Members.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Contract::internal::MemberText;
using Olvex::Contract::internal::RecordAccountId;
using Olvex::Contract::internal::RecordAccountIdRef;
using Olvex::Contract::internal::StartsWithNoCaseAscii;
using Olvex::Interface::FIELD_CONTRACT_CODE;
using Olvex::Interface::FIELD_EXCHANGE_CODE;
using Olvex::Interface::FIELD_QUOTE_64;
using Olvex::Utility::Handle;

namespace {

// This text does three jobs: it is the key of the option half of productNames_, the ending of
// option product names such as "m期权", and the mark by which ContainsOptionKind tells an option
// product in a table. A change reaches all three.
constexpr wchar_t kOptionKind[] = L"期权";
constexpr wchar_t kFuturesKind[] = L"期货";
constexpr wchar_t kExchangeComboName[] = L"交易所组合";
// Letters and blanks together fill this width: "cu" gets four blanks, "m" gets five.
// GetProductName builds names with it and GetFirstContractOfProduct builds search keys with it, so
// the two must keep using the same value.
constexpr int kProductNameWidth = 6;
// A filler longer than any product name needs; a caller's larger width gets this many blanks.
constexpr std::int64_t kMaxFiller = 256;

// Only the ASCII digits count. Full-width digits are ordinary characters here, so "cu２３" has no
// digit at all.
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The characters before the first digit, looking from the second character on.
std::wstring ProductLetters(std::wstring_view code) {
    // Starting at index 1 means a leading digit is taken as a letter: "2305" stops at the '3' and
    // gives "2". An empty code skips the loop.
    for (std::size_t i = 1; i < code.size(); ++i) {
        if (IsDigit(code[i]))
            return std::wstring(code.substr(0, i));
    }
    // A code with no digit after its first character gives an empty string, not the code itself:
    // "cu" has no product letters.
    return std::wstring();
}

// The blanks that the format "%<n>s" gives a single blank: n of them for n >= 1, one for 0 and -1, and
// |n| for n <= -2 (left-justified).
std::wstring Filler(int width, std::size_t lettersLength) {
    // The subtraction is done in 64 bits because a width of INT_MIN minus the letter count, and
    // the negation below, would overflow an int.
    std::int64_t n = std::int64_t(width) - std::int64_t(lettersLength);
    if (n < 0)
        n = -n;
    // The lower bound keeps at least one blank between letters and name. With two letters, width 2
    // gives 0 and is raised to 1, while width 0 gives -2 and so two blanks.
    n = std::clamp<std::int64_t>(n, 1, kMaxFiller);
    return std::wstring(static_cast<std::size_t>(n), L' ');
}

// The code up to (not including) its second '+', or the whole code.
std::wstring UpToSecondPlus(std::wstring_view code) {
    const std::size_t first = code.find(L'+');
    // With no '+' or just one, second is npos and substr takes everything, so "x+y" stays whole
    // while "x+y+z" is cut to "x+y".
    const std::size_t second = first == std::wstring_view::npos ? first : code.find(L'+', first + 1);
    return std::wstring(code.substr(0, second));
}

bool ContainsOptionKind(const std::wstring& name) {
    return name.find(kOptionKind) != std::wstring::npos;
}

}  // namespace

// The table is copied while the lock is held, so the caller can read the result after a later load
// has changed the member. An account without a table gives an empty one, and find adds no entry
// for it.
QXTContractInterface::CodeTable QXTContractInterface::GetOptionSeriesTable(const Json::Value& accountRecord) {
    CRecursiveLockGuard guard(tableLock_);
    auto found = optionSeries_.find(RecordAccountId(accountRecord));
    return found == optionSeries_.end() ? CodeTable() : found->second;
}

QXTContractInterface::CodeTable QXTContractInterface::GetProductTable(const Json::Value& accountRecord) {
    CRecursiveLockGuard guard(tableLock_);
    auto found = products_.find(RecordAccountId(accountRecord));
    return found == products_.end() ? CodeTable() : found->second;
}

QXTContractInterface::TextTable QXTContractInterface::GetProductTypeTable(const Json::Value& accountRecord) {
    CRecursiveLockGuard guard(tableLock_);
    auto found = productTypes_.find(RecordAccountId(accountRecord));
    return found == productTypes_.end() ? TextTable() : found->second;
}

// Texts are nested by account, then kind, then key. A miss at any level returns an empty string,
// which a caller cannot tell from a stored empty text.
std::wstring QXTContractInterface::LookupAccountText(const Json::Value& accountId, int kind,
                                                     const std::wstring& key) {
    CRecursiveLockGuard guard(tableLock_);
    auto account = productTexts_.find(accountId);
    if (account == productTexts_.end())
        return std::wstring();
    auto texts = account->second.find(kind);
    if (texts == account->second.end())
        return std::wstring();
    auto found = texts->second.find(key);
    return found == texts->second.end() ? std::wstring() : found->second;
}

// The name is taken by value because its trailing digits are stripped in place: "沪铜2305" becomes
// "沪铜", "2305" becomes empty, and "沪铜2305a" is kept since it does not end in a digit.
std::wstring QXTContractInterface::BuildProductKey(const std::wstring& code, std::wstring name, int width) {
    const std::wstring letters = ProductLetters(code);
    while (!name.empty() && IsDigit(name.back()))
        name.pop_back();
    return letters + Filler(width, letters.size()) + name;
}

std::wstring QXTContractInterface::GetProductCode(const std::wstring& code) {
    return ProductLetters(code);
}

std::wstring QXTContractInterface::GetOptionSeries(const std::wstring& code) {
    return std::wstring(Olvex::Contract::SearchOptionSeries(code));
}

// The answer for an option depends on earlier calls: "m2409-C-3000" gives "m" until GetProductName
// has cached "m期权", and "m期权" from then on. A code that is no option, future or plus combination
// gives an empty string.
std::wstring QXTContractInterface::GetProductIdentifier(const std::wstring& code) {
    CRecursiveLockGuard guard(tableLock_);
    Json::Value contract(Json::objectValue);
    contract[FIELD_CONTRACT_CODE] = code;
    if (IsOptionContract(contract)) {
        const std::wstring letters = ProductLetters(code);
        const std::wstring optionKey = letters + kOptionKind;
        // The index operator creates the option half of the cache if it is not there yet, so this
        // lookup can write to the member and needs the lock.
        const auto& names = productNames_[kOptionKind];
        return names.count(optionKey) != 0 ? optionKey : letters;
    }
    if (IsFuturesContract(contract))
        return ProductLetters(code);
    if (IsPlusComboContract(contract))
        return UpToSecondPlus(code);
    return std::wstring();
}

// The result does not say whether name was set. It is true for a cached name or a plus
// combination, but false when a name has just been built and for an exchange combination. On the
// other false paths name keeps the caller's value.
bool QXTContractInterface::GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                                          std::wstring& name) {
    // Held from the cache search to the emplace, so no other thread can fill the same product in
    // between.
    CRecursiveLockGuard guard(tableLock_);
    const std::wstring_view code = MemberText(contract, FIELD_CONTRACT_CODE);
    const bool isOption = IsOptionContract(contract);
    if (isOption || IsFuturesContract(contract)) {
        const std::wstring letters = ProductLetters(code);
        const std::wstring cacheKey = isOption ? letters + kOptionKind : letters;
        auto& cache = productNames_[isOption ? kOptionKind : kFuturesKind];
        if (auto found = cache.find(cacheKey); found != cache.end()) {
            name = found->second;
            return true;
        }
        Json::Value named(Json::objectValue);
        named[L"ExchangeCode"] = std::wstring(MemberText(contract, FIELD_EXCHANGE_CODE));
        named[L"ContractCode"] = std::wstring(code);
        const ContractKey key = ContractToKey(accountRecordOrId, named);
        // No key was found for the contract. Nothing is cached, so a later call tries again.
        if (key.MarketID < 0)
            return false;
        // For a future, the record's own text stands only when there is no quote service;
        // otherwise the service's name replaces it below.
        std::wstring display = isOption ? cacheKey : std::wstring(MemberText(contract, FIELD_QUOTE_64));
        if (Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc()) {
            std::shared_ptr<StockInfo> info;
            quotes->GetStockInfo(info, key);
            // This check applies to options too, although their display text does not come from
            // the quote info.
            if (!info)
                return false;
            if (!isOption)
                display = info->Name;
        }
        name = BuildProductKey(std::wstring(code), display, kProductNameWidth);
        // The entry is per product, so after "cu2305" has filled it, "cu2309" is answered from the
        // cache with true.
        cache.emplace(cacheKey, name);
        return false;
    }
    if (IsComboContract(contract)) {
        name = kExchangeComboName;
        return false;
    }
    if (IsPlusComboContract(contract)) {
        name = UpToSecondPlus(code);
        return true;
    }
    return false;
}

// The three outputs are written only on a match; for any other code they keep the caller's values.
// Code '9', for example, gives '3', '1', '1'. The two JSON arguments are not read.
bool QXTContractInterface::SplitPriceTypeCode(const wchar_t& code, wchar_t& first, wchar_t& second,
                                              wchar_t& third, const Json::Value&, const Json::Value&) {
    struct Split {
        wchar_t code, first, second, third;
    };
    static constexpr Split kSplits[] = {
        {L'9', L'3', L'1', L'1'},
        {L'a', L'3', L'3', L'1'},
        {L'b', L'G', L'1', L'1'},
        {L'c', L'G', L'3', L'1'},
    };
    for (const Split& split : kSplits) {
        if (split.code == code) {
            first = split.first;
            second = split.second;
            third = split.third;
            return true;
        }
    }
    return false;
}

namespace {

using CodeTable = Olvex::Interface::QXTContractI::CodeTable;

// The first contract of the product named `key` in `products` (or of the first product whose name begins
// with it and whose kind is the code's), else `result`. An option product's first series goes through the
// option-series table that `seriesTable` gives (null: none), asked only when needed.
template <class SeriesTable>
std::wstring FirstOfProduct(const CodeTable& products, SeriesTable&& seriesTable, const std::wstring& key,
                            bool isOption, std::wstring result) {
    // The list must not be empty, which both uses below check first. For an option product the
    // list holds series, so "m2409-C" is looked up once more to reach a contract. If that series
    // is missing or empty, the series code itself is returned.
    auto firstOf = [&](const std::wstring& productName, const std::vector<std::wstring>& list) {
        if (ContainsOptionKind(productName)) {
            if (const CodeTable* series = seriesTable()) {
                auto found = series->find(list.front());
                if (found != series->end() && !found->second.empty())
                    return found->second.front();
            }
        }
        return list.front();
    };
    // An exact match ends the search even when its list is empty; the fallback is returned then
    // and no similar product is tried.
    if (auto found = products.find(key); found != products.end()) {
        if (!found->second.empty())
            result = firstOf(found->first, found->second);
        return result;
    }
    for (const auto& [productName, list] : products) {
        if (list.empty() || !StartsWithNoCaseAscii(productName, key))
            continue;
        // The futures key, "m" and five blanks, also begins the option product's name "m     m期权".
        // Comparing the kind keeps a futures code from getting an option.
        if (ContainsOptionKind(productName) == isOption)
            return firstOf(productName, list);
    }
    return result;
}

}  // namespace

std::wstring QXTContractInterface::GetFirstContractOfProduct(const Json::Value& accountRecord,
                                                             const std::wstring& code) {
    const bool isOption = IsOptionCode(code);
    const std::wstring letters = ProductLetters(code);
    // This has the layout of BuildProductKey. For a future it stops after the blanks and so
    // matches as a prefix; for an option it is the full name, "m     m期权".
    std::wstring key = letters + Filler(kProductNameWidth, letters.size());
    if (isOption)
        key += letters + kOptionKind;

    if (!NothingReplaced()) {
        // Through the table operations, which may be replaced.
        std::optional<CodeTable> series;
        // The copy is made on the first request and kept in series, which outlives the search, so
        // the returned pointer stays valid.
        auto seriesTable = [&]() -> const CodeTable* {
            if (!series)
                series = GetOptionSeriesTable(accountRecord);
            return &*series;
        };
        return FirstOfProduct(GetProductTable(accountRecord), seriesTable, key, isOption, code);
    }
    // In place under the table lock, which no platform call interrupts; copies of the tables would cost
    // far more than the lookup. Both tables are of one load.
    CRecursiveLockGuard guard(tableLock_);
    const Json::Value& accountId = RecordAccountIdRef(accountRecord);
    auto products = products_.find(accountId);
    if (products == products_.end())
        return code;
    // A missing series table is passed on as null, and the search then returns the series code
    // instead of failing.
    auto series = optionSeries_.find(accountId);
    const CodeTable* seriesOfAccount = series == optionSeries_.end() ? nullptr : &series->second;
    return FirstOfProduct(
        products->second, [seriesOfAccount] { return seriesOfAccount; }, key, isOption, code);
}
