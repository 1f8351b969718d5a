// The per-account contract load: the product, product-type, option-series and code tables, the DCE
// product texts, the default rows of the settings table "期货交易常用参数设置", and the message pump that
// keeps the calling thread's windows alive meanwhile.
#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/StringUtil.h"
#include "contract/QXTContractInterface.h"
#include "contract/internal/Members.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/Window.h"

using Olvex::Contract::internal::MemberText;
using Olvex::Contract::internal::ToLowerAscii;
using Olvex::Interface::FIELD_364;
using Olvex::Interface::FIELD_CONTRACT_CODE;
using Olvex::Utility::Handle;
using Olvex::Utility::ToUpperAscii;

namespace {

// ReadSection, HasItem and WriteSection below all get this name, so the rows looked up and the
// table written back belong to one section.
constexpr wchar_t kSettingsTable[] = L"期货交易常用参数设置";
constexpr wchar_t kOptionKind[] = L"期权";
constexpr wchar_t kOtherHead[] = L"其他";
constexpr wchar_t kCategoryMember[] = L"合约类别";
// The code is padded to this width in the product texts: m, three blanks, 豆粕. The names in the
// product tables pad it to six.
constexpr int kProductTextWidth = 4;

using RowPairs = std::vector<std::pair<std::wstring, std::wstring>>;

bool ContainsOptionKind(const std::wstring& name) {
    return name.find(kOptionKind) != std::wstring::npos;
}

// The text after the last blank (the whole name without one).
std::wstring Tail(const std::wstring& name) {
    // Searching from the end skips padding of any width: cu, four blanks, 沪铜 gives 沪铜. A name that
    // ends in a blank gives an empty text.
    const std::size_t blank = name.rfind(L' ');
    return blank == std::wstring::npos ? name : name.substr(blank + 1);
}

// The row pair of a product name, appended to the option or the futures rows.
void AddRowPair(const std::wstring& name, RowPairs& optionRows, RowPairs& futuresRows) {
    // An option row uses the tail as its key too. Its head m is also the head of the futures
    // product, so the two would otherwise share one row.
    if (ContainsOptionKind(name)) {
        const std::wstring tail = Tail(name);
        optionRows.emplace_back(tail, tail);
        return;
    }
    // The head ends at the first blank and the tail starts after the last, so the padding is in
    // neither: key cu, category 沪铜.
    const std::size_t blank = name.find(L' ');
    const std::wstring head = blank == std::wstring::npos ? name : name.substr(0, blank);
    // A name such as 其他 a+b stays in the product tables but gets no settings row.
    if (head == kOtherHead)
        return;
    if (blank == std::wstring::npos)
        futuresRows.emplace_back(name, name);
    else
        futuresRows.emplace_back(head, Tail(name));
}

// Letter case is ignored, so the product key sp matches too, and its new row gets no 买 and 卖
// parts.
bool IsSpreadRowKey(const std::wstring& key) {
    using Olvex::Utility::CompareNoCaseAscii;
    return CompareNoCaseAscii(key, L"SP") == 0 || CompareNoCaseAscii(key, L"SPC") == 0 ||
           CompareNoCaseAscii(key, L"SPD") == 0;
}

Json::Value SideDefaults() {
    Json::Value side(Json::objectValue);
    side[L"止盈价位"] = 0;
    side[L"回落"] = 0;
    side[L"止损价位"] = 0;
    side[L"浮动"] = 0;
    return side;
}

// Expects the null value that table[key] has just made; the first assignment turns it into an
// object. The caller adds the category, since existing rows get that as well.
void SeedRow(Json::Value& row, const std::wstring& key) {
    row[L"变动量"] = 1;
    row[L"默认开仓手数"] = 1;
    row[L"默认平仓手数"] = 0;
    if (!IsSpreadRowKey(key)) {
        row[L"买"] = SideDefaults();
        row[L"卖"] = SideDefaults();
    }
}

}  // namespace

