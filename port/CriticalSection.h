// A recursive critical section: the thread that holds it may enter it again, and must leave it as often.
#pragma once

#include <mutex>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// Thread-safe. REQUIRES for Leave: the calling thread holds the section.
class OLVEX_API CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace Olvex::Port
