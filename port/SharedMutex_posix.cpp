// The read-mostly lock. A reader counts itself in, then looks for a writer; a writer announces itself,
// then waits for the counts to fall to zero. Both steps are sequentially consistent, so of a reader and a
// writer that come at once at least one sees the other: the reader steps back and waits for the writer,
// or the writer waits for the reader. The slot index lives here, in the one copy of this library; a lock
// hands its slot to its unlock, so both count in the same slot whichever module calls them.
#include "port/SharedMutex.h"

#include <thread>

#include "port/ThreadSlot.h"

namespace Olvex::Port {

std::size_t SharedMutex::SlotOfThisThread() {
    // Zero until the thread's first lock: initialised as a constant, it is read without a guard.
    thread_local std::size_t slotPlusOne = 0;
    if (slotPlusOne == 0)
        slotPlusOne = ThisThreadSlot() % kSlots + 1;
    return slotPlusOne - 1;
}

std::size_t SharedMutex::LockShared() {
    const std::size_t slot = SlotOfThisThread();
    std::atomic<std::uint32_t>& readers = slots_[slot].readers;
    for (;;) {
        readers.fetch_add(1, std::memory_order_seq_cst);
        if (!writing_.load(std::memory_order_seq_cst))
            return slot;
        readers.fetch_sub(1, std::memory_order_seq_cst);
        // The writer holds this from its Lock to its Unlock: waiting for it costs no spinning.
        std::lock_guard<std::mutex> wait(writers_);
    }
}

void SharedMutex::UnlockShared(std::size_t slot) {
    slots_[slot].readers.fetch_sub(1, std::memory_order_release);
}

void SharedMutex::Lock() {
    writers_.lock();
    writing_.store(true, std::memory_order_seq_cst);
    // Readers that came before the announcement leave soon: they hold the lock for a lookup only.
    for (Slot& slot : slots_) {
        while (slot.readers.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }
}

void SharedMutex::Unlock() {
    writing_.store(false, std::memory_order_release);
    writers_.unlock();
}

}  // namespace Olvex::Port
