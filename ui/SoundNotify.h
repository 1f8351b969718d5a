// CSoundNotify: plays the user's sound files on trade events (orders placed or refused, cancels, fills,
// trading starting or stopping, fired stop-loss, take-profit and condition orders) and at fixed times of
// day, from the settings table "公共参数交易声音设置". No window: it works on the message centre's thread.
#pragma once

#include <map>
#include <string>

#include "Olvex/Interface/QXTEngine.h"
#include "framework/json/Value.h"
#include "framework/kernel/MsgReceiver.h"
#include "port/Mutex.h"
#include "port/ThreadAnnotations.h"
#include "port/WinTypes.h"

// The settings table and the members the notifier reads.
inline constexpr wchar_t kSoundSettingsTable[] = L"公共参数交易声音设置";

// Constructed with the engine, and subscribed from then on; the settings stay null (so nothing sounds)
// until the first MSG_TRADE_CONFIG_CHANGED or MSG_PLATFORM_CONFIG_CHANGED reloads them and registers the
// daily timers. The engine's start registers the daily timers of the settings held then, its stop removes
// them.
//
// Threads: OnOlvexNotify runs on the centre's thread; RegisterTimedSounds and UnregisterTimedSounds also
// on the engine's start and stop threads. One lock guards the settings, the timed entries, the timer map
// and the ticks; it is held across the time service's calls (so that the map always names exactly the
// timers this notifier added) but never across the sound service's or the engine's.
class CSoundNotify : public virtual Olvex::Kernel::MsgReceiver {
public:
    // Event codes; 0 is no event.
    enum Event {
        kNoEvent = 0,
        kOrderPlaced = 1,
        kOrderRefused = 2,
        kCancelDone = 3,
        kCancelRefused = 4,
        kFill = 5,
        kTradingStarts = 6,
        kTradingStops = 7,
        kStopLoss = 8,
        kTakeProfit = 9,
        kConditionOrder = 10,
    };

    // `engine` answers the current trade account when a daily timer fires; it must outlive the
    // notifier's reception (the owner destroys or detaches the notifier first). Null: no account, so no
    // daily sound.
    explicit CSoundNotify(Olvex::Interface::QXTEngineI* engine);
    ~CSoundNotify() override;

    // The settings' name of an event ("下单成功" ...); the empty text for any other code, 0 included.
    static std::wstring EventName(int code);
    // {"Time": time, "Repeat": true, "Type": "Everyday", "Deviation": 60, "Enabled": true}.
    static Json::Value MakeDailyTimer(const std::wstring& time);

    // Removes the daily timers, then, when the settings' switch is on and the time service is present,
    // adds and starts one timer per timed entry.
    void RegisterTimedSounds() EXCLUDES(mutex_);
    // Removes every timer this notifier added (without the time service the map is only emptied).
    void UnregisterTimedSounds() EXCLUDES(mutex_);

    void OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) override;

    // ---- For the owner's checks and the tests ----
    Json::Value Settings() const EXCLUDES(mutex_);
    Json::Value TimedEntries() const EXCLUDES(mutex_);
    // The timer ids this notifier added and still holds, each with its description and "FilePath".
    std::map<Json::Value, Json::Value> Timers() const EXCLUDES(mutex_);

protected:
    // Milliseconds of a steady clock, wrapping at 32 bits; the trading-status throttle compares two of
    // them. Tests replace it.
    virtual DWORD TickCount();

private:
    void LoadSettings() EXCLUDES(mutex_);
    void BuildTimedSoundListLocked() REQUIRES(mutex_);
    void UnregisterTimedSoundsLocked() REQUIRES(mutex_);
    void PlayEventSound(int code) EXCLUDES(mutex_);
    static void PlaySoundFile(const std::wstring& path);
    void OnDataReturn(const Json::Value& head, const Json::Value& records) EXCLUDES(mutex_);
    // The event of a trading-status push, after its throttle and quiet hours.
    int TradingStatusEvent(const Json::Value& records) EXCLUDES(mutex_);
    void OnTimerFired(const Json::Value& id) EXCLUDES(mutex_);
    void SubscribeMessages();

    Olvex::Interface::QXTEngineI* const engine_;
    mutable Olvex::Port::Mutex mutex_;
    std::map<Json::Value, Json::Value> timers_ GUARDED_BY(mutex_);
    Json::Value settings_ GUARDED_BY(mutex_);      // null until loaded
    Json::Value timedEntries_ GUARDED_BY(mutex_);  // null until built
    DWORD lastStartTick_ GUARDED_BY(mutex_) = 0;   // 0: never
    DWORD lastStopTick_ GUARDED_BY(mutex_) = 0;    // 0: never
};
