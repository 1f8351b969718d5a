// The annotated locks: exclusion through the guards, a guard letting go and taking again, waits that
// release the mutex, and the critical section's nesting on one thread.
#include "port/Mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "port/CriticalSection.h"

namespace Olvex::Port {
namespace {

struct Counter {
    Mutex mutex;
    long long value GUARDED_BY(mutex) = 0;
};

TEST(Mutex, GuardsExcludeOtherThreads) {
    Counter counter;
    constexpr int kThreads = 8, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                MutexLock lock(counter.mutex);
                ++counter.value;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    MutexLock lock(counter.mutex);
    EXPECT_EQ(counter.value, static_cast<long long>(kThreads) * kRounds);
}

TEST(Mutex, UnlockLetsAnotherThreadInAndLockTakesItBack) {
    Counter counter;
    MutexLock lock(counter.mutex);
    counter.value = 1;
    lock.Unlock();
    // With the mutex still held this join would never return.
    std::thread other([&] {
        MutexLock inner(counter.mutex);
        counter.value = 2;
    });
    other.join();
    lock.Lock();
    EXPECT_EQ(counter.value, 2);
}

TEST(Mutex, WaitReleasesTheMutexUntilNotified) {
    Counter counter;
    std::condition_variable changed;
    std::thread other([&] {
        MutexLock lock(counter.mutex);
        counter.value = 1;
        changed.notify_all();
    });
    {
        MutexLock lock(counter.mutex);
        // The other thread can set the value only while this one waits with the mutex released.
        while (counter.value == 0)
            lock.Wait(changed);
        EXPECT_EQ(counter.value, 1);
    }
    other.join();
}

TEST(Mutex, WaitsPastTheirDeadlineTimeOutHoldingTheMutex) {
    Counter counter;
    std::condition_variable never;
    MutexLock lock(counter.mutex);
    EXPECT_EQ(lock.WaitUntil(never, std::chrono::steady_clock::now() - std::chrono::seconds(1)),
              std::cv_status::timeout);
    EXPECT_EQ(lock.WaitFor(never, std::chrono::milliseconds(0)), std::cv_status::timeout);
    counter.value = 3;  // still held: the analysis and the race detector both accept this write
    EXPECT_EQ(counter.value, 3);
}

// Not analysed: it nests the section on purpose.
void EnterTwice(CriticalSection& section, int& depth) NO_THREAD_SAFETY_ANALYSIS {
    SectionGuard outer(section);
    ++depth;
    SectionGuard inner(section);
    ++depth;
}

TEST(CriticalSection, NestsOnOneThreadAndIsFreeAfterTheGuards) {
    CriticalSection section;
    int depth = 0;
    EnterTwice(section, depth);
    EXPECT_EQ(depth, 2);
    bool entered = false;
    std::thread other([&] {
        if (section.TryEnter()) {
            entered = true;
            section.Leave();
        }
    });
    other.join();
    EXPECT_TRUE(entered) << "both guards left the section";
}

}  // namespace
}  // namespace Olvex::Port
