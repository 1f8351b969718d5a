// The services called from several threads at once: trading and flushing on shared accounts, the time
// service's ticker, and concurrent log, database and settings writers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/json/Json.h"
#include "framework/kernel/testing/RecordingCentre.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/DatabaseService.h"
#include "host/services/EntityAccounts.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/services/TimeService.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Kernel::testing::NormalCentre;
using Utility::Handle;
using Utility::testing::TempFolder;

// Each test lets several threads loose on one service, joins them and then checks totals and
// per-writer order, which hold however the threads interleave. The threads use the test's locals
// by reference, so they must be joined before the test ends. Trade requests are arrays with an
// empty first element and the fields at index 1, the place where the replies carry their fields
// too. Inside the threads almost nothing is asserted: a lost update, a duplicate or a swapped pair
// shows in the final state.
Json::Value Request(const Json::Value& params) {
    Json::Value request(Json::arrayValue);
    request.append(Json::Value());
    request.append(params);
    return request;
}

TEST(ServicesConcurrency, TradersAndFlushersOnSharedAccounts) {
    Handle<NormalCentre> centre(new NormalCentre);
    Handle<EntityAccountMgr> mgr(new EntityAccountMgr(centre));
    std::vector<Handle<EntityAccount>> accounts = {
        mgr->CreateAccount(ParseJsonText(LR"({"EAccountID":"A"})"), 1),
        mgr->CreateAccount(ParseJsonText(LR"({"EAccountID":"B"})"), 2),
    };
    const Json::Value order = ParseJsonText(LR"({"54":"SHFE","63":"cu2405","112":"0","130":"2"})");
    constexpr int kThreads = 4;
    constexpr int kOrdersEach = 50;

    // Tells the flusher to end; until then it flushes without a pause, so that flushes fall
    // between the steps of the traders.
    std::atomic<bool> done{false};
    std::thread flusher([&] {
        while (!done.load())
            mgr->PostPendingReplies();
    });
    std::vector<std::thread> traders;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, because the loop goes on changing it while the thread
        // starts.
        traders.emplace_back([&, t] {
            // Traders 0 and 2 share the first account, 1 and 3 the second, so each account has two
            // threads competing for it.
            Handle<EntityAccount> account = accounts[t % 2];
            for (int i = 0; i < kOrdersEach; ++i) {
                Json::Value answer;
                account->DoTradeAction(answer, Json::Value(6021), Request(order), Json::Value());
                // Read before the answer is used again: the cancel below overwrites it.
                const std::wstring orderNo = answer[L"65"].asString();
                // Even rounds fill and odd rounds cancel, so each trader ends with 25 fills and 25
                // cancels.
                if (i % 2 == 0) {
                    account->FillOrder(orderNo, 1, L"");
                } else {
                    Json::Value cancel(Json::objectValue);
                    cancel[L"65"] = orderNo;
                    account->CancelOrder(answer, Request(cancel), Json::Value());
                }
                // The result is not checked; the query is here to read the positions while other
                // threads change them.
                Json::Value positions;
                account->QueryPositions(positions, Json::Value(), Json::Value());
            }
        });
    }
    for (std::thread& t : traders)
        t.join();
    // Set before joining the flusher, whose loop would otherwise never end, and after the traders,
    // so that it flushes during all of their work.
    done.store(true);
    flusher.join();
    // Sends what was queued after the flusher's last pass; without it the last messages could be
    // missing from the count.
    mgr->PostPendingReplies();

    // Per account and order: the insert's reply, then its push; every order number once per account.
    constexpr int kOrders = kThreads * kOrdersEach;
    const auto messages = centre->Messages();
    // 4 traders with 50 orders make 200 orders, and each order gives 4 messages: 800.
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(kOrders * 4));
    std::map<std::wstring, std::vector<std::wstring>> seen;  // "account/order" -> function ids in order
    for (const auto& m : messages) {
        const Json::Value& content = m.param[L"RawContent"];
        // The account is part of the key because an order number is unique only within its
        // account.
        seen[m.param[L"EAccountID"].asString() + L"/" + content[1u][L"65"].asString()].push_back(
            content[0u][L"3"].asString());
    }
    // A number given twice in one account would merge two orders into one entry and leave fewer
    // than 200.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kOrders));
    for (const auto& [order, functions] : seen) {
        ASSERT_EQ(functions.size(), 4u) << order;
        EXPECT_EQ(functions[0], L"6021") << order;
        EXPECT_EQ(functions[1], L"56005") << order;
        // Either id is right: half the orders were filled and half cancelled, and the key does not
        // tell which happened to this one.
        EXPECT_TRUE(functions[2] == L"56006" || functions[2] == L"6022") << order;
        EXPECT_EQ(functions[3], L"56005") << order;
    }
    Json::Value positions;
    accounts[0]->QueryPositions(positions, Json::Value(), Json::Value());
    ASSERT_EQ(positions.size(), 1u);
    // Two traders on this account filled 25 orders each with 1, so the position is 50; the
    // cancelled orders add nothing.
    EXPECT_EQ(positions[0u][L"137"], Json::Value(std::to_wstring(kOrders / 4)));
}

