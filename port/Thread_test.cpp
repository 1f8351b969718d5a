// Threads: suspended until resumed, ids, waits with time-outs, close once, names and per-thread random.
#include "port/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "port/Event.h"
#include "port/LastError.h"

namespace Olvex::Port {
namespace {

// State shared between a test and the thread it starts. It lives on the test's stack, so the
// thread must be done with it before the test returns. `release` starts out set, so the routine
// runs straight through; a test that needs the thread held inside its routine calls
// `release.Reset()` before resuming it.
struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<ThreadId> seenId{0};
    Event release = Event::Create(true, true);  // the routine waits on it before it returns
};

// Stores the id before `ran`, so whoever sees `ran` true can also rely on `seenId`.
void ProbeRoutine(void* argument) {
    auto* probe = static_cast<Probe*>(argument);
    probe->seenId = GetCurrentThreadId();
    probe->ran = true;
    probe->release.Wait(kInfinite);
}

// Whether the kernel still has the thread. Counting the process's threads instead would also count a
// thread of an earlier test that is still on its way out.
bool ThreadLives(ThreadId id) {
    // The kernel keeps a directory per live thread under /proc/self/task, so the open fails once
    // the thread is gone. This works without a handle, hence also after CloseThread.
    std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
    return status.good();
}

// Polls for the thread to leave by itself rather than assume how fast.
bool ThreadLeaves(ThreadId id) {
    // At most 500 naps of 10 ms, so about 5 seconds before giving up; a thread that is already
    // gone costs no nap.
    for (int i = 0; i < 500 && ThreadLives(id); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asks once more, so a thread that left during the last nap still counts as gone.
    return !ThreadLives(id);
}

TEST(Thread, RunsNothingUntilResumed) {
    Probe probe;
    ThreadId id = 0;
    ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadIdOf(thread), id);

    // The 50 ms also give a wrongly started thread time to set `ran`; without them the next check
    // could pass merely because the thread had not been scheduled yet.
    EXPECT_EQ(WaitForThread(thread, 50), kWaitTimeout);
    EXPECT_FALSE(probe.ran) << "a suspended thread must not run its routine";

    EXPECT_TRUE(SetThreadPriority(thread, kThreadPriorityNormal));
    EXPECT_TRUE(ResumeThread(thread));
    // `release` is set, so the routine may already have returned by now; the second resume must
    // succeed in either case.
    EXPECT_TRUE(ResumeThread(thread)) << "resuming a running thread is harmless";
    EXPECT_EQ(WaitForThread(thread, kInfinite), 0);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.seenId.load(), id);
    // With a time-out of 0 this only polls: the earlier wait must not have used up the ended
    // state.
    EXPECT_EQ(WaitForThread(thread, 0), 0) << "an ended thread stays ended";
    EXPECT_TRUE(CloseThread(thread));
}

TEST(Thread, WaitTimesOutWhileTheRoutineRuns) {
    Probe probe;
    // Must come before the resume, or the routine could slip through the open event and the 20 ms
    // wait would return 0.
    probe.release.Reset();
    ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, nullptr);
    ASSERT_TRUE(ResumeThread(thread));
    EXPECT_EQ(WaitForThread(thread, 20), kWaitTimeout);
    probe.release.Set();
    EXPECT_EQ(WaitForThread(thread, kInfinite), 0);
    EXPECT_TRUE(CloseThread(thread));
}

TEST(Thread, ClosedHandleIsRefused) {
    Probe probe;
    ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, nullptr);
    ASSERT_TRUE(ResumeThread(thread));
    ASSERT_EQ(WaitForThread(thread, kInfinite), 0);
    ASSERT_TRUE(CloseThread(thread));

    struct Call {
        const char* label;
        bool ok;
    };
    SetLastError(0);
    // The initializers run in order, top to bottom, so every call is made on the closed or null
    // handle before the first check. A wait counts as refused only if it gives kWaitFailed; a
    // time-out would count as accepted.
    const Call calls[] = {
        {.label = "close again", .ok = CloseThread(thread)},
        {.label = "wait", .ok = WaitForThread(thread, 0) != kWaitFailed},
        {.label = "resume", .ok = ResumeThread(thread)},
        {.label = "priority", .ok = SetThreadPriority(thread, kThreadPriorityNormal)},
        {.label = "id", .ok = GetThreadIdOf(thread) != 0},
        {.label = "null handle", .ok = CloseThread(nullptr)},
    };
    for (const Call& call : calls)
        EXPECT_FALSE(call.ok) << call.label;
    EXPECT_EQ(GetLastError(), EBADF);
    SetThreadName(thread, "ignored");  // must not touch anything
}

