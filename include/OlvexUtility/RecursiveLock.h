// CRecursiveLock and CRecursiveLockGuard: the nesting lock of the kernel classes, the file cache, the
// engine and the contract service.
#pragma once

#include "OlvexUtility/Api.h"
#include "port/CriticalSection.h"

// A critical section with a hold count beside it: the owning thread holds the section exactly once however
// deep it nests. The count is changed only by the thread that holds the section.
class OLVEX_API CRecursiveLock {
public:
    CRecursiveLock() = default;
    CRecursiveLock(const CRecursiveLock&) = delete;
    CRecursiveLock& operator=(const CRecursiveLock&) = delete;

    void Lock() {
        section_.Enter();
        if (++count_ > 1)
            section_.Leave();
    }

    // REQUIRES: the calling thread holds the lock.
    void Unlock() {
        if (--count_ == 0)
            section_.Leave();
    }

private:
    Olvex::Port::CriticalSection section_;
    int count_ = 0;
};

// Holds one CRecursiveLock for a scope.
class CRecursiveLockGuard {
public:
    explicit CRecursiveLockGuard(CRecursiveLock* lock) : lock_(lock) {
        if (lock_) {
            lock_->Lock();
            locked_ = true;
        }
    }
    explicit CRecursiveLockGuard(CRecursiveLock& lock) : CRecursiveLockGuard(&lock) {}
    ~CRecursiveLockGuard() {
        if (locked_)
            lock_->Unlock();
    }
    CRecursiveLockGuard(const CRecursiveLockGuard&) = delete;
    CRecursiveLockGuard& operator=(const CRecursiveLockGuard&) = delete;

private:
    CRecursiveLock* lock_;
    bool locked_ = false;
};
