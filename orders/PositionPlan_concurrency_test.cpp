// Submissions for one trade plan on several threads: every batch reaches the stored plan.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::J;
using testing::OrdersTestPlatform;

// Six threads submit forty items each for one virtual account, alternating between two plan ids,
// and the stored plans are read back once the threads are joined. An item lost when two updates of
// one plan overlap would leave that plan's OrderBatch short. Since each item carries a number of
// its own, the checks cover which batches arrived as well as how many.
TEST(PositionPlanConcurrencyTest, EveryBatchIsKept) {
    OrdersTestPlatform platform;
    Utility::Handle<Interface::VirtualAccountI> made;
    platform.vaccounts->CreateVirtualAccount(made,
                                             J(LR"({"Type":"VAccountID","Generator":"G","Identity":"1"})"));
    const Json::Value account = J(LR"({"VAccountID":"G:1"})");
    constexpr int kThreads = 6;
    constexpr int kEach = 40;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Json::Value item(Json::objectValue);
                item[L"CombinationName"] = L"C";
                item[L"OpenCloseType"] = L"0";
                // Gives each item a distinct number from 0 to 239: thread 2 at i = 5 writes 2 * 40
                // + 5 = 85.
                item[L"N"] = t * kEach + i;
                // Two plans, so that the locks of different plans are exercised too.
                OrderByStrategy::UpdatePositionPlan(account, Json::Value(i % 2 == 0 ? L"P1" : L"P2"),
                                                    Json::Value(), item);
            }
        });
    }
    // The plans may be read only after the joins, and the lambdas refer to locals that must
    // outlive the threads.
    for (std::thread& thread : threads)
        thread.join();

    std::set<int> seen;
    for (const wchar_t* plan : {L"P1", L"P2"}) {
        Json::Value record;
        made->LoadPlanData(record, Json::Value(plan), Json::Value());
        // Each thread sends 20 of its 40 items to each plan, so 6 * 40 / 2 = 120 are expected.
        ASSERT_EQ(record[L"OrderBatch"].size(), static_cast<Json::ArrayIndex>(kThreads * kEach / 2));
        EXPECT_EQ(record[L"PositionPlan"][L"SmartOrderList"].size(), record[L"OrderBatch"].size());
        for (const Json::Value& batch : record[L"OrderBatch"])
            seen.insert(batch[L"N"].asInt());
    }
    // The set drops repeats, so 240 entries rule out a lost batch hidden by a duplicate.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace Olvex::Orders
