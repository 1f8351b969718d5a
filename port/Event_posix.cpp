// Events on a mutex and condition variables, and the process-wide registry of named events.
#include "port/Event.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "port/LastError.h"
#include "port/Mutex.h"

namespace Olvex::Port {
namespace internal {
namespace {

// One mutex guards the state of every event. A wait on several events must test and consume them together,
// and one lock makes that atomic without a lock order between events; events are few and their critical
// sections tiny.
Mutex& StateMutex() {
    static auto* mutex = new Mutex;  // never destroyed: events may be used while the process exits
    return *mutex;
}

// Each waiting thread has its own condition variable and registers it with every event it waits on, so a
// Set wakes only the threads that wait on that event.
struct Waiter {
    std::condition_variable wake;
};

struct Registry {
    std::mutex mutex;
    std::map<std::wstring, std::weak_ptr<EventState>> byName;
};

Registry& Names() {
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace

struct EventState {
    EventState(bool manual, bool set, std::wstring eventName)
        : manualReset(manual), signalled(set), name(std::move(eventName)) {}

    ~EventState() {
        if (name.empty())
            return;
        Registry& names = Names();
        std::lock_guard<std::mutex> lock(names.mutex);
        // The entry may already belong to a newer event of the same name, made after this one's last handle
        // went; only an expired entry is this event's.
        auto it = names.byName.find(name);
        if (it != names.byName.end() && it->second.expired())
            names.byName.erase(it);
    }

    const bool manualReset;
    bool signalled GUARDED_BY(StateMutex());
    std::vector<Waiter*> waiters GUARDED_BY(StateMutex());
    const std::wstring name;
};

}  // namespace internal

using internal::EventState;

Event::Event() noexcept = default;
Event::Event(const Event&) noexcept = default;
Event::Event(Event&&) noexcept = default;
Event& Event::operator=(const Event&) noexcept = default;
Event& Event::operator=(Event&&) noexcept = default;
Event::~Event() = default;

Event::Event(std::shared_ptr<EventState> state) noexcept : state_(std::move(state)) {}

Event Event::Create(bool manualReset, bool initiallySet) {
    return Event(std::make_shared<EventState>(manualReset, initiallySet, std::wstring()));
}

Event Event::CreateNamed(const std::wstring& name, bool manualReset, bool initiallySet, bool* existed) {
    if (existed)
        *existed = false;
    if (name.empty())
        return Create(manualReset, initiallySet);
    internal::Registry& names = internal::Names();
    std::lock_guard<std::mutex> lock(names.mutex);
    std::weak_ptr<EventState>& entry = names.byName[name];
    if (std::shared_ptr<EventState> living = entry.lock()) {
        if (existed)
            *existed = true;
        return Event(std::move(living));
    }
    auto state = std::make_shared<EventState>(manualReset, initiallySet, name);
    entry = state;
    return Event(std::move(state));
}

Event Event::Open(const std::wstring& name) {
    internal::Registry& names = internal::Names();
    std::lock_guard<std::mutex> lock(names.mutex);
    auto it = names.byName.find(name);
    if (it != names.byName.end()) {
        if (std::shared_ptr<EventState> living = it->second.lock())
            return Event(std::move(living));
    }
    SetLastError(ENOENT);
    return Event();
}

void Event::Close() noexcept {
    state_.reset();
}

bool Event::Set() const {
    if (!state_)
        return false;
    MutexLock lock(internal::StateMutex());
    state_->signalled = true;
    for (internal::Waiter* waiter : state_->waiters)
        waiter->wake.notify_one();
    return true;
}

bool Event::Reset() const {
    if (!state_)
        return false;
    MutexLock lock(internal::StateMutex());
    state_->signalled = false;
    return true;
}

int Event::Wait(unsigned timeoutMs) const {
    const Event* self = this;
    return WaitForAny(std::span<const Event* const>(&self, 1), timeoutMs);
}

int WaitForAny(std::span<const Event* const> events, unsigned timeoutMs) {
    if (events.empty() ||
        std::any_of(events.begin(), events.end(), [](const Event* e) { return !e || !*e; })) {
        SetLastError(EINVAL);
        return kWaitFailed;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Own references, so that the events outlive the wait whatever happens to the callers' handles.
    std::vector<std::shared_ptr<EventState>> states;
    states.reserve(events.size());
    for (const Event* e : events)
        states.push_back(e->state_);

    internal::Waiter waiter;
    bool registered = false;
    MutexLock lock(internal::StateMutex());
    auto unregister = [&]() REQUIRES(internal::StateMutex()) {
        if (!registered)
            return;
        for (const auto& state : states) {
            auto& list = state->waiters;
            list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
        }
    };
    for (;;) {
        for (size_t i = 0; i < states.size(); ++i) {
            EventState& state = *states[i];
            if (!state.signalled)
                continue;
            if (!state.manualReset)
                state.signalled = false;
            unregister();
            return static_cast<int>(i);
        }
        if (timeoutMs != kInfinite && Clock::now() >= deadline) {
            unregister();
            return kWaitTimeout;
        }
        if (!registered) {
            for (const auto& state : states)
                state->waiters.push_back(&waiter);
            registered = true;
        }
        if (timeoutMs == kInfinite) {
            lock.Wait(waiter.wake);
        } else {
            lock.WaitUntil(waiter.wake, deadline);
        }
    }
}

}  // namespace Olvex::Port
