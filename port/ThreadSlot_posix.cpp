// The numbers taken by live threads, one bit each; a thread's number goes back when its thread-local
// objects are destroyed.
#include "port/ThreadSlot.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace Olvex::Port {

namespace {

static_assert(kThreadSlots == 64, "one bit of the word for each number");

std::atomic<std::uint64_t> g_taken{0};
std::atomic<std::size_t> g_beyond{0};

struct SlotReturn {
    std::size_t slot = kThreadSlots;
    ~SlotReturn() {
        if (slot < kThreadSlots)
            g_taken.fetch_and(~(std::uint64_t(1) << slot), std::memory_order_acq_rel);
    }
};

// Zero until the thread's first call: initialised as a constant, it is read without a guard. It keeps the
// number after SlotReturn gave it back, for code that runs later in the thread's exit.
thread_local std::size_t t_slotPlusOne = 0;

std::size_t TakeSlot() {
    thread_local SlotReturn giveBack;
    std::uint64_t taken = g_taken.load(std::memory_order_acquire);
    while (taken != ~std::uint64_t(0)) {
        const int lowest = std::countr_one(taken);
        if (g_taken.compare_exchange_weak(taken, taken | (std::uint64_t(1) << lowest),
                                          std::memory_order_acq_rel)) {
            giveBack.slot = static_cast<std::size_t>(lowest);
            return giveBack.slot;
        }
    }
    return kThreadSlots + g_beyond.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::size_t ThisThreadSlot() {
    if (t_slotPlusOne == 0)
        t_slotPlusOne = TakeSlot() + 1;
    return t_slotPlusOne - 1;
}

}  // namespace Olvex::Port
