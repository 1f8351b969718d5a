// Tests of the strategy parameters of an order: split thresholds by price code, re-order and automatic
// cancel by source and code, the position stop by offset flag, and markets without tables of their own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OlvexUtility/Exception.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::CallsOf;
using testing::J;
using testing::OrdersTestPlatform;

// BuildStrategyParams hands this object unchanged to the engine and contract services, so the
// recorded calls below are compared with both ids in it.
const Json::Value kAccount = J(LR"({"EAccountID":"A1","VAccountID":"V1"})");

// Every switch on for the futures market, with its parameters.
Json::Value FuturesSettings() {
    // The price type is a number holding a character code: 49 is L'1' and comes out as the text
    // "对手价". The times are seconds, so 3 becomes a TimeOut of 3000. The difference 7 is stored
    // while its check is off, so the default re-order block must leave MaxaPriceOffset out.
    return J(
        LR"({
        "Tables": {
            "期货下单设置": {"单笔委托数量大于交易限制时自动拆单": true},
            "期货交易自动追单设置": {"下单板下单": true, "快捷下单": true, "条件单下单": true},
            "期货交易自动撤单设置": {"下单板下单": true, "快捷下单": true, "条件单下单": true}
        },
        "ReorderParams": {"期货": {
            "自动追单价格类型": 49, "自动追单调整价位数": 2, "是否检查重新下单与首次下单价格之差值": false,
            "重新下单与首次下单价格之差值": 7, "自动追单最多重复追价次数": 4,
            "自动追单发出委托后仍未成交经过的时间": 3}},
        "AutoCancelParams": {"期货": {"仅当用对手价,挂单价,最新价下单时进行自动撤单": false, "自动撤单时间": 9}},
        "PositionStopParams": {"期货": {"StopLoss": 5}}
    })");
}

// gtest builds a new fixture object for each test, so settings and answers changed in one test are
// set up again by SetUp before the next. Within a single test they persist from row to row, and
// each loop has to set what its row depends on.
class StrategyParamsTest : public ::testing::Test {
protected:
    // Category 8 selects the futures switch tables and the market text "期货", matching the keys of
    // FuturesSettings. In the contract, "246" is the volume limit for limit-price orders and "247"
    // the one for market-price orders; they differ so that a mix-up shows.
    void SetUp() override {
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(8));
        platform.contracts->SetAnswer(L"GetCachedContract", J(LR"({"63":"cu2305","246":"20","247":"10"})"));
        platform.UseSettings(FuturesSettings());
    }
    // Starts from a fresh FuturesSettings on each call, so two calls do not add up: the second
    // undoes the first. The path is split at slashes and its last part is the key to replace, so a
    // key containing a slash cannot be reached.
    void Set(const std::wstring& path, const Json::Value& value) {
        Json::Value document = FuturesSettings();
        Json::Value* at = &document;
        std::wstring rest = path;
        // Steps down one level per slash. For "ReorderParams/期货" the pointer moves into
        // "ReorderParams", the rest becomes "期货", and the assignment after the loop replaces that
        // whole section.
        for (std::size_t slash; (slash = rest.find(L'/')) != std::wstring::npos; rest.erase(0, slash + 1))
            at = &(*at)[rest.substr(0, slash)];
        (*at)[rest] = value;
        platform.UseSettings(document);
    }

    OrdersTestPlatform platform;
};

