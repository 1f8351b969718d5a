// The engine on several threads: its stop destroying the trade monitor on the monitor's own thread, unique
// sequence numbers, the account change announced outside the login lock, cache writers that keep each
// other's entries, log and time-stamp calls from many threads, and one logger id per account however
// many threads log for it first.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "engine/testing/EngineTestPlatform.h"
#include "port/Window.h"
#include "ui/TradeMonitorDlg.h"

namespace Olvex::Engine::testing {
namespace {

constexpr int kThreads = 8;

template <class Work>
void OnThreads(int count, Work work) {
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&work, i] { work(i); });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(EngineConcurrencyTest, SequenceNumbersAreUniqueAcrossThreads) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    constexpr int kEach = 2000;
    std::vector<std::vector<int>> taken(kThreads);
    OnThreads(kThreads, [&](int t) {
        for (int i = 0; i < kEach; ++i)
            taken[t].push_back(engine->NextSequenceNo());
    });
    std::set<int> all;
    for (const std::vector<int>& numbers : taken)
        all.insert(numbers.begin(), numbers.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(*all.begin(), 2000);
    EXPECT_EQ(*all.rbegin(), 2000 + kThreads * kEach - 1);
}

// A change of the current account tells the quit observers, the centre and the account object with the
// login lock free: each of them here reads the current account on another thread. If the lock were still
// held, that thread's join would never return.
TEST(EngineConcurrencyTest, AccountChangeIsAnnouncedAfterTheLoginLockIsReleased) {
    EngineTestPlatform platform;
    Handle<ProbeEngine> engine(new ProbeEngine);
    Handle<RecordingAccount> a = platform.accounts->Add(J(L"{\"ID\": \"A\"}"), 1);
    Handle<RecordingAccount> b = platform.accounts->Add(J(L"{\"ID\": \"B\"}"), 2);
    std::mutex seenMutex;
    std::vector<std::pair<std::string, Json::Value>> seen;
    auto readFromAnotherThread = [&](std::string who) {
        return [&, who] {
            std::thread reader([&] {
                Json::Value current = engine->GetCurrentAccount();
                std::lock_guard lock(seenMutex);
                seen.emplace_back(who, current);
            });
            reader.join();
        };
    };
    auto insideOperation40 = [](std::function<void()> hook) {
        return [hook](const AccountCall& call) {
            if (call.operation == "Operation40")
                hook();
        };
    };
    engine->onOperation = readFromAnotherThread("observers");
    platform.OnPost(readFromAnotherThread("post"));
    a->OnCall(insideOperation40(readFromAnotherThread("account")));
    b->OnCall(insideOperation40(readFromAnotherThread("account")));

    const Json::Value recordA = J(L"{\"EAccountID\": {\"ID\": \"A\"}}");
    const Json::Value recordB = J(L"{\"EAccountID\": {\"ID\": \"B\"}}");
    engine->SetCurrentAccount(recordA);
    engine->AddLoginRecord(1, recordA);
    engine->AddLoginRecord(1, recordB);
    EXPECT_EQ(engine->RemoveLoginRecord(1, recordA), recordB);
    platform.OnPost(nullptr);

    const std::vector<std::pair<std::string, Json::Value>> expected = {
        {"post", recordA},      {"account", recordA},                        // SetCurrentAccount from none
        {"observers", recordB}, {"post", recordB},    {"account", recordB},  // RemoveLoginRecord
    };
    EXPECT_EQ(seen, expected);
}

TEST(EngineConcurrencyTest, ConcurrentCurrentAccountChangesEndOnOneOfThem) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    for (int t = 0; t < kThreads; ++t)
        platform.accounts->Add(Json::Value(t), t);
    OnThreads(kThreads, [&](int t) {
        Json::Value account(Json::objectValue);
        account[L"EAccountID"] = t;
        for (int i = 0; i < 50; ++i) {
            engine->SetCurrentAccount(account);
            engine->AddLoginRecord(t, account);
            engine->RemoveLoginRecord(t, account);
        }
    });
    Json::Value current = engine->GetCurrentAccount();
    EXPECT_TRUE(current.isNull() || current.isObject());
    EXPECT_TRUE(engine->GetLoggedAccountIds().empty());
}

