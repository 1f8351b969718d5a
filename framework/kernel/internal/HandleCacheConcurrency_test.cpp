// Loans on many threads while another thread fills and empties the cache: no lent object is released
// while a loan of it is out, and every object let go is released once its loans are back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <latch>
#include <thread>
#include <vector>

#include "framework/kernel/internal/HandleCache.h"

namespace Olvex::Kernel {
namespace {

using Utility::Handle;

constexpr int kLenders = 6;
constexpr int kObjects = 400;

// Whether each object is alive, kept apart from the objects so that it can be read after one is gone.
std::atomic<bool> gAlive[kObjects];
std::atomic<int> gReleased{0};

class Numbered : public virtual Utility::Shared {
public:
    explicit Numbered(int number) : number(number) { gAlive[number].store(true); }
    ~Numbered() override {
        gAlive[number].store(false);
        ++gReleased;
    }
    const int number;
};

TEST(HandleCacheLoansConcurrency, NoLentObjectIsReleasedWhileLent) {
    internal::HandleCache<Numbered>& cache = internal::CacheOf<Numbered>();
    cache.Clear();
    std::atomic<bool> done{false};
    std::atomic<int> releasedWhileLent{0};
    std::atomic<long> lent{0};
    std::latch start(kLenders + 1);
    std::vector<std::thread> lenders;
    for (int i = 0; i < kLenders; ++i) {
        lenders.emplace_back([&] {
            start.arrive_and_wait();
            while (!done.load()) {
                ServiceLoan<Numbered> loan = cache.Lend();
                if (!loan)
                    continue;
                ++lent;
                const int number = loan->number;
                // A loan nested in another, as a call that re-enters a getter makes.
                ServiceLoan<Numbered> inner = cache.Lend();
                for (int spin = 0; spin < 50; ++spin) {
                    if (!gAlive[number].load())
                        ++releasedWhileLent;
                }
                if (inner && !gAlive[inner->number].load())
                    ++releasedWhileLent;
            }
        });
    }
    start.arrive_and_wait();
    for (int number = 0; number < kObjects; ++number) {
        cache.Fill(Handle<Numbered>(new Numbered(number)));
        std::this_thread::yield();
        cache.Clear();
    }
    done.store(true);
    for (auto& lender : lenders)
        lender.join();

    EXPECT_EQ(releasedWhileLent.load(), 0);
    EXPECT_GT(lent.load(), 0);
    EXPECT_EQ(gReleased.load(), kObjects) << "every object let go is released once its loans are back";
}

}  // namespace
}  // namespace Olvex::Kernel
