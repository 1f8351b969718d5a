// Handles to one object copied and dropped on many threads at once, and what() asked from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/Handle"

namespace Olvex::Utility {
namespace {

// Eight threads hammer one reference count, and two threads ask one exception for its text at the
// same moment. In the first test each thread owns a handle in a slot made beforehand, and a latch
// lets the workers and the main thread start together. The destructor reports through atomics that
// live in the test, because the object is gone when the main thread looks at the result.
class IFirst : public virtual Shared {};
class ISecond : public virtual Shared {};

// Records how many threads still held a handle when it was destroyed.
class Watched : public IFirst, public ISecond {
public:
    Watched(std::atomic<int>* holders, std::atomic<int>* destroyed, std::atomic<int>* holdersAtDeath)
        : holders_(holders), destroyed_(destroyed), holdersAtDeath_(holdersAtDeath) {}
    ~Watched() override {
        // Reads how many threads have yet to announce their last drop. With a correct count this
        // is 0, since each thread lowers holders before it resets its handle.
        holdersAtDeath_->store(holders_->load());
        destroyed_->fetch_add(1);
    }

private:
    std::atomic<int>* holders_;
    std::atomic<int>* destroyed_;
    std::atomic<int>* holdersAtDeath_;
};

TEST(SharedConcurrency, ManyThreadsCopyAndDropOneObject) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> holders{kThreads};
    std::atomic<int> destroyed{0};
    std::atomic<int> holdersAtDeath{-1};
    std::atomic<int> badCounts{0};
    std::latch start(kThreads + 1);

    // One handle per thread, made here; each thread drops only its own.
    std::vector<std::optional<Handle<IFirst>>> own(kThreads);
    std::vector<std::thread> threads;
    {
        Handle<IFirst> root(new Watched(&holders, &destroyed, &holdersAtDeath));
        for (auto& slot : own)
            slot.emplace(root);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([mine = &own[t], &holders, &start, &badCounts] {
                start.arrive_and_wait();
                for (int i = 0; i < kRounds; ++i) {
                    Handle<IFirst> copy(**mine);
                    Handle<ISecond> other(copy);
                    Handle<Shared> base(other);
                    // The thread's own handle, copy, other and base make four references, and
                    // other threads can only add to them. A lower reading means an increment was
                    // lost.
                    if (!other || base->GetRef() < 4)
                        badCounts.fetch_add(1);
                }
                // Must come before the reset. After it, the thread that destroys the object would
                // still be counted, and holdersAtDeath would be at least 1.
                holders.fetch_sub(1);
                mine->reset();  // this thread's last reference
            });
        }
        start.arrive_and_wait();
    }  // the root goes while the threads run

    for (auto& t : threads)
        t.join();
    EXPECT_EQ(destroyed.load(), 1) << "destroyed exactly once";
    EXPECT_EQ(holdersAtDeath.load(), 0) << "and only after the last drop";
    EXPECT_EQ(badCounts.load(), 0);
}

TEST(SharedConcurrency, WhatFromTwoThreadsBuildsOneText) {
    // Each round takes a fresh exception, so both threads race for its first what() call.
    for (int round = 0; round < 200; ++round) {
        ThreadSyscallException e(L"OlvexThread", 12, 6);
        std::latch start(2);
        const char* seen[2] = {nullptr, nullptr};
        std::thread a([&] {
            start.arrive_and_wait();
            seen[0] = e.what();
        });
        std::thread b([&] {
            start.arrive_and_wait();
            seen[1] = e.what();
        });
        a.join();
        b.join();
        // Compares the pointers, not the characters: both callers must get the same buffer.
        ASSERT_EQ(seen[0], seen[1]);
        ASSERT_STREQ(seen[0], "OlvexThread:12: Olvex::ThreadSyscallException:\nsyscall exception: 6");
    }
}

}  // namespace
}  // namespace Olvex::Utility
