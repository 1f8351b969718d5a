// Tests of the contract forms and keys: the account's contract list, form conversions, the comparison,
// the key text, and the three key caches against counting simulated services.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

// The test messages are narrow streams, so wide texts are turned into UTF-8 before they are
// printed.
std::string Narrow(const std::wstring& text) {
    return Utility::WideToUtf8(text);
}

// Compares the two parts that identify a contract; Market and Serial are left out. Both checks run
// even if the first one fails, so a failure shows the whole key.
void ExpectKey(const ContractKey& key, int marketId, const std::wstring& code) {
    EXPECT_EQ(key.MarketID, marketId);
    EXPECT_EQ(key.QXCode, code);
}

// Gives each test a new platform with one account, A1, holding two futures and a combination, and
// with cu888 as a main contract. No load is made, so the caches are empty when a test begins.
class ContractFormsTest : public ::testing::Test {
protected:
    ContractFormsTest() {
        account = platform.AddAccount(Json::Value(L"A1"));
        platform.AddContract(*account, {L"SHFE", L"cu2305", 2000, L"沪铜2305", L"cu", Key(-1, L"")});
        platform.AddContract(*account, {L"DCE", L"m2409", 2100, L"豆粕2409", L"m", Key(-1, L"")});
        platform.AddContract(*account, {L"DCE", L"SP m2409&m2501", 2102, L"", L"", Key(-1, L"")});
        // The name makes cu888 a main contract, since the mark follows other characters, and the
        // next line maps it to cu2305. The account itself holds no cu888, so a query with the
        // unresolved key would find nothing.
        platform.quotes->SetStockInfo(Key(2000, L"cu888"), StockInfo{L"沪铜主力", 1});
        platform.quotes->SetMainContract(Key(2000, L"cu888"), Key(2000, L"cu2305"));
        // Leaves out whatever the set-up asked, so tests can compare query counts with plain
        // numbers.
        platform.accounts->ResetCounts();
    }

    std::uint64_t Queries(const wchar_t* request) { return platform.accounts->Counts().Queries(request); }

    // Must stay ahead of the service reference: members are initialised in the order of their
    // declaration, and the reference is taken from the platform.
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    Handle<Host::EntityAccount> account;
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
};

TEST_F(ContractFormsTest, ServiceIdentity) {
    EXPECT_EQ(service.GetID(), L"Olvex.Platform.Service.QXTContract");
    EXPECT_EQ(service.GetFullID(), L"Olvex.Platform.Service.QXTContract.1");
    EXPECT_EQ(service.GetVersion(), 1);
    EXPECT_TRUE(service.GetProperties().empty());
    service.StartService();
    service.StopService();
    // Neither the identity calls nor starting and stopping the service may send a query to an
    // account.
    EXPECT_EQ(platform.accounts->Counts().Total(), 0u);
}

// Checks the list as callers get it: without the head row, and cut down by the two combination
// switches. The cases cover no switch, each switch alone, a switch given as text, and a false
// switch beside a true one.
TEST_F(ContractFormsTest, GetContractsDropsTheHeadRowAndFilters) {
    const Json::Value futures = J(LR"({"54":"SHFE","63":"cu2305","364":"cu"})");
    const Json::Value futures2 = J(LR"({"54":"DCE","63":"m2409","364":"m"})");
    // This row has no "364" because the combination was added with an empty product.
    const Json::Value combo = J(LR"({"54":"DCE","63":"SP m2409&m2501"})");
    auto list = [](std::initializer_list<Json::Value> items) {
        Json::Value array(Json::arrayValue);
        for (const Json::Value& item : items)
            array.append(item);
        return array;
    };
    struct Case {
        const wchar_t* filter;
        Json::Value expected;
    } cases[] = {
        {.filter = L"null", .expected = list({futures, futures2, combo})},
        {.filter = LR"({"ComboContract":true})", .expected = list({combo})},
        {.filter = LR"({"NotComboContract":true})", .expected = list({futures, futures2})},
        {.filter = LR"({"ComboContract":"true"})",
         .expected = list({futures, futures2, combo})},  // a text is no switch
        {.filter = LR"({"ComboContract":false,"NotComboContract":true})",
         .expected = list({futures, futures2})},
    };
    // The filter is printed with a failure to tell the rows of the table apart.
    for (const Case& c : cases)
        EXPECT_EQ(service.GetContracts(Json::Value(L"A1"), J(c.filter)), c.expected) << Narrow(c.filter);

    // An account without combinations: asking for them must give null, not an empty array.
    Handle<Host::EntityAccount> plain = platform.AddAccount(Json::Value(L"A2"));
    platform.AddContract(*plain, {L"SHFE", L"cu2305", 2000, L"", L"", Key(-1, L"")});
    EXPECT_EQ(service.GetContracts(Json::Value(L"A2"), J(LR"({"ComboContract":true})")), Json::Value());
    // A3 was never added, so there is no account to ask and the result is null.
    EXPECT_EQ(service.GetContracts(Json::Value(L"A3"), Json::Value()), Json::Value());
    // The first row is already a contract, which shows that the head row is gone.
    EXPECT_EQ(service.GetContracts(Json::Value(L"A1"), Json::Value())[0u], futures);
}

