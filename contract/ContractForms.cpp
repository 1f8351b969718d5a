// Contract forms and contract keys: the account's contract list and records, conversion between the two
// JSON forms and the ContractKey through the key caches, main contracts, the key text and the comparison.
#include <string_view>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/QuoteData.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/StringUtil.h"
#include "contract/QXTContractInterface.h"
#include "contract/internal/Members.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Contract::internal::AccountIdOf;
using Olvex::Contract::internal::AccountIdRefOf;
using Olvex::Contract::internal::FindMember;
using Olvex::Contract::internal::HasMember;
using Olvex::Contract::internal::MemberText;
using Olvex::Contract::internal::RecordAccountId;
using Olvex::Contract::internal::RecordAccountIdRef;
using Olvex::Interface::EntityAccountI;
using Olvex::Interface::FIELD_512;
using Olvex::Interface::FIELD_CONTRACT_CODE;
using Olvex::Interface::FIELD_EXCHANGE_CODE;
using Olvex::Interface::FIELD_QUOTE_64;
using Olvex::Utility::Handle;

namespace {

// The member names of the named form. The numeric form holds the same two values under
// FIELD_EXCHANGE_CODE and FIELD_CONTRACT_CODE.
constexpr wchar_t kExchangeCode[] = L"ExchangeCode";
constexpr wchar_t kContractCode[] = L"ContractCode";
// Searched for in a contract's quote name by IsMainContractKey, which also looks at where in the
// name it stands.
constexpr wchar_t kMainContractMark[] = L"主力";

// The account object of an id; empty without the account manager or for an unknown id.
Handle<EntityAccountI> FindAccount(const Json::Value& accountId) {
    Handle<EntityAccountI> account;
    if (Handle<Olvex::Interface::EntityAccountMgrI> manager = Olvex::Kernel::GetEntityAccountMgr())
        manager->GetAccount(account, accountId);
    return account;
}

// Sets "64" of an object answer that lacks it to the quote service's name of a known key.
void FillDisplayName(Json::Value& answer, const ContractKey& key) {
    // A name that is already there is kept, and a key with a negative MarketID is never looked up.
    if (!answer.isObject() || HasMember(answer, FIELD_QUOTE_64) || key.MarketID < 0)
        return;
    Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc();
    if (!quotes)
        return;
    std::shared_ptr<StockInfo> info;
    quotes->GetStockInfo(info, key);
    if (info)
        answer[FIELD_QUOTE_64] = info->Name;
}

// Both objects have both members and their texts are equal and not empty.
bool SameTexts(const Json::Value& a, std::wstring_view a1, std::wstring_view a2, const Json::Value& b,
               std::wstring_view b1, std::wstring_view b2) {
    // The members are compared in pairs, a1 with b1 and a2 with b2. The names may differ between
    // the objects, which lets IsSameContract compare a named form with a numeric one.
    if (!HasMember(a, a1) || !HasMember(a, a2) || !HasMember(b, b1) || !HasMember(b, b2))
        return false;
    const std::wstring_view first = MemberText(a, a1);
    const std::wstring_view second = MemberText(a, a2);
    // Without the checks for empty texts, two objects with blank codes would pass as the same
    // contract. The comparison is exact, so "SHFE" and "shfe" differ.
    return !first.empty() && !second.empty() && first == MemberText(b, b1) && second == MemberText(b, b2);
}

}  // namespace

Json::Value QXTContractInterface::GetContracts(const Json::Value& accountId, const Json::Value& filter) {
    Handle<EntityAccountI> account = FindAccount(accountId);
    if (!account)
        return Json::Value();
    Json::Value contracts;
    account->GetContracts(contracts, filter);
    // An answer that is not a list, such as null, goes back as it came.
    if (!contracts.isArray())
        return contracts;
    contracts.removeIndex(0, nullptr);  // the head row

    // ComboContract wins when both switches are set; with neither, the list is returned whole.
    const bool onlyCombos = GetJsonBool(filter, L"ComboContract");
    if (!onlyCombos && !GetJsonBool(filter, L"NotComboContract"))
        return contracts;
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& contract : contracts) {
        // One test serves both filters: with onlyCombos true the combinations stay, with false the
        // others do.
        if (IsComboContract(contract) == onlyCombos)
            kept.append(contract);
    }
    // The two filters end differently when nothing is left: null for combinations, an empty array
    // for the rest.
    if (onlyCombos && kept.empty())
        return Json::Value();
    return kept;
}