// Shows that the price code picks which volume limit applies, and that an unusable limit leaves
// splitting off even though the user's switch is on.
TEST_F(StrategyParamsTest, SplitThresholdByPriceCode) {
    struct Row {
        const wchar_t* order;
        const wchar_t* contract;
        std::optional<int> threshold = std::nullopt;  // none: no split block
    };
    // Codes 6, b and w count as market prices and take 10 from "247"; the others take 20 from
    // "246". A missing code reads as "0" and an empty one as 0, and both fall to the limit-price
    // side. The last four rows give no block: a limit of 0, a negative one, a limit stored as a
    // number where text is read, and a null contract.
    const Row rows[] = {
        {.order = LR"({"63":"cu2305","40":"1"})", .contract = LR"({"246":"20","247":"10"})", .threshold = 20},
        {.order = LR"({"63":"cu2305","40":"6"})", .contract = LR"({"246":"20","247":"10"})", .threshold = 10},
        {.order = LR"({"63":"cu2305","40":"b"})", .contract = LR"({"246":"20","247":"10"})", .threshold = 10},
        {.order = LR"({"63":"cu2305","40":"w"})", .contract = LR"({"246":"20","247":"10"})", .threshold = 10},
        {.order = LR"({"63":"cu2305","40":"4"})", .contract = LR"({"246":"20","247":"10"})", .threshold = 20},
        {.order = LR"({"63":"cu2305"})", .contract = LR"({"246":"20","247":"10"})", .threshold = 20},
        {.order = LR"({"63":"cu2305","40":""})", .contract = LR"({"246":"20","247":"10"})", .threshold = 20},
        {.order = LR"({"63":"cu2305","40":"1"})", .contract = LR"({"246":"0","247":"10"})"},
        {.order = LR"({"63":"cu2305","40":"6"})", .contract = LR"({"246":"20","247":"-3"})"},
        {.order = LR"({"63":"cu2305","40":"1"})", .contract = LR"({"246":20})"},
        {.order = LR"({"63":"cu2305","40":"1"})", .contract = L"null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::wstring(row.order) + L" " + row.contract);
        platform.contracts->SetAnswer(L"GetCachedContract", J(row.contract));
        const Json::Value params = OrderByStrategy::BuildStrategyParams(kAccount, J(row.order), 1);
        EXPECT_EQ(params[L"SplitOrderEnable"], Json::Value(row.threshold.has_value()));
        if (row.threshold) {
            Json::Value expected =
                J(LR"({"FixSplit":{}, "TimeSpan":0, "Mode":1, "Parallelism":2,
                                          "MiniTradeUnitVol":1})");
            // Threshold and Volume carry the same limit: with 20, splitting starts at that volume
            // and uses parts of that volume.
            expected[L"FixSplit"][L"Threshold"] = *row.threshold;
            expected[L"FixSplit"][L"Volume"] = *row.threshold;
            EXPECT_EQ(params[L"SplitOrder"], expected);
        } else {
            EXPECT_FALSE(params.isMember(L"SplitOrder"));
        }
    }
    // The account's contract is looked up by the order's code.
    const auto calls = CallsOf(*platform.contracts, L"GetCachedContract");
    // Must stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), J(LR"([{"EAccountID":"A1","VAccountID":"V1"}, "cu2305"])"));
}

TEST_F(StrategyParamsTest, SplitSwitchedOffAsksNoContract) {
    Set(L"Tables/期货下单设置/单笔委托数量大于交易限制时自动拆单", false);
    const Json::Value params =
        OrderByStrategy::BuildStrategyParams(kAccount, J(LR"({"63":"cu2305","40":"1"})"), 1);
    EXPECT_EQ(params[L"SplitOrderEnable"], Json::Value(false));
    // The switch is tested before the contract service is used, so no lookup may be recorded at
    // all, not merely one whose result is dropped.
    EXPECT_TRUE(CallsOf(*platform.contracts, L"GetCachedContract").empty());
}

// A re-order needs two things at once: the switch of the order's own source and a relative price
// code, which is 1, 4 or 5.
TEST_F(StrategyParamsTest, ReorderEligibility) {
    struct Row {
        int source;
        const wchar_t* code;
        const wchar_t* switchedOff;  // the source key switched off, or null
        bool enabled;
    };
    // Sources other than 1 and 2 share the key "条件单下单", which the rows with 7 and 0 check. Rows
    // that switch off a different source's key stay enabled, proving that only the own key counts.
    const Row rows[] = {
        {.source = 1, .code = L"1", .switchedOff = nullptr, .enabled = true},
        {.source = 1, .code = L"4", .switchedOff = nullptr, .enabled = true},
        {.source = 2, .code = L"5", .switchedOff = nullptr, .enabled = true},
        {.source = 1, .code = L"2", .switchedOff = nullptr, .enabled = false},
        {.source = 1, .code = L"6", .switchedOff = nullptr, .enabled = false},
        {.source = 1, .code = L"1", .switchedOff = L"下单板下单", .enabled = false},
        {.source = 2, .code = L"1", .switchedOff = L"快捷下单", .enabled = false},
        {.source = 2, .code = L"1", .switchedOff = L"下单板下单", .enabled = true},
        {.source = 7, .code = L"1", .switchedOff = L"条件单下单", .enabled = false},
        {.source = 0, .code = L"1", .switchedOff = L"条件单下单", .enabled = false},
        {.source = 7, .code = L"1", .switchedOff = L"下单板下单", .enabled = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.source << " " << row.code);
        if (row.switchedOff != nullptr)
            Set(std::wstring(L"Tables/期货交易自动追单设置/") + row.switchedOff, false);
        else
            platform.UseSettings(FuturesSettings());
        Json::Value order = J(LR"({"63":"cu2305"})");
        order[L"40"] = row.code;
        const Json::Value params = OrderByStrategy::BuildStrategyParams(kAccount, order, row.source);
        EXPECT_EQ(params[L"ReorderEnable"], Json::Value(row.enabled));
        // The block must be absent, not just flagged off, when the re-order is disabled.
        EXPECT_EQ(params.isMember(L"Reorder"), row.enabled);
    }
}