// Both conversions read the numeric members and need the two of them, so they give null for the
// same inputs. A contract that is already in the named form is one of these.
TEST_F(ContractFormsTest, FormConversions) {
    struct Case {
        const wchar_t* contract;
        const wchar_t* named;
        const wchar_t* numeric;
    } cases[] = {
        {.contract = LR"({"54":"SHFE"})", .named = L"null", .numeric = L"null"},
        {.contract = LR"({"54":"SHFE","63":"cu2305","64":"沪铜2305"})",
         .named = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .numeric = LR"({"54":"SHFE","63":"cu2305"})"},
        // Values are copied whatever their kind.
        {.contract = LR"({"54":1,"63":[2]})",
         .named = LR"({"ExchangeCode":1,"ContractCode":[2]})",
         .numeric = LR"({"54":1,"63":[2]})"},
        {.contract = LR"({"54":null,"63":"x"})",
         .named = LR"({"ExchangeCode":null,"ContractCode":"x"})",
         .numeric = LR"({"54":null,"63":"x"})"},
        {.contract = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .named = L"null",
         .numeric = L"null"},
        {.contract = LR"("cu2305")", .named = L"null", .numeric = L"null"},
        {.contract = LR"([1,2])", .named = L"null", .numeric = L"null"},
        {.contract = L"null", .named = L"null", .numeric = L"null"},
    };
    // One input goes through both conversions, so a row states the two results side by side.
    for (const Case& c : cases) {
        EXPECT_EQ(service.NumericToNamedContract(J(c.contract)), J(c.named)) << Narrow(c.contract);
        EXPECT_EQ(service.ExtractNumericContract(J(c.contract)), J(c.numeric)) << Narrow(c.contract);
    }
}

// The rows with "512" show the order of the decisions. Equal values make cu2305 and cu2309 the
// same contract; unequal values leave the decision to the codes, which then match in one row and
// differ in the other.
TEST_F(ContractFormsTest, IsSameContract) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {.a = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .b = LR"({"54":"SHFE","63":"cu2305","64":"x"})",
         .same = true},
        {.a = LR"({"54":"SHFE","63":"cu2305"})",
         .b = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .same = true},
        {.a = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":1})",
         .b = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .same = true},
        {.a = LR"({"54":"SHFE","512":"7","63":"cu2305"})",
         .b = LR"({"54":"SHFE","512":"7","63":"cu2309"})",
         .same = true},
        {.a = LR"({"54":"SHFE","512":"7","63":"cu2305"})",
         .b = LR"({"54":"SHFE","512":"8","63":"cu2305"})",
         .same = true},
        {.a = LR"({"54":"SHFE","512":"7","63":"cu2305"})",
         .b = LR"({"54":"SHFE","512":"8","63":"cu2309"})",
         .same = false},
        {.a = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .b = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2309"})",
         .same = false},
        {.a = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .b = LR"({"ExchangeCode":"INE","ContractCode":"cu2305"})",
         .same = false},
        // Empty texts decide nothing; equal values still are the same.
        {.a = LR"({"54":1,"63":2})", .b = LR"({"54":3,"63":4})", .same = false},
        {.a = LR"({"54":"","63":""})", .b = LR"({"54":"","63":"","x":1})", .same = false},
        {.a = LR"({"54":1,"63":2})", .b = LR"({"54":1,"63":2})", .same = true},
        {.a = LR"({"54":"SHFE","63":"cu2305"})", .b = LR"({"54":"shfe","63":"cu2305"})", .same = false},
        {.a = L"null", .b = L"null", .same = true},
        {.a = LR"("cu2305")", .b = LR"("cu2305")", .same = true},
        {.a = LR"("cu2305")", .b = LR"({"54":"SHFE","63":"cu2305"})", .same = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.IsSameContract(J(c.a), J(c.b)), c.same) << Narrow(c.a) << " " << Narrow(c.b);
}

