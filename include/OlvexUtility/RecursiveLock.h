// CRecursiveLock and CRecursiveLockGuard: the nesting lock of the kernel classes, the file cache, the
// engine and the contract service.
#pragma once

#include "OlvexUtility/Api.h"
#include "port/CriticalSection.h"
#include "port/ThreadAnnotations.h"

// A critical section with a hold count beside it: the owning thread holds the section exactly once however
// deep it nests. The count is changed only by the thread that holds the section. The analysis sees the lock
// as non-reentrant: nesting happens across calls (a callback that takes the lock its caller holds), which
// it does not follow.
class OLVEX_API CAPABILITY("recursive lock") CRecursiveLock {
public:
    CRecursiveLock() = default;
    CRecursiveLock(const CRecursiveLock&) = delete;
    CRecursiveLock& operator=(const CRecursiveLock&) = delete;

    // Not analysed: a nested Lock leaves the section it entered again, keeping only the count.
    void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS {
        section_.Enter();
        if (++count_ > 1)
            section_.Leave();
    }

    // REQUIRES: the calling thread holds the lock.
    // Not analysed: only the last Unlock leaves the section.
    void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        if (--count_ == 0)
            section_.Leave();
    }

private:
    Olvex::Port::CriticalSection section_;
    int count_ GUARDED_BY(section_) = 0;
};

// Holds one CRecursiveLock for a scope; a null lock holds nothing.
class SCOPED_CAPABILITY CRecursiveLockGuard {
public:
    // Not analysed: the lock is taken only when there is one.
    explicit CRecursiveLockGuard(CRecursiveLock* lock) ACQUIRE(lock) NO_THREAD_SAFETY_ANALYSIS : lock_(lock) {
        if (lock_) {
            lock_->Lock();
            locked_ = true;
        }
    }
    explicit CRecursiveLockGuard(CRecursiveLock& lock) ACQUIRE(lock) : CRecursiveLockGuard(&lock) {}
    // Not analysed: the lock is given back only when it was taken.
    ~CRecursiveLockGuard() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
        if (locked_)
            lock_->Unlock();
    }
    CRecursiveLockGuard(const CRecursiveLockGuard&) = delete;
    CRecursiveLockGuard& operator=(const CRecursiveLockGuard&) = delete;

private:
    CRecursiveLock* lock_;
    bool locked_ = false;
};
