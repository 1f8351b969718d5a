// The simulated time service: daily timers on an injectable clock.
#include "host/services/TimeService.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

namespace {

// A timer keeps its second of the day, and arming it turns that into an absolute due time in
// seconds, which Tick compares with the clock. Tick collects and re-arms the due timers under
// mutex_, then releases it before posting, so a receiver may call the timer operations. The ticker
// thread only repeats Tick and has a mutex of its own for its stop flag and waiting. Stopping sets
// the flag, wakes the thread and joins it.
constexpr std::int64_t kDay = 86400;

// Leaves pos at the first character it did not take and fails only when there is no digit. The
// digit limit also keeps the value small: of "123:00" it takes 12, and the caller then fails on
// the 3 where a colon must stand.
bool ReadNumber(const std::wstring& text, std::size_t& pos, int maxDigits, int& value) {
    value = 0;
    int digits = 0;
    while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && digits < maxDigits) {
        value = value * 10 + (text[pos] - L'0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// "H:MM", "H:MM:SS", "HH:MM" or "HH:MM:SS" -> second of the day, or -1.
std::int64_t SecondOfDay(const std::wstring& text) {
    std::size_t pos = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadNumber(text, pos, 2, hour) || pos >= text.size() || text[pos++] != L':')
        return -1;
    if (!ReadNumber(text, pos, 2, minute))
        return -1;
    // The seconds are optional: "9:05" ends here with second 0, while "9:05:" fails for want of a
    // digit.
    if (pos < text.size()) {
        if (text[pos++] != L':' || !ReadNumber(text, pos, 2, second))
            return -1;
    }
    // Also refuses text left over after the last number, and 24:00.
    if (pos != text.size() || hour > 23 || minute > 59 || second > 59)
        return -1;
    // "14:10:00" gives 50400 + 600 = 51000.
    return hour * 3600 + minute * 60 + second;
}

}  // namespace

TimeService::TimeService(Utility::Handle<Interface::MsgCenterI> normalCentre, std::shared_ptr<Clock> clock)
    : HostService(Interface::kTimeSvcId), centre_(std::move(normalCentre)), clock_(std::move(clock)) {}

// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the program.
TimeService::~TimeService() {
    StopTicker();
}

// With now 100000 (day 1, second 13600), second 51000 gives 137400, still to come; second 10000
// gives 96400, already past, so it moves on a day to 182800.
std::int64_t TimeService::NextOccurrence(std::int64_t secondOfDay, std::int64_t now, bool includeNow) {
    std::int64_t day = now / kDay;
    // Division rounds towards zero, so a time before the epoch needs one day less: -1 belongs to
    // day -1, not day 0.
    if (now % kDay < 0)
        --day;
    std::int64_t at = day * kDay + secondOfDay;
    // Tick excludes the present second, or a timer that just fired would be due again at once.
    if (at < now || (at == now && !includeNow))
        at += kDay;
    return at;
}

std::size_t TimeService::Tick() {
    std::lock_guard<std::recursive_mutex> tickLock(tickMutex_);
    std::vector<std::tuple<std::int64_t, std::uint64_t, std::wstring>> fired;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Read once, so that all timers of this tick are judged at the same moment.
        const std::int64_t now = clock_->Now();
        for (auto& [id, timer] : timers_) {
            if (!timer.started || timer.due > now)
                continue;
            // With a deviation of 60, a timer 60 seconds late still fires and one 61 seconds late
            // is skipped; both go on to be re-armed or stopped.
            if (timer.deviation <= 0 || now - timer.due <= timer.deviation)
                fired.emplace_back(timer.due, timer.number, id);
            if (timer.repeat) {
                // Counted from now and not from the old due time, so the days a jump passed over
                // are not made up one by one.
                timer.due = NextOccurrence(timer.secondOfDay, now, false);
            } else {
                timer.started = false;
            }
        }
    }
    // The number decides between equal times before the id does, since as text "Timer-10" would
    // come before "Timer-2".
    std::sort(fired.begin(), fired.end());
    for (const auto& entry : fired) {
        if (centre_)
            centre_->PostMsg(Interface::MSG_TIMER_FIRED, Json::Value(std::get<2>(entry)), nullptr);
    }
    return fired.size();
}

