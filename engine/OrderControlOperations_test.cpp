// The engine's order-control operations: the cancel-order thread across start and stop, the cancel queue
// and the flow-control test through the engine, and the timed cancel-all's date on the engine's clock.
#include <gtest/gtest.h>

#include <pthread.h>
#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <string>

#include "Olvex/Interface/MessageIds.h"
#include "engine/QXTEngineInterface.h"
#include "engine/UtcClock.h"
#include "engine/testing/EngineTestPlatform.h"
#include "host/services/Clock.h"
#include "host/services/QXTConfigService.h"
#include "host/services/TimeService.h"
#include "orders/TimedCancelAll.h"

namespace Olvex::Engine::testing {
namespace {

// The id is the link between the two sides of a test: work queued with Account(L"A") reaches the
// recording account that was added under the key "A".
Json::Value Account(const wchar_t* id) {
    Json::Value account(Json::objectValue);
    account[L"EAccountID"] = id;
    return account;
}

// Signals the first CancelOrder of an account and notes the thread it ran on.
struct CancelProbe {
    // The callback keeps a pointer to this probe, so the probe has to outlive the calls. The tests
    // declare it before the engine, which is therefore destroyed first and takes its cancel-order
    // thread with it.
    explicit CancelProbe(const Handle<RecordingAccount>& account) {
        account->OnCall([this](const AccountCall& call) {
            if (call.operation != "CancelOrder")
                return;
            // The callback runs on the thread that makes the call, so pthread_self names the
            // caller and not the test's main thread.
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            threadName = name;
            // A promise can be set only once; a second set_value throws std::future_error. The
            // flag lets further cancels pass without touching it.
            if (!signalled) {
                signalled = true;
                sent.set_value();
            }
        });
    }
    // Guards signalled and threadName, which the callback writes on the worker's thread. The test
    // reads threadName only after StopService.
    std::mutex mutex;
    bool signalled = false;
    std::string threadName;
    std::promise<void> sent;
};

TEST(OrderControlOperations, StartRunsTheCancelOrderThreadAndStopEndsIt) {
    EngineTestPlatform platform;
    Handle<RecordingAccount> account = platform.accounts->Add(Json::Value(L"A"), 5);
    CancelProbe probe(account);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_FALSE(engine->GetCancelOrderThread());

    // Queued before the thread exists: sent once it runs.
    engine->QueueCancelWork(Account(L"A"), J(L"[{\"65\":\"1\"}]"), J(L"{\"P\":1}"), 3);
    // No thread has taken the job yet, and the flow-control test looks at the same cancel queue,
    // so the waiting job alone puts the account under control.
    EXPECT_TRUE(engine->IsInOrderFlowControl(Account(L"A")));
    engine->StartService();
    ASSERT_TRUE(engine->GetCancelOrderThread());
    // Without this wait, the stop below could overtake the worker before it sent the cancel.
    probe.sent.get_future().wait();
    engine->StopService();
    EXPECT_FALSE(engine->GetCancelOrderThread());
    engine->StopService();  // a second stop finds no thread

    ASSERT_EQ(account->CallsOf("CancelOrder").size(), 1u);
    // The queued array held one order, but the account gets two elements: a null at index 0 and
    // the order at index 1.
    EXPECT_EQ(account->CallsOf("CancelOrder")[0].args[0], J(L"[null,{\"65\":\"1\"}]"));
    // Linux keeps at most 15 bytes of a thread name. "KZCtrl-" takes 7 and each Chinese character
    // 3 in UTF-8, so two characters end at byte 13 and a third would end at 16.
    EXPECT_EQ(probe.threadName, Olvex::Port::CutUtf8("KZCtrl-撤单处理线程", 15));
    EXPECT_FALSE(engine->IsInOrderFlowControl(Account(L"A")));
    // The follow-up waits for the order's push, which the trade monitor hands on.
    const auto released =
        engine->TakeCancelWork(nullptr, Account(L"A"), J(L"{}"), J(L"{\"65\":\"1\",\"156\":\"5\"}"), false);
    // The pushed record carries the same "65" value as the cancelled order, and the one job queued
    // for it is released.
    ASSERT_EQ(released.size(), 1u);
    // The option 3 and the follow-up given to QueueCancelWork come back together as one pair.
    EXPECT_EQ(released[0], (std::pair<int, Json::Value>(3, J(L"{\"P\":1}"))));
}

TEST(OrderControlOperations, AnEngineReleasedWithoutStopStillEndsItsThread) {
    EngineTestPlatform platform;
    Handle<RecordingAccount> account = platform.accounts->Add(Json::Value(L"A"), 5);
    CancelProbe probe(account);
    // Declared outside the block so that the thread object can still be asked for its run flag
    // after the engine is gone.
    Handle<QXTEngineInterface::CancelOrderThread> thread;
    {
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);
        engine->StartService();
        thread = engine->GetCancelOrderThread();
        engine->QueueCancelWork(Account(L"A"), J(L"[{\"65\":\"1\"}]"), Json::Value(), 0);
        // Makes sure the worker is really running and has used the engine's queue before the last
        // engine handle is dropped. The worker holds a plain pointer to that queue, so outliving
        // the engine would leave it dangling.
        probe.sent.get_future().wait();
    }
    // The engine's queue is gone; its thread must have gone before it.
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->RunFlag(), 0);
}

