// Tests of the smart-order and combo-order requests: the virtual-account block, the trade plan rule with
// the account's own virtual account, and the request shapes.
#include <gtest/gtest.h>

#include <string>

#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::J;
using testing::OrdersTestPlatform;

// These tests feed JSON text to the static builders of OrderByStrategy and compare the JSON that
// comes back. The fixture registers two virtual accounts, and their plans are expected as "Plan:"
// followed by the account id. The tests build on each other: first the rule that picks a trade
// plan, then the virtual-account block that carries the plan, then the smart-order and combo-order
// requests that embed the block. GoogleTest makes a new fixture for each test, so a service
// removed in one test is back in the next.
class StrategyRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two login types, two virtual accounts: "Futures:1" sorts before "Stocks:2".
        MakeVirtualAccount(L"Futures", L"1");
        // The rows that expect "Plan:Futures:1" rely on this account not being the first of the
        // list.
        MakeVirtualAccount(L"Stocks", L"2");
        // 8 is the category that SuspendTimeReject.cpp treats as futures.
        platform.engine->SetAnswer(L"GetTradeCategory", Json::Value(8));
    }
    void MakeVirtualAccount(const wchar_t* generator, const wchar_t* identity) {
        Utility::Handle<Interface::VirtualAccountI> made;
        Json::Value request(Json::objectValue);
        request[L"Type"] = L"VAccountID";
        request[L"Generator"] = generator;
        request[L"Identity"] = identity;
        platform.vaccounts->CreateVirtualAccount(made, request);
        // A failed ASSERT returns only from this helper, so SetUp would still go on to its next
        // step.
        ASSERT_TRUE(made);
    }
    OrdersTestPlatform platform;
};

// The sources are tried in order: a boolean NoTradePlanID of true ends with null, then comes the
// item's own plan, then the plan in its VAccountInfo, then the plan of the account's virtual
// account. Only null moves on to the next source; "" and 0 are plans and are returned as they are.
TEST_F(StrategyRequestsTest, TradePlanRule) {
    struct Row {
        const char* name;
        const wchar_t* account;
        const wchar_t* item;
        const wchar_t* plan;
    };
    // Most rows name "Stocks:2" because it is not first in the list: code that just took the first
    // account would give "Plan:Futures:1" and fail. The first account is used only when no id is
    // named, so the unknown "Gone:9" gives null.
    const Row rows[] = {
        {.name = "no plan wanted",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"NoTradePlanID":true,"TradePlanID":"P"})",
         .plan = L"null"},
        {.name = "a text true is no boolean",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"NoTradePlanID":"true","TradePlanID":"P"})",
         .plan = LR"("P")"},
        {.name = "own empty text",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"TradePlanID":""})",
         .plan = LR"("")"},
        {.name = "own number", .account = L"{}", .item = LR"({"TradePlanID":0})", .plan = L"0"},
        {.name = "null falls through to the block",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"TradePlanID":null,"VAccountInfo":{"TradePlanID":"B"}})",
         .plan = LR"("B")"},
        {.name = "the account's own virtual account",
         .account = LR"({"EAccountID":"S1","VAccountID":"Stocks:2"})",
         .item = LR"({"TradePlanID":null,"VAccountInfo":{"TradePlanID":null}})",
         .plan = LR"("Plan:Stocks:2")"},
        {.name = "the account's own, first of the list",
         .account = LR"({"VAccountID":"Futures:1"})",
         .item = L"null",
         .plan = LR"("Plan:Futures:1")"},
        {.name = "a virtual account the platform does not know",
         .account = LR"({"VAccountID":"Gone:9"})",
         .item = L"null",
         .plan = L"null"},
        {.name = "no virtual account named: the first of the list",
         .account = LR"({"EAccountID":"S1"})",
         .item = L"null",
         .plan = LR"("Plan:Futures:1")"},
        {.name = "a null id counts as none",
         .account = LR"({"VAccountID":null})",
         .item = LR"({"VAccountInfo":[1]})",
         .plan = LR"("Plan:Futures:1")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OrderByStrategy::ResolveTradePlanID(J(row.account), J(row.item)), J(row.plan));
    }
}

// Without the virtual-account service the last source yields null, whether or not an id is named,
// while a plan given by the item itself is still returned.
TEST_F(StrategyRequestsTest, TradePlanRuleWithoutVirtualAccounts) {
    platform.Remove(Interface::kVirtualAccountMgrId);
    EXPECT_TRUE(
        OrderByStrategy::ResolveTradePlanID(J(LR"({"VAccountID":"Stocks:2"})"), Json::Value()).isNull());
    EXPECT_EQ(OrderByStrategy::ResolveTradePlanID(J(L"{}"), J(LR"({"TradePlanID":"P"})")), Json::Value(L"P"));
    EXPECT_TRUE(OrderByStrategy::ResolveTradePlanID(J(L"{}"), Json::Value()).isNull());
}

