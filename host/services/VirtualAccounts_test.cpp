// The simulated virtual accounts: creation by generator and identity, lookup by id or record, the id list,
// bound entity accounts, plan data and the recorded actions.
#include "host/services/VirtualAccounts.h"

#include <gtest/gtest.h>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Interface::VirtualAccountI;
using Json::testing::J;
using Utility::Handle;

// Shared ground for the tests below. Googletest builds a new fixture object for each TEST_F, so
// each test starts with its own manager and no accounts, and ids such as "QXTEngine:A" can be
// reused from test to test without clashing.
class VirtualAccountsTest : public ::testing::Test {
protected:
    Handle<VirtualAccountMgr> mgr{new VirtualAccountMgr};

    // The handle starts empty and is handed back whatever the manager did with it, so a refused
    // request shows up as an empty handle. Tests that go on to use the account must create it with
    // a request that is accepted.
    Handle<VirtualAccountI> Create(const wchar_t* request) {
        Handle<VirtualAccountI> account;
        mgr->CreateVirtualAccount(account, J(request));
        return account;
    }
};

TEST_F(VirtualAccountsTest, ServiceIdentity) {
    EXPECT_EQ(mgr->GetID(), Interface::kVirtualAccountMgrId);
    EXPECT_EQ(mgr->GetVersion(), 1);
}

// A request is accepted only with the type "VAccountID" and non-empty text for both generator and
// identity. The refused rows each break one of these: another type, an empty generator, a missing
// identity, a number as identity, and finally a request that is no object at all.
TEST_F(VirtualAccountsTest, CreateNeedsTypeGeneratorAndIdentity) {
    struct Case {
        const wchar_t* request;
        bool made;
    } cases[] = {
        {.request = LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"Main"})", .made = true},
        {.request = LR"({"Type":"VAccountID","Generator":"QXTEngineOption","Identity":"Opt"})", .made = true},
        {.request = LR"({"Type":"Other","Generator":"QXTEngine","Identity":"Main"})", .made = false},
        {.request = LR"({"Type":"VAccountID","Generator":"","Identity":"Main"})", .made = false},
        {.request = LR"({"Type":"VAccountID","Generator":"QXTEngine"})", .made = false},
        {.request = LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":7})", .made = false},
        {.request = LR"(null)", .made = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(Create(c.request)), c.made) << c.request;
}

// Generator and identity together decide which account is meant. Repeating both yields the very
// same object, while the identity "Main" under another generator yields a different one.
TEST_F(VirtualAccountsTest, TheSameRequestHandsOutTheSameAccount) {
    Handle<VirtualAccountI> first =
        Create(LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"Main"})");
    Handle<VirtualAccountI> again =
        Create(LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"Main"})");
    Handle<VirtualAccountI> other =
        Create(LR"({"Type":"VAccountID","Generator":"QXTEngineOption","Identity":"Main"})");
    EXPECT_TRUE(first == again);
    EXPECT_FALSE(first == other);

    Json::Value info;
    first->GetInfo(info);
    // The id is the generator, a colon and the identity: "QXTEngine" and "Main" give
    // "QXTEngine:Main". The whole record is compared, so an extra member in GetInfo would fail
    // here too.
    EXPECT_EQ(info, J(LR"({"VAccountID":"QXTEngine:Main","Type":"VAccountID","Generator":"QXTEngine",
                          "Identity":"Main"})"));
}

TEST_F(VirtualAccountsTest, LookupByIdOrRecordAndTheIdList) {
    Handle<VirtualAccountI> b = Create(LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"B"})");
    Handle<VirtualAccountI> a = Create(LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"A"})");
    Json::Value record;
    a->GetInfo(record);

    // An id may be given as plain text, as the full record, or as an object holding just
    // "VAccountID". An object with only "Identity" finds nothing, although account A has that
    // identity, and neither do null or a number.
    struct Case {
        Json::Value id;
        VirtualAccountI* expected;
    } cases[] = {
        {.id = Json::Value(L"QXTEngine:A"), .expected = a.get()},
        {.id = record, .expected = a.get()},
        {.id = J(LR"({"VAccountID":"QXTEngine:B"})"), .expected = b.get()},
        {.id = Json::Value(L"QXTEngine:C"), .expected = nullptr},
        {.id = J(LR"({"Identity":"A"})"), .expected = nullptr},
        {.id = Json::Value(), .expected = nullptr},
        {.id = Json::Value(3), .expected = nullptr},
    };
    for (const Case& c : cases) {
        // Starting from a filled handle matters for the rows that expect nullptr: with an empty
        // one, a lookup that left the handle alone on a miss would pass unnoticed.
        Handle<VirtualAccountI> found(a);  // filled in by the call, whatever it held
        mgr->GetVirtualAccount(found, c.id);
        EXPECT_EQ(found.get(), c.expected) << JsonToString(c.id);
    }

    std::set<Json::Value> ids;
    mgr->GetVirtualAccountList(ids, Json::Value());
    EXPECT_EQ(ids, (std::set<Json::Value>{Json::Value(L"QXTEngine:A"), Json::Value(L"QXTEngine:B")}));
    // The set still holds the two ids from the previous call. It must come back empty, which shows
    // that the call replaces the contents instead of adding to them, and that a filter of another
    // type matches neither account.
    mgr->GetVirtualAccountList(ids, J(LR"({"Type":"x"})"));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(mgr->Find(L"QXTEngine:B") == b);
    EXPECT_FALSE(mgr->Find(L"nothing"));
}

