// Events: reset modes, waits on several events, time-outs, failures and named events across threads.
#include "port/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "port/LastError.h"

namespace Olvex::Port {
namespace {

// Exercises events through their public handles, first on one thread and then across threads. The
// single-thread tests mostly wait with time-out 0, which tests the state and returns at once, so
// each wait doubles as a probe of what the previous step left behind. The thread tests wait with
// kInfinite, so a lost signal shows up as a hang rather than as a failed expectation. Names live
// in a process-wide registry, so each test that registers a name uses one of its own.
struct ResetCase {
    const char* label;
    bool manualReset;
    bool initiallySet;
    bool setBeforeWaits;
    int firstWait;
    int secondWait;
};

TEST(Event, ResetModes) {
    const ResetCase cases[] = {
        {.label = "manual, set: stays set for every wait",
         .manualReset = true,
         .initiallySet = false,
         .setBeforeWaits = true,
         .firstWait = 0,
         .secondWait = 0},
        {.label = "auto, set: the first wait consumes it",
         .manualReset = false,
         .initiallySet = false,
         .setBeforeWaits = true,
         .firstWait = 0,
         .secondWait = kWaitTimeout},
        {.label = "manual, created set",
         .manualReset = true,
         .initiallySet = true,
         .setBeforeWaits = false,
         .firstWait = 0,
         .secondWait = 0},
        {.label = "auto, created set",
         .manualReset = false,
         .initiallySet = true,
         .setBeforeWaits = false,
         .firstWait = 0,
         .secondWait = kWaitTimeout},
        {.label = "manual, never set",
         .manualReset = true,
         .initiallySet = false,
         .setBeforeWaits = false,
         .firstWait = kWaitTimeout,
         .secondWait = kWaitTimeout},
        {.label = "auto, never set",
         .manualReset = false,
         .initiallySet = false,
         .setBeforeWaits = false,
         .firstWait = kWaitTimeout,
         .secondWait = kWaitTimeout},
    };
    // The second wait shows what the first left behind. For "auto, created set", the first finds
    // the flag set, clears it and returns 0; the second finds it clear with the deadline already
    // reached and returns kWaitTimeout.
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.label);
        Event event = Event::Create(c.manualReset, c.initiallySet);
        ASSERT_TRUE(event);
        if (c.setBeforeWaits) {
            EXPECT_TRUE(event.Set());
        }
        EXPECT_EQ(event.Wait(0), c.firstWait);
        EXPECT_EQ(event.Wait(0), c.secondWait);
    }
}

TEST(Event, ResetClearsBothKinds) {
    for (bool manual : {true, false}) {
        // Created signalled, so the time-out after Reset can only come from Reset having cleared
        // it.
        Event event = Event::Create(manual, true);
        EXPECT_TRUE(event.Reset());
        EXPECT_EQ(event.Wait(0), kWaitTimeout);
        EXPECT_TRUE(event.Set());
        EXPECT_TRUE(event.Set()) << "setting twice is one signal";
        EXPECT_EQ(event.Wait(0), 0);
    }
}

TEST(Event, TimeOutReportsTimeout) {
    Event event = Event::Create(true, false);
    // With 20 ms the wait normally gets past the first deadline check, registers its waiter and
    // sleeps on the condition variable; time-out 0 would return before registering.
    EXPECT_EQ(event.Wait(20), kWaitTimeout);
    Event other = Event::Create(false, false);
    EXPECT_EQ(WaitForAny({&event, &other}, 20), kWaitTimeout);
}

TEST(Event, WaitForAnyReportsTheLowestSignalledIndex) {
    Event a = Event::Create(false, false);
    Event b = Event::Create(false, false);
    Event c = Event::Create(true, false);
    // Set in the reverse of list order, so the result below must come from the position in the
    // list and not from which event was set first.
    c.Set();
    b.Set();
    // The scan passes a, which is clear, and stops at b, clearing it. c is not touched, so it is
    // what the next two calls find.
    EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 1);
    EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 2) << "only the reported auto-reset event was consumed";
    EXPECT_EQ(WaitForAny({&a, &b, &c}, 0), 2) << "manual-reset stays set";
    a.Set();
    // Returns without sleeping even with kInfinite, because the states are tested before the
    // thread waits.
    EXPECT_EQ(WaitForAny({&a, &b, &c}, kInfinite), 0);
    // b was consumed by the first wait and a by the one just above. c is left out because it is
    // still set and would end the wait.
    EXPECT_EQ(WaitForAny({&a, &b}, 0), kWaitTimeout);
}

TEST(Event, WaitsThatCannotWaitFail) {
    Event empty;
    Event real = Event::Create(true, true);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.Set());
    EXPECT_FALSE(empty.Reset());

    // Cleared first, so that the EINVAL read below must come from this wait.
    SetLastError(0);
    EXPECT_EQ(empty.Wait(0), kWaitFailed);
    EXPECT_EQ(GetLastError(), EINVAL);
    // The whole list is checked before any state is tested, so the signalled event at index 0
    // cannot win.
    EXPECT_EQ(WaitForAny({&real, &empty}, 0), kWaitFailed) << "even with a signalled event before it";
    EXPECT_EQ(WaitForAny({&real, nullptr}, 0), kWaitFailed);
    EXPECT_EQ(WaitForAny(std::span<const Event* const>(), 0), kWaitFailed);

    Event closed = real;
    closed.Close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.Wait(0), kWaitFailed);
    EXPECT_EQ(real.Wait(0), 0) << "closing one handle leaves the event to the others";
}