// Rebuilds the account's tables in a fixed order: contract codes and products, sorting, product
// texts, settings rows, then the reset of the mappings. The lock is recursive because the message
// pump and the service calls can bring this thread back in here while it is held. An inner load of
// the same account runs to its end first, and the outer one must then stop without touching the
// result.
void QXTContractInterface::LoadAccountContracts(const Json::Value& accountId) {
    CRecursiveLockGuard guard(tableLock_);
    Handle<Olvex::Interface::UniversalServiceI> universal = Olvex::Kernel::GetUniversalService();
    if (!universal)
        return;
    // Stepping the number makes a load of this account further up the stack out of date: it holds
    // 1, the inner load sets 2, and its next Superseded check ends it. This comes after the
    // service test, so a load without the service changes nothing.
    const std::uint64_t generation = ++loadGenerations_[accountId];
    codes_.erase(accountId);
    // IsExiting is asked first because it is a service call that may itself run another load;
    // Superseded then notices that.
    if (universal->IsExiting() || Superseded(accountId, generation))
        return;
    Json::Value contracts = GetContracts(accountId, Json::Value());
    if (universal->IsExiting() || Superseded(accountId, generation))
        return;
    // These four go only once the contract list has arrived and the second check has passed. A
    // load that ends earlier leaves them as they were, with just the code table gone.
    productTypes_.erase(accountId);
    products_.erase(accountId);
    optionSeries_.erase(accountId);
    productTexts_.erase(accountId);
    if (!LoadTables(accountId, contracts, generation, *universal))
        return;

    // The product texts are built from the front of these lists, so sorting has to come before
    // LoadProductTexts: cu2309, cu2305 becomes cu2305, cu2309.
    for (auto& [name, list] : products_[accountId])
        std::sort(list.begin(), list.end());
    for (auto& [series, list] : optionSeries_[accountId])
        std::sort(list.begin(), list.end());

    if (!LoadProductTexts(accountId, generation))
        return;

    RowPairs optionRows;
    RowPairs futuresRows;
    for (const auto& [name, type] : productTypes_[accountId])
        AddRowPair(name, optionRows, futuresRows);
    // Futures rows come last, so if an option row has the same key, the futures category is the
    // one that stays.
    optionRows.insert(optionRows.end(), futuresRows.begin(), futuresRows.end());
    if (!SeedSettingsRows(optionRows, accountId, generation))
        return;
    // Reached only by a load that is still the latest and was not ended by a shutdown; one that
    // ended early leaves the cached mappings alone.
    ResetContractMappings(accountId);
}

// An account without a number counts as superseded too. The lookup uses find so that asking does
// not create an entry.
bool QXTContractInterface::Superseded(const AccountId& accountId, std::uint64_t generation) {
    auto found = loadGenerations_.find(accountId);
    return found == loadGenerations_.end() || found->second != generation;
}

// False means that a newer load or the shutdown ended the walk, and what was entered so far stays
// in the tables. A list that is neither array nor object is no failure: the tables just stay
// empty.
bool QXTContractInterface::LoadTables(const AccountId& accountId, Json::Value& contracts,
                                      std::uint64_t generation,
                                      Olvex::Interface::UniversalServiceI& universal) {
    if (!contracts.isArray() && !contracts.isObject())
        return true;
    codes_[accountId].reserve(contracts.size());
    // `contracts` is this load's own copy; the tables are looked up again after every platform call.
    for (Json::Value& contract : contracts) {
        // The pump runs before the checks, so a load started by one of its messages is noticed
        // before this contract is entered.
        PumpWaitingMessages();
        // Superseded is asked again after IsExiting, because that call too may have let another
        // load run.
        if (Superseded(accountId, generation) || universal.IsExiting() || Superseded(accountId, generation))
            return false;
        const std::wstring code(MemberText(contract, FIELD_CONTRACT_CODE));
        std::wstring name;
        GetProductName(accountId, contract, name);
        if (Superseded(accountId, generation))
            return false;
        if (!name.empty()) {
            // try_emplace leaves an existing type alone: once the first option of a product has
            // set 3, its later contracts do not put it back to 2.
            productTypes_[accountId].try_emplace(name, L"2");
            const std::wstring optionSeries =
                ContainsOptionKind(name) ? GetOptionSeries(code) : std::wstring();
            // The reference is taken after this contract's service calls and used only up to the
            // end of the block. Held across such a call, it could point into a table that an inner
            // load has replaced.
            CodeList& list = products_[accountId][name];
            if (!optionSeries.empty()) {
                productTypes_[accountId][name] = L"3";
                // m2409-C-3100 and m2409-C-3000 both give the series m2409-C, which is listed
                // once; the full codes go into the series table.
                if (std::find(list.begin(), list.end(), optionSeries) == list.end())
                    list.push_back(optionSeries);
                optionSeries_[accountId][optionSeries].push_back(code);
            } else {
                list.push_back(code);
            }
        }
        // The upper-case key lets a code be found in any ASCII letter case. Contracts without a
        // product name are entered as well. The move empties the contract, so it has to be the
        // last use.
        codes_[accountId][ToUpperAscii(code)] = std::move(contract);
    }
    return true;
}

