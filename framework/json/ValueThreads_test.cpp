// Copies of one value made, read and dropped on several threads at once: copies share text that never
// changes, and each copy reads back the same. The parts of one document read are dropped on several
// threads at once.
#include "framework/json/Reader.h"
#include "framework/json/Value.h"

#include <gtest/gtest.h>

#include <string>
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

// A long document's containers share memory; the parts are read and dropped on their own threads while
// the rest of the document goes on another.
TEST(JsonValueThreads, PartsOfOneDocumentDroppedOnManyThreads) {
    constexpr int kThreads = 6;
    constexpr int kRecords = 1200;
    std::wstring text = L"[";
    for (int i = 0; i < kRecords; ++i)
        text += (i ? L",{\"id\":" : L"{\"id\":") + std::to_wstring(i) +
                L",\"legs\":[\"a\",\"b\"],\"at\":{\"x\":1}}";
    text += L"]";
    for (int round = 0; round < 20; ++round) {
        Json::Value root;
        Json::Reader reader;
        ASSERT_TRUE(reader.parse(text.data(), text.data() + text.size(), root));
        std::vector<std::vector<Json::Value>> parts(kThreads);
        for (int i = 0; i < kRecords; i += 2)
            parts[static_cast<std::size_t>(i % kThreads)].push_back(std::move(root[i]));
        std::vector<int> sums(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&parts, &sums, t] {
                for (Json::Value& record : parts[static_cast<std::size_t>(t)]) {
                    if (record[L"legs"][1].asString() == L"b" && record[L"at"][L"x"].asInt() == 1)
                        sums[static_cast<std::size_t>(t)] += record[L"id"].asInt();
                    record = Json::Value();
                }
            });
        }
        root = Json::Value();
        for (std::thread& thread : threads)
            thread.join();
        int total = 0;
        for (int sum : sums)
            total += sum;
        // The even ids 0, 2, ... 1198.
        EXPECT_EQ(total, 599 * 600) << "round " << round;
    }
}

}  // namespace