// Answers from the loaded tables alone and never asks the account. These tables have their own
// lock, separate from that of the key caches, and the result is a copy that stays valid after the
// lock is released.
Json::Value QXTContractInterface::GetCachedContract(const Json::Value& accountRecord,
                                                    const std::wstring& code) {
    CRecursiveLockGuard guard(tableLock_);
    auto account = codes_.find(RecordAccountIdRef(accountRecord));
    if (account == codes_.end())
        return Json::Value();
    auto found = account->second.find(Olvex::Utility::ToUpperAscii(code));
    return found == account->second.end() ? Json::Value() : found->second;
}

// The record is asked from the account on each call and not cached. Only the key needed for a
// missing name goes through ContractToKey and its cache.
Json::Value QXTContractInterface::QueryContractInfo(const Json::Value& accountRecord,
                                                    const Json::Value& contract, const Json::Value&) {
    Handle<EntityAccountI> account = FindAccount(RecordAccountId(accountRecord));
    if (!account)
        return Json::Value();
    Json::Value params(Json::objectValue);
    params[L"Contract"] = contract;
    Json::Value answer;
    account->QueryContract(answer, Json::Value(L"ContractInfo"), params, Json::Value());
    // FillDisplayName makes the same check, but by then ContractToKey would have run, and that may
    // cost a second query to the account.
    if (answer.isObject() && !HasMember(answer, FIELD_QUOTE_64))
        FillDisplayName(answer, ContractToKey(accountRecord, contract));
    return answer;
}

// Both members must be there, or the result is null. Their values are copied whatever their type,
// and other members are dropped.
Json::Value QXTContractInterface::NumericToNamedContract(const Json::Value& contract) {
    const Json::Value* code = FindMember(contract, FIELD_CONTRACT_CODE);
    const Json::Value* exchange = FindMember(contract, FIELD_EXCHANGE_CODE);
    if (code == nullptr || exchange == nullptr)
        return Json::Value();
    Json::Value named(Json::objectValue);
    named[kExchangeCode] = *exchange;
    named[kContractCode] = *code;
    return named;
}

// Keeps the two identifying members under their own names: {"54":"SHFE","63":"cu2305","64":"x"}
// becomes {"54":"SHFE","63":"cu2305"}.
Json::Value QXTContractInterface::ExtractNumericContract(Json::Value contract) {
    const Json::Value* code = FindMember(contract, FIELD_CONTRACT_CODE);
    const Json::Value* exchange = FindMember(contract, FIELD_EXCHANGE_CODE);
    if (code == nullptr || exchange == nullptr)
        return Json::Value();
    Json::Value numeric(Json::objectValue);
    numeric[FIELD_CONTRACT_CODE] = *code;
    numeric[FIELD_EXCHANGE_CODE] = *exchange;
    return numeric;
}

// The hash narrows the search and Matches decides. Null means the account has no table yet. The
// pointer leads into the shared tables, so callers hold cacheLock_ while they use it.
template <class Table>
Table* QXTContractInterface::FindAccountTable(AccountTables<Table>& tables, const AccountKey& key) {
    AccountEntry<Table>* entry =
        tables.Find(key.hash, [&key](const AccountEntry<Table>& each) { return each.Matches(key); });
    return entry != nullptr ? &entry->table : nullptr;
}

// Finds the account's table or adds an empty one. It changes the shared tables, so cacheLock_ must
// be held here too.
template <class Table>
Table& QXTContractInterface::AccountTable(AccountTables<Table>& tables, const AccountId& id) {
    const AccountKey key(id);
    if (Table* table = FindAccountTable(tables, key))
        return *table;
    // The entry outlives this call, so it keeps its own copies of the id and its text.
    AccountEntry<Table> entry{id, key.isString, key.hasText, std::wstring(key.text), Table()};
    return tables.Add(key.hash, std::move(entry)).table;
}

