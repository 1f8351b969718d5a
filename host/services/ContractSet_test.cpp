// Tests of putting a contract set into the simulated account and quote services.
#include "host/services/ContractSet.h"

#include <gtest/gtest.h>

#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;

// Puts one sample set into an account, a quote service and an options service, then queries each
// of them to see what arrived. The sample has two records with equal "54" and "63" codes but
// different keys, which shows which one answers a lookup, and one contract without a name, which
// must leave no quote record. The fixture builds new services for each test, so the tests that
// expect nothing to be stored start from empty ones.
constexpr wchar_t kSet[] =
    LR"({
  "OptionMarkets": [2101],
  "Contracts": [
    {"Record": {"54": "DCE", "63": "m2409", "364": "m"},
     "Key": {"MarketID": 2100, "QXCode": "m2409", "Market": 0, "Serial": 0}, "Name": "豆粕2409",
     "PriceScale": 1},
    {"Record": {"54": "DCE", "63": "m2409-C-3000", "364": "m_o"},
     "Key": {"MarketID": 2101, "QXCode": "m2409-C-3000", "Market": 0, "Serial": 0}, "Name": "豆粕购3000",
     "Underlying": {"MarketID": 2100, "QXCode": "m2409", "Market": 0, "Serial": 0}},
    {"Record": {"54": "DCE", "63": "m2409", "364": "second"},
     "Key": {"MarketID": 2100, "QXCode": "m2409b", "Market": 0, "Serial": 0}}
  ],
  "MainContracts": [
    {"Key": {"MarketID": 2100, "QXCode": "m888", "Market": 0, "Serial": 0}, "Name": "豆粕主力",
     "Actual": {"MarketID": 2100, "QXCode": "m2409", "Market": 0, "Serial": 0}}
  ]
})";

class ContractSetTest : public ::testing::Test {
protected:
    // Must be declared before `account`, whose initializer calls it; members are initialized in
    // the order of their declaration.
    Utility::Handle<EntityAccountMgr> mgr{new EntityAccountMgr(Utility::Handle<Interface::MsgCenterI>())};
    Utility::Handle<EntityAccount> account = mgr->CreateAccount(J(LR"({"EAccountID":"A1"})"), 1);
    BaseQuoteDataService quotes;
    OptionsDataService options;

    // The answer starts as null, so a null result means that the account found no such contract.
    Json::Value Query(const wchar_t* request, const wchar_t* params) {
        Json::Value answer;
        account->QueryContract(answer, J(request), J(params), Json::Value());
        return answer;
    }
};

TEST_F(ContractSetTest, EveryMemberGoesToItsService) {
    std::wstring error;
    ASSERT_TRUE(ApplyContractSet(J(kSet), account.get(), &quotes, &options, &error)) << error;

    // Goes from codes to key: ExchangeCode and ContractCode match the record's "54" and "63".
    EXPECT_EQ(Query(LR"("STKPTR")", LR"({"Contract":{"ExchangeCode":"DCE","ContractCode":"m2409-C-3000"}})"),
              J(LR"({"MarketID":2101,"QXCode":"m2409-C-3000","Market":0,"Serial":0})"));
    // The first contract of equal codes (and of an equal key) answers.
    EXPECT_EQ(Query(LR"("ContractInfo")", LR"({"Contract":{"54":"DCE","63":"m2409"}})"),
              J(LR"({"54":"DCE","63":"m2409","364":"m"})"));
    // Goes from key to record. Market and Serial may be left out, and the QXCode "m2409b" picks
    // the second record although its codes equal the first one's.
    EXPECT_EQ(Query(LR"("ContractInfo")", LR"({"STKPTR":{"MarketID":2100,"QXCode":"m2409b"}})"),
              J(LR"({"54":"DCE","63":"m2409","364":"second"})"));

    std::shared_ptr<StockInfo> stock;
    quotes.GetStockInfo(stock, ContractKey{2100, L"m888", 0, 0});
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->Name, L"豆粕主力");
    std::shared_ptr<ContractKey> actual;
    // The main contract m888 resolves to the contract named by its "Actual" key.
    quotes.QueryStockMapping(actual, 2100, L"m888", J(LR"({"MapSvrVStock":true})"));
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->QXCode, L"m2409");
    // `stock` still points to the m888 record here, so the null below also shows that a miss
    // resets the output.
    quotes.GetStockInfo(stock, ContractKey{2100, L"m2409b", 0, 0});
    EXPECT_EQ(stock, nullptr);  // no name, no quote record

    EXPECT_TRUE(options.IsOptionMarket(2101));
    std::shared_ptr<OptionInfo> info;
    options.GetOptionInfo(info, ContractKey{2101, L"m2409-C-3000", 0, 0});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Underlying.QXCode, L"m2409");
}

TEST_F(ContractSetTest, MissingMembersAndServicesAreSkipped) {
    EXPECT_TRUE(ApplyContractSet(J(L"{}"), account.get(), &quotes, &options));
    // Only the quote service is given; the account and the options service must stay as empty as
    // they were built.
    EXPECT_TRUE(ApplyContractSet(J(kSet), nullptr, &quotes, nullptr));
    EXPECT_EQ(Query(LR"("ContractInfo")", LR"({"Contract":{"54":"DCE","63":"m2409"}})"), Json::Value());
    EXPECT_FALSE(options.IsOptionMarket(2101));
}

TEST_F(ContractSetTest, MalformedSetsChangeNothing) {
    // Each set breaks a different check. The last one has a valid option market and a valid
    // contract ahead of a main contract without "Actual", so it would leave traces if entries were
    // applied as they were read.
    const wchar_t* sets[] = {
        L"[]",
        LR"({"Contracts": {}})",
        LR"({"OptionMarkets": ["2101"]})",
        LR"({"Contracts": [{"Record": {"54": "DCE", "63": "m2409"}}]})",
        LR"({"Contracts": [{"Record": {"54": "DCE"}, "Key": {"MarketID": "2100", "QXCode": "m2409"}}]})",
        LR"({"Contracts": [{"Record": {}, "Key": {"MarketID": 1, "QXCode": "a"}, "Name": 5}]})",
        LR"({"Contracts": [{"Record": {}, "Key": {"MarketID": 1, "QXCode": "a"}, "Underlying": {}}]})",
        LR"({"OptionMarkets": [1], "Contracts": [{"Record": {"54": "DCE", "63": "m1"},
            "Key": {"MarketID": 1, "QXCode": "m1"}}], "MainContracts": [{"Key": {"MarketID": 1, "QXCode": "x"}}]})",
    };
    for (const wchar_t* set : sets) {
        // Declared inside the loop so that a text left by an earlier set cannot satisfy the check
        // below.
        std::wstring error;
        EXPECT_FALSE(ApplyContractSet(J(set), account.get(), &quotes, &options, &error)) << set;
        EXPECT_FALSE(error.empty()) << set;
    }
    // Market 1 and contract m1 come from the last set, whose fault lies behind both of them.
    EXPECT_FALSE(options.IsOptionMarket(1));
    EXPECT_EQ(Query(LR"("ContractInfo")", LR"({"Contract":{"54":"DCE","63":"m1"}})"), Json::Value());
}

}  // namespace
}  // namespace Olvex::Host
