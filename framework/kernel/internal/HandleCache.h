// The caches behind the service and message-centre getters: one counted handle per interface, guarded by
// its own read-mostly lock, and the lookup rule that the kernel's CanCacheHandles governs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Handle"
#include "framework/kernel/ServiceLoan.h"
#include "port/Mutex.h"
#include "port/SharedMutex.h"

namespace Olvex::Kernel::internal {

// Every cache links itself into one process-wide list when it is first used, so that tests can empty
// them all. The list is never unlinked: caches live until the module unloads.
class CacheSlot {
public:
    CacheSlot();
    CacheSlot(const CacheSlot&) = delete;
    CacheSlot& operator=(const CacheSlot&) = delete;

    virtual void Clear() = 0;

protected:
    ~CacheSlot() = default;

private:
    friend void ClearHandleCaches();
    CacheSlot* next_ = nullptr;
};

// Empties every getter cache, kind C included. For tests, which set up a new platform per case.
void ClearHandleCaches();

// The loans of one cache. A lending thread counts itself in its slot (a cache line of its own) in the
// count of the current generation. Letting the cached handle go starts a new generation; the handle then
// waits in the book until the count of the generation it was lent in has fallen to zero in every slot,
// and whoever sees that (the one letting it go, or the last of those loans to come back) releases it. So
// a loan takes no reference, and no one who lets a handle go waits for the loans.
//
// Why a loan is safe: a lender counts itself in, reads the lent pointer, then reads the generation again
// and keeps the loan only when it did not change. The pointer is taken out before the generation moves
// on, both under the cache's lock; every step is sequentially consistent. So a lender that read a pointer
// saw no generation change between its count and that pointer's removal, and counted itself in the very
// generation whose count the release waits for.
class LoanBook {
public:
    LoanBook() = default;
    LoanBook(const LoanBook&) = delete;
    LoanBook& operator=(const LoanBook&) = delete;

protected:
    ~LoanBook() = default;

    // Counts a loan in the current generation, which goes into `generation`; returns where it counts.
    std::atomic<std::uint32_t>& Open(std::uint64_t& generation) noexcept;
    // Whether `generation` is still the current one.
    bool StillCurrent(std::uint64_t generation) const noexcept {
        return generation_.load(std::memory_order_seq_cst) == generation;
    }
    // Starts a new generation; returns the parity (0 or 1) of the one it ends.
    unsigned NextGeneration() noexcept {
        return static_cast<unsigned>(generation_.fetch_add(1, std::memory_order_seq_cst) & 1);
    }
    // True when no loan of the generations of `parity` is out in any slot.
    bool Quiet(unsigned parity) const noexcept;
    // Marks whether handles wait in the book, so that a loan coming back tries to release them.
    void SetWaiting(bool waiting) noexcept { waiting_.store(waiting, std::memory_order_seq_cst); }

    // Releases the handles whose loans have all come back.
    virtual void Reclaim() = 0;

private:
    friend void ReturnLoan(LoanBook& book, std::atomic<std::uint32_t>& count) noexcept;

    static constexpr std::size_t kSlots = 16;
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> loans[2] = {0, 0};  // by the parity of the generation
    };

    Slot slots_[kSlots];
    // Read by every loan, written only when a handle is let go or released: a line of their own.
    alignas(64) std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> waiting_{false};
};

// One cached handle. Reads hold the lock shared, so that the getters of many threads do not queue behind
// one another on every call; a fill or release holds it alone. A handle that is dropped is released
// after the lock is left, so that no object's destructor runs under it.
//
// Lend gives the held object without a reference (see LoanBook); a handle it lets go while lent waits in
// the book for its loans.
template <class I>
class HandleCache final : public CacheSlot, public LoanBook {
public:
    Utility::Handle<I> Get() {
        Port::ReadLock lock(mutex_);
        return handle_;
    }