TEST(OrderControlOperations, TheAccountObjectsRateLimitHoldsBack) {
    // This test needs host account objects, because the rate limit is switched on the account
    // itself and not through the cancel queue.
    EngineTestPlatform platform(ServiceSet{.hostAccounts = true});
    Json::Value info(Json::objectValue);
    info[L"EAccountID"] = L"A";
    Handle<Host::EntityAccount> account = platform.hostAccounts->CreateAccount(info, 5);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    // Nothing is queued and the limit is off, so a later true can come only from
    // SetFlowControlled.
    EXPECT_FALSE(engine->IsInOrderFlowControl(Account(L"A")));
    account->SetFlowControlled(true);
    EXPECT_TRUE(engine->IsInOrderFlowControl(Account(L"A")));
    // The limit belongs to one account: "B" has neither an account object nor queued work and
    // stays free.
    EXPECT_FALSE(engine->IsInOrderFlowControl(Account(L"B")));
}

// ---- Timed cancel-all on the engine's clock ------------------------------------------------------------

std::atomic<std::int64_t> g_now{0};
// SetUtcSource is given a plain function, which cannot capture a row's time, so the time passes
// through the atomic g_now.
std::int64_t TestNow() {
    return g_now.load();
}

// The component object with the timer id, in place of the platform's plain one.
class TimerOwnerComponent : public virtual Kernel::Component,
                            public virtual Orders::TimedCancelAllTimerOwner {
public:
    // Kernel::Component is a virtual base, so the most derived class has to construct it itself.
    explicit TimerOwnerComponent(Handle<Interface::KernelI> kernel) : Kernel::Component(std::move(kernel)) {}
    Orders::TimedCancelAllTimerId& TimedCancelAllTimer() override { return id; }
    Orders::TimedCancelAllTimerId id;
};

// The first two rows decide the matter. At 23:59 UTC on the 27th a UTC date would give the
// opposite result for both, while at 00:00 UTC on the 28th both clocks show the same date.
TEST(OrderControlOperations, TodayIsTheChinaStandardTimeDate) {
    struct Row {
        const char* name;
        int utcDay;
        int utcHour;
        int utcMinute;
        const wchar_t* settingTime;
        bool timer;
    };
    // 2026-12-27 23:59 UTC is 2026-12-28 07:59 in China; 2026-12-28 00:00 UTC is 08:00 there.
    const Row rows[] = {
        {.name = "07:59 China time: the China date is today",
         .utcDay = 27,
         .utcHour = 23,
         .utcMinute = 59,
         .settingTime = L"2026-12-28 15:00:00",
         .timer = true},
        {.name = "07:59 China time: the UTC date is not",
         .utcDay = 27,
         .utcHour = 23,
         .utcMinute = 59,
         .settingTime = L"2026-12-27 15:00:00",
         .timer = false},
        {.name = "08:00 China time",
         .utcDay = 28,
         .utcHour = 0,
         .utcMinute = 0,
         .settingTime = L"2026-12-28 15:00:00",
         .timer = true},
        {.name = "08:00 China time, yesterday's setting",
         .utcDay = 28,
         .utcHour = 0,
         .utcMinute = 0,
         .settingTime = L"2026-12-27 15:00:00",
         .timer = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EngineTestPlatform platform;
        platform.component = Handle<Kernel::Component>();
        // The typed handle is kept beside the platform's so that the stored timer id can be
        // compared at the end.
        Handle<TimerOwnerComponent> component(new TimerOwnerComponent(platform.host.KernelHandle()));
        platform.component = Handle<Kernel::Component>(component);
        {
            // The settings file is written before the configuration service is constructed on the
            // same folder, so the service finds the row's values whenever it loads them.
            Json::Value document(Json::objectValue);
            Json::Value& table = document[L"Tables"][Orders::kTimedCancelAllTable];
            table[Orders::kTimedCancelAllSwitch] = true;
            table[Orders::kTimedCancelAllTime] = row.settingTime;
            table[Orders::kTimedCancelAllValidity] = 0;
            std::ofstream file(platform.folder.File("QXTConfig.json"), std::ios::binary | std::ios::trunc);
            file << Utility::WideToUtf8(document.toStyledString());
        }
        Handle<Host::QXTConfigService> config(new Host::QXTConfigService(platform.folder.WidePath()));
        platform.Add(config);
        Handle<Host::TimeService> time(new Host::TimeService(Handle<Interface::MsgCenterI>(platform.centre),
                                                             std::make_shared<Host::ManualClock>()));
        // The platform's own time service has to go first, so that a timer lands in the one whose
        // TimerCount is checked.
        platform.Remove(platform.time);
        platform.Add(time);
        g_now.store(Host::LocalSeconds(2026, 12, row.utcDay, row.utcHour, row.utcMinute, 0));
        SetUtcSource(&TestNow);
        Handle<QXTEngineInterface> engine(new QXTEngineInterface);

        // The null option carries no setting of its own; switch and time come from the stored
        // table, which is why the rows differ in result.
        const Json::Value id = engine->ApplyTimedCancelAll(Json::Value());
        // The time source is global and would outlast this test, so TestNow is taken out again in
        // each row.
        SetUtcSource(nullptr);

        EXPECT_EQ(!id.isNull(), row.timer);
        EXPECT_EQ(time->TimerCount(), row.timer ? 1u : 0u);
        // Holds in both outcomes: the id of the new timer, or null on both sides when none was
        // set.
        EXPECT_EQ(component->id.Get(), id);
        EXPECT_EQ(platform.centre->PostsOf(Interface::MSG_TIMED_CANCEL_ALL_CHANGED).size(),
                  row.timer ? 0u : 1u);
    }
}

}  // namespace
}  // namespace Olvex::Engine::testing