// The cases cover text with and without brackets, missing or repeated commas, brackets on the
// wrong side of the comma, and ids that are no number or too large. An id without digits becomes
// 0, while text without a comma gives -1, so the two failures can be told apart.
TEST_F(ContractFormsTest, ParseContractKey) {
    struct Case {
        const wchar_t* text;
        int marketId;
        const wchar_t* code;
    } cases[] = {
        {.text = L"(2000,cu2305)", .marketId = 2000, .code = L"cu2305"},
        {.text = L"2000,cu2305", .marketId = 2000, .code = L"cu2305"},
        {.text = L"(2000)", .marketId = -1, .code = L""},
        {.text = L"", .marketId = -1, .code = L""},
        {.text = L"(x,abc)", .marketId = 0, .code = L"abc"},
        {.text = L"(12,abc,1)", .marketId = 12, .code = L"abc,1"},
        {.text = L"( 12 ,x)", .marketId = 12, .code = L"x"},
        {.text = L"(7,cu)tail", .marketId = 7, .code = L"cu"},
        {.text = L",", .marketId = 0, .code = L""},
        {.text = L"(,)", .marketId = 0, .code = L""},
        // A ')' before the comma or a '(' after it is not a bracket of the key.
        {.text = L"a)b(1,c", .marketId = 1, .code = L"c"},
        {.text = L"5,c(d)", .marketId = 5, .code = L"c(d"},
        {.text = L")9,z", .marketId = 0, .code = L"z"},
        {.text = L"(99999999999,z)", .marketId = 2147483647, .code = L"z"},
    };
    for (const Case& c : cases) {
        const ContractKey key = service.ParseContractKey(c.text);
        SCOPED_TRACE(Narrow(c.text));
        ExpectKey(key, c.marketId, c.code);
        // The text carries neither value, so both keep the -1 of a new key, whatever the text was.
        EXPECT_EQ(key.Market, -1);
        EXPECT_EQ(key.Serial, -1);
    }
}

// Counts the queries to show what is cached: an answer that was found is, a null answer is not,
// and a load empties the cache.
TEST_F(ContractFormsTest, KeyToContractAsksOncePerAccountUntilTheNextLoad) {
    // The first three members come from the account's record; "64" is added from the quote service
    // before the answer is cached.
    const Json::Value expected = J(LR"({"54":"SHFE","63":"cu2305","364":"cu","64":"沪铜2305"})");
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu2305")), expected);
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu2305")), expected);
    // One entry for codes that differ only in case, and for keys that differ only in Market and Serial.
    EXPECT_EQ(service.KeyToContract(record, ContractKey{2000, L"CU2305", 5, 6}), expected);
    // Three calls so far and one query: the second and third were answered from the cache.
    EXPECT_EQ(Queries(L"ContractInfo"), 1u);

    // Unknown keys and missing accounts give null and are not kept.
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu2312")), Json::Value());
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu2312")), Json::Value());
    // The two calls for the unknown cu2312 each asked the account, which brings the count from 1
    // to 3.
    EXPECT_EQ(Queries(L"ContractInfo"), 3u);
    EXPECT_EQ(service.KeyToContract(J(LR"({"EAccountID":"nobody"})"), Key(2000, L"cu2305")), Json::Value());
    // A record without an account id finds no account, so this call ends before a query, as the
    // one above does.
    EXPECT_EQ(service.KeyToContract(J(L"{}"), Key(2000, L"cu2305")), Json::Value());
    EXPECT_EQ(Queries(L"ContractInfo"), 3u);

    service.LoadAccountContracts(Json::Value(L"A1"));
    // The load may send queries of its own, so the count is taken after it and only the next call
    // is measured.
    const std::uint64_t afterLoad = Queries(L"ContractInfo");
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu2305")), expected);
    EXPECT_EQ(Queries(L"ContractInfo"), afterLoad + 1);
}

