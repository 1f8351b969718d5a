// Account keys on several threads: one key per record however many threads ask first, while other
// threads forget accounts and read their configuration.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/EngineTestPlatform.h"

namespace Olvex::Engine::testing {
namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 200;

Json::Value Record(int n) {
    Json::Value record(Json::objectValue);
    record[L"EAccountID"] = std::wstring(L"A") + std::to_wstring(n);
    return record;
}

TEST(AccountKeysConcurrencyTest, EveryThreadSeesOneKeyPerKeptRecord) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    std::mutex mutex;
    std::vector<std::set<std::wstring>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (t == 0) {
                    // Records 4 to 7 come and go; 0 to 3 are kept.
                    engine->ForgetAccount(Record(4 + round % 4));
                    continue;
                }
                const int n = round % 8;
                engine->SetAccountConfigInt(L"Data", L"Round", round, 3, 1, Record(n));
                engine->GetAccountConfigInt(L"Data", L"Round", 0, 3, Record(n));
                const std::wstring key = engine->GetAccountKey(Record(n));
                if (n < 4) {
                    std::lock_guard<std::mutex> lock(mutex);
                    seen[n].insert(key);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(seen[n].size(), 1u) << n;
    EXPECT_TRUE(engine->ForgetAccount(Json::Value()));
}

}  // namespace
}  // namespace Olvex::Engine::testing
