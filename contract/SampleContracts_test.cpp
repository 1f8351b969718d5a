// The sample contract set of the client folder, loaded into the simulated host and through the contract
// service: every contract classified, the per-account tables, main contracts and the settings rows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "contract/testing/ContractTestPlatform.h"
#include "host/JsonFile.h"
#include "host/services/ContractSet.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

// Checks the contract service's answers against one JSON data set. SetUp reads the file into
// `set`, then applies it to account S1 and to the host's quote and option services, where the
// service under test finds its data. gtest builds a new fixture for each test, so no loaded table
// or cached key carries over, and a test that reads the per-account tables must call
// LoadAccountContracts first. Expected counts and texts are literals, so changing the sample
// contracts means updating them as well.
class SampleContractsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring error;
        // A fatal failure here makes gtest skip the test body, so no test runs on a half-filled
        // host.
        ASSERT_TRUE(Host::ReadJsonFile(Utility::Utf8ToWide(OLVEX_SAMPLE_CONTRACTS), set, error))
            << Utility::WideToUtf8(error);
        account = platform.AddAccount(Json::Value(L"S1"));
        ASSERT_TRUE(
            Host::ApplyContractSet(set, account.get(), platform.quotes.get(), platform.options.get(), &error))
            << Utility::WideToUtf8(error);
    }

    ContractTestPlatform platform;
    // Must stay declared after `platform`: members initialize in declaration order, and this
    // reference is bound through it.
    QXTContractInterface& service = *platform.service;
    Handle<Host::EntityAccount> account;
    Json::Value set;
    const Json::Value record = J(LR"({"EAccountID":"S1"})");
};

TEST_F(SampleContractsTest, EveryContractHasItsCategory) {
    std::map<wchar_t, int> categories;
    // Converted to the named form first, because an INE contract known from "54" alone would be
    // counted under the SHFE categories '1' and '2'.
    for (const Json::Value& entry : set[L"Contracts"])
        ++categories[service.GetContractCategory(service.NumericToNamedContract(entry[L"Record"]),
                                                 Json::Value())];
    // Map equality compares keys too, so a single contract falling into '0' fails the test.
    const std::map<wchar_t, int> expected = {
        {L'1', 8}, {L'2', 6}, {L'9', 4}, {L'c', 2}, {L'3', 7}, {L'4', 8}, {L'f', 4},
        {L'5', 5}, {L'6', 5}, {L'7', 4}, {L'8', 3}, {L'd', 3}, {L'e', 3},
    };
    EXPECT_EQ(categories, expected);
}

TEST_F(SampleContractsTest, LoadBuildsTheTablesOfEveryExchange) {
    service.LoadAccountContracts(Json::Value(L"S1"));
    const auto products = service.GetProductTable(record);
    EXPECT_EQ(products.size(), 33u);
    const auto types = service.GetProductTypeTable(record);
    int optionProducts = 0;
    for (const auto& [name, type] : types)
        optionProducts += type == L"3";
    EXPECT_EQ(optionProducts, 9);

    using List = std::vector<std::wstring>;
    // Product keys pad the letters to six characters: "cu" takes four blanks, "T" five. at()
    // throws on a missing key, which fails the test.
    EXPECT_EQ(products.at(L"cu    沪铜"), (List{L"cu2409", L"cu2410", L"cu2411"}));
    EXPECT_EQ(products.at(L"cu    cu期权"), (List{L"cu2409C", L"cu2409P", L"cu2410C", L"cu2410P"}));
    EXPECT_EQ(products.at(L"SR    白糖"), (List{L"SR409", L"SR501"}));
    EXPECT_EQ(products.at(L"T     十年国债"), (List{L"T2412"}));
    EXPECT_EQ(products.at(L"IF    沪深300股指"), (List{L"IF2409"}));
    // Combinations share one key across exchanges; these four are the four counted under 'f'
    // above.
    EXPECT_EQ(products.at(L"交易所组合"),
              (List{L"SP i2409&i2501", L"SP m2409&m2501", L"SPC a2409&m2409", L"SPD SR409&SR501"}));
    EXPECT_EQ(service.GetOptionSeriesTable(record).at(L"m2409-C"), (List{L"m2409-C-3000", L"m2409-C-3100"}));

    // These texts pad to four characters, not six: "m" takes three blanks.
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"S1"), 1, L"m"), L"m   豆粕");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"S1"), 1, L"i"), L"i   铁矿石");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"S1"), 0, L"m_o"), L"m   豆粕期权");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"S1"), 0, L"i_o"), L"i   铁矿石期权");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"S1"), 1, L"cu"), L"");

    const Json::Value rows = platform.settings->Document()[L"Tables"][L"期货交易常用参数设置"];
    EXPECT_EQ(rows.size(), 33u);
    EXPECT_EQ(rows[L"IO期权"][L"合约类别"], Json::Value(L"IO期权"));
    EXPECT_EQ(rows[L"TF"][L"合约类别"], Json::Value(L"五年国债"));
    EXPECT_FALSE(rows[L"sp"].isMember(L"买"));
    EXPECT_TRUE(rows[L"si"].isMember(L"买"));
}

TEST_F(SampleContractsTest, MainContractsAndQuoteNames) {
    EXPECT_EQ(service.ResolveMainContract(Key(2200, L"SRMAIN")).QXCode, L"SR409");
    const Json::Value copper = service.KeyToContract(record, Key(2000, L"cuMAIN"));
    EXPECT_EQ(copper, J(LR"({"54":"SHFE","63":"cu2409","364":"cu","64":"沪铜主力"})"));
    EXPECT_EQ(service.QueryContractInfo(record, J(LR"({"ExchangeCode":"INE","ContractCode":"sc2410"})"),
                                        Json::Value())[L"64"],
              Json::Value(L"原油2410"));
    std::shared_ptr<StockInfo> gold = service.GetQuoteInfo(Key(2000, L"au2412"));
    // Fatal, since the next line dereferences the pointer and GetQuoteInfo can return null.
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->PriceScale, 100);
}

}  // namespace
}  // namespace Olvex::Contract::testing
