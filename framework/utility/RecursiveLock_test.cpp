// CRecursiveLock: nesting on one thread and exclusion between threads, directly and through the guard.
#include "OlvexUtility/RecursiveLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

namespace {

TEST(RecursiveLock, NestedHoldsAreFreedByAsManyUnlocks) {
    CRecursiveLock lock;
    for (int depth : {1, 2, 5}) {
        for (int i = 0; i < depth; ++i)
            lock.Lock();
        for (int i = 0; i < depth; ++i)
            lock.Unlock();
        // Another thread can take it now; with a hold left over this join would never return.
        std::thread other([&] {
            lock.Lock();
            lock.Unlock();
        });
        other.join();
    }
}

TEST(RecursiveLock, AnotherThreadWaitsWhileAnyHoldRemains) {
    CRecursiveLock lock;
    std::atomic<int> holds{0};
    std::atomic<int> holdsSeenByOther{-1};
    std::latch trying(1);

    lock.Lock();
    lock.Lock();
    holds = 2;
    std::thread other([&] {
        trying.count_down();
        lock.Lock();
        holdsSeenByOther = holds.load();
        lock.Unlock();
    });
    trying.wait();
    // The pauses only give a faulty lock the chance to let the other thread in; nothing is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.Unlock();
    holds = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holds = 0;
    lock.Unlock();
    other.join();
    EXPECT_EQ(holdsSeenByOther.load(), 0) << "the other thread got in only after the last unlock";
}

TEST(RecursiveLock, ExcludesOtherThreadsAtAnyDepth) {
    CRecursiveLock lock;
    long long counter = 0;  // guarded by the lock alone; the race detector checks that
    constexpr int kThreads = 8, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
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