namespace {

template <class Table>
Table CopyOf(const std::map<Json::Value, Table>& tables, const Json::Value& accountId) {
    auto found = tables.find(accountId);
    return found == tables.end() ? Table() : found->second;
}

}  // namespace

// Kind 0 holds the texts of option products, kind 1 those of the others, both for DCE contracts
// only. Without either service the load goes on with no texts; false is returned only for a
// superseded load.
bool QXTContractInterface::LoadProductTexts(const AccountId& accountId, std::uint64_t generation) {
    Handle<Olvex::Interface::OptionsDataSvcI> options = Olvex::Kernel::GetOptionsDataSvc();
    Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc();
    if (!options || !quotes)
        return true;
    // The walk goes over copies: the platform calls below may run a load of this account that replaces
    // the tables. After each such call the walk ends when that happened.
    const TextTable types = CopyOf(productTypes_, accountId);
    const CodeTable products = CopyOf(products_, accountId);
    const CodeTable series = CopyOf(optionSeries_, accountId);
    Json::Value record(Json::objectValue);
    record[L"EAccountID"] = accountId;

    auto stockOf = [&](const ContractKey& key) {
        std::shared_ptr<StockInfo> stock;
        quotes->GetStockInfo(stock, key);
        return stock;
    };
    // The table is looked up anew for each text, as no reference would survive a reload. emplace
    // keeps the first text of a key, so m2501 does not replace what m2409 gave for m.
    auto addText = [&](int kind, const std::wstring& key, std::wstring text)
                       REQUIRES(tableLock_) { productTexts_[accountId][kind].emplace(key, std::move(text)); };

    for (const auto& [name, type] : types) {
        auto product = products.find(name);
        if (product == products.end() || product->second.empty())
            continue;
        const CodeList& codes = product->second;
        // The first entry tells the two sorts of product apart: an option product lists series
        // names such as m2409-C, which the series table knows, while cu2305 is not found there.
        auto firstSeries = series.find(codes.front());
        if (firstSeries != series.end() && !firstSeries->second.empty()) {
            // The first contract of the first series decides for the whole product whether it is
            // DCE, and it also supplies the key of the text.
            const Json::Value first = GetCachedContract(record, firstSeries->second.front());
            const Json::Value firstNamed = NumericToNamedContract(first);
            if (firstNamed.isNull() || !IsDCEContract(firstNamed))
                continue;
            const std::wstring textKey(MemberText(first, FIELD_364));
            std::set<std::wstring> seenUnderlyings;
            for (const std::wstring& seriesName : codes) {
                auto optionCodes = series.find(seriesName);
                if (optionCodes == series.end())
                    continue;
                for (const std::wstring& optionCode : optionCodes->second) {
                    const Json::Value option = GetCachedContract(record, optionCode);
                    if (option.isNull())
                        continue;
                    const ContractKey key = ContractToKey(accountId, NumericToNamedContract(option));
                    if (Superseded(accountId, generation))
                        return false;
                    if (key.MarketID < 0)
                        continue;
                    std::shared_ptr<OptionInfo> info;
                    options->GetOptionInfo(info, key);
                    if (Superseded(accountId, generation))
                        return false;
                    if (!info)
                        continue;
                    const std::shared_ptr<StockInfo> stock = stockOf(info->Underlying);
                    if (Superseded(accountId, generation))
                        return false;
                    if (!stock)
                        continue;
                    const Json::Value underlying = KeyToContract(record, info->Underlying);
                    if (Superseded(accountId, generation))
                        return false;
                    if (underlying.isNull())
                        continue;
                    // The set spans all series of the product: m2409-C-3000 enters m2409, and the
                    // other options on m2409, calls and puts, are skipped from here.
                    if (!seenUnderlyings.emplace(MemberText(underlying, FIELD_CONTRACT_CODE)).second)
                        continue;
                    addText(0, textKey,
                            BuildProductKey(optionCodes->second.front(), GetProductCode(stock->Name),
                                            kProductTextWidth) +
                                kOptionKind);
                }
            }
            // Without this, the loop below would look up the series names as contract codes.
            continue;
        }
        for (const std::wstring& code : codes) {
            const Json::Value contract = GetCachedContract(record, code);
            const Json::Value named = NumericToNamedContract(contract);
            if (named.isNull() || !IsDCEContract(named))
                continue;
            const ContractKey key = ContractToKey(record, named);
            if (Superseded(accountId, generation))
                return false;
            const std::shared_ptr<StockInfo> stock = stockOf(key);
            if (Superseded(accountId, generation))
                return false;
            if (!stock)
                continue;
            addText(1, std::wstring(MemberText(contract, FIELD_364)),
                    BuildProductKey(codes.front(), stock->Name, kProductTextWidth));
        }
    }
    return true;
}

