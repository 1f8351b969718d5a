// Tests of the trade plan upkeep: what each kind of item does to the plan record, and the stop removal.
#include <gtest/gtest.h>

#include <string>

#include "Olvex/Interface/MessageIds.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::J;
using testing::OrdersTestPlatform;

// Runs OrderByStrategy::UpdatePositionPlan against a host virtual account and checks what it
// leaves in the stored plan, in the account's stops and among the sent messages. SetUp creates
// account G:1 and keeps the host object, through which the tests seed records, create stops and
// read results back. The stop tests have to create stop T1 before the update, because the update
// only removes it. Each test gets a new fixture, so plans, stops and messages start afresh.
class PositionPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::Handle<Interface::VirtualAccountI> made;
        platform.vaccounts->CreateVirtualAccount(
            made, J(LR"({"Type":"VAccountID","Generator":"G","Identity":"1"})"));
        // The host object gives access to StorePlanData, Stops and ExecutedActions, which the
        // tests use to seed and inspect state.
        host = platform.vaccounts->Find(L"G:1");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use host
        // without a check.
        ASSERT_TRUE(host);
    }
    // Reads the record through the account itself; the result stays null for a plan that has
    // nothing stored, which NoVirtualAccountDoesNothing relies on.
    Json::Value Plan(const Json::Value& id) const {
        Json::Value plan;
        host->LoadPlanData(plan, id, Json::Value());
        return plan;
    }
    // Counts only the sends with the stop-removed id, so other messages on the same centre do not
    // disturb the expectation.
    std::size_t StopMessages() const {
        std::size_t count = 0;
        for (const auto& call : platform.scope.platform.normal->CallsOf(Kernel::testing::CentreCall::kSend))
            count += call.msgId == Interface::MSG_POSITION_STOP_REMOVED ? 1 : 0;
        return count;
    }

    OrdersTestPlatform platform;
    Utility::Handle<Host::VirtualAccount> host;
    const Json::Value account = J(LR"({"VAccountID":"G:1"})");
    const Json::Value planId = Json::Value(L"P1");
};

// Each row seeds the plan, applies one item and compares the whole record, so keys that should
// survive, such as Keep, are checked along with the new ones.
TEST_F(PositionPlanTest, ItemsChangeThePlan) {
    struct Row {
        const char* name;
        const wchar_t* before;  // the stored record, or null
        const wchar_t* item;
        const wchar_t* after;
    };
    // The rows differ mainly in OpenCloseType and in whether the item has its own SmartOrderList.
    // With "0" and a list, the item replaces PositionPlan, so Old disappears. With "0" and no
    // list, the item is appended to the existing list, [1] becoming [1, item], and the named
    // fields are taken from the item, so InsertTime "old" turns null. With "3", only the entry
    // whose OffsetFlag is "0" is added, while OrderBatch still receives the complete item.
    const Row rows[] = {
        {.name = "no combination name leaves the plan alone",
         .before = LR"({"Keep":1})",
         .item = LR"({"OpenCloseType":"0","PositionStopID":"T"})",
         .after = LR"({"Keep":1})"},
        {.name = "an opening combo item becomes the position",
         .before = LR"({"Keep":1,"PositionPlan":{"Old":true}})",
         .item = LR"({"CombinationName":"C","OpenCloseType":"0","SmartOrderList":[]})",
         .after =
             LR"({"Keep":1,"OrderBatch":[{"CombinationName":"C","OpenCloseType":"0","SmartOrderList":[]}],
                       "PositionPlan":{"CombinationName":"C","OpenCloseType":"0","SmartOrderList":[]}})"},
        {.name = "an opening smart order joins the position",
         .before = LR"({"PositionPlan":{"SmartOrderList":[1],"InsertTime":"old"}})",
         .item = LR"({"CombinationName":"C","OpenCloseType":"0","TradePlanID":"P1"})",
         .after = LR"({"OrderBatch":[{"CombinationName":"C","OpenCloseType":"0","TradePlanID":"P1"}],
                       "PositionPlan":{"CombinationName":"C","InsertTime":null,"OpenCloseType":"0",
                       "PositionDetailID":null,"PositionStopID":null,"TradePlanID":"P1",
                       "SmartOrderList":[1,{"CombinationName":"C","OpenCloseType":"0","TradePlanID":"P1"}]}})"},
        {.name = "kind 3 adds only its opening smart orders",
         .before = L"null",
         .item = LR"({"CombinationName":"C","OpenCloseType":"3",
                      "SmartOrderList":[{"Order":{"OffsetFlag":"0"},"N":1},{"Order":{"OffsetFlag":"1"}},{"N":3}]})",
         .after = LR"({"OrderBatch":[{"CombinationName":"C","OpenCloseType":"3",
                      "SmartOrderList":[{"Order":{"OffsetFlag":"0"},"N":1},{"Order":{"OffsetFlag":"1"}},{"N":3}]}],
                       "PositionPlan":{"SmartOrderList":[{"Order":{"OffsetFlag":"0"},"N":1}]}})"},
        {.name = "any other kind only adds the batch",
         .before = LR"({"OrderBatch":[0]})",
         .item = LR"({"CombinationName":"C"})",
         .after = LR"({"OrderBatch":[0,{"CombinationName":"C"}]})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Overwrites what the previous row left under the same plan id; the text "null" stands for
        // a plan without a record.
        host->StorePlanData(planId, J(row.before));
        OrderByStrategy::UpdatePositionPlan(account, planId, Json::Value(), J(row.item));
        EXPECT_EQ(Plan(planId), J(row.after)) << JsonToString(Plan(planId));
    }
    // Only the first row names a stop, and it has no combination name, so the whole table must
    // cause neither an action nor a message.
    EXPECT_TRUE(host->ExecutedActions().empty());
    EXPECT_EQ(StopMessages(), 0u);
}

