// The simulated time service "Olvex.Platform.Service.TimeSvc": timers at a time of day on an injectable
// clock; a due timer is announced on the normal centre as MSG_TIMER_FIRED with the timer id as its
// parameter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Olvex/Interface/MsgCenter.h"
#include "Olvex/Interface/Settings.h"
#include "framework/json/Value.h"
#include "host/services/Clock.h"
#include "host/services/HostService.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// A timer description {"Time": "H:MM[:SS]" local time of day, "Repeat": bool, "Type": text,
// "Deviation": int seconds, ...} is kept as given and answered by GetTimer. The timer id is a JSON text
// ("Timer-1", "Timer-2", ...), since receivers compare ids as texts. AddTimer answers a null id, and adds
// nothing, for a description that is not an object or whose "Time" does not read.
//
// A timer is added stopped. StartTimer arms it for the next time its "Time" comes (now included);
// StopTimer disarms it; RemoveTimer forgets it. Tick fires every armed timer whose time has come: when
// the clock reached the time more than "Deviation" seconds late (a positive "Deviation" only), that
// occurrence is skipped without a message. After its time a timer with "Repeat" true or "Type"
// "Everyday" is armed for the same time of the next day still to come (one firing however many days
// the clock jumped); any other timer stops. Messages of one Tick go out in the order of their times.
//
// Nothing fires by itself: the host calls Tick after it moved a ManualClock, or runs the ticker thread,
// which calls Tick every period. Every operation may run on any thread.
class TimeService final : public HostService, public Interface::TimeServiceI {
public:
    TimeService(Utility::Handle<Interface::MsgCenterI> normalCentre, std::shared_ptr<Clock> clock);
    ~TimeService() override;

    // Fires the due timers; answers how many messages it posted.
    std::size_t Tick();
    // A thread that calls Tick every `period` until StopTicker (or destruction). A second start does
    // nothing. StopTicker waits for the thread, so it must not be called on the ticker thread itself.
    void StartTicker(std::chrono::milliseconds period);
    void StopTicker();

    std::size_t TimerCount() const;
    bool IsStarted(const Json::Value& id) const;

    void AddTimer(Json::Value& id, const Json::Value& timer, const Json::Value& option) override;
    void GetTimer(Json::Value& timer, const Json::Value& id) override;
    void StartTimer(const Json::Value& id) override;
    void StopTimer(const Json::Value& id) override;
    void RemoveTimer(const Json::Value& id) override;

private:
    struct Timer {
        Json::Value description;
        std::int64_t secondOfDay = 0;
        bool repeat = false;
        std::int64_t deviation = 0;  // 0: no limit
        bool started = false;
        std::int64_t due = 0;
        std::uint64_t number = 0;  // creation order, to order timers due at one time
    };

    static std::int64_t NextOccurrence(std::int64_t secondOfDay, std::int64_t now, bool includeNow);

    const Utility::Handle<Interface::MsgCenterI> centre_;
    const std::shared_ptr<Clock> clock_;

    // Serialises Tick so that its posts keep their order; taken before mutex_. Recursive, so that a centre
    // that delivers inside PostMsg may let a handler tick again.
    std::recursive_mutex tickMutex_;
    mutable std::mutex mutex_;
    std::map<std::wstring, Timer> timers_;
    std::uint64_t nextNumber_ = 1;

    Port::Mutex tickerMutex_;
    std::condition_variable tickerWake_;
    bool stopTicker_ GUARDED_BY(tickerMutex_) = false;
    std::thread ticker_ GUARDED_BY(tickerMutex_);
};

}  // namespace Olvex::Host
