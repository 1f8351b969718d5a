// CRecursiveLock: nesting on one thread and exclusion between threads, directly and through the guard.
#include "OlvexUtility/RecursiveLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

namespace {

// The tests nest the lock on purpose, which the lock analysis takes for a second acquisition: their holds
// go through these two, which it does not look into.
void Take(CRecursiveLock& lock) NO_THREAD_SAFETY_ANALYSIS {
    lock.Lock();
}
void Give(CRecursiveLock& lock) NO_THREAD_SAFETY_ANALYSIS {
    lock.Unlock();
}

TEST(RecursiveLock, NestedHoldsAreFreedByAsManyUnlocks) {
    CRecursiveLock lock;
    for (int depth : {1, 2, 5}) {
        for (int i = 0; i < depth; ++i)
            Take(lock);
        for (int i = 0; i < depth; ++i)
            Give(lock);
        // Another thread can take it now; with a hold left over this join would never return.
        std::thread other([&] {
            Take(lock);
            Give(lock);
        });
        other.join();
    }
}

TEST(RecursiveLock, AnotherThreadWaitsWhileAnyHoldRemains) {
    CRecursiveLock lock;
    std::atomic<int> holds{0};
    std::atomic<int> holdsSeenByOther{-1};
    std::latch trying(1);

    Take(lock);
    Take(lock);
    holds = 2;
    std::thread other([&] {
        trying.count_down();
        Take(lock);
        holdsSeenByOther = holds.load();
        Give(lock);
    });
    trying.wait();
    // The pauses only give a faulty lock the chance to let the other thread in; nothing is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Give(lock);
    holds = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holds = 0;
    Give(lock);
    other.join();
    EXPECT_EQ(holdsSeenByOther.load(), 0) << "the other thread got in only after the last unlock";
}

TEST(RecursiveLock, ExcludesOtherThreadsAtAnyDepth) {
    CRecursiveLock lock;
    long long counter = 0;  // guarded by the lock alone; the race detector checks that
    constexpr int kThreads = 8, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Not analysed: the inner guard nests the lock on purpose.
        threads.emplace_back([&, t]() NO_THREAD_SAFETY_ANALYSIS {
            for (int i = 0; i < kRounds; ++i) {
                CRecursiveLockGuard outer(lock);
                ++counter;
                if ((i + t) % 3 == 0) {
                    CRecursiveLockGuard inner(&lock);
                    ++counter;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    long long expected = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRounds; ++i)
            expected += (i + t) % 3 == 0 ? 2 : 1;
    }
    EXPECT_EQ(counter, expected);
}

}  // namespace