bool QXTContractInterface::SeedSettingsRows(const std::vector<std::pair<std::wstring, std::wstring>>& rows,
                                            const AccountId& accountId, std::uint64_t generation) {
    Handle<Olvex::Interface::QXTConfigI> config = Olvex::Kernel::GetQXTConfigService();
    if (!config)
        return true;
    Json::Value table;
    // After a failed read the table is null. Any row that HasItem then finds is missing from it,
    // which clears complete and prevents the write.
    if (!config->ReadSection(kSettingsTable, table, 1))
        table = Json::Value();
    // A later load wrote the rows already; this table may be older than what it wrote.
    if (Superseded(accountId, generation))
        return false;
    // A table of another kind cannot take rows; it stays as the user left it.
    if (!table.isNull() && !table.isObject())
        return true;
    // False once a row that the service has is missing from what it gave us: writing back would lose it.
    bool complete = true;
    for (const auto& [key, text] : rows) {
        // The service is asked, not the table just read, and it returns the spelling in use: a row
        // stored as CU is updated as CU, with no second row cu.
        const std::optional<std::wstring> existing = FindSettingsRow(key, *config);
        if (Superseded(accountId, generation))
            return false;
        if (!existing) {
            Json::Value& row = table[key];
            SeedRow(row, key);
            row[kCategoryMember] = text;
            continue;
        }
        if (!table.isMember(*existing)) {
            complete = false;
            continue;
        }
        Json::Value& row = table[*existing];
        if (row.isObject())
            row[kCategoryMember] = text;
    }
    // The whole table is written at once, and not at all when it has no rows, so an account
    // without products creates no empty section.
    if (complete && table.isObject() && !table.empty())
        config->WriteSection(kSettingsTable, table);
    // WriteSection may run another load as well; that one has then reset the mappings itself.
    return !Superseded(accountId, generation);
}

std::optional<std::wstring> QXTContractInterface::FindSettingsRow(const std::wstring& rowKey,
                                                                  Olvex::Interface::QXTConfigI& config) {
    // The row IF is found on the second try, after if. A row stored in mixed case, such as Zn, is
    // not found by either try.
    std::wstring lower = ToLowerAscii(rowKey);
    if (config.HasItem({kSettingsTable, lower}))
        return lower;
    std::wstring upper = ToUpperAscii(rowKey);
    if (config.HasItem({kSettingsTable, upper}))
        return upper;
    return std::nullopt;
}

bool QXTContractInterface::HasSettingsRow(const std::wstring& rowKey,
                                          Handle<Olvex::Interface::QXTConfigI> config) {
    return config && FindSettingsRow(rowKey, *config).has_value();
}

// Takes the messages of all windows of the calling thread until none is left. The result is 1 on
// both ways out, so it does not tell whether a quit request was met.
int QXTContractInterface::PumpWaitingMessages() {
    MSG msg;
    while (Olvex::Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The request is posted again with exit code 0, whatever code it carried. The return has
        // to follow at once, or the loop would take its own request out again without end.
        if (msg.message == WM_QUIT) {
            // The thread's own loop must still see the request.
            Olvex::Port::PostQuitMessage(0);
            return 1;
        }
        // These two are taken from the queue and lost, so a window is not closed by them in the
        // middle of a load.
        if (msg.message == WM_DESTROY || msg.message == WM_CLOSE)
            continue;
        Olvex::Port::TranslateMessage(&msg);
        Olvex::Port::DispatchMessageW(&msg);
    }
    return 1;
}