TEST(Thread, ClosingASuspendedThreadAbandonsItsRoutine) {
    Probe probe;
    ThreadId id = 0;
    ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, &id);
    ASSERT_NE(thread, nullptr);
    // Shows that the suspended thread already exists in the kernel, so its disappearance below
    // really is the effect of the close.
    EXPECT_TRUE(ThreadLives(id));
    ASSERT_TRUE(CloseThread(thread));
    EXPECT_TRUE(ThreadLeaves(id));
    // Checked only after the thread is gone, when no late start can still set `ran`.
    EXPECT_FALSE(probe.ran);
}

TEST(Thread, CloseWhileRunningDetaches) {
    Probe probe;
    probe.release.Reset();
    ThreadId id = 0;
    ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, &id);
    ASSERT_TRUE(ResumeThread(thread));
    // Makes sure the thread is inside its routine, where `release` holds it, so the close meets a
    // running thread and not one about to start.
    while (!probe.ran)
        std::this_thread::yield();
    EXPECT_TRUE(CloseThread(thread));
    EXPECT_TRUE(ThreadLives(id)) << "closing a running thread does not end it";
    probe.release.Set();
    // The detached thread leaves by itself; `probe` must outlive it.
    EXPECT_TRUE(ThreadLeaves(id));
}

// Hands a thread its own handle, which exists only once CreateSuspendedThread has returned;
// `start` begins unset and keeps the routine from reading `self` too early.
struct SelfWait {
    std::atomic<ThreadRef> self{nullptr};
    Event start = Event::Create(true, false);
    std::atomic<int> result{0};
    std::atomic<int> error{0};
};

void WaitForItself(void* argument) {
    auto* state = static_cast<SelfWait*>(argument);
    state->start.Wait(kInfinite);
    state->result = WaitForThread(state->self.load(), kInfinite);
    // Read on the thread whose call failed, straight after it, and passed back through the struct.
    state->error = GetLastError();
}

TEST(Thread, WaitingForItselfFailsInsteadOfHanging) {
    SelfWait state;
    ThreadRef thread = CreateSuspendedThread(WaitForItself, &state, nullptr);
    state.self = thread;
    state.start.Set();
    ASSERT_TRUE(ResumeThread(thread));
    // Also orders the checks: `result` and `error` are written before the thread ends.
    ASSERT_EQ(WaitForThread(thread, kInfinite), 0);
    EXPECT_EQ(state.result.load(), kWaitFailed);
    EXPECT_EQ(state.error.load(), EDEADLK);
    EXPECT_TRUE(CloseThread(thread));
}

TEST(Thread, TwoWaitersOneJoin) {
    Probe probe;
    probe.release.Reset();
    ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, nullptr);
    ASSERT_TRUE(ResumeThread(thread));
    // Starts at a value other than 0, so a stored success can be told from no result.
    std::atomic<int> a{-5}, b{-5};
    std::thread first([&] { a = WaitForThread(thread, kInfinite); });
    std::thread second([&] { b = WaitForThread(thread, kInfinite); });
    // Nothing ensures both waiters are already blocked here; one that arrives after the thread has
    // ended must get 0 as well.
    probe.release.Set();
    first.join();
    second.join();
    EXPECT_EQ(a.load(), 0);
    EXPECT_EQ(b.load(), 0);
    EXPECT_TRUE(CloseThread(thread));
}

