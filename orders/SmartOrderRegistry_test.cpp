// Tests of the smart-order registry: which smart order a record takes, and the state messages.
#include "orders/SmartOrderRegistry.h"

#include <gtest/gtest.h>

#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"

namespace Olvex::Orders {
namespace {

using Json::testing::J;

// Drives the registry with JSON text and reads the results back through Find and Size. Pairing
// cases each get a fresh registry, and a separate test compares one complete record. The
// state-message test instead sends its rows to a single registry, where each row builds on the
// items left by the ones before it. Its closing steps then finish, re-register and clear that same
// record, so they too depend on their order.
TEST(SmartOrderRegistryTest, PairsRecordsWithTheirSmartOrders) {
    struct Row {
        const char* name;
        const wchar_t* submission;
        const wchar_t* records;  // {id: smart order}
    };
    // In the second row, entry B is at index 0 while its order is at index 1. Pairing by position
    // alone would give it the order with N 1; the id lookup finds index 1 and gives N 2.
    const Row rows[] = {
        {.name = "by id, whatever the order",
         .submission = LR"({"AccountIdList":[{"SmartOrderId":"B"},{"SmartOrderId":"A"}],
                            "SmartOrderList":[{"Id":"A","N":1},{"Id":"B","N":2}]})",
         .records = LR"({"A":{"Id":"A","N":1},"B":{"Id":"B","N":2}})"},
        {.name = "an entry left out for an empty id shifts nothing",
         .submission = LR"({"AccountIdList":[{"SmartOrderId":"B"}],
                            "SmartOrderList":[{"Id":"","N":1},{"Id":"B","N":2}]})",
         .records = LR"({"B":{"Id":"B","N":2}})"},
        {.name = "elements without ids pair by position",
         .submission = LR"({"AccountIdList":[{"SmartOrderId":"A"},{"SmartOrderId":"B"}],
                            "SmartOrderList":[{"N":1},{"N":2}]})",
         .records = LR"({"A":{"N":1},"B":{"N":2}})"},
        {.name = "two entries, one smart order",
         .submission = LR"({"AccountIdList":[{"SmartOrderId":"A"},{"SmartOrderId":"B"}],
                            "SmartOrderList":[{"N":1}]})",
         .records = LR"({"A":{"N":1},"B":null})"},
        {.name = "the element at the position belongs to another id",
         .submission = LR"({"AccountIdList":[{"SmartOrderId":"A"}],"SmartOrderList":[{"Id":"Z"}]})",
         .records = LR"({"A":null})"},
        {.name = "empty and missing ids make no record",
         .submission = LR"({"AccountIdList":[{"SmartOrderId":""},{"AccountId":{}},5],"SmartOrderList":[]})",
         .records = L"{}"},
        {.name = "no lists", .submission = L"null", .records = L"{}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new registry per row keeps records of earlier rows out of the count.
        SmartOrderRegistry registry;
        registry.Register(J(row.submission), 1);
        const Json::Value expected = J(row.records);
        // The loop below visits only expected ids, so the count is what catches an extra record.
        // It also tells a record whose order is null from no record at all, since both read as
        // null there.
        EXPECT_EQ(registry.Size(), expected.size());
        for (const std::wstring& id : expected.getMemberNames())
            EXPECT_EQ(registry.Find(id)[L"SmartOrderItem"], expected[id]) << JsonToString(registry.Find(id));
    }
}

// Compares the whole record, so a missing or additional key fails as well as a wrong value.
// OrderFrom is 2 because it comes from the argument, not from the submission.
TEST(SmartOrderRegistryTest, RecordShape) {
    SmartOrderRegistry registry;
    registry.Register(
        J(LR"({"AccountIdList":[{"SmartOrderId":"A","AccountId":{"VAccountID":"V","EAccountID":"E"}}],
                             "SmartOrderList":[{"Id":"A"}],"TradeActionId":"Action:1"})"),
        2);
    EXPECT_EQ(registry.Find(L"A"), J(LR"({"AccountId":{"EAccountID":"E","VAccountID":"V"},"OrderFrom":2,
                                          "ReorderItems":null,"SmartOrderItem":{"Id":"A"},
                                          "TradeActionId":"Action:1"})"));
}

