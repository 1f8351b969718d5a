// The caches behind the service and message-centre getters: one counted handle per interface, guarded by
// its own read-mostly lock, and the lookup rule that the kernel's CanCacheHandles governs.
#pragma once

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Handle"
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

// One cached handle. Reads hold the lock shared, so that the getters of many threads do not queue behind
// one another on every call; a fill or release holds it alone. A handle that is dropped is released
// after the lock is left, so that no object's destructor runs under it.
template <class I>
class HandleCache final : public CacheSlot {
public:
    Utility::Handle<I> Get() {
        Port::ReadLock lock(mutex_);
        return handle_;
    }

    // Whether a handle is held, without handing one out.
    bool Holds() {
        Port::ReadLock lock(mutex_);
        return static_cast<bool>(handle_);
    }

    // Keeps `found` unless another thread filled the cache first; returns what the cache holds then. Of
    // concurrent first fills exactly one reference stays in the cache.
    Utility::Handle<I> Fill(const Utility::Handle<I>& found) {
        Port::WriteLock lock(mutex_);
        if (!handle_)
            handle_ = found;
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
        {
            Port::WriteLock lock(mutex_);
            dropped = handle_;
            handle_ = Utility::Handle<I>();
        }
    }

private:
    Port::SharedMutex mutex_;
    Utility::Handle<I> handle_ GUARDED_BY(mutex_);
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