TEST_F(StrategyParamsTest, ReorderBlockFromTheMarketsParameters) {
    const Json::Value order = J(LR"({"63":"cu2305","40":"1"})");
    // MaxaPriceOffset is missing from the expected block because its check is off, although a
    // difference of 7 is stored.
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, order, 1)[L"Reorder"],
              J(LR"({"PriceType":2, "LimitPriceType":"对手价", "LimitPriceOffset":2, "RepeatTotal":4,
                     "TimeOut":3000})"));

    Set(L"ReorderParams/期货/是否检查重新下单与首次下单价格之差值", true);
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, order, 1)[L"Reorder"][L"MaxaPriceOffset"],
              Json::Value(7));
    // Replaces the whole section, so the missing keys fall back to defaults: price type -1 gives
    // an empty text, and the counts and the time give 0. The difference 0.4 must stay a real and
    // not be cut to 0.
    Set(L"ReorderParams/期货", J(LR"({"是否检查重新下单与首次下单价格之差值": true,
                                     "重新下单与首次下单价格之差值": 0.4})"));
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, order, 1)[L"Reorder"],
              J(LR"({"PriceType":2, "LimitPriceType":"", "LimitPriceOffset":0, "MaxaPriceOffset":0.4,
                     "RepeatTotal":0, "TimeOut":0})"));
    // A timeout too large for milliseconds in 32 bits still comes out whole.
    Set(L"ReorderParams/期货/自动追单发出委托后仍未成交经过的时间", 2147483647);
    // The expected value is 2147483647000. The cast has to come before the multiplication here
    // too, or the test itself would overflow an int.
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, order, 1)[L"Reorder"][L"TimeOut"],
              Json::Value(static_cast<Json::Int64>(2147483647) * 1000));
}

TEST_F(StrategyParamsTest, AutoCancelRestriction) {
    struct Row {
        bool restricted;
        const wchar_t* code;
        bool enabled;
    };
    // Without the restriction any price code is cancelled, as code 6 shows. With it only 1, 4 and
    // 5 pass; an empty code reads as 0 and is refused.
    const Row rows[] = {
        {.restricted = false, .code = L"6", .enabled = true},
        {.restricted = false, .code = L"1", .enabled = true},
        {.restricted = true, .code = L"6", .enabled = false},
        {.restricted = true, .code = L"2", .enabled = false},
        {.restricted = true, .code = L"1", .enabled = true},
        {.restricted = true, .code = L"4", .enabled = true},
        {.restricted = true, .code = L"5", .enabled = true},
        {.restricted = true, .code = L"", .enabled = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.restricted << " " << row.code);
        Set(L"AutoCancelParams/期货/仅当用对手价,挂单价,最新价下单时进行自动撤单", row.restricted);
        Json::Value order = J(LR"({"63":"cu2305"})");
        order[L"40"] = row.code;
        const Json::Value params = OrderByStrategy::BuildStrategyParams(kAccount, order, 2);
        EXPECT_EQ(params[L"CancelOrderEnable"], Json::Value(row.enabled));
        if (row.enabled)
            EXPECT_EQ(params[L"CancelOrder"], J(LR"({"TimeOut":9000})"));
        else
            EXPECT_FALSE(params.isMember(L"CancelOrder"));
    }
    // This call also puts the restriction back to false, so the switch of source 2 is the only
    // thing left that can disable the cancel.
    Set(L"Tables/期货交易自动撤单设置/快捷下单", false);
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, J(LR"({"40":"1"})"), 2)[L"CancelOrderEnable"],
              Json::Value(false));
}

TEST_F(StrategyParamsTest, PositionStopByOffsetFlag) {
    struct Row {
        const wchar_t* order;
        bool enabled;
    };
    // The flag is compared as a whole text, so "00" does not match "0", and a numeric 0 is not
    // taken for the text "0". Only "0" and "3" count as opening.
    const Row rows[] = {
        {.order = LR"({"117":"0","112":"1"})", .enabled = true},
        {.order = LR"({"117":"3"})", .enabled = true},
        {.order = LR"({"117":"1"})", .enabled = false},
        {.order = LR"({"117":"2"})", .enabled = false},
        {.order = LR"({"117":"00"})", .enabled = false},
        {.order = LR"({"117":0})", .enabled = false},
        {.order = LR"({})", .enabled = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.order);
        const Json::Value params = OrderByStrategy::BuildStrategyParams(kAccount, J(row.order), 1);
        EXPECT_EQ(params[L"PositionStopEnable"], Json::Value(row.enabled));
        if (row.enabled)
            EXPECT_EQ(params[L"PositionStop"], J(LR"({"StopLoss":5})"));
        else
            EXPECT_FALSE(params.isMember(L"PositionStop"));
    }
    // Without position-stop settings the call answers false.
    Set(L"PositionStopParams", J(L"{}"));
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, J(LR"({"117":"0"})"), 1)[L"PositionStopEnable"],
              Json::Value(false));
}