// The rows run in order on one account and build on each other: "E1" is bound as text first, so
// the record carrying the same id is refused as a duplicate two rows later.
TEST_F(VirtualAccountsTest, BindingKeepsEntityAccountIds) {
    Handle<VirtualAccountI> account =
        Create(LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"A"})");
    struct Case {
        Json::Value entity;
        bool bound;
    } cases[] = {
        {.entity = Json::Value(L"E1"), .bound = true},
        {.entity = J(LR"({"EAccountID":"E2","67":"8"})"), .bound = true},
        {.entity = J(LR"({"EAccountID":"E1"})"), .bound = false},  // bound already
        {.entity = J(LR"({"Id":"E3"})"), .bound = true},  // a value without "EAccountID" is the id itself
        {.entity = Json::Value(), .bound = false},
        {.entity = J(LR"({"EAccountID":null})"), .bound = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(account->BindEntityAccount(c.entity), c.bound) << JsonToString(c.entity);
    std::set<Json::Value> entities;
    account->GetEntityAccounts(entities, Json::Value());
    // Three of the six rows were accepted, so three entries remain. The record with "EAccountID"
    // is reduced to its id "E2" and its member "67" is gone, while the value without that member
    // is kept whole.
    EXPECT_EQ(entities,
              (std::set<Json::Value>{Json::Value(L"E1"), Json::Value(L"E2"), J(LR"({"Id":"E3"})")}));
}

TEST_F(VirtualAccountsTest, PlansAndRecordedActions) {
    Handle<VirtualAccount> account;
    {
        Handle<VirtualAccountI> made =
            Create(LR"({"Type":"VAccountID","Generator":"QXTEngine","Identity":"A"})");
        // Create returns an interface handle, but the recorded actions are read through the
        // concrete class. The assertion after the block stops the test before an empty handle
        // could be dereferenced.
        account = made;
    }
    ASSERT_TRUE(account);
    Json::Value plan;
    account->GetTradePlanID(plan);
    // The plan id is "Plan:" followed by the account id.
    EXPECT_EQ(plan, Json::Value(L"Plan:QXTEngine:A"));

    // The old text makes the null check meaningful: loading a plan without stored data has to
    // overwrite the value, not leave it as it was.
    Json::Value record(L"old");
    account->LoadPlanData(record, plan, Json::Value());
    EXPECT_TRUE(record.isNull());
    account->StorePlanData(plan, J(LR"({"OrderBatch":[1]})"));
    account->LoadPlanData(record, plan, Json::Value());
    EXPECT_EQ(record, J(LR"({"OrderBatch":[1]})"));
    // Data is kept per plan id, so another plan reads as null even after this one was stored, and
    // the earlier record is cleared again.
    account->LoadPlanData(record, Json::Value(L"Plan:other"), Json::Value());
    EXPECT_TRUE(record.isNull());

    Json::Value first;
    Json::Value second;
    account->DoTradeAction(first, plan, Json::Value(L"InsertSmartOrder2"),
                           J(LR"({"SmartOrderItem":{"Id":"O1"}})"), Json::Value());
    account->ExecuteAction(second, Json::Value(L"CreateStopPosition"), J(LR"({"Id":"S1"})"), Json::Value());
    // An accepted action answers with a text of its own, different for each action. The same text
    // is kept with the recorded action, which lets a test match an answer to its request.
    EXPECT_TRUE(first.isString());
    EXPECT_TRUE(second.isString());
    EXPECT_NE(first, second);

    // Trade actions and executed actions go to separate lists, so each holds one entry although
    // two actions were sent.
    const auto trades = account->TradeActions();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].planId, plan);
    EXPECT_EQ(trades[0].action, Json::Value(L"InsertSmartOrder2"));
    EXPECT_EQ(trades[0].request, J(LR"({"SmartOrderItem":{"Id":"O1"}})"));
    EXPECT_EQ(trades[0].answer, first);
    const auto executed = account->ExecutedActions();
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].action, Json::Value(L"CreateStopPosition"));
    EXPECT_EQ(executed[0].request, J(LR"({"Id":"S1"})"));
    EXPECT_EQ(executed[0].answer, second);

    account->Operation35(Json::Value(5));
    ASSERT_EQ(account->Operation35Values().size(), 1u);
    EXPECT_EQ(account->Operation35Values()[0], Json::Value(5));
}

