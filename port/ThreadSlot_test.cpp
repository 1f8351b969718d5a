// Thread numbers: one per live thread, the same on every call, and handed on when a thread ends.
#include "port/ThreadSlot.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>
#include <vector>

namespace Olvex::Port {
namespace {

// The numbers of `count` threads that all live at once; each thread asks twice, before and after the
// others have taken theirs.
std::vector<std::size_t> NumbersOfLiveThreads(std::size_t count) {
    std::vector<std::size_t> first(count), second(count);
    std::barrier allTaken(static_cast<std::ptrdiff_t>(count));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            first[i] = ThisThreadSlot();
            allTaken.arrive_and_wait();
            second[i] = ThisThreadSlot();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(first, second);
    return first;
}

TEST(ThreadSlot, LiveThreadsHaveNumbersOfTheirOwnAndEndedThreadsHandThemOn) {
    const std::size_t mine = ThisThreadSlot();
    EXPECT_EQ(ThisThreadSlot(), mine);
    EXPECT_LT(mine, kThreadSlots);

    const std::vector<std::size_t> batch = NumbersOfLiveThreads(12);
    const std::set<std::size_t> numbers(batch.begin(), batch.end());
    EXPECT_EQ(numbers.size(), batch.size()) << "two live threads share a number";
    EXPECT_EQ(numbers.count(mine), 0u) << "a new thread took the number of one that still runs";
    for (std::size_t number : numbers)
        EXPECT_LT(number, kThreadSlots);

    // The batch has ended: the next one takes the same numbers, not the ones after them, which a table of
    // 16 lines would fold onto the lines of threads that still run.
    const std::vector<std::size_t> next = NumbersOfLiveThreads(12);
    EXPECT_EQ(std::set<std::size_t>(next.begin(), next.end()), numbers);
}

TEST(ThreadSlot, ThreadsBeyondTheTrackedNumbersStillGetOne) {
    EXPECT_LT(ThisThreadSlot(), kThreadSlots);
    const std::vector<std::size_t> numbers = NumbersOfLiveThreads(kThreadSlots + 4);
    std::size_t beyond = 0;
    for (std::size_t number : numbers)
        beyond += number >= kThreadSlots ? 1 : 0;
    // The test's own thread holds one tracked number, so at least five of these threads count on.
    EXPECT_GE(beyond, 5u);
    EXPECT_EQ(std::set<std::size_t>(numbers.begin(), numbers.end()).size(), numbers.size());
}

}  // namespace
}  // namespace Olvex::Port
