// QXTContractInterface, the contract service "Olvex.Platform.Service.QXTContract": every operation of
// QXTContractI, the per-account tables and the caches, and the locks that guard them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QuoteRecords.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/RecursiveLock.h"
#include "contract/internal/HashedTable.h"
#include "framework/json/Value.h"
#include "framework/kernel/ContractKey.h"
#include "framework/kernel/ServiceInterface.h"

// One service per component. Every operation runs on its caller's thread and may run on any thread at
// once. The per-account tables and the product-name cache are guarded by the table lock, the three key
// caches by the cache lock; an operation that needs both takes the table lock first. Both locks nest, so
// an operation may call others of the service while it holds them (the per-account load does, and so do
// window messages that its message pump dispatches on the same thread).
//
// Accounts: an "account record" is an object whose "EAccountID" is the account id (a record without it
// names the null id); ContractToKey and GetProductName also take the id itself. A contract is an object
// in the named form {"ExchangeCode", "ContractCode"} or a trade record {"54", "63", ...}; any other value
// counts as a contract without members.
//
// Operations reach the service's other operations through the interface (virtual calls), so an operation
// that another one uses may be replaced as a whole. A missing platform service gives the operation's
// failure value (null, false, the empty key or the empty text).
class QXTContractInterface : public virtual Olvex::Interface::QXTContractI,
                             public virtual Olvex::Kernel::ServiceInterface {
public:
    QXTContractInterface();
    ~QXTContractInterface() override;
    QXTContractInterface(const QXTContractInterface&) = delete;
    QXTContractInterface& operator=(const QXTContractInterface&) = delete;

    // ---- QXTContractI, in slot order ----
    /* 0 */ std::shared_ptr<StockInfo> GetQuoteInfo(const ContractKey& key) override;
    /* 1 */ CodeTable GetOptionSeriesTable(const Json::Value& accountRecord) override;
    /* 2 */ CodeTable GetProductTable(const Json::Value& accountRecord) override;
    /* 3 */ Json::Value GetContracts(const Json::Value& accountId, const Json::Value& filter) override;
    // Rebuilds the account's tables from its contract list, seeds missing rows of the settings table
    // "期货交易常用参数设置" and empties the account's key caches. Ends early, leaving what it built, when
    // the platform shuts down. Drains the calling thread's window messages before each contract.
    /* 4 */ void LoadAccountContracts(const Json::Value& accountId) override;
    /* 5 */ TextTable GetProductTypeTable(const Json::Value& accountRecord) override;
    /* 6 */ Json::Value GetCachedContract(const Json::Value& accountRecord,
                                          const std::wstring& code) override;
    // The account's record of the contract, with "64" from the quote service when the answer lacks it. A
    // null answer stays null.
    /* 7 */ Json::Value QueryContractInfo(const Json::Value& accountRecord, const Json::Value& contract,
                                          const Json::Value& unused) override;
    /* 8 */ Json::Value NumericToNamedContract(const Json::Value& contract) override;
    // {"54", "63"} copied from the contract; null unless it has both.
    /* 9 */ Json::Value ExtractNumericContract(Json::Value contract) override;
    // Served from the key-to-contract cache after the first non-null answer, until the account's next load.
    /* 10 */ Json::Value KeyToContract(const Json::Value& accountRecord, const ContractKey& key) override;
    // The actual contract of a main contract (asked once until the next load of any account); the empty
    // key when it cannot be resolved; any other key unchanged.
    /* 11 */ ContractKey ResolveMainContract(const ContractKey& key) override;
    // Served from the contract-to-key cache after the first known key, until the account's next load.
    /* 12 */ ContractKey ContractToKey(const Json::Value& accountRecordOrId,
                                       const Json::Value& contract) override;
    /* 13 */ ContractKey ParseContractKey(std::wstring text) override;
    // The quote service's answer; false without the service or for a null record.
    /* 14 */ bool GetQuoteSnapshot(const ContractKey& key, QuoteSnapshot* snapshot) override;
    // The exchange text is "ExchangeCode" when present, else "54".
    /* 15 */ bool IsSHFEOrINEContract(const Json::Value& contract) override;
    // These five read "ExchangeCode" only.
    /* 16 */ bool IsDCEContract(const Json::Value& contract) override;
    /* 17 */ bool IsCFFEXContract(const Json::Value& contract) override;
    /* 18 */ bool IsCZCEContract(const Json::Value& contract) override;
    /* 19 */ bool IsGFEXContract(const Json::Value& contract) override;
    /* 20 */ bool IsINEContract(const Json::Value& contract) override;
    // Same exchange and code (or exchange and "512") in either form, else the same JSON value. Texts
    // decide only when they are not empty.
    /* 21 */ bool IsSameContract(const Json::Value& a, const Json::Value& b) override;
    /* 22 */ std::vector<std::wstring> FindFuturesCodes(const std::wstring& text) override;
    /* 23 */ bool IsComboCode(const std::wstring& code) override;
    // The code is "63" when present, else "ContractCode".
    /* 24 */ bool IsComboContract(const Json::Value& contract) override;
    // The code is "ContractCode" when present, else "63" (also for IsOptionContract).
    /* 25 */ bool IsFuturesContract(const Json::Value& contract) override;
    /* 26 */ bool IsOptionContract(const Json::Value& contract) override;
    // A futures contract of SHFE, DCE, CZCE or CFFEX (exchange as in IsSHFEOrINEContract).
    /* 27 */ bool IsFourExchangeFuturesContract(const Json::Value& contract) override;
    // 'f' combination; futures/option: '9'/'c' INE, '1'/'2' SHFE (and INE known from "54" only), '3'/'4'
    // DCE, '5'/'6' CZCE, '7'/'8' CFFEX, 'd'/'e' GFEX; '0' anything else.
    /* 28 */ wchar_t GetContractCategory(const Json::Value& contract, const Json::Value& unused) override;
    // The product letters of `code`, blanks up to `width`, then `name` without its trailing digits.
    /* 29 */ std::wstring BuildProductKey(const std::wstring& code, std::wstring name, int width) override;
    // The characters before the first digit at or after the second character; empty without one.
    /* 30 */ std::wstring GetProductCode(const std::wstring& code) override;
    /* 31 */ std::wstring GetOptionSeries(const std::wstring& code) override;
    /* 32 */ std::wstring GetProductIdentifier(const std::wstring& code) override;
    // The name under which the per-account tables list the contract's product. True only for a name
    // taken from the product-name cache and for a combination written with '+'.
    /* 33 */ bool GetProductName(const Json::Value& accountRecordOrId, const Json::Value& contract,
                                 std::wstring& name) override;
    /* 34 */ bool SplitPriceTypeCode(const wchar_t& code, wchar_t& first, wchar_t& second, wchar_t& third,
                                     const Json::Value& unused1, const Json::Value& unused2) override;
    // An option market of the options data service that the configuration lists for GFEX, DCE, SHFE or
    // INE. False for a malformed configured list.
    /* 35 */ bool IsExchangeMapOptionMarket(int marketId) override;
    /* 36 */ bool IsOptionCode(const std::wstring& code) override;
    /* 37 */ bool IsCallOptionCode(const std::wstring& code) override;
    /* 38 */ bool IsPutOptionCode(const std::wstring& code) override;
    /* 39 */ std::wstring LookupAccountText(const Json::Value& accountId, int kind,
                                            const std::wstring& key) override;
    /* 40 */ std::wstring GetFirstContractOfProduct(const Json::Value& accountRecord,
                                                    const std::wstring& code) override;

    // ---- The service's own operations ----
    // "63" contains '+'.
    bool IsPlusComboContract(const Json::Value& contract);
    // The quote service names the key with 主力 after at least one character.
    bool IsMainContractKey(const ContractKey& key);
    // Empties the account's key caches and the whole main-contract cache, with a log line.
    void ResetContractMappings(const Json::Value& accountId);
    // The settings table has the row under the key in lower case, or else in upper case.
    bool HasSettingsRow(const std::wstring& rowKey,
                        Olvex::Utility::Handle<Olvex::Interface::QXTConfigI> config);
    // Drains the calling thread's window messages: WM_DESTROY and WM_CLOSE are dropped, WM_QUIT is posted
    // again for the thread's own loop and ends the drain. Returns 1.
    static int PumpWaitingMessages();

private:
    // Keys by MarketID, then QXCode without regard to ASCII case; Market and Serial take no part.
    struct KeyLess {
        bool operator()(const ContractKey& a, const ContractKey& b) const;
    };
    // Contracts as the JSON value order sees them: equal when compare() gives 0. The hash reads two
    // levels of members (names and values), so equal values always hash alike and contracts that differ
    // in any member near the top (a price, a time) rarely share a bucket.
    struct ContractHash {
        std::size_t operator()(const Json::Value& contract) const;
    };
    struct ContractEqual {
        bool operator()(const Json::Value& a, const Json::Value& b) const { return a.compare(b) == 0; }
    };
    // A named-form contract whose two members are texts and which has no others: two such contracts are
    // equal exactly when both texts are, so they are kept by their texts, found without touching a JSON
    // value of the cache.
    struct NamedTexts {
        std::wstring_view exchange;
        std::wstring_view code;
        static std::optional<NamedTexts> Of(const Json::Value& contract);
        std::uint64_t Hash() const;
    };
    // Keys by MarketID, then QXCode without regard to ASCII case (Market and Serial take no part), to
    // the account's record of the contract.
    struct KeyEntry {
        ContractKey key;
        Json::Value contract;
        static std::uint64_t HashOf(const ContractKey& key);
        bool Matches(const ContractKey& other) const;
    };
    // A named-form contract's texts (the exchange's, then the code's) to its key.
    struct NamedEntry {
        NamedEntry(const NamedTexts& named, const ContractKey& contractKey);
        std::uint32_t exchangeLength;
        std::wstring texts;
        ContractKey key;
        bool Matches(const NamedTexts& named) const;
        const ContractKey& Key() const { return key; }
    };
    // One account's contract-to-key cache: named-form contracts by their texts, the others by value.
    struct ContractKeys {
        Olvex::Contract::internal::HashedTable<NamedEntry> named;
        std::unordered_map<Json::Value, ContractKey, ContractHash, ContractEqual> others;
    };
    using AccountId = Json::Value;
    // An account id as the caches tell ids apart: a string by its text (one without text is another id
    // than the empty text), any other value by compare(). Views into the id, which must outlive it.
    struct AccountKey {
        explicit AccountKey(const AccountId& accountId) : id(&accountId) {
            // Ids that compare() calls equal hash alike: a string by its text alone (one without text as
            // the empty text), anything else as the contract-to-key cache hashes values.
            if (accountId.isString()) {
                isString = true;
                const wchar_t* begin = nullptr;
                const wchar_t* end = nullptr;
                hasText = accountId.getString(&begin, &end);
                if (hasText)
                    text = std::wstring_view(begin, std::size_t(end - begin));
                hash = Olvex::Contract::internal::HashText(text);
            } else {
                hash = HashOfValue(accountId);
            }
        }
        static std::uint64_t HashOfValue(const AccountId& accountId);
        const AccountId* id;
        bool isString = false;
        bool hasText = false;
        std::wstring_view text;
        std::uint64_t hash = 0;
    };
    // What a cache holds for one account, with the account's id and its text.
    template <class Table>
    struct AccountEntry {
        AccountId id;
        bool isString = false;
        bool hasText = false;
        std::wstring text;
        Table table;
        bool Matches(const AccountKey& key) const {
            if (key.isString)
                return isString && hasText == key.hasText &&
                       Olvex::Contract::internal::SameText(text, key.text);
            return !isString && id.compare(*key.id) == 0;
        }
    };
    template <class Table>
    using AccountTables = Olvex::Contract::internal::HashedTable<AccountEntry<Table>>;
    // The account's table, null when the cache has none; or made empty when it has none.
    template <class Table>
    static Table* FindAccountTable(AccountTables<Table>& tables, const AccountKey& key);
    template <class Table>
    static Table& AccountTable(AccountTables<Table>& tables, const AccountId& id);
    using CodeList = std::vector<std::wstring>;

    // The object is a QXTContractInterface itself, not a subclass: no operation is replaced, so an
    // operation may do the work of the others it uses without the virtual calls.
    bool NothingReplaced() const;
    // The row key under which the settings table holds the row (lower case first), if it does.
    std::optional<std::wstring> FindSettingsRow(const std::wstring& rowKey,
                                                Olvex::Interface::QXTConfigI& config);
    // Steps of the per-account load, all under the table lock. Each answers false when a load of the
    // same account ran inside one of its platform calls (see Superseded): that load did the whole work.
    bool LoadTables(const AccountId& accountId, Json::Value& contracts, std::uint64_t generation,
                    Olvex::Interface::UniversalServiceI& universal) REQUIRES(tableLock_);
    bool LoadProductTexts(const AccountId& accountId, std::uint64_t generation) REQUIRES(tableLock_);
    bool SeedSettingsRows(const std::vector<std::pair<std::wstring, std::wstring>>& rows,
                          const AccountId& accountId, std::uint64_t generation) REQUIRES(tableLock_);
    // A platform call may pump messages or receive a send, and so run another load of the account on
    // this thread, which erases and rebuilds its tables: nothing of them may be held across such a call.
    bool Superseded(const AccountId& accountId, std::uint64_t generation) REQUIRES(tableLock_);

    // Kind -> key -> name, and the account's product types, products and option series.
    std::map<std::wstring, std::map<std::wstring, std::wstring>> productNames_ GUARDED_BY(tableLock_);
    std::map<AccountId, TextTable> productTypes_ GUARDED_BY(tableLock_);
    std::map<AccountId, CodeTable> products_ GUARDED_BY(tableLock_);
    std::map<AccountId, CodeTable> optionSeries_ GUARDED_BY(tableLock_);
    CRecursiveLock tableLock_;
    // Upper-case code -> the account's contract record (only ever looked up, so hashed).
    std::map<AccountId, std::unordered_map<std::wstring, Json::Value>> codes_ GUARDED_BY(tableLock_);
    CRecursiveLock cacheLock_;
    // Hashed at both levels: a hit costs two hashes, two slots and two entries, no walk of ordered
    // comparisons. An account keeps its (emptied) entry when its caches are emptied.
    AccountTables<Olvex::Contract::internal::HashedTable<KeyEntry>> keyToContract_ GUARDED_BY(cacheLock_);
    AccountTables<ContractKeys> contractToKey_ GUARDED_BY(cacheLock_);
    std::map<ContractKey, ContractKey, KeyLess> mainContracts_ GUARDED_BY(cacheLock_);
    // Kind (0 option products, 1 futures products) -> "364" value -> product text.
    std::map<AccountId, std::map<int, TextTable>> productTexts_ GUARDED_BY(tableLock_);
    // Counts the loads of each account, so that a load that finds another load of the same account ran
    // inside its message pump stops instead of adding to the fresh tables.
    std::map<AccountId, std::uint64_t> loadGenerations_ GUARDED_BY(tableLock_);
};
