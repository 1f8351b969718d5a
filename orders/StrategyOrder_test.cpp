// Tests of the named strategy order: the price branch an order takes, its fields, its volume, and the
// normalised raw data with the "161" lookup in the account's records.
#include <gtest/gtest.h>

#include <string>

#include "OlvexUtility/Exception.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::CallsOf;
using testing::J;
using testing::OrdersTestPlatform;

// Shared by most tests. "EAccountID" is the part that shows in the named order, as "EAccountId",
// and it also selects the entity account for the "161" lookup.
const Json::Value kAccount = J(LR"({"EAccountID":"A1","VAccountID":"V1"})");

// Sets up what the default price branch needs: a trade category and a settings table for it. The
// other branches don't read these settings.
class StrategyOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(8));
        // Source 1 takes the first pair of the table and source 2 the second. The rows below
        // expect 最新价 with 3 ticks for source 1; for source 2 they expect 停板价, turned into 涨停价 for
        // a buy, with 1 tick.
        platform.UseSettings(
            J(LR"({
            "OrderSections": {"期货": "期货下单设置"},
            "Tables": {"期货下单设置": {"下单板下单价格类型": 53, "下单板下单价格调整价位": 3,
                                        "快捷键下单价格类型": 105, "快捷键下单价格调整价位": 1}}
        })"));
    }

    // The price rule part of a named order.
    static Json::Value PriceRule(const Json::Value& named) {
        // Only keys that are present are copied, so a row also checks absence. A market-type order
        // must have no "LimitPriceOffset" at all, which differs from having one of 0.
        Json::Value rule(Json::objectValue);
        for (const wchar_t* key : {L"PriceType", L"LimitPriceType", L"LimitPrice", L"LimitPriceOffset"}) {
            if (named.isMember(key))
                rule[key] = named[key];
        }
        return rule;
    }

    OrdersTestPlatform platform;
};

TEST_F(StrategyOrderTest, PriceBranches) {
    // The order and the expected rule are JSON texts; shfe is the answer the contract service will
    // give for that row.
    struct Row {
        const char* name;
        const wchar_t* order;
        int source;
        bool shfe;
        const wchar_t* rule;
    };
    // The rows follow the order in which the branches are tried: market-type kind, explicit price,
    // price name, default of the source, then the marker. The first match wins, so the "custom
    // price" row has both "129" and "3012" and its price is used. In the name rows, 超一, 超二 and a
    // side limit with a known direction override "3013": 超二 with "3013":"5" gives offset 2, while
    // 停板价 without a direction keeps its 4.
    const Row rows[] = {
        {.name = "no limit price, SHFE",
         .order = LR"({"40":"1","129":"4520","130":"5"})",
         .source = 1,
         .shfe = true,
         .rule = LR"({"PriceType":"1","LimitPriceType":"","LimitPrice":"4520"})"},
        {.name = "no limit price, DCE",
         .order = LR"({"40":"1","129":"4520"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"1","LimitPriceType":"","LimitPrice":""})"},
        {.name = "kind G with more text",
         .order = LR"({"40":"Gx","129":"1"})",
         .source = 0,
         .shfe = false,
         .rule = LR"({"PriceType":"G","LimitPriceType":"","LimitPrice":""})"},
        {.name = "kind 3 as a number",
         .order = LR"({"40":3})",
         .source = 0,
         .shfe = true,
         .rule = LR"({"PriceType":"3","LimitPriceType":"","LimitPrice":""})"},
        {.name = "custom price",
         .order = LR"({"40":"2","129":"4520","3012":"对手价"})",
         .source = 1,
         .shfe = false,
         .rule =
             LR"({"PriceType":"2","LimitPriceType":"CustomPrice","LimitPrice":"4520","LimitPriceOffset":0})"},
        {.name = "by name, 超二",
         .order = LR"({"40":"2","3012":"对手价超二","3013":"5"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"对手价","LimitPriceOffset":2})"},
        {.name = "by name, 超一",
         .order = LR"({"40":"2","3012":"对手价超一"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"对手价","LimitPriceOffset":1})"},
        {.name = "by name, 停板价 sell",
         .order = LR"({"40":"2","112":"1","3012":"停板价","3013":"4"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"跌停价","LimitPriceOffset":0})"},
        {.name = "by name, 涨跌停价 buy",
         .order = LR"({"40":"2","112":"0","3012":"涨跌停价"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"涨停价","LimitPriceOffset":0})"},
        {.name = "by name, 停板价 without direction",
         .order = LR"({"40":"2","3012":"停板价","3013":"4"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"停板价","LimitPriceOffset":4})"},
        {.name = "by name, no offset",
         .order = LR"({"40":"2","3012":"对手价"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"对手价","LimitPriceOffset":0})"},
        {.name = "by name, offset text with letters",
         .order = LR"({"3012":"最新价","3013":"x7"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"","LimitPriceType":"最新价","LimitPriceOffset":0})"},
        {.name = "by name, not a text",
         .order = LR"({"40":"2","3012":5,"3013":"2"})",
         .source = 0,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"","LimitPriceOffset":2})"},
        {.name = "panel default",
         .order = LR"({"40":"4"})",
         .source = 1,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"最新价","LimitPriceOffset":3})"},
        {.name = "hot-key default 停板价, buy",
         .order = LR"({"40":"x","112":"0"})",
         .source = 2,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"涨停价","LimitPriceOffset":1})"},
        {.name = "condition source: no default price in the table",
         .order = LR"({})",
         .source = 7,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"","LimitPriceOffset":0})"},
        {.name = "no price information",
         .order = LR"({"40":"2"})",
         .source = 0,
         .shfe = false,
         .rule = LR"({"PriceType":"2","LimitPriceType":"Erorr!!!","LimitPriceOffset":"Erorr!!!"})"},
        {.name = "no price information, no kind",
         .order = LR"({"40":["1"]})",
         .source = 0,
         .shfe = true,
         .rule = LR"({"PriceType":"","LimitPriceType":"Erorr!!!","LimitPriceOffset":"Erorr!!!"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for every row, so that no answer is left over from the row before, even where the
        // question should not be asked.
        platform.contracts->SetAnswer(L"IsSHFEOrINEContract", Json::Value(row.shfe));
        const Json::Value named = OrderByStrategy::BuildStrategyOrder(kAccount, J(row.order), row.source);
        // Shows the whole named order on failure, since the compared rule is only a part of it.
        EXPECT_EQ(PriceRule(named), J(row.rule)) << JsonToFastString(named);
    }
    // The exchange question is asked with the order record, and only in the no-limit-price branch.
    const auto asked = CallsOf(*platform.contracts, L"IsSHFEOrINEContract");
    // The calls add up over the whole loop. The first four rows, with kinds "1", "1", "G" and 3,
    // are the ones that ask.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], J(LR"([{"40":"1","129":"4520","130":"5"}])"));
}

