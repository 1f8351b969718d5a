// The contract service used from several threads at once: loads of two accounts beside readers of the
// tables and the key caches. Readers never see a load half done, and no thread blocks another for good.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

// The same small market for whichever account it is added to: two copper futures, one soybean meal
// future, one combination and the options on m2409. The fixed contents let a test compare one
// account's answers with another's.
std::vector<ContractSpec> Specs() {
    const ContractKey none = Key(-1, L"");
    std::vector<ContractSpec> specs = {
        {.exchange = L"SHFE",
         .code = L"cu2309",
         .marketId = 2000,
         .name = L"沪铜2309",
         .product = L"cu",
         .underlying = none},
        {.exchange = L"SHFE",
         .code = L"cu2305",
         .marketId = 2000,
         .name = L"沪铜2305",
         .product = L"cu",
         .underlying = none},
        {.exchange = L"DCE",
         .code = L"m2409",
         .marketId = 2100,
         .name = L"豆粕2409",
         .product = L"m",
         .underlying = none},
        {.exchange = L"DCE",
         .code = L"SP m2409&m2501",
         .marketId = 2102,
         .name = L"",
         .product = L"",
         .underlying = none},
    };
    // Strikes 2800 to 3400 in steps of 100 are seven, so the loop adds fourteen options, a call
    // and a put for each strike. All of them name the key (2100, m2409) as their underlying.
    for (int strike = 2800; strike <= 3400; strike += 100) {
        specs.push_back(
            {L"DCE", L"m2409-C-" + std::to_wstring(strike), 2101, L"豆粕购", L"m_o", Key(2100, L"m2409")});
        specs.push_back(
            {L"DCE", L"m2409-P-" + std::to_wstring(strike), 2101, L"豆粕沽", L"m_o", Key(2100, L"m2409")});
    }
    return specs;
}

TEST(ContractConcurrencyTest, LoadsAndReadersAtOnce) {
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    const Json::Value ids[] = {Json::Value(L"A1"), Json::Value(L"A2")};
    for (const Json::Value& id : ids) {
        Handle<Host::EntityAccount> account = platform.AddAccount(id);
        for (const ContractSpec& spec : Specs())
            platform.AddContract(*account, spec);
        service.LoadAccountContracts(id);
    }
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
    // The expected answers are taken before any thread starts. Later loads bring in the same
    // contracts, so a reader that sees a different table has seen an unfinished load.
    const auto products = service.GetProductTable(record);
    const auto series = service.GetOptionSeriesTable(record);
    const Json::Value copper = service.KeyToContract(record, Key(2000, L"cu2305"));
    // Two empty tables would compare equal, so the size is checked first to give the comparisons
    // below a meaning.
    ASSERT_EQ(products.size(), 4u);
    ASSERT_FALSE(copper.isNull());

    // One count for each loader thread; the readers go on until it reaches zero, so they overlap
    // the loads to the end.
    std::atomic<int> loadersLeft{2};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (const Json::Value& id : ids) {
        threads.emplace_back([&, id] {
            for (int i = 0; i < 25; ++i)
                service.LoadAccountContracts(id);
            --loadersLeft;
        });
    }
    for (int reader = 0; reader < 4; ++reader) {
        // The reader number is copied, because the loop variable changes and then ends while the
        // thread still runs.
        threads.emplace_back([&, reader] {
            const Json::Value named = J(LR"({"ExchangeCode":"DCE","ContractCode":"m2409-C-3000"})");
            // The condition stands at the end, so a reader makes at least one full pass even if
            // both loaders finish before it starts.
            do {
                if (service.GetProductTable(record) != products ||
                    service.GetOptionSeriesTable(record) != series)
                    ++mismatches;
                if (service.KeyToContract(record, Key(2000, L"cu2305")) != copper)
                    ++mismatches;
                if (service.ContractToKey(record, named).QXCode != L"m2409-C-3000")
                    ++mismatches;
                // The code is upper-cased before the lookup, so this spelling finds the contract
                // listed as cu2309.
                if (service.GetCachedContract(record, L"CU2309").isNull())
                    ++mismatches;
                // A fresh text in each pass: a call that leaves it untouched gives an empty name
                // and is counted as a mismatch.
                std::wstring name;
                service.GetProductName(record, J(LR"({"54":"SHFE","63":"cu2305"})"), name);
                if (name != L"cu    沪铜")
                    ++mismatches;
                if (service.GetFirstContractOfProduct(record, L"m2409-P-3300") != L"m2409-C-2800")
                    ++mismatches;
                if (service.GetContractCategory(named, Json::Value()) != L'4' ||
                    !service.IsComboCode(L"SP a2305&a2309"))
                    ++mismatches;
                // The key is not a main contract, so the result says nothing new; the call adds
                // another user of the key caches' lock beside the loads.
                if (reader == 0)
                    service.ResolveMainContract(Key(2000, L"cu2305"));
            } while (loadersLeft.load() > 0);
        });
    }
    // Threads that block each other would hang the test here. After the joins the count of
    // mismatches is final.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // The second account was given the same contracts, so after all the loads its table must equal
    // the first one's.
    EXPECT_EQ(service.GetProductTable(J(LR"({"EAccountID":"A2"})")), products);
}