// The kernel ends the name with a newline, which getline drops. The result is empty when the
// thread is gone.
std::string CommOf(ThreadId id) {
    std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(Thread, NameIsCutAtACharacterBoundary) {
    struct NameCase {
        std::string given;
        std::string kept;
    };
    // Linux keeps 15 bytes of a thread name. In the last case "KZCtrl-" takes 7 bytes and each
    // character after it 3: two make 13, a third would make 16, so it is dropped whole.
    const NameCase cases[] = {
        {.given = "worker", .kept = "worker"},
        {.given = "exactly15bytes!", .kept = "exactly15bytes!"},
        {.given = "sixteen-bytes-xx", .kept = "sixteen-bytes-x"},
        {.given = "KZCtrl-\u64a4\u5355\u5904\u7406\u7ebf\u7a0b",
         .kept = "KZCtrl-\u64a4\u5355"},  // 13 of 15 bytes
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.given);
        Probe probe;
        // Keeps the thread alive while its name is read from /proc.
        probe.release.Reset();
        ThreadId id = 0;
        ThreadRef thread = CreateSuspendedThread(ProbeRoutine, &probe, &id);
        ASSERT_TRUE(ResumeThread(thread));
        SetThreadName(thread, c.given);
        EXPECT_EQ(CommOf(id), c.kept);
        probe.release.Set();
        ASSERT_EQ(WaitForThread(thread, kInfinite), 0);
        SetThreadName(thread, "after the end");  // an ended thread is left alone
        EXPECT_TRUE(CloseThread(thread));
    }
}

TEST(CutUtf8, KeepsWholeCharacters) {
    struct CutCase {
        std::string text;
        size_t maxBytes;
        std::string kept;
    };
    const std::string two = "\u00e9";       // 2 bytes
    const std::string three = "\u64a4";     // 3 bytes
    const std::string four = "\U0001F600";  // 4 bytes
    const std::string fourteen(14, 'a');
    // For each character width one case straddles the limit and one ends exactly on it: 14 + 2 =
    // 16 bytes drops the whole character and keeps 14, while 13 + 2 = 15 keeps it and loses only
    // the "b". Six 3-byte characters make 18 bytes, of which five fit.
    const CutCase cases[] = {
        {.text = "", .maxBytes = 15, .kept = ""},
        {.text = "abc", .maxBytes = 0, .kept = ""},
        {.text = "abc", .maxBytes = 15, .kept = "abc"},
        {.text = std::string(20, 'x'), .maxBytes = 15, .kept = std::string(15, 'x')},
        {.text = fourteen + two, .maxBytes = 15, .kept = fourteen},  // 2-byte character over byte 15
        {.text = fourteen + "a" + two, .maxBytes = 15, .kept = fourteen + "a"},  // ends just before it
        {.text = std::string(13, 'a') + two + "b", .maxBytes = 15, .kept = std::string(13, 'a') + two},
        {.text = fourteen + three, .maxBytes = 15, .kept = fourteen},
        {.text = std::string(12, 'a') + three + "b", .maxBytes = 15, .kept = std::string(12, 'a') + three},
        {.text = std::string(13, 'a') + four, .maxBytes = 15, .kept = std::string(13, 'a')},
        {.text = std::string(11, 'a') + four + "b", .maxBytes = 15, .kept = std::string(11, 'a') + four},
        {.text = three + three + three + three + three + three,
         .maxBytes = 15,
         .kept = three + three + three + three + three},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(CutUtf8(c.text, c.maxBytes), c.kept) << c.text.size() << " bytes, max " << c.maxBytes;
    }
}

TEST(ThreadRandom, EachThreadHasItsOwnGenerator) {
    auto sequence = [] {
        std::vector<int> values;
        for (int i = 0; i < 5; ++i)
            values.push_back(ThreadRandom());
        return values;
    };
    std::vector<int> unseeded, seededOne;
    // A fresh thread is needed to see the initial state, since the test's own thread may have
    // drawn numbers before.
    std::thread([&] { unseeded = sequence(); }).join();
    std::thread([&] {
        SeedThreadRandom(1);
        seededOne = sequence();
    }).join();
    EXPECT_EQ(unseeded, seededOne) << "a thread starts as if seeded with 1";

    SeedThreadRandom(42);
    int first = ThreadRandom();
    // Seeds and draws between this thread's two draws; with a shared generator, `second` would
    // continue the sequence of seed 7 and not match the replay from 42 below.
    std::thread([&] {
        SeedThreadRandom(7);
        ThreadRandom();
    }).join();
    int second = ThreadRandom();
    SeedThreadRandom(42);
    EXPECT_EQ(ThreadRandom(), first);
    EXPECT_EQ(ThreadRandom(), second) << "another thread's seeding does not disturb this one";
}

}  // namespace
}  // namespace Olvex::Port