// VAccountID and TradePlanID are present in every expected block, null when there is no value.
// PositionDetailID is copied only when the item has that key, even if its value is null, so an
// item of null or plain text leads to a block with two members.
TEST_F(StrategyRequestsTest, VirtualAccountBlock) {
    struct Row {
        const char* name;
        const wchar_t* account;
        const wchar_t* item;
        const wchar_t* block;
    };
    const Row rows[] = {
        {.name = "own plan text, also empty",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"TradePlanID":""})",
         .block = LR"({"VAccountID":"Stocks:2","TradePlanID":""})"},
        {.name = "an empty object plan is resolved",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"TradePlanID":{}})",
         .block = LR"({"VAccountID":"Stocks:2","TradePlanID":{}})"},
        {.name = "null plan resolved from the platform",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"TradePlanID":null,"PositionDetailID":null})",
         .block = LR"({"VAccountID":"Stocks:2","TradePlanID":"Plan:Stocks:2","PositionDetailID":null})"},
        {.name = "no plan wanted",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"({"NoTradePlanID":true,"PositionDetailID":"D7"})",
         .block = LR"({"VAccountID":"Stocks:2","TradePlanID":null,"PositionDetailID":"D7"})"},
        {.name = "no virtual account id",
         .account = LR"({"EAccountID":"S1"})",
         .item = L"null",
         .block = LR"({"VAccountID":null,"TradePlanID":"Plan:Futures:1"})"},
        {.name = "an item that is no object",
         .account = LR"({"VAccountID":"Stocks:2"})",
         .item = LR"("text")",
         .block = LR"({"VAccountID":"Stocks:2","TradePlanID":"Plan:Stocks:2"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole object is compared, so an extra or absent key fails the row as well as a wrong
        // value.
        EXPECT_EQ(OrderByStrategy::BuildVAccountInfo(J(row.account), J(row.item)), J(row.block));
    }
}

TEST_F(StrategyRequestsTest, SmartOrderRequest) {
    platform.contracts->SetAnswer(L"IsSHFEOrINEContract", Json::Value(false));
    const Json::Value account = J(LR"({"EAccountID":"S1","VAccountID":"Stocks:2"})");
    const Json::Value order = J(LR"({"54":"DCE","63":"m2309","40":"2","129":"3500","130":"1"})");
    const Json::Value first = OrderByStrategy::BuildSmartOrderRequest(account, order, 1);
    // The same input is built twice to show that the Id is made anew for each request while the
    // block stays equal.
    const Json::Value second = OrderByStrategy::BuildSmartOrderRequest(account, order, 1);

    // The count catches a member added beyond the four checked below.
    EXPECT_EQ(first.getMemberNames().size(), 4u);
    // This proves that the strategy order is embedded unchanged; the content of that order is not
    // judged here.
    EXPECT_EQ(first[L"Order"], OrderByStrategy::BuildStrategyOrder(account, order, 1));
    EXPECT_EQ(first[L"IgnoreFetalInSuspendTime"], Json::Value(false));
    EXPECT_EQ(first[L"VAccountInfo"], J(LR"({"VAccountID":"Stocks:2","TradePlanID":"Plan:Stocks:2"})"));
    ASSERT_TRUE(first[L"Id"].isString());
    EXPECT_EQ(first[L"Id"].asString().size(), 36u);
    EXPECT_NE(first[L"Id"], second[L"Id"]);
    EXPECT_EQ(first[L"VAccountInfo"], second[L"VAccountInfo"]);

    // Removed last, because the checks above need the platform's plan. VAccountID comes from the
    // account record and survives, while TradePlanID stays as a key with null.
    platform.Remove(Interface::kVirtualAccountMgrId);
    EXPECT_EQ(OrderByStrategy::BuildSmartOrderRequest(account, order, 1)[L"VAccountInfo"],
              J(LR"({"VAccountID":"Stocks:2","TradePlanID":null})"));
}

// The item serves twice: its plan and position detail go into the block, and the whole item is
// passed on as ComboOrderItem. Parallelism therefore appears only in the second place.
TEST_F(StrategyRequestsTest, ComboOrderRequest) {
    const Json::Value account = J(LR"({"EAccountID":"S1","VAccountID":"Stocks:2"})");
    // The two entries differ in shape to show that the list is passed through untouched: the
    // second one is given no Id.
    const Json::Value list = J(LR"([{"Id":"a"},{"Order":{}}])");
    const Json::Value item = J(LR"({"TradePlanID":"T9","PositionDetailID":"D1","Parallelism":3})");
    EXPECT_EQ(OrderByStrategy::BuildComboOrderRequest(account, list, item), J(LR"({
        "VAccountInfo":{"VAccountID":"Stocks:2","TradePlanID":"T9","PositionDetailID":"D1"},
        "ComboOrderItem":{"TradePlanID":"T9","PositionDetailID":"D1","Parallelism":3},
        "SmartOrderList":[{"Id":"a"},{"Order":{}}]
    })"));
    // A null item and list keep their keys with null instead of becoming empty containers, and the
    // plan falls back to that of "Stocks:2".
    EXPECT_EQ(OrderByStrategy::BuildComboOrderRequest(account, Json::Value(), Json::Value()), J(LR"({
        "VAccountInfo":{"VAccountID":"Stocks:2","TradePlanID":"Plan:Stocks:2"},
        "ComboOrderItem":null, "SmartOrderList":null
    })"));
}

}  // namespace
}  // namespace Olvex::Orders