// One account takes the rows in order, and later rows depend on earlier ones: "S1" is refused the
// second time because it is already held, and the stop "P1" is added, refused as a duplicate,
// removed, then refused because it is gone.
TEST_F(VirtualAccountsTest, KeepsSmartOrdersAndStops) {
    Handle<VirtualAccountI> account = Create(LR"({"Type":"VAccountID","Generator":"G","Identity":"1"})");
    ASSERT_TRUE(account);
    const Json::Value plan(L"Plan:G:1");
    struct Row {
        const char* name;
        bool trade;  // DoTradeAction, else ExecuteAction
        const wchar_t* action;
        const wchar_t* request;
        bool refused;
    };
    const Row rows[] = {
        {.name = "smart order",
         .trade = true,
         .action = L"InsertSmartOrder2",
         .request = LR"({"SmartOrderItem":{"Id":"S1","Order":{}}})",
         .refused = false},
        {.name = "smart order without id",
         .trade = true,
         .action = L"InsertSmartOrder2",
         .request = LR"({"SmartOrderItem":{"Id":""}})",
         .refused = true},
        {.name = "smart order id running already",
         .trade = true,
         .action = L"InsertSmartOrder2",
         .request = LR"({"SmartOrderItem":{"Id":"S1"}})",
         .refused = true},
        {.name = "combo",
         .trade = true,
         .action = L"InsertComboOrder2",
         .request = LR"({"Id":"C1","SmartOrderList":[{"Id":"S2"},{"Id":""},{"Id":"S3"}]})",
         .refused = false},
        {.name = "combo twice the same id",
         .trade = true,
         .action = L"InsertComboOrder2",
         .request = LR"({"Id":"C2","SmartOrderList":[{"Id":"S4"},{"Id":"S4"}]})",
         .refused = true},
        {.name = "combo without id",
         .trade = true,
         .action = L"InsertComboOrder2",
         .request = LR"({"SmartOrderList":[]})",
         .refused = true},
        {.name = "stop",
         .trade = false,
         .action = L"CreateStopPosition",
         .request = LR"({"Id":"P1","Price":"5"})",
         .refused = false},
        {.name = "stop twice",
         .trade = false,
         .action = L"CreateStopPosition",
         .request = LR"({"Id":"P1"})",
         .refused = true},
        {.name = "stop removed",
         .trade = false,
         .action = L"RemoveStopPosition",
         .request = LR"({"Id":"P1"})",
         .refused = false},
        {.name = "stop not in place",
         .trade = false,
         .action = L"RemoveStopPosition",
         .request = LR"({"Id":"P1"})",
         .refused = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json::Value answer;
        if (row.trade)
            account->DoTradeAction(answer, plan, Json::Value(row.action), J(row.request), Json::Value());
        else
            account->ExecuteAction(answer, Json::Value(row.action), J(row.request), Json::Value());
        // The two checks together pin the form of the answer: a refusal is an object with
        // "ErrorCode", an acceptance is a text. An answer of another form fails the second check
        // on an accepted row and the first on a refused one.
        EXPECT_EQ(answer.isObject() && answer.isMember(L"ErrorCode"), row.refused);
        EXPECT_EQ(answer.isString(), !row.refused);
    }
    auto* host = dynamic_cast<VirtualAccount*>(account.get());
    ASSERT_NE(host, nullptr);
    const Json::Value orders = host->SmartOrders();
    // "S1" comes from the single order, "S2" and "S3" from combo "C1", whose item with an empty id
    // is skipped without refusing the rest. Combo "C2" repeats "S4" and is refused as a whole, so
    // "S4" is not kept even once, which leaves three.
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[L"S1"][L"SmartOrderItem"], J(LR"({"Id":"S1","Order":{}})"));
    EXPECT_EQ(orders[L"S1"][L"PlanID"], plan);
    EXPECT_FALSE(orders[L"S1"].isMember(L"ComboOrderId"));
    EXPECT_EQ(orders[L"S2"][L"ComboOrderId"], Json::Value(L"C1"));
    EXPECT_EQ(orders[L"S3"][L"ComboOrderId"], Json::Value(L"C1"));
    // Both orders came in with one combo action, so they share its action id.
    EXPECT_EQ(orders[L"S3"][L"TradeActionId"], orders[L"S2"][L"TradeActionId"]);
    // The removal took out the only stop, and what remains is an empty object, not null.
    EXPECT_EQ(host->Stops(), J(L"{}"));
    EXPECT_EQ(host->State()[L"SmartOrders"], orders);
}

}  // namespace
}  // namespace Olvex::Host