// Follows one running count of key queries through the whole test. It grows when the account is
// really asked, and stands still for a cached key or a missing account.
TEST_F(ContractFormsTest, ContractToKeyKeepsOnlyKnownKeys) {
    const Json::Value named = J(LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})");
    ExpectKey(service.ContractToKey(record, named), 2000, L"cu2305");
    // The id itself names the same account.
    ExpectKey(service.ContractToKey(Json::Value(L"A1"), named), 2000, L"cu2305");
    // The record and the bare id lead to the same account's cache, so the second call asked
    // nothing.
    EXPECT_EQ(Queries(L"STKPTR"), 1u);
    // The cache is keyed by the contract as passed: the numeric form is another entry.
    ExpectKey(service.ContractToKey(record, J(LR"({"54":"SHFE","63":"cu2305"})")), 2000, L"cu2305");
    EXPECT_EQ(Queries(L"STKPTR"), 2u);

    const Json::Value unknown = J(LR"({"ExchangeCode":"SHFE","ContractCode":"ag2306"})");
    ExpectKey(service.ContractToKey(record, unknown), -1, L"");
    ExpectKey(service.ContractToKey(record, unknown), -1, L"");
    // Two more than before: the unknown contract was asked for both times because its key has no
    // valid MarketID.
    EXPECT_EQ(Queries(L"STKPTR"), 4u);
    ExpectKey(service.ContractToKey(Json::Value(L"nobody"), named), -1, L"");
    // Without an account there is nobody to ask, so the count does not move.
    EXPECT_EQ(Queries(L"STKPTR"), 4u);

    // An answer that carries MarketID -1 is returned as it is and asked again next time.
    platform.AddContract(*account, {L"SHFE", L"au2412", -1, L"", L"", Key(-1, L"")});
    const Json::Value gold = J(LR"({"ExchangeCode":"SHFE","ContractCode":"au2412"})");
    ExpectKey(service.ContractToKey(record, gold), -1, L"au2412");
    ExpectKey(service.ContractToKey(record, gold), -1, L"au2412");
    // The count goes from 4 to 6, because a key with MarketID -1 is not kept even though it
    // carries a code.
    EXPECT_EQ(Queries(L"STKPTR"), 6u);
}

// Checks which contracts share a cache entry. The order of members does not matter, while an extra
// member or a different value inside one does. The two zeros 0.0 and -0.0 compare equal and so
// must share an entry.
TEST_F(ContractFormsTest, ContractToKeyTellsContractsApartAsTheirJsonValuesDo) {
    const struct Case {
        const wchar_t* first;
        const wchar_t* second;
        bool oneEntry;
    } cases[] = {
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .second = LR"({"ContractCode":"cu2305","ExchangeCode":"SHFE"})",
         .oneEntry = true},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":1})",
         .oneEntry = false},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":1})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":2})",
         .oneEntry = false},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":1.5})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":1.5})",
         .oneEntry = true},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":1.5})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":2.5})",
         .oneEntry = false},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":0.0})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":-0.0})",
         .oneEntry = true},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":{"a":[1,"b"]}})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":{"a":[1,"b"]}})",
         .oneEntry = true},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":{"a":[1,"b"]}})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":{"a":[1,"c"]}})",
         .oneEntry = false},
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":true})",
         .second = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","x":false})",
         .oneEntry = false},
        // The same texts under other names.
        {.first = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .second = LR"({"54":"SHFE","63":"cu2305"})",
         .oneEntry = false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(Narrow(row.first) + " / " + Narrow(row.second));
        // The load empties the account's key caches, so no row profits from the one before it. The
        // counts are reset after it, because the load may query as well.
        service.LoadAccountContracts(Json::Value(L"A1"));
        platform.accounts->ResetCounts();
        ExpectKey(service.ContractToKey(record, J(row.first)), 2000, L"cu2305");
        ExpectKey(service.ContractToKey(record, J(row.second)), 2000, L"cu2305");
        // The first contract once more: it must still be cached, so the second one may not have
        // pushed it out.
        ExpectKey(service.ContractToKey(record, J(row.first)), 2000, L"cu2305");
        // One shared entry costs one query for the three calls, two separate entries cost two.
        EXPECT_EQ(Queries(L"STKPTR"), row.oneEntry ? 1u : 2u);
    }
}

