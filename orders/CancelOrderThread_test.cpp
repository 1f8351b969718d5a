// The cancel-order thread: a stop in the middle of a batch, the flow-control test and the queue while a
// cancel call is under way, and jobs queued while a batch is sent.
#include "orders/CancelOrderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "orders/FlowControl.h"
#include "orders/testing/CancelTestPlatform.h"

namespace Olvex::Orders {
namespace {

using Json::testing::J;
using testing::AccountRecord;
using testing::CancelTestPlatform;
using testing::Handle;

// The orders array of the numbers given.
Json::Value Orders(const std::vector<std::wstring>& numbers) {
    Json::Value orders(Json::arrayValue);
    for (const std::wstring& number : numbers) {
        Json::Value order(Json::objectValue);
        order[L"65"] = number;
        orders.append(order);
    }
    return orders;
}

TEST(CancelOrderThread, StopInTheMiddleOfABatchEndsAfterTheCallUnderWay) {
    CancelTestPlatform platform;
    Handle<testing::CancelAccount> a = platform.accounts->Add(Json::Value(L"A"));
    Handle<testing::CancelAccount> b = platform.accounts->Add(Json::Value(L"B"));
    CancelQueue queue;
    std::promise<void> entered;
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::atomic<int> calls{0};
    a->OnCancel([&](const Json::Value&) {
        if (calls.fetch_add(1) == 0) {
            entered.set_value();
            goSignal.wait();
        }
    });
    Handle<CancelOrderThread> thread(new CancelOrderThread(&queue));
    thread->Start();
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1", L"2", L"3"}), J(L"{\"P\":1}"), 7);
    queue.AddToQueue(AccountRecord(Json::Value(L"B")), Orders({L"4"}), J(L"{\"P\":2}"), 8);
    thread->Wake();
    entered.get_future().wait();
    EXPECT_TRUE(queue.IsPending());

    std::thread stopper([&] { thread->Stop(); });
    while (thread->RunFlag() != 0)
        std::this_thread::yield();
    go.set_value();
    stopper.join();

    EXPECT_EQ(a->CancelledNumbers(), std::vector<std::wstring>({L"1"}));
    EXPECT_TRUE(b->CancelledNumbers().empty());
    EXPECT_FALSE(queue.IsPending());
    EXPECT_TRUE(queue.QueuedWork().empty());
    thread->Stop();  // a second stop does nothing
}

// The account's cancel call does not return until the flow-control test and a new job have been answered
// on this thread: were either to wait for a lock that the worker holds across the call, the test would
// never finish.
TEST(CancelOrderThread, TheFlowControlTestAndTheQueueNeverWaitBehindACancelCall) {
    CancelTestPlatform platform;
    Handle<testing::CancelAccount> a = platform.accounts->Add(Json::Value(L"A"));
    CancelQueue queue;
    std::promise<void> entered;
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::atomic<int> calls{0};
    a->OnCancel([&](const Json::Value&) {
        if (calls.fetch_add(1) == 0) {
            entered.set_value();
            goSignal.wait();
        }
    });
    Handle<CancelOrderThread> thread(new CancelOrderThread(&queue));
    thread->Start();
    const Json::Value account = AccountRecord(Json::Value(L"A"));
    queue.AddToQueue(account, Orders({L"1"}), Json::Value(), 0);
    thread->Wake();
    entered.get_future().wait();

    EXPECT_TRUE(IsInOrderFlowControl(queue, account));
    EXPECT_TRUE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(L"B"))));
    EXPECT_TRUE(queue.AddToQueue(account, Orders({L"2"}), Json::Value(), 0));
    thread->Wake();
    go.set_value();

    while (IsInOrderFlowControl(queue, account))
        std::this_thread::yield();
    EXPECT_EQ(a->CancelledNumbers(), std::vector<std::wstring>({L"1", L"2"}));
    thread->Stop();
}

TEST(CancelOrderThread, DrainsJobsQueuedWhileABatchIsSent) {
    CancelTestPlatform platform;
    Handle<testing::CancelAccount> a = platform.accounts->Add(Json::Value(L"A"));
    CancelQueue queue;
    Handle<CancelOrderThread> thread(new CancelOrderThread(&queue));
    std::promise<void> done;
    a->OnCancel([&](const Json::Value& order) {
        const std::wstring number = GetJsonString(order, L"65", L"");
        if (number == L"1") {
            // Queued from inside the batch; no wake-up is needed for it to be taken.
            queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"2"}), Json::Value(), 0);
        } else if (number == L"2") {
            done.set_value();
        }
    });
    thread->Start();
    queue.AddToQueue(AccountRecord(Json::Value(L"A")), Orders({L"1"}), Json::Value(), 0);
    thread->Wake();
    done.get_future().wait();
    thread->Stop();
    EXPECT_EQ(a->CancelledNumbers(), std::vector<std::wstring>({L"1", L"2"}));
    EXPECT_EQ(a->ThreadNames()[0], Port::CutUtf8("KZCtrl-撤单处理线程", 15));
}

}  // namespace
}  // namespace Olvex::Orders