// Two threads make different accounts current at once, many times over: the last MSG_TRADE_ACCOUNT_CHANGED of
// each round names the account that is current afterwards, whichever thread decided last, and that account's
// object was the last one told.
TEST(EngineConcurrencyTest, TheLastAccountChangeMessageNamesTheCurrentAccount) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    const Json::Value records[] = {J(L"{\"EAccountID\": \"A\"}"), J(L"{\"EAccountID\": \"B\"}"),
                                   J(L"{\"EAccountID\": \"C\"}")};
    std::mutex calledMutex;
    Json::Value lastCalled;  // the account whose Operation40 ran last
    std::vector<Handle<RecordingAccount>> objects;
    for (const Json::Value& record : records) {
        objects.push_back(platform.accounts->Add(record[L"EAccountID"], 1));
        objects.back()->OnCall([&, id = record[L"EAccountID"]](const Kernel::testing::AccountCall& call) {
            if (call.operation != "Operation40")
                return;
            std::lock_guard lock(calledMutex);
            lastCalled = id;
        });
    }
    constexpr int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round) {
        engine->SetCurrentAccount(records[2]);
        platform.centre->ClearCalls();
        std::atomic<int> waiting{2};
        OnThreads(2, [&](int t) {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            if (round % 2 == 0)
                engine->SetCurrentAccount(records[t]);
            else
                engine->RemoveLoginRecord(t, Json::Value());  // no records: no account at all
            engine->SetCurrentAccount(records[1 - t]);
        });
        const std::vector<Kernel::testing::CentreCall> posts =
            platform.centre->PostsOf(Interface::MSG_TRADE_ACCOUNT_CHANGED);
        ASSERT_FALSE(posts.empty());
        ASSERT_EQ(posts.back().param, engine->GetCurrentAccount()) << "round " << round;
        std::lock_guard lock(calledMutex);
        ASSERT_EQ(lastCalled, engine->GetCurrentAccount()[L"EAccountID"]) << "round " << round;
    }
}

TEST(EngineConcurrencyTest, CacheWritersOfOneAccountKeepEachOthersEntries) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    Handle<RecordingAccount> a = platform.accounts->Add(J(L"\"A\""), 1);
    const Json::Value account = J(L"{\"EAccountID\": \"A\"}");
    constexpr int kEach = 25;
    OnThreads(kThreads, [&](int t) {
        for (int i = 0; i < kEach; ++i)
            engine->SetAccountCache(account, t * 100 + i, Json::Value(i));
    });
    Json::Value cache = a->Info()[L"Cache"];
    EXPECT_EQ(cache.size(), static_cast<Json::ArrayIndex>(kThreads * kEach));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(engine->GetAccountCache(account, t * 100 + kEach - 1), Json::Value(kEach - 1));
}

TEST(EngineConcurrencyTest, LogLinesAndStampsFromManyThreads) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    engine->LoadLoggerMgr();
    for (int t = 0; t < kThreads; ++t)
        platform.accounts->Add(Json::Value(t), 100 + t);
    constexpr int kEach = 50;
    OnThreads(kThreads, [&](int t) {
        Json::Value account(Json::objectValue);
        account[L"EAccountID"] = t;
        for (int i = 0; i < kEach; ++i) {
            engine->WriteAccountLog(14, account, L"line", L"", L"");
            engine->WriteEngineLog(14, L"engine line", L"", L"");
            engine->DoTradeAction(account, 6021, J(L"{\"63\": \"cu\"}"), Json::Value(), nullptr);
            engine->TouchTimeStamp1();
            engine->GetTimeStamp1();
            engine->QueryContractInfo(account, J(L"\"Rows\""), Json::Value());
        }
    });
    EXPECT_EQ(platform.log->LineCount(), static_cast<size_t>(kThreads * kEach * 3));
}

TEST(EngineConcurrencyTest, TheStopDestroysTheTradeMonitorOnItsOwnThreadAndWaitsForIt) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    engine->StartService();
    platform.host.Ui().Invoke([] { CreateTradeMonitorDlg(); });
    ASSERT_TRUE(HasTradeMonitorDlg());
    using Kernel::testing::CentreCall;
    const std::size_t unsubscribed = platform.centre->CallsOf(CentreCall::kUnsubscribe).size();
    // Not on the UI thread: the window is not this thread's to destroy.
    engine->StopService();
    EXPECT_FALSE(HasTradeMonitorDlg());
    EXPECT_EQ(platform.centre->CallsOf(CentreCall::kUnsubscribe).size(), unsubscribed + 7)
        << "its window went, and with it its subscriptions";
    engine->StopService();  // nothing left to destroy
    EXPECT_FALSE(HasTradeMonitorDlg());
}

TEST(EngineConcurrencyTest, AnAccountsLoggerIdIsAskedOnceAndEachThreadsLinesKeepTheirOrder) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    platform.accounts->Add(Json::Value(L"F1"), 321);
    const Json::Value account = J(L"{\"EAccountID\": \"F1\", \"VAccountID\": \"V1\"}");
    constexpr int kEach = 200;
    // Every thread starts with the account unknown to the engine, so the first lines race for its id.
    OnThreads(kThreads, [&](int t) {
        for (int i = 0; i < kEach; ++i)
            engine->WriteAccountLog(14, account, std::to_wstring(t), std::to_wstring(i), L"");
    });
    EXPECT_EQ(platform.accounts->Lookups().size(), 1u) << "the account object is asked for its id once";
    std::vector<Host::LogLine> lines = platform.log->Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const Host::LogLine& line : lines) {
        EXPECT_EQ(line.loggerId, 321);
        const int t = std::stoi(line.text);
        ASSERT_TRUE(t >= 0 && t < kThreads) << line.text;
        EXPECT_EQ(std::stoi(line.detail), next[t]) << "thread " << t;
        next[t] = std::stoi(line.detail) + 1;
    }
}

}  // namespace
}  // namespace Olvex::Engine::testing
