// The process-wide list of getter caches, and the loan books' counts.
#include "framework/kernel/internal/HandleCache.h"

#include "port/ThreadSlot.h"

namespace Olvex::Kernel::internal {
namespace {

Port::Mutex gListMutex;
CacheSlot* gFirst GUARDED_BY(gListMutex) = nullptr;

std::size_t LoanSlotOfThisThread(std::size_t slots) {
    thread_local const std::size_t slot = Port::ThisThreadSlot();
    return slot % slots;
}

}  // namespace

std::atomic<std::uint32_t>& LoanBook::Open(std::uint64_t& generation) noexcept {
    generation = generation_.load(std::memory_order_seq_cst);
    std::atomic<std::uint32_t>& count = slots_[LoanSlotOfThisThread(kSlots)].loans[generation & 1];
    count.fetch_add(1, std::memory_order_seq_cst);
    return count;
}

bool LoanBook::Quiet(unsigned parity) const noexcept {
    for (const Slot& slot : slots_) {
        if (slot.loans[parity].load(std::memory_order_seq_cst) != 0)
            return false;
    }
    return true;
}

void ReturnLoan(LoanBook& book, std::atomic<std::uint32_t>& count) noexcept {
    count.fetch_sub(1, std::memory_order_seq_cst);
    // Of this and a handle being let go at once, one sees the other: either its release finds this loan
    // back, or this sees the handle waiting.
    if (book.waiting_.load(std::memory_order_seq_cst))
        book.Reclaim();
}

CacheSlot::CacheSlot() {
    Port::MutexLock lock(gListMutex);
    next_ = gFirst;
    gFirst = this;
}

void ClearHandleCaches() {
    CacheSlot* first;
    {
        Port::MutexLock lock(gListMutex);
        first = gFirst;
    }
    // Walked without the list's lock (a released service may itself use a getter): slots are only ever
    // put in front, so the links behind the first one never change.
    for (CacheSlot* slot = first; slot; slot = slot->next_)
        slot->Clear();
}

}  // namespace Olvex::Kernel::internal
