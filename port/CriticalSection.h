// A recursive critical section: the thread that holds it may enter it again, and must leave it as often.
// SectionGuard holds one for a scope.
#pragma once

#include <mutex>

#include "OlvexUtility/Api.h"
#include "port/ThreadAnnotations.h"

namespace Olvex::Port {

// Thread-safe. REQUIRES for Leave: the calling thread holds the section. The analysis sees the section as
// non-reentrant; a thread that enters it again does so through a call the analysis does not follow.
class OLVEX_API CAPABILITY("critical section") CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() ACQUIRE() { mutex_.lock(); }
    bool TryEnter() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
    void Leave() RELEASE() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a CriticalSection from construction to destruction.
class SCOPED_CAPABILITY SectionGuard {
public:
    explicit SectionGuard(CriticalSection& section) ACQUIRE(section) : section_(section) { section_.Enter(); }
    ~SectionGuard() RELEASE() { section_.Leave(); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

private:
    CriticalSection& section_;
};

}  // namespace Olvex::Port