// Compares the complete result, so an extra or missing key fails as well.
TEST_F(StrategyOrderTest, FieldsVolumeAndRawData) {
    platform.contracts->SetAnswer(L"IsSHFEOrINEContract", Json::Value(true));
    const Json::Value order = J(
        LR"({"54":"SHFE","63":"cu2305","112":"0","117":"0","40":"1","129":"68000","130":"5","900":"kept"})");
    // The price and volume move out of the raw data: "129" becomes "LimitPrice" and "130" becomes
    // the number 5 in "Volume". The unknown field "900" stays, and the absent "119", "41" and "42"
    // are added as empty texts, with "683" as "0".
    EXPECT_EQ(OrderByStrategy::BuildStrategyOrder(kAccount, order, 1), J(LR"({
        "EAccountId":"A1", "IgnoreAccidentCancel":false,
        "Contract":{"ExchangeCode":"SHFE","ContractCode":"cu2305"},
        "Direction":"0", "OffsetFlag":"0", "HedgeFlag":"",
        "PriceType":"1", "LimitPriceType":"", "LimitPrice":"68000", "Volume":5,
        "ExtRawData":{"54":"SHFE","63":"cu2305","112":"0","117":"0","40":"1","900":"kept",
                      "119":"","41":"","42":"","683":"0"}
    })"));
}

// Checks "ExtRawData" alone. "40" given as the number 2 becomes empty here, although the price
// branches accept a number as the kind.
TEST_F(StrategyOrderTest, RawDataNormalisation) {
    struct Row {
        const wchar_t* order;
        const wchar_t* raw;
    };
    const Row rows[] = {
        // Carried fields become texts; a number is no text.
        {.order = LR"({"119":1,"40":2,"41":"a","42":null,"683":"5","129":"1","130":"2"})",
         .raw = LR"({"119":"","40":"","41":"a","42":"","683":"5"})"},
        {.order = LR"({"683":6})", .raw = LR"({"119":"","40":"","41":"","42":"","683":"0"})"},
        // "161" of its own is kept; a number counts as none and is looked up.
        {.order = LR"({"52":"SH","161":"own"})",
         .raw = LR"({"52":"SH","161":"own","119":"","40":"","41":"","42":"","683":"0"})"},
        {.order = LR"({"52":"SH"})",
         .raw = LR"({"52":"SH","161":"first","119":"","40":"","41":"","42":"","683":"0"})"},
        {.order = LR"({"52":"SZ","161":3})",
         .raw = LR"({"52":"SZ","161":"sz","119":"","40":"","41":"","42":"","683":"0"})"},
        // No matching record leaves it as it was.
        {.order = LR"({"52":"BJ"})", .raw = LR"({"52":"BJ","119":"","40":"","41":"","42":"","683":"0"})"},
        // A record of another shape, and no order object at all.
        {.order = LR"([1,2])", .raw = LR"({"119":"","40":"","41":"","42":"","683":"0"})"},
    };
    auto account = platform.accounts->CreateAccount(kAccount, 1);
    // Two records share "SH", and the lookup stops at the first match, so "first" is expected and
    // "second" must never show.
    account->AddRecord(J(LR"({"54":"SSE","52":"SH","161":"first"})"));
    account->AddRecord(J(LR"({"54":"SSE","52":"SH","161":"second"})"));
    account->AddRecord(J(LR"({"54":"SZSE","52":"SZ","161":"sz"})"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.order);
        // Source 0 keeps the default price settings out of it; rows without a price simply get the
        // marker, which is not compared here.
        EXPECT_EQ(OrderByStrategy::BuildStrategyOrder(kAccount, J(row.order), 0)[L"ExtRawData"], J(row.raw));
    }
}

