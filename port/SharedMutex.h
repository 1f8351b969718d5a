// SharedMutex: a read-mostly lock that the thread-safety analysis knows. Any number of readers hold it
// together, so lookups in a table that is seldom written do not wait for one another; a writer holds it
// alone. Not reentrant in either mode.
#pragma once

#include <shared_mutex>

#include "port/ThreadAnnotations.h"

namespace Olvex::Port {

class CAPABILITY("shared mutex") SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }
    void LockShared() ACQUIRE_SHARED() { mutex_.lock_shared(); }
    void UnlockShared() RELEASE_SHARED() { mutex_.unlock_shared(); }

private:
    std::shared_mutex mutex_;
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
    explicit ReadLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.LockShared(); }
    ~ReadLock() RELEASE() { mutex_.UnlockShared(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    SharedMutex& mutex_;
};

}  // namespace Olvex::Port
