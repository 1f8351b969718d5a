// The annotated locks: exclusion through the guards, a guard letting go and taking again, waits that
// release the mutex, the critical section's nesting on one thread, and the shared mutex's two modes.
#include "port/Mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "port/CriticalSection.h"
#include "port/SharedMutex.h"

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

struct Table {
    SharedMutex mutex;
    long long written GUARDED_BY(mutex) = 0;
    long long mirror GUARDED_BY(mutex) = 0;  // always equal to `written` outside the writers
};

TEST(SharedMutex, ReadersHoldItTogether) {
    Table table;
    ReadLock first(table.mutex);
    long long seen = -1;
    // Were a second reader kept out while the first holds it, this join would never return.
    std::thread other([&] {
        ReadLock second(table.mutex);
        seen = table.written;
    });
    other.join();
    EXPECT_EQ(seen, 0);
}

TEST(SharedMutex, WritersExcludeReadersAndEachOther) {
    Table table;
    // More threads than the lock has reader slots, so that some threads count in the same slot.
    constexpr int kThreads = 24, kRounds = 1000;
    std::vector<std::thread> threads;
    std::vector<int> torn(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if (i % 2 == 0) {
                    WriteLock lock(table.mutex);
                    ++table.written;
                    ++table.mirror;
                } else {
                    ReadLock lock(table.mutex);
                    if (table.written != table.mirror)
                        ++torn[t];
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ReadLock lock(table.mutex);
    EXPECT_EQ(table.written, static_cast<long long>(kThreads) * (kRounds / 2));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(torn[t], 0) << "thread " << t << " read a half-made change";
}

}  // namespace
}  // namespace Olvex::Port