// An account that is unknown to the manager leaves "161" out and raises nothing. This differs from
// a missing manager, which throws.
TEST_F(StrategyOrderTest, FieldLookupWithoutAccountObjectKeepsTheField) {
    const Json::Value named =
        OrderByStrategy::BuildStrategyOrder(J(LR"({"EAccountID":"nobody"})"), J(LR"({"52":"SH"})"), 0);
    EXPECT_FALSE(named[L"ExtRawData"].isMember(L"161"));
    EXPECT_EQ(named[L"EAccountId"], Json::Value(L"nobody"));
    // With no "52" in the order the lookup is not tried, and an account without "EAccountID"
    // passes on null rather than an empty text.
    EXPECT_TRUE(OrderByStrategy::BuildStrategyOrder(J(L"{}"), J(L"{}"), 0)[L"EAccountId"].isNull());
}

// The volume is read as the leading number of a text and never fails: anything unreadable counts
// as 0.
TEST_F(StrategyOrderTest, Volume) {
    struct Row {
        const wchar_t* volume;
        int expected;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "12lots" gives 12 and "lots" gives 0. A number too large for an int is held at 2147483647.
    const Row rows[] = {
        {.volume = L"5", .expected = 5},    {.volume = L"12lots", .expected = 12},
        {.volume = L"lots", .expected = 0}, {.volume = L"", .expected = 0},
        {.volume = L" 7", .expected = 7},   {.volume = L"99999999999", .expected = 2147483647},
    };
    for (const Row& row : rows) {
        Json::Value order(Json::objectValue);
        order[L"130"] = row.volume;
        EXPECT_EQ(OrderByStrategy::BuildStrategyOrder(kAccount, order, 0)[L"Volume"],
                  Json::Value(row.expected))
            << row.volume;
    }
    // A volume given as a JSON number is no text. It is read as empty and gives 0, not 5.
    EXPECT_EQ(OrderByStrategy::BuildStrategyOrder(kAccount, J(LR"({"130":5})"), 0)[L"Volume"],
              Json::Value(0));
}

// A service is fetched only in the step that uses it, so an order that doesn't reach the step
// works without the service, and one that does throws NullHandleException.
TEST_F(StrategyOrderTest, ServicesNeededOnlyByTheirStep) {
    platform.Remove(Interface::kQXTContractServiceId);
    platform.Remove(Interface::kEntityAccountMgrId);
    // An explicit price with kind "2" asks no exchange question, and without "52" no account is
    // looked up, so both removed services go unnoticed.
    EXPECT_NO_THROW(OrderByStrategy::BuildStrategyOrder(kAccount, J(LR"({"40":"2","129":"1"})"), 1));
    EXPECT_THROW(OrderByStrategy::BuildStrategyOrder(kAccount, J(LR"({"40":"1"})"), 1),
                 Utility::NullHandleException);
    // The price is settled without any service here; it is the "52" without a "161" that needs the
    // entity account manager.
    EXPECT_THROW(OrderByStrategy::BuildStrategyOrder(kAccount, J(LR"({"40":"2","129":"1","52":"SH"})"), 1),
                 Utility::NullHandleException);
    platform.Remove(Interface::kQXTEngineServiceId);
    // With neither price nor price name, source 1 needs the default setting, and finding that
    // starts with the trade category from the engine service.
    EXPECT_THROW(OrderByStrategy::BuildStrategyOrder(kAccount, J(LR"({"40":"2"})"), 1),
                 Utility::NullHandleException);
}

}  // namespace
}  // namespace Olvex::Orders
