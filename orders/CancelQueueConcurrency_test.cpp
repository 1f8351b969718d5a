// The cancel queue under load: producers queue jobs while the worker sends them, a monitor feeds the
// pushes back and another thread asks the flow-control test; every invariant is checked at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/json/Json.h"
#include "orders/CancelOrderThread.h"
#include "orders/CancelQueue.h"
#include "orders/FlowControl.h"
#include "orders/testing/CancelTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::AccountRecord;
using testing::CancelTestPlatform;
using testing::Handle;

// The pushes that the accounts produce, waiting for the monitor.
class PushLine {
public:
    // Both arguments are taken by value and moved into the line. The lock ends before the notify,
    // so the woken reader does not run straight into a mutex that is still held.
    void Add(Json::Value account, std::wstring number) {
        {
            std::lock_guard lock(mutex_);
            pushes_.emplace_back(std::move(account), std::move(number));
        }
        ready_.notify_one();
    }
    // Blocks until a push is there, with no timeout and no way to close the line. A caller must
    // therefore ask for no more pushes than will be added, or it waits for good.
    std::pair<Json::Value, std::wstring> Next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !pushes_.empty(); });
        // The pair is copied before pop_front destroys it; a reference to the front would dangle.
        auto push = pushes_.front();
        pushes_.pop_front();
        return push;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<Json::Value, std::wstring>> pushes_;
};

TEST(CancelQueueConcurrency, ProducersWorkerAndMonitorKeepEveryInvariant) {
    constexpr int kProducers = 4;
    constexpr int kJobs = 60;
    constexpr int kAccounts = 3;
    constexpr int kOrdersPerJob = 2;
    // 4 producers * 60 jobs * 2 orders = 480 cancels and as many pushes, but 240 follow-ups, since
    // a job releases its follow-up once.
    constexpr int kTotalOrders = kProducers * kJobs * kOrdersPerJob;

    CancelTestPlatform platform;
    CancelQueue queue;
    PushLine pushes;
    std::vector<Handle<testing::CancelAccount>> accounts;
    for (int a = 0; a < kAccounts; ++a) {
        const Json::Value id(a);  // numeric ids
        accounts.push_back(platform.accounts->Add(id));
        // The id is captured by value because the loop's constant is gone when the callback runs;
        // the push line outlives the loop and is captured by reference.
        accounts.back()->OnCancel([&pushes, id](const Json::Value& order) {
            pushes.Add(AccountRecord(id), GetJsonString(order, L"65", L""));
        });
    }
    Handle<CancelOrderThread> thread(new CancelOrderThread(&queue));
    thread->Start();

    std::mutex releasedMutex;
    std::multiset<std::wstring> released;
    std::thread monitor([&] {
        for (int i = 0; i < kTotalOrders; ++i) {
            auto [account, number] = pushes.Next();
            Json::Value record(Json::objectValue);
            record[L"65"] = number;
            record[L"156"] = L"5";
            // The null head and the false flag make the queue match by order number. The first
            // push of a job yields nothing here, the second yields its follow-up.
            for (const auto& [option, followUp] :
                 queue.TakeCancelWork(account, Json::Value(), record, false)) {
                std::lock_guard lock(releasedMutex);
                released.insert(GetJsonString(followUp, L"Job", L"?") + L"/" + std::to_wstring(option));
            }
        }
    });
    std::atomic<bool> producing{true};
    std::thread asker([&] {
        // The answers are dropped on purpose: this loop exists to read the queue's state while the
        // other threads change it.
        while (producing.load()) {
            for (int a = 0; a < kAccounts; ++a)
                IsInOrderFlowControl(queue, AccountRecord(Json::Value(a)));
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int j = 0; j < kJobs; ++j) {
                const std::wstring job = std::to_wstring(p) + L"-" + std::to_wstring(j);
                Json::Value orders(Json::arrayValue);
                for (int o = 0; o < kOrdersPerJob; ++o) {
                    Json::Value order(Json::objectValue);
                    order[L"65"] = job + L"-" + std::to_wstring(o);
                    orders.append(order);
                }
                Json::Value followUp(Json::objectValue);
                followUp[L"Job"] = job;
                // Job 1-5 goes to account (1 + 5) % 3 = 0 with orders 1-5-0 and 1-5-1 and option
                // 5. Its follow-up names the job, so no two jobs are equal and none may merge.
                queue.AddToQueue(AccountRecord(Json::Value((p + j) % kAccounts)), orders, followUp, j);
                thread->Wake();
            }
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    // The monitor ends after the 480th push, which shows that the cancels are through. Stopping
    // the worker earlier could leave jobs unsent and the monitor waiting in Next.
    monitor.join();
    producing.store(false);
    asker.join();
    thread->Stop();

    // Every order was cancelled once, by its own account.
    std::set<std::wstring> cancelled;
    // The count and the set are both needed: one order cancelled twice and another missed would
    // still count 480, but leave 479 different numbers.
    int cancels = 0;
    for (int a = 0; a < kAccounts; ++a) {
        for (const std::wstring& number : accounts[a]->CancelledNumbers()) {
            cancelled.insert(number);
            ++cancels;
        }
    }
    EXPECT_EQ(cancels, kTotalOrders);
    EXPECT_EQ(cancelled.size(), static_cast<std::size_t>(kTotalOrders));
    // Every follow-up was released once, with its own option.
    std::multiset<std::wstring> expected;
    for (int p = 0; p < kProducers; ++p) {
        for (int j = 0; j < kJobs; ++j)
            expected.insert(std::to_wstring(p) + L"-" + std::to_wstring(j) + L"/" + std::to_wstring(j));
    }
    // Multisets compare repeats too, so a follow-up released twice fails here, as does one paired
    // with another job's option.
    EXPECT_EQ(released, expected);
    // Nothing is left waiting, and no account is held back.
    EXPECT_TRUE(queue.QueuedWork().empty());
    EXPECT_TRUE(queue.KeptWork().empty());
    EXPECT_FALSE(queue.IsPending());
    for (int a = 0; a < kAccounts; ++a)
        EXPECT_FALSE(IsInOrderFlowControl(queue, AccountRecord(Json::Value(a))));
}

}  // namespace
}  // namespace Olvex::Orders