// Every reader brings new accounts into the key caches while the others read theirs, so the caches' account
// tables grow under the readers; each answer is the one its own account gives.
TEST(ContractConcurrencyTest, KeyCachesOfManyAccountsGrowUnderTheirReaders) {
    // No account is loaded here, so the key caches start empty and are filled by the readers' own
    // calls.
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    constexpr int kAccounts = 40;
    std::vector<Json::Value> records;
    for (int i = 0; i < kAccounts; ++i) {
        const std::wstring id = L"B" + std::to_wstring(i);
        Handle<Host::EntityAccount> account = platform.AddAccount(Json::Value(id));
        for (const ContractSpec& spec : Specs())
            platform.AddContract(*account, spec);
        Json::Value record(Json::objectValue);
        record[L"EAccountID"] = id;
        records.push_back(record);
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int reader = 0; reader < 4; ++reader) {
        threads.emplace_back([&, reader] {
            const Json::Value named = J(LR"({"ExchangeCode":"DCE","ContractCode":"m2409-C-3000"})");
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kAccounts; ++i) {
                    // The readers start ten accounts apart and wrap around: reader 3 begins at
                    // account 30 and goes on with 0 after 39. So at first they add different
                    // accounts at the same time, and later they meet entries that another reader
                    // added.
                    const Json::Value& record = records[(reader * 10 + i) % kAccounts];
                    // The other letter case is the same entry, found once the first is there.
                    const Json::Value copper = service.KeyToContract(record, Key(2000, L"cu2305"));
                    if (!copper.isObject() || copper[L"63"] != Json::Value(L"cu2305") ||
                        service.KeyToContract(record, Key(2000, L"CU2305")) != copper)
                        ++mismatches;
                    const ContractKey key = service.ContractToKey(record, named);
                    if (key.MarketID != 2101 || key.QXCode != L"m2409-C-3000")
                        ++mismatches;
                    // The bare id must reach the same cache entry as the record above; otherwise
                    // the count of key queries below would double.
                    if (service.ContractToKey(record[L"EAccountID"], named).QXCode != L"m2409-C-3000")
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Each account was asked once for each key, whichever reader came first.
    EXPECT_EQ(platform.accounts->Counts().Queries(L"ContractInfo"), std::uint64_t(kAccounts));
    // Four readers, three rounds and forty accounts make 480 passes with two calls each, yet only
    // forty queries. The service holds its lock from the failed lookup until the entry is added,
    // so two readers cannot both ask for the same one.
    EXPECT_EQ(platform.accounts->Counts().Queries(L"STKPTR"), std::uint64_t(kAccounts));
}

}  // namespace
}  // namespace Olvex::Contract::testing