void TimeService::StartTicker(std::chrono::milliseconds period) {
    Port::MutexLock lock(tickerMutex_);
    if (ticker_.joinable())
        return;
    // An earlier StopTicker left this true, and the new thread would end at once.
    stopTicker_ = false;
    ticker_ = std::thread([this, period] {
        Port::MutexLock wait(tickerMutex_);
        while (!stopTicker_) {
            // Released during the tick, so that StopTicker can set its flag while messages are
            // being posted.
            wait.Unlock();
            Tick();
            wait.Lock();
            // Taken after the tick, so the period is the pause between ticks and a slow tick does
            // not cause a burst.
            const auto due = std::chrono::steady_clock::now() + period;
            // A wake-up without a stop goes back to waiting for the same moment.
            while (!stopTicker_) {
                if (wait.WaitUntil(tickerWake_, due) == std::cv_status::timeout)
                    break;
            }
        }
    });
}

void TimeService::StopTicker() {
    // Moved out so that the join happens without the mutex, which the thread needs in order to see
    // the flag and end. A second stop finds nothing to join.
    std::thread ticker;
    {
        Port::MutexLock lock(tickerMutex_);
        stopTicker_ = true;
        ticker = std::move(ticker_);
    }
    tickerWake_.notify_all();
    if (ticker.joinable())
        ticker.join();
}

std::size_t TimeService::TimerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.size();
}

bool TimeService::IsStarted(const Json::Value& id) const {
    if (!id.isString())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = timers_.find(id.asString());
    return found != timers_.end() && found->second.started;
}

void TimeService::AddTimer(Json::Value& id, const Json::Value& timer, const Json::Value&) {
    // Cleared first, so every early return below answers null.
    id = Json::Value();
    if (!timer.isObject())
        return;
    const std::int64_t second = SecondOfDay(GetJsonString(timer, L"Time", L""));
    if (second < 0)
        return;
    Timer entry;
    entry.description = timer;
    entry.secondOfDay = second;
    entry.repeat = GetJsonBool(timer, L"Repeat") || GetJsonString(timer, L"Type", L"") == L"Everyday";
    const int deviation = GetJsonInt(timer, L"Deviation", 0);
    entry.deviation = deviation > 0 ? deviation : 0;

    std::lock_guard<std::mutex> lock(mutex_);
    // Taken under the lock and never reused, so the id of a removed timer cannot come to mean a
    // newer one.
    entry.number = nextNumber_++;
    const std::wstring name = L"Timer-" + std::to_wstring(entry.number);
    timers_.emplace(name, std::move(entry));
    id = Json::Value(name);
}

void TimeService::GetTimer(Json::Value& timer, const Json::Value& id) {
    timer = Json::Value();
    if (!id.isString())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = timers_.find(id.asString());
    if (found != timers_.end())
        timer = found->second.description;
}

void TimeService::StartTimer(const Json::Value& id) {
    if (!id.isString())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = timers_.find(id.asString());
    // A started timer keeps its due time; computing it again could push an occurrence that Tick
    // has not yet seen to the next day.
    if (found == timers_.end() || found->second.started)
        return;
    found->second.started = true;
    found->second.due = NextOccurrence(found->second.secondOfDay, clock_->Now(), true);
}

void TimeService::StopTimer(const Json::Value& id) {
    if (!id.isString())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = timers_.find(id.asString());
    // The old due time may stay, as Tick passes over stopped timers and StartTimer computes a new
    // one. A tick that has already collected this timer still posts it.
    if (found != timers_.end())
        found->second.started = false;
}

void TimeService::RemoveTimer(const Json::Value& id) {
    if (!id.isString())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown id erases nothing.
    timers_.erase(id.asString());
}

}  // namespace Olvex::Host