TEST(Event, NamedEventsAreCreatedOrOpened) {
    const std::wstring name = L"Olvex.Test.Named.1";
    EXPECT_FALSE(Event::Open(name));

    // Starts as the opposite of the expected value, which proves that CreateNamed writes it. The
    // failed Open above left no entry behind, so this call makes a new event.
    bool existed = true;
    Event created = Event::CreateNamed(name, true, false, &existed);
    ASSERT_TRUE(created);
    EXPECT_FALSE(existed);

    // Both settings are the opposite of the first creator's; had initiallySet been applied, the
    // wait below would return 0.
    Event again = Event::CreateNamed(name, false, true, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(again.Wait(0), kWaitTimeout) << "the second creator's settings are ignored";

    Event opened = Event::Open(name);
    ASSERT_TRUE(opened);
    opened.Set();
    EXPECT_EQ(created.Wait(0), 0);
    EXPECT_EQ(created.Wait(0), 0) << "still the manual-reset event of the first creator";

    EXPECT_FALSE(Event::Open(L"Olvex.Test.Named.2"));
    EXPECT_FALSE(Event::Open(L"olvex.test.named.1")) << "names are compared exactly";
}

TEST(Event, NameGoesWithTheLastHandle) {
    const std::wstring name = L"Olvex.Test.Transient.1";
    {
        // Created signalled, so that the old event, if it survived the block, could be told from
        // the fresh one made below.
        Event first = Event::CreateNamed(name, true, true);
        Event copy = first;
        first.Close();
        // The handle returned by Open is a temporary that goes at the end of this statement, which
        // leaves copy as the last one. When the block ends, the event is destroyed and its name
        // leaves the registry.
        EXPECT_TRUE(Event::Open(name)) << "a copy still holds it";
    }
    SetLastError(0);
    EXPECT_FALSE(Event::Open(name));
    EXPECT_EQ(GetLastError(), ENOENT);
    bool existed = true;
    Event fresh = Event::CreateNamed(name, true, false, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(fresh.Wait(0), kWaitTimeout) << "a new event, not the old signalled one";
}

TEST(Event, EmptyNameMakesAnUnnamedEvent) {
    bool existed = true;
    Event a = Event::CreateNamed(L"", true, false, &existed);
    Event b = Event::CreateNamed(L"", true, false, &existed);
    EXPECT_FALSE(existed);
    // If the two calls had shared one event, this Set would release the wait on b.
    a.Set();
    EXPECT_EQ(b.Wait(0), kWaitTimeout);
    EXPECT_FALSE(Event::Open(L""));
}

TEST(EventThreads, SetReleasesAWaiterOnAnotherThread) {
    Event work = Event::Create(true, false);
    Event quit = Event::Create(true, false);
    // A value that WaitForAny cannot return here, so a result that was not assigned fails the
    // check.
    std::atomic<int> result{-100};
    std::thread waiter([&] { result = WaitForAny({&work, &quit}, kInfinite); });
    // Nothing orders this against the start of the wait, and either order gives 1: a wait that
    // begins later finds the manual-reset event still set, and one already asleep is woken.
    quit.Set();
    waiter.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(EventThreads, AutoResetReleasesOneWaiterPerSet) {
    constexpr int kWaiters = 6;
    Event event = Event::Create(false, false);
    Event done = Event::Create(false, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            ASSERT_EQ(event.Wait(kInfinite), 0);
            // Counted before done is set, so the main thread sees the new count once its wait on
            // done returns.
            ++released;
            done.Set();
        });
    }
    for (int i = 1; i <= kWaiters; ++i) {
        event.Set();
        // Each round must see its release before the next Set. The signal is a flag and not a
        // count, so two Sets with no release between them would free one waiter, and another would
        // sleep forever and block join.
        ASSERT_EQ(done.Wait(kInfinite), 0);
        // A release sets `done` once; no other waiter can have passed on the same Set.
        EXPECT_EQ(released.load(), i);
    }
    for (std::thread& t : waiters)
        t.join();
    // The last waiter consumed the last Set, so nothing is left over.
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST(EventThreads, ManualResetReleasesEveryWaiter) {
    constexpr int kWaiters = 6;
    Event gate = Event::Create(true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            if (gate.Wait(kInfinite) == 0)
                ++released;
        });
    }
    // One Set is enough for all six, including threads that have not reached their wait yet,
    // because nothing resets the gate.
    gate.Set();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), kWaiters);
}

// The end-of-service pattern: one party creates the event by name and waits; another opens it by the same
// name and sets it.
TEST(EventThreads, NamedEventSetByAnotherParty) {
    const std::wstring name = L"Olvex.Platform.Service.Test.1";
    // Created before the thread starts and held to the end of the test, so Open is sure to find
    // the name.
    Event ended = Event::CreateNamed(name, true, false);
    std::thread service([&] {
        Event opened = Event::Open(name);
        ASSERT_TRUE(opened);
        opened.Set();
    });
    EXPECT_EQ(ended.Wait(kInfinite), 0);
    service.join();
}

}  // namespace
}  // namespace Olvex::Port
