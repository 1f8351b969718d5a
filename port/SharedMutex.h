// SharedMutex: a read-mostly lock that the thread-safety analysis knows. Any number of readers hold it
// together without touching one another's memory, so that lookups in a table that is seldom written do
// not make the callers of many threads queue on one cache line; a writer holds it alone and waits for the
// readers inside to leave. Not reentrant in either mode: a thread that holds it must not take it again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "OlvexUtility/Api.h"
#include "port/ThreadAnnotations.h"

namespace Olvex::Port {

class OLVEX_API CAPABILITY("shared mutex") SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void Lock() ACQUIRE();
    void Unlock() RELEASE();
    // Counts the caller in the slot of its thread and gives the slot, which UnlockShared takes back (so
    // that the thread's slot is looked up once a hold).
    std::size_t LockShared() ACQUIRE_SHARED();
    void UnlockShared(std::size_t slot) RELEASE_SHARED();

private:
    // Readers count themselves in the slot of their thread, each slot on a cache line of its own.
    static constexpr std::size_t kSlots = 16;
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> readers{0};
    };
    static std::size_t SlotOfThisThread();

    Slot slots_[kSlots];
    alignas(64) std::atomic<bool> writing_{false};
    std::mutex writers_;  // held by a writer from Lock to Unlock
};

// Holds a SharedMutex alone (for writing) for a scope.
class SCOPED_CAPABILITY WriteLock {
public:
    explicit WriteLock(SharedMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~WriteLock() RELEASE() { mutex_.Unlock(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    SharedMutex& mutex_;
};

// Holds a SharedMutex shared (for reading) for a scope.
class SCOPED_CAPABILITY ReadLock {
public:
    explicit ReadLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex), slot_(mutex_.LockShared()) {}
    ~ReadLock() RELEASE() { mutex_.UnlockShared(slot_); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    SharedMutex& mutex_;
    const std::size_t slot_;
};

}  // namespace Olvex::Port
