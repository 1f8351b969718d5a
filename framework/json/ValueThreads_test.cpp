// Copies of one value made, read and dropped on several threads at once: copies share text that never
// changes, and each copy reads back the same.
#include "framework/json/Value.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(JsonValueThreads, CopiesOfOneValueOnManyThreads) {
    Json::Value record;
    record[L"ExchangeID"] = L"SHFE";
    record[L"InstrumentID"] = L"cu2501";
    record[L"Legs"].append(L"first");
    record[L"Legs"].append(L"second");
    const Json::Value& shared = record;

    constexpr int kThreads = 6;
    std::vector<int> matches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared, &matches, t] {
            for (int i = 0; i < 2000; ++i) {
                Json::Value copy(shared);
                Json::Value element = copy[L"Legs"][1];
                copy[L"InstrumentID"] = i;
                if (element.asString() == L"second" && copy[L"ExchangeID"].asString() == L"SHFE")
                    ++matches[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(matches[t], 2000) << "thread " << t;
    EXPECT_EQ(record[L"InstrumentID"].asString(), L"cu2501");
}

}  // namespace