// A stop id is acted on even when the item has no OpenCloseType.
TEST_F(PositionPlanTest, StopIsRemovedAndAnnounced) {
    Json::Value answer;
    // The stop has to exist before the update can remove it. This call is itself recorded as an
    // executed action.
    host->ExecuteAction(answer, Json::Value(L"CreateStopPosition"), J(LR"({"Id":"T1"})"), Json::Value());
    OrderByStrategy::UpdatePositionPlan(account, planId, Json::Value(),
                                        J(LR"({"CombinationName":"C","PositionStopID":"T1"})"));
    EXPECT_EQ(host->Stops(), J(L"{}"));
    const auto sends = platform.scope.platform.normal->CallsOf(Kernel::testing::CentreCall::kSend);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].msgId, Interface::MSG_POSITION_STOP_REMOVED);
    // The message carries the stop id and, under Detail.UserData, the plan the item was submitted
    // for.
    EXPECT_EQ(sends[0].param, J(LR"({"Detail":{"UserData":{"TradePlanID":"P1"}},"Id":"T1"})"));

    // An empty stop id removes nothing.
    OrderByStrategy::UpdatePositionPlan(account, planId, Json::Value(),
                                        J(LR"({"CombinationName":"C","PositionStopID":""})"));
    // The two actions are the creation above and one removal, so the call with the empty id added
    // none.
    EXPECT_EQ(host->ExecutedActions().size(), 2u);
    EXPECT_EQ(StopMessages(), 1u);
}

// The item would open a position under a real plan id; with a null id the record is skipped and
// the stop handling still runs.
TEST_F(PositionPlanTest, NullPlanSkipsTheRecordButNotTheStop) {
    Json::Value answer;
    host->ExecuteAction(answer, Json::Value(L"CreateStopPosition"), J(LR"({"Id":"T1"})"), Json::Value());
    OrderByStrategy::UpdatePositionPlan(
        account, Json::Value(), Json::Value(),
        J(LR"({"CombinationName":"C","OpenCloseType":"0","PositionStopID":"T1"})"));
    // No entry may appear, not even one under an empty key.
    EXPECT_EQ(host->State()[L"Plans"], J(L"{}"));
    EXPECT_EQ(host->Stops(), J(L"{}"));
    const auto sends = platform.scope.platform.normal->CallsOf(Kernel::testing::CentreCall::kSend);
    ASSERT_EQ(sends.size(), 1u);
    // The announcement is still sent, with a null TradePlanID in place of the plan's id.
    EXPECT_EQ(sends[0].param, J(LR"({"Detail":{"UserData":{"TradePlanID":null}},"Id":"T1"})"));
}

// Covers two ways of having no account: the manager does not know the id, and then there is no
// manager at all.
TEST_F(PositionPlanTest, NoVirtualAccountDoesNothing) {
    OrderByStrategy::UpdatePositionPlan(J(LR"({"VAccountID":"Gone"})"), planId, Json::Value(),
                                        J(LR"({"CombinationName":"C","PositionStopID":"T1"})"));
    // From here the valid id G:1 cannot be resolved either, because the service that looks it up
    // is gone.
    platform.Remove(Interface::kVirtualAccountMgrId);
    OrderByStrategy::UpdatePositionPlan(account, planId, Json::Value(),
                                        J(LR"({"CombinationName":"C","PositionStopID":"T1"})"));
    // host was fetched in SetUp, so the plan can still be read after the manager was removed from
    // the platform.
    EXPECT_TRUE(Plan(planId).isNull());
    EXPECT_EQ(StopMessages(), 0u);
}

}  // namespace
}  // namespace Olvex::Orders
