// The timed cancel-all: the daily timer of the time service kept in step with the settings table
// "定时全撤设置", and the timer id that the component object keeps for it.
#pragma once

#include <string>

#include "OlvexUtility/Shared"
#include "framework/json/Value.h"
#include "port/Mutex.h"
#include "port/ThreadAnnotations.h"

namespace Olvex::Orders {

inline constexpr wchar_t kTimedCancelAllTable[] = L"定时全撤设置";
inline constexpr wchar_t kTimedCancelAllSwitch[] = L"定时全撤设置开关";  // bool
inline constexpr wchar_t kTimedCancelAllTime[] = L"定时全撤时间";        // "YYYY-MM-DD <time of day>"
inline constexpr wchar_t kTimedCancelAllValidity[] = L"定时全撤有效期";  // 1 every day, 0 one date

// The timer id of the timed cancel-all: null while there is no timer. Read and replaced by the engine's
// timed cancel-all operations, the component's stop and the trade monitor on their own threads, so it is
// held under a mutex. Any thread.
class TimedCancelAllTimerId {
public:
    Json::Value Get() const EXCLUDES(mutex_);
    // Replaces the id and answers the one it replaced.
    Json::Value Exchange(const Json::Value& id) EXCLUDES(mutex_);

private:
    mutable Port::Mutex mutex_;
    Json::Value id_ GUARDED_BY(mutex_);
};

// Implemented by the component object, which keeps the timer id (the component's stop removes the timer;
// the trade monitor recognises the fired timer by it). Reached through the process-wide component.
class TimedCancelAllTimerOwner : public virtual Utility::Shared {
public:
    ~TimedCancelAllTimerOwner() override = default;
    virtual TimedCancelAllTimerId& TimedCancelAllTimer() = 0;
};

// A calendar date.
struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CivilDate&) const = default;
};

// The date of a "YYYY-MM-DD ..." text read as "%04d-%02d-%02d"; fields that do not read are 0.
CivilDate ParseCivilDate(const std::wstring& text);

// Creates again, or removes, the timer from the settings; `today` is the date against which a one-date
// setting is tested. Answers the new timer id, or null when no timer was made. With option
// {"NoCreateIfExist": true} a timer that the time service still knows is kept and null answered. A
// one-date setting for another day is switched off and announced with MSG_TIMED_CANCEL_ALL_CHANGED.
// Without the trade configuration service, the time service or the component object nothing changes and
// the answer is null.
Json::Value ApplyTimedCancelAll(const Json::Value& option, const CivilDate& today);

// The timer fired: a setting that is not "every day" is switched off, its timer stopped and removed and
// the change announced. Nothing without the three services above.
void OnTimedCancelAll();

}  // namespace Olvex::Orders
