// Mutex and MutexLock: a plain (non-recursive) mutex that the thread-safety analysis knows as a lock, and
// the guard that holds one for a scope and waits on condition variables with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "port/ThreadAnnotations.h"

namespace Olvex::Port {

class CAPABILITY("mutex") Mutex {
public:
    constexpr Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class MutexLock;
    std::mutex mutex_;
};

// Holds a Mutex from construction to destruction. Unlock and Lock let it go and take it again within the
// scope; the waits release it while they wait and hold it again when they return.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() = default;
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() RELEASE() { lock_.unlock(); }
    void Lock() ACQUIRE() { lock_.lock(); }

    void Wait(std::condition_variable& condition) { condition.wait(lock_); }
    template <class Clock, class Duration>
    std::cv_status WaitUntil(std::condition_variable& condition,
                             const std::chrono::time_point<Clock, Duration>& deadline) {
        return condition.wait_until(lock_, deadline);
    }
    template <class Rep, class Period>
    std::cv_status WaitFor(std::condition_variable& condition,
                           const std::chrono::duration<Rep, Period>& timeout) {
        return condition.wait_for(lock_, timeout);
    }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace Olvex::Port