    // The held object for the life of the loan; an empty loan when the cache is empty.
    ServiceLoan<I> Lend() {
        for (;;) {
            std::uint64_t generation = 0;
            std::atomic<std::uint32_t>& count = Open(generation);
            I* lent = lent_.load(std::memory_order_seq_cst);
            if (lent != nullptr && StillCurrent(generation))
                return ServiceLoan<I>(lent, *this, count);
            ReturnLoan(*this, count);
            if (lent == nullptr)
                return ServiceLoan<I>();
        }
    }

    // Whether a handle is held, without handing one out: read from what the lenders read, so that the
    // getters' common case takes no lock.
    bool Holds() const { return lent_.load(std::memory_order_seq_cst) != nullptr; }

    // Keeps `found` unless another thread filled the cache first; returns what the cache holds then. Of
    // concurrent first fills exactly one reference stays in the cache.
    Utility::Handle<I> Fill(const Utility::Handle<I>& found) {
        Port::WriteLock lock(mutex_);
        if (!handle_) {
            handle_ = found;
            lent_.store(handle_.get(), std::memory_order_seq_cst);
        }
        return handle_;
    }

    void Clear() override {
        {
            // While the kernel forbids caching every call clears: an empty cache costs no exclusive lock.
            Port::ReadLock lock(mutex_);
            if (!handle_)
                return;
        }
        Utility::Handle<I> dropped;
        unsigned parity = 0;
        {
            Port::WriteLock lock(mutex_);
            dropped = handle_;
            handle_ = Utility::Handle<I>();
            if (dropped) {
                lent_.store(nullptr, std::memory_order_seq_cst);
                parity = NextGeneration();
            }
        }
        if (!dropped)
            return;
        {
            Port::MutexLock lock(waitingMutex_);
            waiting_[parity].push_back(dropped);
            SetWaiting(true);
        }
        dropped = Utility::Handle<I>();
        // Most often no loan is out and the handle goes now, as it did before there were loans.
        Reclaim();
    }

private:
    void Reclaim() override {
        std::vector<Utility::Handle<I>> released;
        {
            Port::MutexLock lock(waitingMutex_);
            for (unsigned parity : {0u, 1u}) {
                if (!waiting_[parity].empty() && Quiet(parity)) {
                    for (Utility::Handle<I>& handle : waiting_[parity])
                        released.push_back(std::move(handle));
                    waiting_[parity].clear();
                }
            }
            SetWaiting(!waiting_[0].empty() || !waiting_[1].empty());
        }
        // Released here, after the lock: a service's destructor may use a getter.
    }

    Port::SharedMutex mutex_;
    Utility::Handle<I> handle_ GUARDED_BY(mutex_);
    // What handle_ holds, for the lenders, who take no lock.
    std::atomic<I*> lent_{nullptr};
    Port::Mutex waitingMutex_;
    // Handles let go while lent, by the parity of the generation they were lent in.
    std::vector<Utility::Handle<I>> waiting_[2] GUARDED_BY(waitingMutex_);
};

// The cache of interface I; each interface has one getter, so one cache per interface.
template <class I>
HandleCache<I>& CacheOf() {
    static HandleCache<I> cache;
    return cache;
}

// The rule of the kernel-governed caches: while the kernel allows caching, the first successful lookup is
// kept and later calls return it without looking up; a failed lookup is not kept. While it forbids
// caching, a held handle is released and every call looks up afresh. `lookup` () -> Handle<I>.
template <class I, class Lookup>
Utility::Handle<I> KernelGoverned(Interface::KernelI& kernel, Lookup lookup) {
    HandleCache<I>& cache = CacheOf<I>();
    if (kernel.CanCacheHandles()) {
        if (Utility::Handle<I> held = cache.Get())
            return held;
        // Looked up outside the cache's lock, so that no host call runs under it.
        Utility::Handle<I> found = lookup();
        return found ? cache.Fill(found) : found;
    }
    cache.Clear();
    return lookup();
}

}  // namespace Olvex::Kernel::internal