// Follows the count of mapping requests from a starting value. It may grow for a new main
// contract, for one without a mapping and after a load.
TEST_F(ContractFormsTest, MainContractsResolveOnceUntilAnyLoad) {
    const std::uint64_t before = platform.quotes->GetCounts().queryStockMapping;
    ExpectKey(service.ResolveMainContract(Key(2000, L"cu888")), 2000, L"cu2305");
    // Another letter case of the main key is the same cache entry.
    platform.quotes->SetStockInfo(Key(2000, L"CU888"), StockInfo{L"沪铜主力", 1});
    // The quote service is asked about the key as it is passed, before the cache is searched. That
    // is why this spelling needed a name of its own above, although the cache treats both as one.
    ExpectKey(service.ResolveMainContract(Key(2000, L"CU888")), 2000, L"cu2305");
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, before + 1);

    // Not a main contract: unchanged, nothing asked of the mapping.
    platform.quotes->SetStockInfo(Key(2000, L"cu999"), StockInfo{L"主力沪铜", 1});
    // Its name begins with the mark, which does not make it a main contract.
    ExpectKey(service.ResolveMainContract(Key(2000, L"cu999")), 2000, L"cu999");
    ExpectKey(service.ResolveMainContract(Key(2000, L"cu2305")), 2000, L"cu2305");
    // The quote service has no name for this key, so it cannot be recognised as a main contract
    // and comes back as it is.
    ExpectKey(service.ResolveMainContract(Key(5, L"unknown")), 5, L"unknown");
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, before + 1);

    // A main contract without a mapping gives the empty key and is asked again.
    platform.quotes->SetStockInfo(Key(2000, L"al888"), StockInfo{L"沪铝主力", 1});
    ExpectKey(service.ResolveMainContract(Key(2000, L"al888")), -1, L"");
    ExpectKey(service.ResolveMainContract(Key(2000, L"al888")), -1, L"");
    // Two more requests, since the failed mapping of al888 was not stored after the first.
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, before + 3);

    // The load of any account empties the main-contract cache.
    platform.AddAccount(Json::Value(L"A2"));
    // A2 is loaded although the mapping was first used without any account: the main contracts are
    // shared, so any load drops them.
    service.LoadAccountContracts(Json::Value(L"A2"));
    ExpectKey(service.ResolveMainContract(Key(2000, L"cu888")), 2000, L"cu2305");
    // The fourth request in all: cu888 had to be mapped again after the load.
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, before + 4);
}

// The main key is replaced for the query alone. The name and the cache entry still belong to the
// key that was passed.
TEST_F(ContractFormsTest, KeyToContractOfAMainContractAsksForTheActualOne) {
    const Json::Value contract = service.KeyToContract(record, Key(2000, L"cu888"));
    // The codes are those of cu2305, but "64" is the quote name of cu888.
    EXPECT_EQ(contract, J(LR"({"54":"SHFE","63":"cu2305","364":"cu","64":"沪铜主力"})"));
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu888")), contract);
    EXPECT_EQ(Queries(L"ContractInfo"), 1u);
    // The second call found its entry before it came to the mapping, so one request served both.
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, 1u);
}

// The name is found by way of the contract's key: cu2305 gives (2000, cu2305), and the quote
// service has a name for that. Without a key, a quote name or the quote service, the record stays
// as the account gave it.
TEST_F(ContractFormsTest, QueryContractInfoFillsTheDisplayName) {
    EXPECT_EQ(service.QueryContractInfo(record, J(LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})"),
                                        Json::Value()),
              J(LR"({"54":"SHFE","63":"cu2305","364":"cu","64":"沪铜2305"})"));
    // The combination has no quote name and keeps its record as it is.
    EXPECT_EQ(service.QueryContractInfo(record, J(LR"({"54":"DCE","63":"SP m2409&m2501"})"), Json::Value()),
              J(LR"({"54":"DCE","63":"SP m2409&m2501"})"));
    // The quote service knows a name, but the account's own "64" stays.
    platform.AddContract(*account, {L"SHFE", L"ag2306", 2000, L"沪银2306", L"", Key(-1, L"")});
    // A second account, so that this record with its own "64" does not stand beside the one just
    // added to A1 for the same code.
    Handle<Host::EntityAccount> named = platform.AddAccount(Json::Value(L"A2"));
    named->AddContract(J(LR"({"54":"SHFE","63":"ag2306","64":"own"})"), Key(2000, L"ag2306").ToJson());
    EXPECT_EQ(service.QueryContractInfo(J(LR"({"EAccountID":"A2"})"), J(LR"({"54":"SHFE","63":"ag2306"})"),
                                        Json::Value()),
              J(LR"({"54":"SHFE","63":"ag2306","64":"own"})"));
    // A null answer stays null.
    EXPECT_EQ(service.QueryContractInfo(record, J(LR"({"54":"SHFE","63":"zz9999"})"), Json::Value()),
              Json::Value());
    // A record without an account id gives null, although the contract itself exists in A1.
    EXPECT_EQ(service.QueryContractInfo(J(L"{}"), J(LR"({"54":"SHFE","63":"cu2305"})"), Json::Value()),
              Json::Value());

    // Removed last, because the cases above need the quote names.
    platform.Remove(Interface::kBaseQuoteDataSvcId);
    EXPECT_EQ(service.QueryContractInfo(record, J(LR"({"54":"SHFE","63":"cu2305"})"), Json::Value()),
              J(LR"({"54":"SHFE","63":"cu2305","364":"cu"})"));
    // Without quotes no key is a main contract: the main key is asked for as it is.
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu888")), Json::Value());
    // The mapping from the set-up no longer counts: without the quote service the key is not
    // recognised as a main contract and is returned unchanged.
    ExpectKey(service.ResolveMainContract(Key(2000, L"cu888")), 2000, L"cu888");
}

