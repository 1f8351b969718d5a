// Tests of the simulated base quote data, options data and universal services.
#include "host/services/QuoteServices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {
namespace {

// Each test fills a service of its own through the setters, asks it through the interface
// operations and ends by checking how often it was asked or what it still holds. The helpers build
// the two inputs that recur: a key with only the market and code set, and the mapping parameters.
// Refused and unanswered calls count as calls too, so adding or removing a call in a test changes
// the total it expects.
ContractKey Key(int market, const wchar_t* code) {
    ContractKey key;
    key.MarketID = market;
    key.QXCode = code;
    return key;
}

// Sets the member even for false, so a test can tell "asked not to map" from parameters that lack
// the member altogether.
Json::Value MapParams(bool map) {
    Json::Value params(Json::objectValue);
    params[L"MapSvrVStock"] = map;
    return params;
}

TEST(QuoteServicesTest, Identities) {
    EXPECT_EQ(BaseQuoteDataService().GetID(), Interface::kBaseQuoteDataSvcId);
    EXPECT_EQ(OptionsDataService().GetID(), Interface::kOptionsDataSvcId);
    EXPECT_EQ(UniversalService().GetFullID(), std::wstring(Interface::kUniversalServiceId) + L".1");
}

TEST(QuoteServicesTest, StockInfoByMarketAndExactCode) {
    BaseQuoteDataService quotes;
    quotes.SetStockInfo(Key(2000, L"cu2409"), StockInfo{L"沪铜2409", 10});
    struct Case {
        ContractKey key;
        const wchar_t* name;  // null: no record
    } cases[] = {
        {.key = Key(2000, L"cu2409"), .name = L"沪铜2409"},
        {.key = ContractKey{2000, L"cu2409", 7, 9}, .name = L"沪铜2409"},  // Market and Serial take no part
        {.key = Key(2000, L"CU2409"), .name = nullptr},
        {.key = Key(2001, L"cu2409"), .name = nullptr},
        {.key = ContractKey(), .name = nullptr},
    };
    for (const Case& c : cases) {
        // Starts filled, so a miss passes only when the service clears the caller's pointer.
        std::shared_ptr<StockInfo> info = std::make_shared<StockInfo>();
        quotes.GetStockInfo(info, c.key);
        if (c.name == nullptr) {
            EXPECT_EQ(info, nullptr) << c.key.QXCode;
        } else {
            // ASSERT ends the test here, before a null record would be dereferenced.
            ASSERT_NE(info, nullptr) << c.key.QXCode;
            EXPECT_EQ(info->Name, c.name);
            EXPECT_EQ(info->PriceScale, 10);
        }
    }
    EXPECT_EQ(quotes.GetCounts().getStockInfo, 5u);
    quotes.ResetCounts();
    EXPECT_EQ(quotes.GetCounts().getStockInfo, 0u);
}

TEST(QuoteServicesTest, MainContractMappingOnlyWhenAskedToMap) {
    BaseQuoteDataService quotes;
    quotes.SetMainContract(Key(2000, L"cu888"), ContractKey{2000, L"cu2409", 1, 2});
    std::shared_ptr<ContractKey> actual;
    quotes.QueryStockMapping(actual, 2000, L"cu888", MapParams(true));
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->QXCode, L"cu2409");
    EXPECT_EQ(actual->Serial, 2);

    // The pointer still holds the contract from the call above, so null here shows that a refused
    // question clears it.
    quotes.QueryStockMapping(actual, 2000, L"cu888", MapParams(false));
    EXPECT_EQ(actual, nullptr);
    quotes.QueryStockMapping(actual, 2000, L"cu888", Json::Value());
    EXPECT_EQ(actual, nullptr);
    // The mapping goes one way: cu2409 is what cu888 maps to, and is no main contract itself.
    quotes.QueryStockMapping(actual, 2000, L"cu2409", MapParams(true));
    EXPECT_EQ(actual, nullptr);
    EXPECT_EQ(quotes.GetCounts().queryStockMapping, 4u);
}

TEST(QuoteServicesTest, SnapshotCopiedWholeOnlyWhenItFits) {
    BaseQuoteDataService quotes;
    QuoteSnapshot stored;
    // Clears the padding as well, since memcmp below compares every byte of the record.
    std::memset(&stored, 0, sizeof stored);
    stored.LastPrice = 705000;
    stored.Levels[4].AskPrice = 705500;
    // A mark deep in a reserved field, so a copy that left this field out would fail the memcmp.
    stored.Reserved4[639] = 0x5A;
    quotes.SetSnapshot(Key(2000, L"cu2409"), stored);

    QuoteSnapshot out;
    // With every byte 0x11 LastPrice reads 0x11111111, which shows below that a failed request
    // wrote nothing there.
    std::memset(&out, 0x11, sizeof out);
    // One byte less than the 960 accepted below, the closest size that must be refused.
    EXPECT_FALSE(quotes.RequestData(Key(2000, L"cu2409"), &out, 959));
    EXPECT_EQ(out.LastPrice, 0x11111111);
    EXPECT_FALSE(quotes.RequestData(Key(2000, L"cu2410"), &out, 960));
    EXPECT_EQ(out.LastPrice, 0x11111111);
    EXPECT_FALSE(quotes.RequestData(Key(2000, L"cu2409"), nullptr, 960));
    ASSERT_TRUE(quotes.RequestData(Key(2000, L"cu2409"), &out, 960));
    EXPECT_EQ(std::memcmp(&out, &stored, sizeof out), 0);
    EXPECT_EQ(quotes.GetCounts().requestData, 4u);
}

TEST(QuoteServicesTest, OptionMarketsAndUnderlyings) {
    OptionsDataService options;
    options.AddOptionMarket(2101);
    options.SetOptionInfo(Key(2101, L"m2409-C-3000"), Key(2100, L"m2409"));
    EXPECT_TRUE(options.IsOptionMarket(2101));
    EXPECT_FALSE(options.IsOptionMarket(2100));

    std::shared_ptr<OptionInfo> info;
    options.GetOptionInfo(info, Key(2101, L"m2409-C-3000"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Underlying.MarketID, 2100);
    EXPECT_EQ(info->Underlying.QXCode, L"m2409");
    // The underlying is known only as the target of an option, so asking for it must clear the
    // record found above.
    options.GetOptionInfo(info, Key(2100, L"m2409"));
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(options.GetCounts().isOptionMarket, 2u);
    EXPECT_EQ(options.GetCounts().getOptionInfo, 2u);
}

TEST(QuoteServicesTest, UniversalServiceExitsWhenToldOrAtTheSetCall) {
    UniversalService universal;
    EXPECT_FALSE(universal.IsExiting());
    // One call was made before this, so the third from now is the fourth in all.
    universal.ExitAtCall(3);  // the 3rd call from now
    EXPECT_FALSE(universal.IsExiting());
    EXPECT_FALSE(universal.IsExiting());
    EXPECT_TRUE(universal.IsExiting());
    EXPECT_TRUE(universal.IsExiting());
    // Exiting was never set directly, so without the limit the answer falls back to false.
    universal.ExitAtCall(0);
    EXPECT_FALSE(universal.IsExiting());
    universal.SetExiting(true);
    EXPECT_TRUE(universal.IsExiting());
    // One call before the limit, four under it, one after it was removed and one after SetExiting;
    // none of the setters restarts the count.
    EXPECT_EQ(universal.IsExitingCount(), 7u);
}

}  // namespace
}  // namespace Olvex::Host