// The switches and the parameters are looked up under different names: for these categories the
// switches come from the table "未知", while the parameters still come from the market's own
// section.
TEST_F(StrategyParamsTest, CategoriesWithoutTablesReadTheUnknownTable) {
    struct Row {
        int category;
        const wchar_t* market;
    };
    const Row rows[] = {
        {.category = 5, .market = L"证券"},
        {.category = 3, .market = L"期货"},
        {.category = -2, .market = L"期货"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category);
        Json::Value document = FuturesSettings();
        // Only source 1 is switched on here, whereas the futures tables have every source on.
        // Reading the futures tables by mistake would therefore enable the source 2 order below.
        document[L"Tables"][L"未知"] = J(LR"({"下单板下单": true})");
        document[L"ReorderParams"][row.market] =
            J(LR"({"自动追单价格类型": 52, "自动追单发出委托后仍未成交经过的时间": 1})");
        document[L"AutoCancelParams"][row.market] = J(LR"({"自动撤单时间": 2})");
        platform.UseSettings(document);
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(row.category));
        const Json::Value params = OrderByStrategy::BuildStrategyParams(kAccount, J(LR"({"40":"5"})"), 1);
        // The text comes from the setting 52, which is L'4', and not from the order's own code 5;
        // that code only makes the order eligible.
        EXPECT_EQ(params[L"Reorder"][L"LimitPriceType"], Json::Value(L"挂单价"));
        EXPECT_EQ(params[L"Reorder"][L"TimeOut"], Json::Value(1000));
        EXPECT_EQ(params[L"CancelOrder"], J(LR"({"TimeOut":2000})"));
        // Hot-key orders are switched off in the "未知" table.
        const Json::Value hotKey = OrderByStrategy::BuildStrategyParams(kAccount, J(LR"({"40":"5"})"), 2);
        EXPECT_EQ(hotKey[L"ReorderEnable"], Json::Value(false));
        EXPECT_EQ(hotKey[L"CancelOrderEnable"], Json::Value(false));
    }
    EXPECT_EQ(CallsOf(*platform.engine, L"GetTradeCategory").back(),
              J(LR"([{"EAccountID":"A1","VAccountID":"V1"}])"));
}

// The order has a relative price and an opening flag, so nothing but the missing settings can hold
// the features back. Comparing the whole object also proves that the four flags are written in
// every case and that no block slips in.
TEST_F(StrategyParamsTest, EmptySettingsEnableNothing) {
    platform.UseSettings(J(L"{}"));
    EXPECT_EQ(OrderByStrategy::BuildStrategyParams(kAccount, J(LR"({"40":"1","117":"0"})"), 1),
              J(LR"({"SplitOrderEnable":false, "ReorderEnable":false, "CancelOrderEnable":false,
                     "PositionStopEnable":false})"));
}

// The services are needed in a fixed order: engine, then configuration, then contracts, the last
// only when splitting is on.
TEST_F(StrategyParamsTest, MissingServicesRaiseTheNullHandleError) {
    platform.Remove(Interface::kQXTConfigServiceId);
    EXPECT_THROW(OrderByStrategy::BuildStrategyParams(kAccount, J(L"{}"), 1), Utility::NullHandleException);
    // The split switch must be on for the next check, since otherwise the contract service would
    // not be needed.
    platform.UseSettings(FuturesSettings());
    platform.Remove(Interface::kQXTContractServiceId);
    EXPECT_THROW(OrderByStrategy::BuildStrategyParams(kAccount, J(L"{}"), 1), Utility::NullHandleException);
    // The contract service is still removed, but the engine is used first, so the exception arises
    // before contracts matter.
    platform.Remove(Interface::kQXTEngineServiceId);
    EXPECT_THROW(OrderByStrategy::BuildStrategyParams(kAccount, J(L"{}"), 1), Utility::NullHandleException);
}

}  // namespace
}  // namespace Olvex::Orders
