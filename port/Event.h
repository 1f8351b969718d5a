// Events: manual- and auto-reset signals that threads wait on, alone or several at once with a time-out,
// and named events that any module of the process may create or open by name.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// Time-outs are in milliseconds; kInfinite waits without a limit, 0 only tests.
constexpr unsigned kInfinite = 0xFFFFFFFFu;

// What a wait reports: the index (from 0) of the event that released it; kWaitTimeout when the time ran out
// before any of the events was signalled; kWaitFailed when it could not wait at all (an empty Event, an
// empty list), with GetLastError() set to EINVAL.
constexpr int kWaitTimeout = -1;
constexpr int kWaitFailed = -2;

namespace internal {
struct EventState;
}

// Event: a handle to an event object. Copies refer to the same event (as duplicated handles do); the event
// lives while any copy does, and a named event keeps its name as long as that. A default-constructed Event
// is empty: waits on it fail and Set/Reset return false.
//
// A manual-reset event stays signalled until Reset and releases every waiter. An auto-reset event releases
// one waiter and is reset by that release; Set with nobody waiting leaves it signalled until the next wait.
//
// Thread-safe: one Event variable may be used by several threads as long as none assigns or closes it
// meanwhile; distinct copies of one event may be used freely.
//
// Example:
//   Event work = Event::Create(/*manualReset=*/true, /*initiallySet=*/false);
//   Event quit = Event::Create(true, false);
//   switch (WaitForAny({&work, &quit}, kInfinite)) { case 0: ...; case 1: return; default: return; }
class OLVEX_API Event {
public:
    Event() noexcept;
    Event(const Event&) noexcept;
    Event(Event&&) noexcept;
    Event& operator=(const Event&) noexcept;
    Event& operator=(Event&&) noexcept;
    ~Event();

    // An unnamed event.
    static Event Create(bool manualReset, bool initiallySet);

    // Create-or-open: when an event of this name lives, it is returned (and the two settings are ignored)
    // and *existed becomes true; otherwise a new event is made under the name. Names are compared exactly.
    // An empty name makes an unnamed event.
    static Event CreateNamed(const std::wstring& name, bool manualReset, bool initiallySet,
                             bool* existed = nullptr);

    // The living event of this name, or an empty Event when there is none (GetLastError() = ENOENT).
    static Event Open(const std::wstring& name);

    explicit operator bool() const noexcept { return state_ != nullptr; }

    // Makes this handle empty; the event itself goes when its last handle does.
    void Close() noexcept;

    // False only on an empty Event.
    bool Set() const;
    bool Reset() const;

    // 0 when signalled (an auto-reset event is reset by it), kWaitTimeout or kWaitFailed.
    int Wait(unsigned timeoutMs) const;

private:
    friend int WaitForAny(std::span<const Event* const> events, unsigned timeoutMs);
    explicit Event(std::shared_ptr<internal::EventState> state) noexcept;

    std::shared_ptr<internal::EventState> state_;
};

// Waits until one of the events is signalled and reports its index; when several are, the lowest index wins
// and only that event is consumed (reset, if auto-reset). kWaitTimeout or kWaitFailed as above; a null
// pointer or an empty Event in the list fails the wait.
OLVEX_API int WaitForAny(std::span<const Event* const> events, unsigned timeoutMs);

inline int WaitForAny(std::initializer_list<const Event*> events, unsigned timeoutMs) {
    return WaitForAny(std::span<const Event* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace Olvex::Port