// Looks in the account's cache first, then asks the account and keeps the answer under the key the
// caller gave. For a main key such as cu888 mapped to cu2305, the account is asked for cu2305,
// while the name and the cache entry belong to cu888. A missing account or a null answer leaves no
// entry.
Json::Value QXTContractInterface::KeyToContract(const Json::Value& accountRecord, const ContractKey& key) {
    // The hashes read only the caller's arguments: worked out before the lock, to hold it briefly.
    const AccountKey callerAccount(RecordAccountIdRef(accountRecord));
    const std::uint64_t keyHash = KeyEntry::HashOf(key);
    // Held through the query, so a second thread with the same key waits and then finds the entry.
    // It must be recursive because ResolveMainContract takes it again.
    CRecursiveLockGuard guard(cacheLock_);
    if (auto* contracts = FindAccountTable(keyToContract_, callerAccount)) {
        if (const KeyEntry* found =
                contracts->Find(keyHash, [&key](const KeyEntry& entry) { return entry.Matches(key); }))
            return found->contract;
    }
    // Our own copy: the calls below may change whatever the caller's record lives in.
    const Json::Value accountId = RecordAccountId(accountRecord);
    // A main key without a mapping becomes the empty key, and the account is then asked with that.
    const ContractKey queryKey = IsMainContractKey(key) ? ResolveMainContract(key) : key;
    Handle<EntityAccountI> account = FindAccount(accountId);
    if (!account)
        return Json::Value();
    Json::Value params(Json::objectValue);
    params[L"STKPTR"] = queryKey.ToJson();
    Json::Value answer;
    account->QueryContract(answer, Json::Value(L"ContractInfo"), params, Json::Value());
    // Not cached, so a contract that is unknown now is asked for again next time.
    if (answer.isNull())
        return answer;
    FillDisplayName(answer, key);
    // Looked up again, and the key hashed again: a call above may have filled or emptied the account's
    // cache.
    auto& contracts = AccountTable(keyToContract_, accountId);
    const std::uint64_t hash = KeyEntry::HashOf(key);
    // An entry made during the calls above stays; this call still returns its own answer.
    if (contracts.Find(hash, [&key](const KeyEntry& entry) { return entry.Matches(key); }) == nullptr)
        contracts.Add(hash, KeyEntry{key, answer});
    return answer;
}

// The main-contract test comes before the cache, so even a cached key needs the quote service to
// confirm it. Any other key comes back unchanged.
ContractKey QXTContractInterface::ResolveMainContract(const ContractKey& key) {
    CRecursiveLockGuard guard(cacheLock_);
    if (!IsMainContractKey(key))
        return key;
    if (auto found = mainContracts_.find(key); found != mainContracts_.end())
        return found->second;
    if (Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc()) {
        Json::Value params(Json::objectValue);
        params[L"MapSvrVStock"] = true;
        std::shared_ptr<ContractKey> actual;
        quotes->QueryStockMapping(actual, key.MarketID, key.QXCode, params);
        if (actual) {
            // The cache and the caller each get a value of their own, independent of the shared
            // object.
            ContractKey copy = *actual;
            mainContracts_.emplace(key, copy);
            return copy;
        }
    }
    // A failed mapping is not stored, so the next call tries again.
    return ContractKey();
}

// Each account has two caches: one for contracts that NamedTexts::Of accepts, searched by hash,
// and a map keyed by the whole JSON value for the others. The lookup and the later insertion make
// the same choice between them.
ContractKey QXTContractInterface::ContractToKey(const Json::Value& accountRecordOrId,
                                                const Json::Value& contract) {
    // What reads only the caller's arguments is done before the lock, to hold it briefly.
    const AccountKey callerAccount(AccountIdRefOf(accountRecordOrId));
    const std::optional<NamedTexts> named = NamedTexts::Of(contract);
    // The zero is a filler; without named texts the hash is not read.
    const std::uint64_t namedHash = named ? named->Hash() : 0;
    CRecursiveLockGuard guard(cacheLock_);
    if (ContractKeys* keys = FindAccountTable(contractToKey_, callerAccount)) {
        if (named) {
            if (const NamedEntry* found = keys->named.Find(
                    namedHash, [&named](const NamedEntry& entry) { return entry.Matches(*named); }))
                return found->Key();
        } else if (auto found = keys->others.find(contract); found != keys->others.end()) {
            return found->second;
        }
    }
    // Our own copies: the calls below may change whatever the caller's arguments live in.
    const Json::Value accountId = AccountIdOf(accountRecordOrId);
    Handle<EntityAccountI> account = FindAccount(accountId);
    if (!account)
        return ContractKey();
    Json::Value params(Json::objectValue);
    params[L"Contract"] = contract;
    Json::Value answer;
    account->QueryContract(answer, Json::Value(L"STKPTR"), params, Json::Value());
    ContractKey key;
    key.FromJson(answer);
    // A key with a negative MarketID is returned but not kept, so the account is asked again next
    // time.
    if (key.MarketID >= 0) {
        ContractKeys& keys = AccountTable(contractToKey_, accountId);
        // The contract again, not the texts found before the call: they may have changed with it.
        if (const std::optional<NamedTexts> texts = NamedTexts::Of(contract)) {
            const std::uint64_t hash = texts->Hash();
            // The query may have added this entry already, hence the second search. The map below
            // needs none, since emplace leaves an existing entry alone.
            if (keys.named.Find(hash, [&texts](const NamedEntry& entry) { return entry.Matches(*texts); }) ==
                nullptr)
                keys.named.Add(hash, NamedEntry(*texts, key));
        } else {
            keys.others.emplace(contract, key);
        }
    }
    return key;
}