// The fixture has its account already, but the service looks up the manager on each call, so the
// removal takes effect at once. Each method must then give its own failure value: null, the empty
// key or false.
TEST_F(ContractFormsTest, MissingAccountManagerGivesTheFailureValues) {
    platform.Remove(Interface::kEntityAccountMgrId);
    EXPECT_EQ(service.GetContracts(Json::Value(L"A1"), Json::Value()), Json::Value());
    EXPECT_EQ(service.QueryContractInfo(record, J(LR"({"54":"SHFE","63":"cu2305"})"), Json::Value()),
              Json::Value());
    EXPECT_EQ(service.KeyToContract(record, Key(2000, L"cu2305")), Json::Value());
    ExpectKey(service.ContractToKey(record, J(LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})")), -1,
              L"");
    // Starts with a text of its own, so the test can see that a failed call leaves the caller's
    // name alone.
    std::wstring name = L"before";
    EXPECT_FALSE(service.GetProductName(record, J(LR"({"54":"SHFE","63":"cu2305"})"), name));
    EXPECT_EQ(name, L"before");
}

// Fills the caches of two accounts, resets one of them and then repeats the same calls. The new
// queries show which entries were dropped and which were kept.
TEST_F(ContractFormsTest, ResetContractMappingsLogsAndEmptiesTheAccountsCaches) {
    Handle<Host::EntityAccount> other = platform.AddAccount(Json::Value(L"A2"));
    platform.AddContract(*other, {L"SHFE", L"cu2305", 2000, L"", L"", Key(-1, L"")});
    const Json::Value otherRecord = J(LR"({"EAccountID":"A2"})");
    const Json::Value named = J(LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})");
    for (const Json::Value* r : {&record, &otherRecord}) {
        service.KeyToContract(*r, Key(2000, L"cu2305"));
        service.ContractToKey(*r, named);
    }
    service.ResolveMainContract(Key(2000, L"cu888"));
    // Drops the lines written so far, so the single line expected below is that of the reset.
    platform.log->Clear();

    service.ResetContractMappings(Json::Value(L"A1"));
    const std::vector<Host::LogLine> lines = platform.log->Lines();
    // Ends the test here on a wrong count, since the checks below read the first line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, Host::LogLine::Kind::kModule);
    EXPECT_EQ(lines[0].level, 5);
    EXPECT_EQ(lines[0].text, L"市场重新初始化，清除本地合约映射关系");
    EXPECT_EQ(lines[0].detail, L"");
    EXPECT_EQ(lines[0].module, L"交易引擎组件");

    platform.accounts->ResetCounts();
    // The mapping has been asked for before, so its count is compared with this value and not with
    // zero.
    const std::uint64_t mappings = platform.quotes->GetCounts().queryStockMapping;
    for (const Json::Value* r : {&record, &otherRecord}) {
        service.KeyToContract(*r, Key(2000, L"cu2305"));
        service.ContractToKey(*r, named);
    }
    service.ResolveMainContract(Key(2000, L"cu888"));
    EXPECT_EQ(Queries(L"ContractInfo"), 1u);  // A1 only
    // A1 had to ask for its key again, while A2 was answered from its cache. Two would mean that
    // the reset also reached the other account.
    EXPECT_EQ(Queries(L"STKPTR"), 1u);
    // The main contracts belong to no single account, so the reset of A1 dropped the mapping of
    // cu888.
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, mappings + 1);

    // Without the log service a reset must still run through. The test keeps its own hold on the
    // log, and its line count must not grow.
    platform.Remove(Interface::kLogServiceId);
    service.ResetContractMappings(Json::Value(L"A2"));
    EXPECT_EQ(platform.log->LineCount(), 1u);
}

}  // namespace
}  // namespace Olvex::Contract::testing
