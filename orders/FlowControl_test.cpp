// The flow-control test: the queue, the worker's batch and the account object's rate limit.
#include "orders/FlowControl.h"

#include <gtest/gtest.h>

#include "framework/json/testing/JsonText.h"
#include "orders/testing/CancelTestPlatform.h"

namespace Olvex::Orders {
namespace {

using Json::testing::J;
using testing::AccountRecord;
using testing::CancelTestPlatform;

// A's job makes HasQueuedWork true before any account object is asked. B has no job and no batch
// is out, so its answer comes from its own account object, on which nothing here sets a limit.
TEST(FlowControl, AQueuedJobHoldsItsAccountBackOnly) {
    CancelTestPlatform platform;
    platform.accounts->Add(Json::Value(L"A"));
    platform.accounts->Add(Json::Value(L"B"));
    CancelQueue queue;
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), J(L"[{\"65\":\"1\"}]"), Json::Value(), 0);
    EXPECT_TRUE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(L"A"))));
    EXPECT_FALSE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(L"B"))));
}

// No account object is added here, so each true can only come from the queue. B never has a job of
// its own: it waits from TakeCancelQueue onwards because IsPending covers all accounts.
TEST(FlowControl, EveryAccountWaitsWhileTheWorkerHasABatch) {
    CancelTestPlatform platform;
    CancelQueue queue;
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), J(L"[{\"65\":\"1\"}]"), Json::Value(), 0);
    const CancelWorkTable batch = queue.TakeCancelQueue();
    EXPECT_TRUE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(L"B"))));
    queue.RegisterBatch(batch);
    queue.SendBatch(batch, [] { return true; });
    EXPECT_TRUE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(L"B"))));
    // The check above still holds after SendBatch has returned; only EndBatch lifts the wait.
    queue.EndBatch();
    EXPECT_FALSE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(L"B"))));
}

// The queue is new and empty in each row, so the two queue checks pass and the manager and account
// object decide alone.
TEST(FlowControl, TheAccountObjectsRateLimitCounts) {
    struct Row {
        const char* name;
        const wchar_t* account;  // the record asked about
        bool limited;            // of the account object "A" and of the one with a null id
        bool withManager;
        bool expected;
    };
    const Row rows[] = {
        {.name = "limited",
         .account = L"{\"EAccountID\":\"A\"}",
         .limited = true,
         .withManager = true,
         .expected = true},
        {.name = "free",
         .account = L"{\"EAccountID\":\"A\"}",
         .limited = false,
         .withManager = true,
         .expected = false},
        {.name = "no such account object",
         .account = L"{\"EAccountID\":\"Z\"}",
         .limited = true,
         .withManager = true,
         .expected = false},
        {.name = "no manager",
         .account = L"{\"EAccountID\":\"A\"}",
         .limited = true,
         .withManager = false,
         .expected = false},
        {.name = "a record without id is looked up with a null id",
         .account = L"{\"AccountName\":\"x\"}",
         .limited = true,
         .withManager = true,
         .expected = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CancelTestPlatform platform;
        // Both objects get the row's flag, so the row asking for "Z" shows that a limit on other
        // accounts does not count.
        platform.accounts->Add(Json::Value(L"A"))->SetFlowControlled(row.limited);
        platform.accounts->Add(Json::Value())->SetFlowControlled(row.limited);
        // Removing the accounts after the limit is set leaves the manager as the only difference
        // from the row "limited", and the answer turns from true to false.
        if (!row.withManager)
            platform.RemoveAccounts();
        CancelQueue queue;
        EXPECT_EQ(IsInOrderFlowControl(queue, J(row.account)), row.expected);
    }
}

}  // namespace
}  // namespace Olvex::Orders
