// The cancel queue: the merge rules, the decisions on replies and pushes and the worker's passes.
#include "orders/CancelQueue.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "orders/testing/CancelTestPlatform.h"

namespace Olvex::Orders {
namespace {

using Json::testing::J;
using testing::AccountRecord;
using testing::CancelTestPlatform;
using testing::Handle;

// A table's jobs of one account in a compact form: [{"F": follow-up, "O": [numbers], "N": option}], with
// "X": true for a failed job.
Json::Value Compact(const CancelWorkTable& table, const Json::Value& key) {
    // An account that is not in the table gives the same empty array as one with no jobs. Tests
    // that must tell the two apart ask the table itself with count.
    Json::Value jobs(Json::arrayValue);
    const auto it = table.find(key);
    if (it == table.end())
        return jobs;
    for (const CancelWorkItem& job : it->second) {
        Json::Value item(Json::objectValue);
        item[L"F"] = job.followUp;
        item[L"N"] = job.option;
        item[L"O"] = Json::Value(Json::arrayValue);
        // Entries shrink to their order numbers, so a request key stored under "5" does not show
        // here. Tests that care about keys compare the job's orders directly.
        for (const Json::Value& entry : job.orders)
            item[L"O"].append(OrderNumberOf(entry));
        // The member is added for failed jobs and left out otherwise, because the JSON comparison
        // would treat "X": false and a missing "X" as different.
        if (job.failed)
            item[L"X"] = true;
        jobs.append(item);
    }
    return jobs;
}

// The orders array of the numbers given.
Json::Value Orders(const std::vector<std::wstring>& numbers) {
    // Each order carries a second member besides its number, so that tests can see where whole
    // orders are passed on and where the number alone is kept.
    Json::Value orders(Json::arrayValue);
    for (const std::wstring& number : numbers) {
        Json::Value order(Json::objectValue);
        order[L"65"] = number;
        order[L"63"] = L"rb2501";
        orders.append(order);
    }
    return orders;
}

TEST(CancelWorkMerge, FollowsTheMergeRules) {
    // One merge: the account's jobs before it, the arguments of the call and the jobs expected
    // after it. The job texts use the form that Compact produces.
    struct Row {
        const char* name;
        const wchar_t* before;  // compact jobs of account "A"
        const wchar_t* orders;
        const wchar_t* followUp;
        int option;
        const wchar_t* after;
    };
    const Row rows[] = {
        {.name = "a first job is appended",
         .before = L"[]",
         .orders = L"[{\"65\":\"1\"},{\"65\":\"2\"}]",
         .followUp = L"{\"P\":1}",
         .option = 3,
         .after = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\",\"2\"]}]"},
        {.name = "an equal follow-up joins the first job, whose option stays",
         .before = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"]}]",
         .orders = L"[{\"65\":\"2\"}]",
         .followUp = L"{\"P\":1}",
         .option = 9,
         .after = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\",\"2\"]}]"},
        {.name = "another follow-up makes a job of its own",
         .before = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"]}]",
         .orders = L"[{\"65\":\"2\"}]",
         .followUp = L"{\"P\":2}",
         .option = 4,
         .after = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"]},{\"F\":{\"P\":2},\"N\":4,\"O\":[\"2\"]}]"},
        {.name = "a number moves to the newest job and an emptied job goes",
         .before = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"]}]",
         .orders = L"[{\"65\":\"1\"}]",
         .followUp = L"{\"P\":2}",
         .option = 4,
         .after = L"[{\"F\":{\"P\":2},\"N\":4,\"O\":[\"1\"]}]"},
        {.name = "a number moves out of a job that keeps its other orders",
         .before = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\",\"2\"]}]",
         .orders = L"[{\"65\":\"2\"}]",
         .followUp = L"null",
         .option = 0,
         .after = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"]},{\"F\":null,\"N\":0,\"O\":[\"2\"]}]"},
        {.name = "entries without an order number are left out",
         .before = L"[]",
         .orders = L"[{\"63\":\"rb\"},7,{\"65\":\"\"},{\"65\":\"5\"}]",
         .followUp = L"null",
         .option = 0,
         .after = L"[{\"F\":null,\"N\":0,\"O\":[\"5\"]}]"},
        {.name = "a job without any order number changes nothing",
         .before = L"[{\"F\":null,\"N\":0,\"O\":[\"5\"]}]",
         .orders = L"[{\"63\":\"rb\"}]",
         .followUp = L"null",
         .option = 1,
         .after = L"[{\"F\":null,\"N\":0,\"O\":[\"5\"]}]"},
        {.name = "an order named twice in one job counts once",
         .before = L"[]",
         .orders = L"[{\"65\":\"1\"},{\"65\":\"1\"},{\"65\":1}]",
         .followUp = L"null",
         .option = 0,
         .after = L"[{\"F\":null,\"N\":0,\"O\":[\"1\"]}]"},
        {.name = "a numeric order number matches its text",
         .before = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"7\",\"8\"]}]",
         .orders = L"[{\"65\":7}]",
         .followUp = L"{\"P\":2}",
         .option = 4,
         .after = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"8\"]},{\"F\":{\"P\":2},\"N\":4,\"O\":[\"7\"]}]"},
        {.name = "a failed job is no merge target",
         .before = L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"],\"X\":true}]",
         .orders = L"[{\"65\":\"2\"}]",
         .followUp = L"{\"P\":1}",
         .option = 5,
         .after =
             L"[{\"F\":{\"P\":1},\"N\":3,\"O\":[\"1\"],\"X\":true},{\"F\":{\"P\":1},\"N\":5,\"O\":[\"2\"]}]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Json::Value key(L"A");
        CancelWorkTable table;
        // The starting jobs are built by hand rather than by earlier merges, so a row can begin
        // with a failed job and does not depend on the function it tests.
        for (const Json::Value& job : J(row.before)) {
            CancelWorkItem item;
            item.followUp = job[L"F"];
            item.option = job[L"N"].asInt();
            for (const Json::Value& number : job[L"O"])
                item.orders.append(J(L"{\"65\":\"" + number.asString() + L"\"}"));
            // The presence of "X" counts, not its value, which mirrors how Compact writes it.
            item.failed = job.isMember(L"X");
            table[key].push_back(item);
        }
        // Account B holds order 1 and follow-up {"P":1}, the same values that many rows use for A.
        // A merge that looked across accounts would take the order away or join this job.
        table[Json::Value(L"B")].push_back(CancelWorkItem{J(L"{\"P\":1}"), Orders({L"1"}), 0, false});

        // In the row where a number moves out, A starts with orders 1 and 2 under {"P":1}. Merging
        // order 2 with a null follow-up leaves the first job with 1 and appends a job with option
        // 0 and order 2.
        MergeCancelWork(table, key, J(row.orders), J(row.followUp), row.option);

        EXPECT_EQ(Compact(table, key), J(row.after));
        // Another account's numbers are its own.
        EXPECT_EQ(Compact(table, Json::Value(L"B")), J(L"[{\"F\":{\"P\":1},\"N\":0,\"O\":[\"1\"]}]"));
    }
}

// Jobs join when their follow-ups are equal JSON values, whatever kinds of values they hold; numbers of
// different kinds are not equal, and a value holding NaN equals nothing.
TEST(CancelWorkMerge, FollowUpsAreComparedAsWholeValues) {
    // Two follow-ups and whether the second job should join the first. Zero and minus zero are
    // equal although their bits differ, and NaN is unequal even to itself, so comparing bytes or
    // printed text would not do.
    const struct {
        const char* name;
        Json::Value first;
        Json::Value second;
        bool joined;
    } rows[] = {
        {.name = "equal objects",
         .first = J(L"{\"a\":1,\"b\":[true,\"x\"]}"),
         .second = J(L"{\"b\":[true,\"x\"],\"a\":1}"),
         .joined = true},
        {.name = "negative numbers", .first = J(L"{\"n\":-5}"), .second = J(L"{\"n\":-5}"), .joined = true},
        {.name = "zero and minus zero",
         .first = Json::Value(0.0),
         .second = Json::Value(-0.0),
         .joined = true},
        {.name = "an int and a real", .first = J(L"{\"n\":1}"), .second = J(L"{\"n\":1.0}"), .joined = false},
        {.name = "texts that differ",
         .first = J(L"{\"s\":\"ab\"}"),
         .second = J(L"{\"s\":\"ba\"}"),
         .joined = false},
        {.name = "names that differ", .first = J(L"{\"a\":1}"), .second = J(L"{\"b\":1}"), .joined = false},
        {.name = "arrays in another order", .first = J(L"[1,2]"), .second = J(L"[2,1]"), .joined = false},
        {.name = "NaN",
         .first = Json::Value(std::nan("")),
         .second = Json::Value(std::nan("")),
         .joined = false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CancelQueue queue;
        const Json::Value account = AccountRecord(Json::Value(L"A"));
        // The two jobs have different order numbers, so no order moves between them and the
        // follow-ups alone decide whether they join.
        ASSERT_TRUE(queue.AddToQueue(account, Orders({L"1"}), row.first, 1));
        ASSERT_TRUE(queue.AddToQueue(account, Orders({L"2"}), row.second, 2));
        // The table is kept in a local variable because the jobs reference below points into it.
        const CancelWorkTable queued = queue.QueuedWork();
        const CancelJobs& jobs = queued.at(Json::Value(L"A"));
        // This has to be fatal, as front() needs at least one job. In both outcomes the first job
        // keeps option 1: a joining job brings its order 2 but loses its option 2.
        ASSERT_EQ(jobs.size(), row.joined ? 1u : 2u);
        EXPECT_EQ(jobs.front().option, 1);
        EXPECT_EQ(jobs.front().orders.size(), row.joined ? 2u : 1u);
    }
}

// The id value inside the record is the key, not the record as a whole, so two views of one
// account share their jobs.
TEST(CancelQueue, KeysJobsByTheAccountIdValue) {
    CancelQueue queue;
    Json::Value first = AccountRecord(Json::Value(12));
    Json::Value second = AccountRecord(Json::Value(12));
    second[L"AccountName"] = L"another view of the same account";
    EXPECT_TRUE(queue.AddToQueue(first, Orders({L"1"}), Json::Value(), 0));
    EXPECT_TRUE(queue.AddToQueue(second, Orders({L"2"}), Json::Value(), 0));
    // The result tells whether anything was queued. Orders without a number give false, and so
    // does an empty list for account 13, which must not leave an empty entry behind: the table
    // below still has one account.
    EXPECT_FALSE(queue.AddToQueue(first, J(L"[{\"63\":\"rb\"}]"), Json::Value(), 0));
    EXPECT_FALSE(queue.AddToQueue(AccountRecord(Json::Value(13)), J(L"[]"), Json::Value(), 0));

    const CancelWorkTable queued = queue.QueuedWork();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(Compact(queued, Json::Value(12)), J(L"[{\"F\":null,\"N\":0,\"O\":[\"1\",\"2\"]}]"));
    EXPECT_TRUE(queue.HasQueuedWork(second));
    // The text "12" and the number 12 are different accounts. Order numbers are looser, since
    // there 7 and "7" name the same order.
    EXPECT_FALSE(queue.HasQueuedWork(AccountRecord(Json::Value(L"12"))));
}

// One wake-up's work done on the test's thread.
void RunBatch(CancelQueue& queue) {
    // The four calls belong in this order. Taking empties the queue and leaves it pending,
    // registering makes the jobs known to TakeCancelWork, sending cancels the orders, and ending
    // the batch clears the pending state.
    CancelWorkTable batch = queue.TakeCancelQueue();
    // Registering comes before sending because a push may arrive while the cancel call is still
    // running; it would find no job to settle if the records were added afterwards.
    queue.RegisterBatch(batch);
    queue.SendBatch(batch, [] { return true; });
    queue.EndBatch();
}

TEST(CancelQueue, SendsEveryOrderAndKeepsItsRequestKey) {
    CancelTestPlatform platform;
    Handle<testing::CancelAccount> account = platform.accounts->Add(Json::Value(L"A"));
    CancelQueue queue;
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1", L"2"}), J(L"{\"P\":1}"), 7);

    CancelWorkTable batch = queue.TakeCancelQueue();
    // The queue is already empty, but its work is not yet registered. The pending state covers
    // this gap, in which neither table would show the job.
    EXPECT_TRUE(queue.IsPending());
    EXPECT_TRUE(queue.QueuedWork().empty());
    queue.RegisterBatch(batch);
    // The kept record holds the order number alone. There is no "5" yet, because no cancel has
    // been answered.
    EXPECT_EQ(queue.KeptWork().at(Json::Value(L"A"))[0].orders, J(L"[{\"65\":\"1\"},{\"65\":\"2\"}]"));
    queue.SendBatch(batch, [] { return true; });
    EXPECT_TRUE(queue.IsPending());  // until the batch is over
    queue.EndBatch();
    EXPECT_FALSE(queue.IsPending());

    // The account receives the whole orders, including "63", in the order they were queued,
    // although the kept records have dropped that member.
    EXPECT_EQ(account->Cancelled(), std::vector<Json::Value>({Orders({L"1"})[0], Orders({L"2"})[0]}));
    // Each answer's key is written into the record of its own order, which is what later lets a
    // failure reply without an order number find its job.
    EXPECT_EQ(queue.KeptWork().at(Json::Value(L"A"))[0].orders,
              J(L"[{\"5\":\"K1\",\"65\":\"1\"},{\"5\":\"K2\",\"65\":\"2\"}]"));
}

TEST(CancelQueue, DecidesOnEachReplyAndPush) {
    // One reply or push for a single waiting job, with what it should release and whether the job
    // stays. With byRequestKey the head's "5" picks the order, otherwise the record's "65" does.
    struct Row {
        const char* name;
        const wchar_t* followUp;  // of the one job, order "1", option 7
        const wchar_t* account;   // the reply's account id
        const wchar_t* head;
        const wchar_t* record;
        bool byRequestKey;
        const wchar_t* released;  // [[option, follow-up]...]
        bool stillWaiting;
    };
    // By number, status 5 or 4 releases, 6 keeps waiting, and 0 or a missing status ends the job
    // without a release. By key, a negative "1" in the head ends the job and "0" leaves it, since
    // a successful reply is not yet a cancelled order.
    const Row rows[] = {
        {.name = "a cancelled push (5) releases",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"5\"}",
         .byRequestKey = false,
         .released = L"[[7,{\"P\":1}]]",
         .stillWaiting = false},
        {.name = "a cancelled push (4) releases",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"4\"}",
         .byRequestKey = false,
         .released = L"[[7,{\"P\":1}]]",
         .stillWaiting = false},
        {.name = "a push in status 6 keeps waiting",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"6\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = true},
        {.name = "a filled order (0) drops the follow-up",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"0\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = false},
        {.name = "a push without a status drops the follow-up",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = false},
        {.name = "a push of another order changes nothing",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"9\",\"156\":\"5\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = true},
        {.name = "a failed cancel, found by its request key, drops the follow-up",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{\"1\":\"-1\",\"5\":\"K1\"}",
         .record = L"{}",
         .byRequestKey = true,
         .released = L"[]",
         .stillWaiting = false},
        {.name = "a failure with another request key changes nothing",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{\"1\":\"-3\",\"5\":\"K9\"}",
         .record = L"{}",
         .byRequestKey = true,
         .released = L"[]",
         .stillWaiting = true},
        {.name = "a successful reply changes nothing",
         .followUp = L"{\"P\":1}",
         .account = L"A",
         .head = L"{\"1\":\"0\",\"5\":\"K1\"}",
         .record = L"{}",
         .byRequestKey = true,
         .released = L"[]",
         .stillWaiting = true},
        {.name = "a null follow-up is consumed silently",
         .followUp = L"null",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"5\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = false},
        {.name = "a follow-up with an identity is never placed",
         .followUp = L"{\"Identity\":\"x\"}",
         .account = L"A",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"5\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = false},
        {.name = "an unknown account answers nothing",
         .followUp = L"{\"P\":1}",
         .account = L"Z",
         .head = L"{}",
         .record = L"{\"65\":\"1\",\"156\":\"5\"}",
         .byRequestKey = false,
         .released = L"[]",
         .stillWaiting = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CancelTestPlatform platform;
        platform.accounts->Add(Json::Value(L"A"));
        CancelQueue queue;
        // The job goes through a full batch first, so that its record already holds the key K1
        // that the rows with a reply head refer to.
        queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1"}), J(row.followUp), 7);
        RunBatch(queue);

        const auto released = queue.TakeCancelWork(AccountRecord(Json::Value(row.account)), J(row.head),
                                                   J(row.record), row.byRequestKey);

        // The pairs are rebuilt as JSON so they compare with the row's text: option 7 with {"P":1}
        // becomes [[7,{"P":1}]].
        Json::Value got(Json::arrayValue);
        for (const auto& [option, followUp] : released) {
            Json::Value pair(Json::arrayValue);
            pair.append(option);
            pair.append(followUp);
            got.append(pair);
        }
        EXPECT_EQ(got, J(row.released));
        // An empty release alone does not tell a dropped job from a waiting one: status 6 and
        // status 0 both release nothing. The account's entry shows the difference, because it goes
        // when its last job goes.
        EXPECT_EQ(queue.KeptWork().count(Json::Value(L"A")), row.stillWaiting ? 1u : 0u);
    }
}

// Pushes of the trade monitor: order `number` of account "A" in `status`.
std::vector<std::pair<int, Json::Value>> Push(CancelQueue& queue, const std::wstring& number,
                                              const std::wstring& status) {
    // The head is empty and the flag false, so the order is found by its number and a request key
    // plays no part.
    return queue.TakeCancelWork(AccountRecord(Json::Value(L"A")), J(L"{}"),
                                J(L"{\"65\":\"" + number + L"\",\"156\":\"" + status + L"\"}"), false);
}

TEST(CancelQueue, ReleasesATwoOrderJobOnlyWhenBothAreCancelled) {
    CancelTestPlatform platform;
    platform.accounts->Add(Json::Value(L"A"));
    CancelQueue queue;
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1", L"2"}), J(L"{\"P\":1}"), 7);
    RunBatch(queue);

    // The first push removes order 1 but the job still waits for order 2. Statuses 5 and 4 count
    // alike, so the second push completes the job although its status differs.
    EXPECT_TRUE(Push(queue, L"1", L"5").empty());
    const auto released = Push(queue, L"2", L"4");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].first, 7);
    EXPECT_TRUE(queue.KeptWork().empty());
}

TEST(CancelQueue, AnOrderThatEndsOtherwiseSpoilsItsWholeJob) {
    // Two ways for order 1 to end without being cancelled: a failure reply found by key, or a push
    // found by number. Both must leave the job in the same state.
    struct Row {
        const char* name;
        const wchar_t* firstHead;
        const wchar_t* firstRecord;
        bool firstByKey;
    };
    const Row rows[] = {
        {.name = "the first cancel failed",
         .firstHead = L"{\"1\":\"-1\",\"5\":\"K1\"}",
         .firstRecord = L"{}",
         .firstByKey = true},
        {.name = "the first order was filled",
         .firstHead = L"{}",
         .firstRecord = L"{\"65\":\"1\",\"156\":\"0\"}",
         .firstByKey = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CancelTestPlatform platform;
        platform.accounts->Add(Json::Value(L"A"));
        CancelQueue queue;
        const Json::Value account = AccountRecord(Json::Value(L"A"));
        queue.AddToQueue(account, Orders({L"1", L"2"}), J(L"{\"P\":1}"), 7);
        RunBatch(queue);

        EXPECT_TRUE(
            queue.TakeCancelWork(account, J(row.firstHead), J(row.firstRecord), row.firstByKey).empty());
        // A later job with an equal follow-up stays a job of its own.
        queue.AddToQueue(account, Orders({L"3"}), J(L"{\"P\":1}"), 8);
        RunBatch(queue);
        // Order 1 is gone, but the job stays with its failed mark as long as order 2 is open.
        // Dropping it at once would lose the mark; joining order 3 to it would cost the new job
        // its follow-up.
        EXPECT_EQ(Compact(queue.KeptWork(), Json::Value(L"A")),
                  J(L"[{\"F\":{\"P\":1},\"N\":7,\"O\":[\"2\"],\"X\":true},{\"F\":{\"P\":1},\"N\":8,\"O\":["
                    L"\"3\"]}]"));

        EXPECT_TRUE(Push(queue, L"2", L"5").empty());  // no replacement for the spoilt job
        // The later job has an equal follow-up, so the option tells them apart: 8 shows that the
        // new job was released and not the spoilt one with 7.
        const auto released = Push(queue, L"3", L"5");
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0].first, 8);
        EXPECT_TRUE(queue.KeptWork().empty());
    }
}

TEST(CancelQueue, APushInsideTheCancelCallLeavesNoStaleRecord) {
    CancelTestPlatform platform;
    Handle<testing::CancelAccount> account = platform.accounts->Add(Json::Value(L"A"));
    CancelQueue queue;
    std::vector<std::pair<int, Json::Value>> released;
    // The trading system is quick: the push of the cancelled order arrives before CancelOrder returns.
    account->OnCancel([&](const Json::Value& order) {
        // This enters the queue again while SendBatch is inside its cancel call, so a plain mutex
        // held across that call would deadlock here.
        for (auto& pair : Push(queue, GetJsonString(order, L"65", L""), L"5"))
            released.push_back(pair);
    });
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1"}), J(L"{\"P\":1}"), 7);
    RunBatch(queue);
    // The push has settled the job before its request key comes back. Storing the key afterwards
    // must not bring the record back.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].first, 7);
    EXPECT_TRUE(queue.KeptWork().empty());

    // A later job with the same follow-up waits for its own order only.
    account->OnCancel(nullptr);
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"2"}), J(L"{\"P\":1}"), 8);
    RunBatch(queue);
    // A leftover record of order 1 would appear here beside order 2, as the follow-ups are equal,
    // and would hold the follow-up back after order 2 is cancelled.
    EXPECT_EQ(queue.KeptWork().at(Json::Value(L"A"))[0].orders, J(L"[{\"5\":\"K2\",\"65\":\"2\"}]"));
    released = Push(queue, L"2", L"5");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].first, 8);
}

TEST(CancelQueue, WithoutTheAccountObjectNothingIsSentAndTheRecordsWait) {
    // In the first row A alone has no account object, in the second there is no manager at all.
    // One must not stop the batch for B, the other must not keep it from ending.
    const struct {
        const char* name;
        bool withManager;
    } rows[] = {{.name = "no account object", .withManager = true},
                {.name = "no manager", .withManager = false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CancelTestPlatform platform;
        Handle<testing::CancelAccount> other = platform.accounts->Add(Json::Value(L"B"));
        if (!row.withManager)
            platform.RemoveAccounts();
        CancelQueue queue;
        queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1"}), J(L"{\"P\":1}"), 7);
        queue.AddToQueue(AccountRecord(Json::Value(L"B")), Orders({L"2"}), J(L"{\"P\":2}"), 8);
        RunBatch(queue);
        EXPECT_FALSE(queue.IsPending());
        // B's order is sent although A, queued in the same batch, could not be served; without a
        // manager B gets nothing either.
        EXPECT_EQ(other->CancelledNumbers().size(), row.withManager ? 1u : 0u);
        // The record has no "5" since nothing was sent, so a reply cannot find it by key. The
        // order number is still enough for a push.
        EXPECT_EQ(queue.KeptWork().at(Json::Value(L"A"))[0].orders, J(L"[{\"65\":\"1\"}]"));
        // A push of the order, cancelled elsewhere, still releases the follow-up.
        EXPECT_EQ(Push(queue, L"1", L"5").size(), 1u);
    }
}

TEST(CancelQueue, AnAnswerWithoutRequestKeyCannotBeMatchedByKey) {
    CancelTestPlatform platform;
    platform.accounts->Add(Json::Value(L"A"))->WithoutKeys();
    CancelQueue queue;
    const Json::Value account = AccountRecord(Json::Value(L"A"));
    queue.AddToQueue(account, Orders({L"1"}), J(L"{\"P\":1}"), 7);
    RunBatch(queue);
    EXPECT_EQ(queue.KeptWork().at(Json::Value(L"A"))[0].orders, J(L"[{\"5\":\"\",\"65\":\"1\"}]"));
    // A reply without a key must not match an order whose answer had none, or one failure would
    // spoil unrelated jobs.
    EXPECT_TRUE(queue.TakeCancelWork(account, J(L"{\"1\":\"-1\",\"5\":\"\"}"), J(L"{}"), true).empty());
    // This is the check that counts: a matched failure would also release nothing, but it would
    // remove this one-order job and with it the account's entry.
    EXPECT_EQ(queue.KeptWork().count(Json::Value(L"A")), 1u);
}

// Work taken out of the middle of an account's jobs, jobs that fail and numbers that move must leave every
// later merge and match where a walk over the jobs in order would find them.
TEST(CancelQueue, LaterMergesAndMatchesFindTheirJobsAfterRemovalsInTheMiddle) {
    CancelTestPlatform platform;
    platform.accounts->Add(Json::Value(L"A"));
    CancelQueue queue;
    const Json::Value account = AccountRecord(Json::Value(L"A"));
    // Four jobs with options 1 to 4 stand in this order, and the steps below refer to their
    // places: orders 1 and 2, then 3, then 4 and 5, then 6.
    queue.AddToQueue(account, Orders({L"1", L"2"}), J(L"{\"P\":1}"), 1);
    queue.AddToQueue(account, Orders({L"3"}), J(L"{\"P\":2}"), 2);
    queue.AddToQueue(account, Orders({L"4", L"5"}), J(L"{\"P\":3}"), 3);
    queue.AddToQueue(account, Orders({L"6"}), J(L"{\"P\":4}"), 4);
    RunBatch(queue);

    // The jobs behind the removed one move up a place, so a position remembered from before would
    // now point at the wrong job.
    EXPECT_EQ(Push(queue, L"3", L"5").size(), 1u);  // the second job goes
    // Order 4 fails: its job may no longer be joined, and its follow-up is never placed.
    EXPECT_TRUE(queue.TakeCancelWork(account, J(L"{\"1\":\"-1\",\"5\":\"K4\"}"), J(L"{}"), true).empty());
    // Order 1 moves to the job of follow-up 4; an equal follow-up to the failed job makes a job of its own;
    // follow-up 2 is gone, so its job is new too.
    queue.AddToQueue(account, Orders({L"1"}), J(L"{\"P\":4}"), 9);
    queue.AddToQueue(account, Orders({L"7"}), J(L"{\"P\":3}"), 9);
    queue.AddToQueue(account, Orders({L"8"}), J(L"{\"P\":2}"), 9);
    // The three new jobs meet the kept ones when this batch is registered, so the merge rules
    // apply to work that has already been sent as well as to queued work.
    RunBatch(queue);
    // Order 1 left the first job and was appended behind 6, where option 4 stays and the new 9 is
    // ignored. Orders 7 and 8 start jobs with option 9, one because its equal is failed, the other
    // because its equal is gone.
    EXPECT_EQ(Compact(queue.KeptWork(), Json::Value(L"A")),
              J(L"[{\"F\":{\"P\":1},\"N\":1,\"O\":[\"2\"]},"
                L"{\"F\":{\"P\":3},\"N\":3,\"O\":[\"5\"],\"X\":true},"
                L"{\"F\":{\"P\":4},\"N\":4,\"O\":[\"6\",\"1\"]},"
                L"{\"F\":{\"P\":3},\"N\":9,\"O\":[\"7\"]},"
                L"{\"F\":{\"P\":2},\"N\":9,\"O\":[\"8\"]}]"));
    EXPECT_EQ(queue.KeptWork().at(Json::Value(L"A"))[2].orders,
              J(L"[{\"5\":\"K6\",\"65\":\"6\"},{\"5\":\"K1\",\"65\":\"1\"}]"));

    // The moved order's request key now names its new job only.
    EXPECT_TRUE(queue.TakeCancelWork(account, J(L"{\"1\":\"-1\",\"5\":\"K1\"}"), J(L"{}"), true).empty());
    // The failure takes order 1 out of the job it moved to and marks that job. The first job,
    // which held the order earlier, must stay unmarked, and the release of order 2 below depends
    // on that.
    EXPECT_EQ(Compact(queue.KeptWork(), Json::Value(L"A"))[2],
              J(L"{\"F\":{\"P\":4},\"N\":4,\"O\":[\"6\"],\"X\":true}"));
    // Orders 5 and 6 are the last of the two failed jobs. Their cancelled pushes clear the records
    // without releasing anything.
    EXPECT_TRUE(Push(queue, L"5", L"5").empty());
    EXPECT_TRUE(Push(queue, L"6", L"5").empty());
    // Order 2 is all that its job still waits for, because order 1 moved away, so a single push
    // releases follow-up 1.
    EXPECT_TRUE(Push(queue, L"2", L"5").size() == 1u);
    const auto released = Push(queue, L"8", L"4");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].second, J(L"{\"P\":2}"));
    // Order 7 has had no push, so its job alone is left, though it first stood fourth and every
    // job around it has gone.
    EXPECT_EQ(Compact(queue.KeptWork(), Json::Value(L"A")), J(L"[{\"F\":{\"P\":3},\"N\":9,\"O\":[\"7\"]}]"));
}

}  // namespace
}  // namespace Olvex::Orders