// Takes the text between the brackets and splits it at the first comma. In "(2000,cu2305)" the
// comma is at 5, so the id is the four characters from 1 and the code the six from 6 up to the ')'
// at 12. Text without a comma gives the empty key.
ContractKey QXTContractInterface::ParseContractKey(std::wstring text) {
    const std::size_t comma = text.find(L',');
    if (comma == std::wstring::npos)
        return ContractKey();
    // Only a '(' before the comma opens the market id, and only a ')' after it closes the code.
    const std::size_t open = text.find(L'(');
    // In "5,c(d)" the '(' at 3 lies after the comma at 1, so the id starts at 0 and the code is
    // "c(d".
    const std::size_t idStart = open != std::wstring::npos && open < comma ? open + 1 : 0;
    std::size_t close = text.find(L')', comma + 1);
    if (close == std::wstring::npos)
        close = text.size();
    ContractKey key;
    key.MarketID = Olvex::Utility::WStringToInt(text.substr(idStart, comma - idStart));
    key.QXCode = text.substr(comma + 1, close - comma - 1);
    return key;
}

// Any one matching pair of forms is enough. Equal exchange and FIELD_512 texts decide even if the
// codes differ, while unequal FIELD_512 texts merely pass the decision on to the codes. The mixed
// forms are tried in both directions, so the order of the arguments does not matter.
bool QXTContractInterface::IsSameContract(const Json::Value& a, const Json::Value& b) {
    if (SameTexts(a, kExchangeCode, kContractCode, b, kExchangeCode, kContractCode))
        return true;
    if (SameTexts(a, FIELD_EXCHANGE_CODE, FIELD_512, b, FIELD_EXCHANGE_CODE, FIELD_512))
        return true;
    if (SameTexts(a, FIELD_EXCHANGE_CODE, FIELD_CONTRACT_CODE, b, FIELD_EXCHANGE_CODE, FIELD_CONTRACT_CODE))
        return true;
    if (SameTexts(a, kExchangeCode, kContractCode, b, FIELD_EXCHANGE_CODE, FIELD_CONTRACT_CODE))
        return true;
    if (SameTexts(a, FIELD_EXCHANGE_CODE, FIELD_CONTRACT_CODE, b, kExchangeCode, kContractCode))
        return true;
    // Covers values without usable texts, such as two nulls or two equal strings.
    return a.compare(b) == 0;
}

bool QXTContractInterface::IsMainContractKey(const ContractKey& key) {
    Handle<Olvex::Interface::BaseQuoteDataSvcI> quotes = Olvex::Kernel::GetBaseQuoteDataSvc();
    if (!quotes)
        return false;
    std::shared_ptr<StockInfo> info;
    quotes->GetStockInfo(info, key);
    if (!info)
        return false;
    const std::size_t at = info->Name.find(kMainContractMark);
    // The mark must follow at least one character: in "沪铜主力" it is at 2 and counts, in "主力沪铜" it
    // is at 0 and does not.
    return at != std::wstring::npos && at >= 1;
}

// Empties the key caches of one account under a single hold of the lock, so no other thread sees
// one emptied and the other still full. The loaded tables stay as they are.
void QXTContractInterface::ResetContractMappings(const Json::Value& accountId) {
    CRecursiveLockGuard guard(cacheLock_);
    if (Handle<Olvex::Interface::LogServiceI> log = Olvex::Kernel::GetLogService())
        log->WriteModuleLog(5, L"市场重新初始化，清除本地合约映射关系", L"", L"交易引擎组件");
    const AccountKey account(accountId);
    if (auto* contracts = FindAccountTable(keyToContract_, account))
        contracts->Clear();
    // Assigning a new object empties the named entries and the others together.
    if (ContractKeys* keys = FindAccountTable(contractToKey_, account))
        *keys = ContractKeys();
    // These entries are keyed without an account, so they go for all accounts at once.
    mainContracts_.clear();
}
