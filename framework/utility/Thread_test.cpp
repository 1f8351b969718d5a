// The worker-thread class: start once, handles joined or detached once, joins from the thread itself,
// the object's lifetime against its thread, names and seeds.
#include "OlvexUtility/Thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/Handle"
#include "port/Event.h"

namespace Olvex::Utility {
namespace {

using Port::Event;
using Port::kInfinite;

// Runs `body` as its Run; sets `destroyed` in its destructor.
class TestThread : public Thread {
public:
    // The body runs on the new thread and mostly captures test locals by reference, so those
    // locals must outlive it. The tests below join the thread or wait on an event before they
    // return.
    TestThread(const std::wstring& name, std::function<void(TestThread&)> body, Event destroyed = Event())
        : Thread(name), body_(std::move(body)), destroyed_(std::move(destroyed)) {}
    // The test waits on its own copy of this event after the object is gone, so both copies must
    // stand for the same signal.
    ~TestThread() override { destroyed_.Set(); }

protected:
    void Run() override { body_(*this); }

private:
    std::function<void(TestThread&)> body_;
    Event destroyed_;
};

// Reads the name the Linux kernel holds for one thread of this process. The thread must still be
// alive: once it has ended the file cannot be opened and the result is an empty string.
std::string CommOf(std::uint32_t id) {
    std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// An exception of a type other than E is not caught here and fails the test through the framework.
// File and line are compared exactly because callers see both in printed errors.
template <class E>
void ExpectThrowAt(const std::function<void()>& call, int line, const char* label) {
    try {
        call();
        ADD_FAILURE() << label << ": nothing thrown";
    } catch (const E& e) {
        EXPECT_STREQ(e.File(), L"OlvexThread") << label;
        EXPECT_EQ(e.Line(), line) << label;
    }
}

TEST(Thread, RunsOnItsOwnThreadWithTheRunFlagSet) {
    Event running = Event::Create(true, false);
    // Plain variables are enough: the thread writes them before it sets `running`, and the test
    // reads them only after Join.
    std::uint32_t seenId = 0;
    int seenFlag = -1;
    Handle<TestThread> thread(new TestThread(L"", [&](TestThread& self) {
        seenId = Port::GetCurrentThreadId();
        // Start stores 1 while it holds the lock, and the thread's entry has to take that lock
        // before it calls Run, so the body cannot see the earlier 0.
        seenFlag = self.RunFlag();
        running.Set();
        // The body stays here until the test clears the flag, so the handles are compared while
        // the thread is alive.
        while (self.RunFlag() != 0)
            running.Wait(1);
    }));
    EXPECT_EQ(thread->RunFlag(), 0) << "before Start";
    ThreadHandle started = thread->Start();
    // Clearing the flag before the body has read it would make `seenFlag` 0, so the test first
    // waits for the signal.
    ASSERT_EQ(running.Wait(kInfinite), 0);
    ThreadHandle asked = thread->GetThreadHandle();
    EXPECT_EQ(asked.handle, started.handle);
    EXPECT_EQ(asked.id, started.id);
    thread->SetRunFlag(0);
    started.Join();
    EXPECT_EQ(seenId, started.id);
    EXPECT_NE(seenId, Port::GetCurrentThreadId());
    EXPECT_EQ(seenFlag, 1);
}

TEST(Thread, MisuseThrowsAtTheThreadModulesLines) {
    Handle<TestThread> idle(new TestThread(L"", [](TestThread&) {}));
    ExpectThrowAt<ThreadNotStartedException>([&] { idle->GetThreadHandle(); }, 215, "handle before start");
    // A default handle is null, and both calls check for that before they reach the system, so the
    // exception carries a fixed line and no system error.
    ExpectThrowAt<BadThreadControlException>([] { ThreadHandle{}.Join(); }, 36, "join without handle");
    ExpectThrowAt<BadThreadControlException>([] { ThreadHandle{}.Detach(); }, 56, "detach without handle");
}

TEST(Thread, StartingTwiceThrowsAndLeavesTheThreadRunning) {
    Event release = Event::Create(true, false);
    Event finished = Event::Create(true, false);
    Handle<TestThread> thread(new TestThread(L"", [&](TestThread&) {
        // Holds the thread inside Run, so that the second Start meets a live thread.
        release.Wait(kInfinite);
        finished.Set();
    }));
    ThreadHandle handle = thread->Start();
    // The second Start throws before it takes a reference or creates a thread, so count and handle
    // stay as they were. It gets the lock although Run is active, because the entry does not hold
    // the lock during Run.
    ExpectThrowAt<ThreadStartedException>([&] { thread->Start(); }, 164, "second start");
    EXPECT_EQ(finished.Wait(0), Port::kWaitTimeout) << "the running thread was not disturbed";
    release.Set();
    handle.Join();
    EXPECT_EQ(finished.Wait(0), 0);
}

TEST(Thread, HandlesAreJoinedOrDetachedOnce) {
    struct Order {
        const char* label;
        bool joinFirst;
        bool joinSecond;
    };
    const Order orders[] = {
        {.label = "join, then join", .joinFirst = true, .joinSecond = true},
        {.label = "join, then detach", .joinFirst = true, .joinSecond = false},
        {.label = "detach, then join", .joinFirst = false, .joinSecond = true},
        {.label = "detach, then detach", .joinFirst = false, .joinSecond = false},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.label);
        Event done = Event::Create(true, false);
        Handle<TestThread> thread(new TestThread(
            L"", [](TestThread&) {}, done));
        ThreadHandle first = thread->Start();
        // A ThreadHandle is a plain value. Closing through `first` leaves the copy non-null, so it
        // passes the null check and the failure has to come from the system call: the wait in
        // Join, the close in Detach.
        ThreadHandle copy = first;
        if (order.joinFirst) {
            first.Join();
        } else {
            first.Detach();
        }
        try {
            if (order.joinSecond) {
                copy.Join();
            } else {
                copy.Detach();
            }
            ADD_FAILURE() << "the closed handle was accepted again";
        } catch (const ThreadSyscallException& e) {
            EXPECT_EQ(e.Error(), EBADF);
            EXPECT_STREQ(e.File(), L"OlvexThread");
        }
        // After a detach the thread may still be running, and then its own reference keeps the
        // object until the entry returns. After a join this was the last reference and the object
        // goes here.
        thread = nullptr;
        EXPECT_EQ(done.Wait(kInfinite), 0);  // a detached thread still ends and releases the object
    }
}

TEST(Thread, JoinFromTheThreadItselfOnlyDetaches) {
    Event destroyed = Event::Create(true, false);
    Event joined = Event::Create(true, false);
    // Starts as true, so the test also fails if the body never gets past the Join.
    bool threw = true;
    Handle<TestThread> thread(new TestThread(
        L"",
        [&](TestThread& self) {
            try {
                // The handle's id equals the current thread's, so Join skips the wait, which could
                // never end, and goes straight to closing the handle.
                self.GetThreadHandle().Join();
                threw = false;
            } catch (...) {
            }
            // Set outside the try block, so an exception from Join fails the test instead of
            // leaving it waiting forever.
            joined.Set();
        },
        destroyed));
    thread->Start();
    ASSERT_EQ(joined.Wait(kInfinite), 0);
    EXPECT_FALSE(threw);
    // The object still stores the closed handle. From this thread the ids differ, so Join does
    // wait, and the wait fails.
    EXPECT_THROW(thread->GetThreadHandle().Join(), ThreadSyscallException) << "the thread closed it already";
    thread = nullptr;
    EXPECT_EQ(destroyed.Wait(kInfinite), 0);
}

TEST(Thread, TheObjectOutlivesItsOwnersHandleUntilRunReturns) {
    Event destroyed = Event::Create(true, false);
    Event running = Event::Create(true, false);
    Event release = Event::Create(true, false);
    bool destroyedDuringRun = true;
    int countWhileRunning = 0;
    Handle<TestThread> thread(new TestThread(
        L"",
        [&](TestThread&) {
            running.Set();
            release.Wait(kInfinite);
            destroyedDuringRun = destroyed.Wait(0) == 0;
        },
        destroyed));
    ThreadHandle handle = thread->Start();
    // Run begins only after the entry has dropped Start's reference. The count goes 1 for the
    // owner, 2 with Start's, 3 with the entry's own and back to 2, so reading it earlier could
    // give another number.
    ASSERT_EQ(running.Wait(kInfinite), 0);
    countWhileRunning = thread->GetRef();
    thread = nullptr;
    EXPECT_EQ(destroyed.Wait(0), Port::kWaitTimeout) << "Run still runs";
    release.Set();
    // The handle does not depend on the object, so it can be joined after the owner has let go.
    handle.Join();
    EXPECT_EQ(countWhileRunning, 2) << "the owner's and the thread's own; Start's went at the entry";
    EXPECT_FALSE(destroyedDuringRun);
    EXPECT_EQ(destroyed.Wait(0), 0) << "destroyed when the entry released it, before the thread ended";
}

TEST(Thread, TheOwnerKeepsOneReferenceAfterTheEnd) {
    Handle<TestThread> thread(new TestThread(L"", [](TestThread&) {}));
    // Join returns after the whole entry has ended, including the release of its own reference, so
    // the count below does not depend on timing.
    thread->Start().Join();
    EXPECT_EQ(thread->GetRef(), 1);
}

TEST(Thread, NamesAreCutToFifteenBytesOfUtf8) {
    struct NameCase {
        std::wstring name;
        std::string comm;  // empty: the creator's name, inherited
    };
    // The first name has 7 ASCII bytes and then characters of 3 bytes each: two of them make 13, a
    // third would make 16, so the cut falls at 13 and splits no character. The 18 ASCII letters
    // and digits stop at 15.
    const NameCase cases[] = {
        {.name = L"KZCtrl-\u64a4\u5355\u5904\u7406\u7ebf\u7a0b", .comm = "KZCtrl-\u64a4\u5355"},
        {.name = L"short", .comm = "short"},
        {.name = L"0123456789abcdefgh", .comm = "0123456789abcde"},
        {.name = L"", .comm = ""},
    };
    // Start sets no name when it is empty, and a new Linux thread inherits the name of the thread
    // that created it, here the test's.
    const std::string creator = CommOf(Port::GetCurrentThreadId());
    for (const NameCase& c : cases) {
        std::string seen;
        Handle<TestThread> thread(
            new TestThread(c.name, [&](TestThread& self) { seen = CommOf(self.GetThreadHandle().id); }));
        thread->Start().Join();
        EXPECT_EQ(seen, c.comm.empty() ? creator : c.comm);
    }
}

TEST(ThreadSeed, LowBitsOfTheMicrosecondsXorTheId) {
    struct SeedCase {
        std::uint64_t microseconds;
        std::uint32_t id;
        unsigned seed;
    };
    // In the third case the low 32 bits of 0x100000005 are 5, and 5 xor 3 is 6: the bits above 32
    // have no effect.
    const SeedCase cases[] = {
        {.microseconds = 0, .id = 0, .seed = 0},
        {.microseconds = 0x12345678u, .id = 0, .seed = 0x12345678u},
        {.microseconds = 0x1'0000'0005ull, .id = 3, .seed = 6},
        {.microseconds = 1'700'000'000'123'000ull,
         .id = 4242,
         .seed = static_cast<unsigned>(1'700'000'000'123'000ull & 0xFFFFFFFFu) ^ 4242u},
    };
    for (const SeedCase& c : cases)
        EXPECT_EQ(internal::ThreadSeed(c.microseconds, c.id), c.seed);
    // The entry builds its microseconds from whole milliseconds, so threads started close together
    // can share the time and only the id tells their seeds apart.
    EXPECT_NE(internal::ThreadSeed(1'700'000'000'123'000ull, 100),
              internal::ThreadSeed(1'700'000'000'123'000ull, 101))
        << "two threads started in the same millisecond";
}

}  // namespace
}  // namespace Olvex::Utility