TEST(ServicesConcurrency, TheTickerFiresATimerOnceTheClockPassedIt) {
    auto clock = std::make_shared<ManualClock>();
    clock->SetDateTime(2024, 3, 1, 14, 0, 0);
    Handle<NormalCentre> centre(new NormalCentre);
    Handle<TimeService> timers(new TimeService(centre, clock));
    Json::Value id;
    timers->AddTimer(id, ParseJsonText(LR"({"Time":"14:10:00"})"), Json::Value());
    timers->StartTimer(id);
    timers->StartTicker(std::chrono::milliseconds(1));
    // The second start must leave the first thread as the only ticker.
    timers->StartTicker(std::chrono::milliseconds(1));

    // Others add and remove timers meanwhile.
    std::vector<std::thread> churn;
    for (int t = 0; t < 3; ++t) {
        churn.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                Json::Value other;
                // The clock never gets to 20:00, so these timers only disturb the map that Tick
                // walks and must not post anything.
                timers->AddTimer(other, ParseJsonText(LR"({"Time":"20:00:00","Repeat":true})"),
                                 Json::Value());
                timers->StartTimer(other);
                timers->RemoveTimer(other);
            }
        });
    }
    // 600 seconds after 14:00:00 is exactly 14:10:00, and a timer is due from that very second.
    clock->Advance(600);
    // Gives the ticker at least ten seconds of real time, but a bounded wait, so a timer that
    // never fires fails the test instead of hanging it.
    for (int wait = 0; wait < 10000 && centre->Messages().size() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (std::thread& t : churn)
        t.join();
    // Joins the ticker, so no tick can add a message after the list is copied.
    timers->StopTicker();

    const auto messages = centre->Messages();
    // Many ticks may have followed the first, yet a timer without repeat stops when it fires and
    // posts once.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].param, id);
    // Firing stops a timer but does not remove it, so the first one remains while the 300 others
    // were removed.
    EXPECT_EQ(timers->TimerCount(), 1u);
}

TEST(ServicesConcurrency, LogLinesOfEachWriterStayInOrder) {
    TempFolder folder;
    Handle<LogService> log(new LogService(folder.WideFile("log.txt")));
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            // Each line carries its writer's number as logger id and its own index as text, which
            // is all the check below needs.
            for (int i = 0; i < kLines; ++i)
                log->Write(t, 10, 14, L"m", std::to_wstring(i), L"");
        });
    }
    for (std::thread& t : writers)
        t.join();
    const auto lines = log->Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // The index expected next from each writer. Lines of different writers may mix freely, but
    // writer 2's lines must still read 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.text, std::to_wstring(next[line.loggerId])) << line.loggerId;
        ++next[line.loggerId];
    }
}

TEST(ServicesConcurrency, DatabaseWritersOfDifferentKeysAllSucceed) {
    TempFolder folder;
    Handle<DatabaseService> service(new DatabaseService(folder.WideFile("db.sqlite")));
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kKeys; ++i) {
                // Opened anew for every key, so that opening competes with the commits of other
                // threads.
                Handle<Interface::DatabaseI> database;
                service->OpenDatabase(database, L"QXTrade", Json::Value());
                Handle<Interface::DataTableI> table;
                database->OpenTable(table, L"Global", Json::Value());
                // The thread number makes the keys distinct, "0-0" to "3-24", so a commit that
                // overwrote another thread's rows would leave fewer than the 100 expected at the
                // end.
                table->GetWritableData()[std::to_wstring(t) + L"-" + std::to_wstring(i)] = i;
                table->CommitData();
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    Handle<Interface::DatabaseI> database;
    service->OpenDatabase(database, L"QXTrade", Json::Value());
    Handle<Interface::DataTableI> table;
    database->OpenTable(table, L"Global", Json::Value());
    Json::Value data;
    table->GetData(data);
    EXPECT_EQ(data.size(), static_cast<Json::ArrayIndex>(kThreads * kKeys));
}

TEST(ServicesConcurrency, SettingsReadersAndWriters) {
    TempFolder folder;
    Handle<QXTConfigService> config(new QXTConfigService(folder.WidePath()));
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has a table to itself, so it must read back its own last write, while
            // all the tables share one document.
            const std::wstring table = L"T" + std::to_wstring(t);
            for (int i = 0; i < 20; ++i) {
                config->WriteBool(table, std::to_wstring(i), i % 2 == 0);
                // Starts false, so the even rounds, which wrote true, show that the read really
                // fills it.
                bool value = false;
                EXPECT_TRUE(config->ReadBool(table, std::to_wstring(i), value, 1));
                EXPECT_EQ(value, i % 2 == 0);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // A second service on the same folder sees only what the first has stored there, so equal
    // documents mean that no write stayed in memory alone.
    Handle<QXTConfigService> reread(new QXTConfigService(folder.WidePath()));
    EXPECT_EQ(reread->Document(), config->Document());
    EXPECT_EQ(reread->Document()[L"Tables"].size(), static_cast<Json::ArrayIndex>(kThreads));
}

}  // namespace
}  // namespace Olvex::Host