TEST(SmartOrderRegistryTest, StateMessages) {
    SmartOrderRegistry registry;
    const Json::Value submission =
        J(LR"({"AccountIdList":[{"SmartOrderId":"A"}],"SmartOrderList":[{"Id":"A"}]})");
    // The 7 differs from the 0 that out starts with below, so finding it there proves that Update
    // wrote it.
    registry.Register(submission, 7);
    struct Row {
        const char* name;
        const wchar_t* message;
        bool answer;
        // A running total, not the number added by this row.
        int items;  // re-order items of "A" afterwards
    };
    // Row order matters: R1 brings the count to 1, its repeat leaves it there, and the empty id
    // raises it to 2, where it stays. The repeat carries no OrderInfo, so if it overwrote the
    // first item, the order expected by the later failure rows would be gone.
    const Row rows[] = {
        {.name = "new item",
         .message =
             LR"({"SmartOrderId":"A","ReorderId":"R1","State":1,"SubState":1,"OrderInfo":{"Order":{"65":"9"}}})",
         .answer = false,
         .items = 1},
        {.name = "the same item again",
         .message = LR"({"SmartOrderId":"A","ReorderId":"R1","State":1,"SubState":1})",
         .answer = false,
         .items = 1},
        {.name = "an empty re-order id is added",
         .message = LR"({"SmartOrderId":"A","ReorderId":"","State":1,"SubState":1})",
         .answer = false,
         .items = 2},
        {.name = "not registered",
         .message = LR"({"SmartOrderId":"X","ReorderId":"R1","State":1,"SubState":1})",
         .answer = false,
         .items = 2},
        {.name = "failed 4/4",
         .message = LR"({"SmartOrderId":"A","ReorderId":"R1","State":4,"SubState":4})",
         .answer = true,
         .items = 2},
        {.name = "failed 1/4",
         .message = LR"({"SmartOrderId":"A","ReorderId":"R1","State":1,"SubState":4})",
         .answer = true,
         .items = 2},
        {.name = "4/3 is no failure",
         .message = LR"({"SmartOrderId":"A","ReorderId":"R1","State":4,"SubState":3})",
         .answer = false,
         .items = 2},
        {.name = "unknown re-order id",
         .message = LR"({"SmartOrderId":"A","ReorderId":"R9","State":4,"SubState":4})",
         .answer = false,
         .items = 2},
        {.name = "empty re-order id matches nothing",
         .message = LR"({"SmartOrderId":"A","ReorderId":"","State":4,"SubState":4})",
         .answer = false,
         .items = 2},
        {.name = "state as text counts as none",
         .message = LR"({"SmartOrderId":"A","ReorderId":"R1","State":"4","SubState":4})",
         .answer = false,
         .items = 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row so that a result from an earlier row cannot satisfy the checks.
        std::pair<int, Json::Value> out{0, Json::Value()};
        EXPECT_EQ(registry.Update(J(row.message), &out), row.answer);
        // Always reads record A, so the row for X also shows that an unknown id leaves A
        // untouched.
        EXPECT_EQ(registry.Find(L"A")[L"ReorderItems"].size(), static_cast<Json::ArrayIndex>(row.items));
        if (row.answer) {
            EXPECT_EQ(out.first, 7);
            // The failure messages carry no order; this one was stored by the first row.
            EXPECT_EQ(out.second, J(LR"({"65":"9"})"));
        }
    }
    // A null out is accepted, and R1 still matches after two earlier failure rows because
    // answering does not remove the item.
    EXPECT_TRUE(
        registry.Update(J(LR"({"SmartOrderId":"A","ReorderId":"R1","State":4,"SubState":4})"), nullptr));

    registry.OnState(J(LR"({"SmartOrderId":"A"})"));  // State defaults to 1
    registry.OnState(J(LR"({"SmartOrderId":"A","State":4})"));
    // Neither message dropped the record: state 4 matters to Update, while OnState acts only on 5.
    EXPECT_EQ(registry.Size(), 1u);
    registry.OnState(J(LR"({"SmartOrderId":"A","State":5})"));
    EXPECT_EQ(registry.Size(), 0u);
    // The same message answered true before the record was dropped.
    EXPECT_FALSE(
        registry.Update(J(LR"({"SmartOrderId":"A","ReorderId":"R1","State":4,"SubState":4})"), nullptr));

    // Registering again starts the record over; Clear empties the registry.
    registry.Register(submission, 7);
    // Gives the record an item to lose. Without it, ReorderItems would be null below even if the
    // second registration had kept the old record.
    registry.Update(J(LR"({"SmartOrderId":"A","ReorderId":"R1","State":1,"SubState":1})"), nullptr);
    // Changing 7 to 3 shows that the origin is replaced along with the items.
    registry.Register(submission, 3);
    EXPECT_TRUE(registry.Find(L"A")[L"ReorderItems"].isNull());
    EXPECT_EQ(registry.Find(L"A")[L"OrderFrom"], Json::Value(3));
    // Record A is still present here, so the count really goes from 1 to 0.
    registry.Clear();
    EXPECT_EQ(registry.Size(), 0u);
}

}  // namespace
}  // namespace Olvex::Orders
