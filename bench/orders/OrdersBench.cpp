// Benchmarks of the cancel queue: the cost per order of queueing, registering, sending and confirming
// batches of 1 to 5,000 single-order jobs over 1 and 20 accounts (against accounts that answer at once),
// the cost of one push or failure reply matched against 5,000 waiting records, and the latency of the
// flow-control test while the worker drains a large batch against an account whose cancels take a while.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "orders/CancelOrderThread.h"
#include "orders/CancelQueue.h"
#include "orders/FlowControl.h"
#include "orders/testing/CancelTestPlatform.h"

namespace {

using namespace Olvex::Orders;
using namespace Olvex::Orders::testing;

Json::Value OrderList(int number) {
    Json::Value orders(Json::arrayValue);
    Json::Value order(Json::objectValue);
    order[L"65"] = std::to_wstring(number);
    order[L"63"] = L"rb2501";
    orders.append(order);
    return orders;
}

Json::Value FollowUp(int number) {
    Json::Value followUp(Json::objectValue);
    followUp[L"Job"] = number;
    return followUp;
}

void SetPerOrder(benchmark::State& state, int orders) {
    const double count = double(state.iterations()) * orders;
    state.counters["per order"] =
        benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Queue every job, take and send the batch, then confirm every order with a cancelled push.
void BM_QueueAndDrain(benchmark::State& state) {
    const int orders = static_cast<int>(state.range(0));
    const int accounts = static_cast<int>(state.range(1));
    CancelTestPlatform platform;
    for (int a = 0; a < accounts; ++a)
        platform.accounts->Add(Json::Value(a))->KeepNoRecords();
    std::vector<Json::Value> records;
    for (int a = 0; a < accounts; ++a)
        records.push_back(AccountRecord(Json::Value(a)));
    for (auto _ : state) {
        CancelQueue queue;
        for (int i = 0; i < orders; ++i)
            queue.AddToQueue(records[i % accounts], OrderList(i), FollowUp(i), 0);
        CancelWorkTable batch = queue.TakeCancelQueue();
        queue.RegisterBatch(batch);
        queue.SendBatch(batch, [] { return true; });
        queue.EndBatch();
        std::size_t released = 0;
        for (int i = 0; i < orders; ++i) {
            Json::Value record(Json::objectValue);
            record[L"65"] = std::to_wstring(i);
            record[L"156"] = L"5";
            released += queue.TakeCancelWork(records[i % accounts], Json::Value(), record, false).size();
        }
        benchmark::DoNotOptimize(released);
    }
    SetPerOrder(state, orders);
}
BENCHMARK(BM_QueueAndDrain)
    ->ArgsProduct({{1, 100, 1000, 5000}, {1, 20}})
    ->ArgNames({"orders", "accounts"})
    ->Unit(benchmark::kMicrosecond);

// One reply against 5,000 waiting records of one account that it does not consume: a push of another
// order (matched by number) and a failure with an unknown request key.
void BM_TakeCancelWorkAgainst5000(benchmark::State& state) {
    const bool failure = state.range(0) != 0;
    CancelTestPlatform platform;
    platform.accounts->Add(Json::Value(L"A"))->KeepNoRecords();
    const Json::Value account = AccountRecord(Json::Value(L"A"));
    CancelQueue queue;
    for (int i = 0; i < 5000; ++i)
        queue.AddToQueue(account, OrderList(i), FollowUp(i), 0);
    CancelWorkTable batch = queue.TakeCancelQueue();
    queue.RegisterBatch(batch);
    queue.SendBatch(batch, [] { return true; });
    queue.EndBatch();
    Json::Value head(Json::objectValue);
    Json::Value record(Json::objectValue);
    if (failure) {
        head[L"1"] = L"-1";
        head[L"5"] = L"K-none";
    } else {
        record[L"65"] = L"none";
        record[L"156"] = L"5";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.TakeCancelWork(account, head, record, failure));
}
BENCHMARK(BM_TakeCancelWorkAgainst5000)->Arg(0)->Arg(1)->ArgName("failure")->Unit(benchmark::kMicrosecond);

// The flow-control test, called over and over on one thread while the cancel-order worker drains a batch
// of 5,000 orders against an account whose CancelOrder takes a few microseconds. Each iteration queues
// the batch, wakes the worker and calls the test until it answers false (the batch is sent and the flag
// cleared); every call is timed. The test must never wait behind a cancel call.
void BM_IsInOrderFlowControlWhileDraining(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kOrders = 5000;
    constexpr auto kCancelTakes = std::chrono::microseconds(4);
    CancelTestPlatform platform;
    Olvex::Utility::Handle<CancelAccount> slow = platform.accounts->Add(Json::Value(L"A"));
    slow->KeepNoRecords();
    slow->OnCancel([kCancelTakes](const Json::Value&) {
        const Clock::time_point until = Clock::now() + kCancelTakes;
        while (Clock::now() < until) {
        }
    });
    const Json::Value account = AccountRecord(Json::Value(L"A"));
    CancelQueue queue;
    Olvex::Utility::Handle<CancelOrderThread> thread(new CancelOrderThread(&queue));
    thread->Start();

    std::vector<double> latencies;
    std::size_t trueAnswers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kOrders; ++i)
            queue.AddToQueue(account, OrderList(i), FollowUp(i), 0);
        state.ResumeTiming();
        thread->Wake();
        for (;;) {
            const Clock::time_point start = Clock::now();
            const bool held = IsInOrderFlowControl(queue, account);
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (!held)
                break;
            ++trueAnswers;
        }
    }
    thread->Stop();

    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&latencies](double p) {
        if (latencies.empty())
            return 0.0;
        const std::size_t at = std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()));
        return latencies[at];
    };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["max_us"] = latencies.empty() ? 0.0 : latencies.back();
    state.counters["calls"] = static_cast<double>(latencies.size());
    state.counters["held"] = static_cast<double>(trueAnswers);
}
BENCHMARK(BM_IsInOrderFlowControlWhileDraining)
    ->Name("FlowControl/IsInOrderFlowControlWhileDraining")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
