// The trade sound notifier: settings, event sounds, the trading-status throttle and the daily timers.
#include "ui/SoundNotify.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "Olvex/Interface/FieldIds.h"
#include "Olvex/Interface/FunctionIds.h"
#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/kernel/ServiceGetters.h"

namespace Interface = Olvex::Interface;
namespace Kernel = Olvex::Kernel;
using Olvex::Port::MutexLock;
using Olvex::Utility::Handle;

namespace {

// Member names in the settings table. They are matched exactly, and the tests and the stored
// settings spell them the same way, so changing one here silently cuts the link to existing
// settings.
constexpr wchar_t kSwitch[] = L"用声音提示";
constexpr wchar_t kEvents[] = L"声音事件";
constexpr wchar_t kInterval[] = L"开收盘声音时间间隔";
constexpr wchar_t kEventName[] = L"事件";
constexpr wchar_t kEnabled[] = L"启用声音";
constexpr wchar_t kFile[] = L"声音对应文件";
constexpr wchar_t kTime[] = L"触发时间";
// Seconds. Used when ReadInt reports no value, for instance when the setting holds the text "10"
// instead of a number.
constexpr int kDefaultIntervalSeconds = 60;

bool SwitchOn(const Json::Value& settings) {
    // Only a JSON true turns the sounds on; the text "true" does not. Null settings read as off
    // too, which is what keeps the notifier silent before the first load.
    return GetJsonBool(settings, kSwitch);
}

// The first record's trading status, -1 without a record or a field.
int TradingStatus(const Json::Value& records) {
    if (!records.isArray() || records.empty())
        return -1;
    // The status arrives as text. The fallback -1 equals neither 1 nor 2, so TradingStatusEvent
    // treats it as any other status and answers kNoEvent, not its own -1 for a throttled push.
    return Olvex::Utility::WStringToInt(GetJsonString(records[0u], Interface::FIELD_TRADING_STATUS, L"-1"));
}

// The minutes around the night and day session opens in which the exchanges' stop pushes are only
// session changes; bounds inclusive.
bool InQuietMinutes(int hour, int minute) {
    // Three quiet spans result: 8:45 to 9:10, 9:25 to 9:35 and 20:45 to 21:10. So 8:44, 9:11 and
    // 21:11 are outside, while 9:10 and 9:35 are still inside.
    return (hour == 8 && minute >= 45) || (hour == 9 && (minute <= 10 || (minute >= 25 && minute <= 35))) ||
           (hour == 20 && minute >= 45) || (hour == 21 && minute <= 10);
}

// Whether the last sound at `last` (0: never) is recent enough to keep this one back. 64-bit, so that no
// interval read from the settings overflows.
bool Throttled(DWORD last, DWORD now, int intervalSeconds) {
    if (last == 0)
        return false;
    // Unsigned subtraction stays right when the tick count wraps: with last 0xFFFFFF00 and now
    // 0x100 it gives 0x200, that is 512 ms.
    const DWORD elapsed = now - last;
    // The comparison is strict: with 60 seconds, 59999 ms keeps the sound back and 60000 ms lets
    // it through. An interval of 0 or below holds nothing back. An interval of 3000000 becomes
    // 3000000000 ms, more than a 32-bit int holds.
    return static_cast<std::int64_t>(elapsed) < static_cast<std::int64_t>(intervalSeconds) * 1000;
}

}  // namespace

CSoundNotify::CSoundNotify(Interface::QXTEngineI* engine) : engine_(engine) {
    // Done in the body, once every member is initialised, because messages can arrive as soon as
    // the subscription stands.
    SubscribeMessages();
}

CSoundNotify::~CSoundNotify() {
    // A callback running on the centre's thread must be over before the members go.
    Detach();
}

std::wstring CSoundNotify::EventName(int code) {
    switch (code) {
        case kOrderPlaced:
            return L"下单成功";
        case kOrderRefused:
            return L"下单失败";
        case kCancelDone:
            return L"撤单成功";
        case kCancelRefused:
            return L"撤单失败";
        case kFill:
            return L"成交";
        case kTradingStarts:
            return L"开始交易";
        case kTradingStops:
            return L"停止交易";
        case kStopLoss:
            return L"止损触发";
        case kTakeProfit:
            return L"止盈触发";
        case kConditionOrder:
            return L"条件单触发";
        default:
            // The empty name is also what PlayEventSound reads from a settings entry without a
            // name, so kNoEvent finds such an entry if there is one.
            return std::wstring();
    }
}

// This is the description handed to AddTimer. The sound path is not part of it;
// RegisterTimedSounds adds that afterwards, to the notifier's own copy.
Json::Value CSoundNotify::MakeDailyTimer(const std::wstring& time) {
    Json::Value timer(Json::objectValue);
    timer[L"Time"] = time;
    timer[L"Repeat"] = true;
    timer[L"Type"] = L"Everyday";
    timer[L"Deviation"] = 60;
    timer[L"Enabled"] = true;
    return timer;
}

void CSoundNotify::SubscribeMessages() {
    Handle<MyMsgHandler> handler = GetHandler();
    if (!handler)
        return;
    // One test compares the subscribed ids in this exact order, so adding or moving an id means
    // changing that test as well.
    for (int id :
         {Interface::MSG_TRADE_CONFIG_CHANGED, Interface::MSG_PLATFORM_CONFIG_CHANGED,
          Interface::MSG_TRADE_RAW_DATA, Interface::MSG_TIMER_FIRED, Interface::MSG_CONDITION_TRIGGERED,
          Interface::MSG_STOP_SOUND, Interface::MSG_STOP_SOUND_2})
        handler->SubscribeMsg(id);
}

DWORD CSoundNotify::TickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast drops the high bits, so the count wraps after about 49.7 days; Throttled allows for
    // that. A steady clock keeps the interval unaffected when the system time is changed.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

Json::Value CSoundNotify::Settings() const {
    MutexLock lock(mutex_);
    // The copy is made before the lock is released, so the caller can keep reading it while a
    // settings change replaces the member.
    return settings_;
}

Json::Value CSoundNotify::TimedEntries() const {
    MutexLock lock(mutex_);
    return timedEntries_;
}

std::map<Json::Value, Json::Value> CSoundNotify::Timers() const {
    MutexLock lock(mutex_);
    return timers_;
}

void CSoundNotify::OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value&) {
    switch (msgId) {
        case Interface::MSG_TRADE_RAW_DATA: {
            const Json::Value content = GetJsonMember(p1, L"RawContent", Json::Value());
            if (!content.isArray() || content.empty())
                return;
            Json::Value records(Json::arrayValue);
            // Element 0 is the head with the function id and return code, and the records start at
            // 1. A message with only a head gives an empty array, which TradingStatus reads as -1.
            for (Json::ArrayIndex i = 1; i < content.size(); ++i)
                records.append(content[i]);
            OnDataReturn(content[0u], records);
            return;
        }
        case Interface::MSG_CONDITION_TRIGGERED: {
            int code = kNoEvent;
            const std::wstring trigger = GetJsonString(p1, L"TriggerType", L"");
            // Tested before the trigger, so ConditionType 4 with TriggerType "1" is a condition
            // order and not a stop-loss. The number must be a JSON number: the text "4" reads as
            // -1 here. Whatever matches no branch stays kNoEvent.
            if (GetJsonInt(p1, L"ConditionType", -1) == 4)
                code = kConditionOrder;
            else if (trigger == L"1")
                code = kStopLoss;
            else if (trigger == L"2" || trigger == L"3")
                code = kTakeProfit;
            PlayEventSound(code);
            return;
        }
        case Interface::MSG_STOP_SOUND:
        case Interface::MSG_STOP_SOUND_2:
            // The platform's sound service plays every sound and offers no stop; this process plays none
            // of its own, so there is nothing here to stop.
            return;
        case Interface::MSG_TRADE_CONFIG_CHANGED:
        case Interface::MSG_PLATFORM_CONFIG_CHANGED:
            // The order matters: LoadSettings rebuilds the timed entries from which
            // RegisterTimedSounds then makes its timers. The other way round, the timers would
            // follow the previous settings.
            LoadSettings();
            RegisterTimedSounds();
            return;
        case Interface::MSG_TIMER_FIRED:
            OnTimerFired(p1);
            return;
        default:
            return;
    }
}

void CSoundNotify::LoadSettings() {
    Handle<Interface::QXTConfigI> config = Kernel::GetQXTConfigService();
    // Both services must be present, although only the settings service is used for the read.
    // Without either one the settings held so far stay in force, and the timed list is rebuilt
    // from them.
    const bool canRead = Kernel::GetGlobalOptionSvc() && config;
    // The service's read runs outside the lock, into a copy that then replaces the document whole.
    Json::Value read;
    if (canRead) {
        MutexLock lock(mutex_);
        // ReadSection gets the settings held now as its starting document, not a null one.
        read = settings_;
    }
    if (canRead)
        config->ReadSection(kSoundSettingsTable, read, 1);
    MutexLock lock(mutex_);
    if (canRead)
        settings_ = std::move(read);
    // Rebuilt under the same lock that covers the replacement, so no other thread sees new
    // settings next to the old timed entries.
    BuildTimedSoundListLocked();
}

void CSoundNotify::BuildTimedSoundListLocked() {
    // Emptied first, so that settings without an event array leave no entries from the previous
    // ones.
    timedEntries_ = Json::Value(Json::arrayValue);
    const Json::Value events = GetJsonMember(settings_, kEvents, Json::Value());
    if (!events.isArray())
        return;
    for (const Json::Value& entry : events) {
        if (!entry.isObject() || !entry.isMember(kTime) || !GetJsonBool(entry, kEnabled))
            continue;
        const std::wstring time = GetJsonString(entry, kTime, L"");
        // The three spellings "0:00:00", "0" and the empty text count as no time set. An entry
        // without a file is dropped as well, since its timer would have nothing to play.
        if (time == L"0:00:00" || time.empty() || time == L"0" || GetJsonString(entry, kFile, L"").empty())
            continue;
        timedEntries_.append(entry);
    }
}

void CSoundNotify::PlayEventSound(int code) {
    std::wstring path;
    {
        MutexLock lock(mutex_);
        if (!SwitchOn(settings_))
            return;
        const Json::Value events = GetJsonMember(settings_, kEvents, Json::Value());
        if (!events.isArray())
            return;
        const std::wstring name = EventName(code);
        const Json::Value* chosen = nullptr;
        for (const Json::Value& entry : events) {
            // The first entry with the name decides. If it is disabled the event stays silent,
            // even when a later entry of the same name is enabled.
            if (GetJsonString(entry, kEventName, L"") == name) {
                chosen = &entry;
                break;
            }
        }
        if (chosen == nullptr || !GetJsonBool(*chosen, kEnabled))
            return;
        // Copied out as a string, because the chosen entry lives in a local document that ends
        // with this block.
        path = GetJsonString(*chosen, kFile, L"");
    }
    PlaySoundFile(path);
}

void CSoundNotify::PlaySoundFile(const std::wstring& path) {
    Handle<Interface::SoundServiceI> sound = Kernel::GetSoundService();
    if (!sound)
        return;
    Json::Value param(Json::objectValue);
    param[L"SoundPath"] = path;
    sound->PlaySound(param);
}

void CSoundNotify::OnDataReturn(const Json::Value& head, const Json::Value& records) {
    const int function = Olvex::Utility::WStringToInt(GetJsonString(head, Interface::FIELD_FUN_ID, L"-1"));
    // A reply without a return code counts as 0 and so as success; only negative codes mean a
    // refusal. Fills and status pushes do not look at it.
    const int returnCode =
        Olvex::Utility::WStringToInt(GetJsonString(head, Interface::FIELD_RETURN_CODE, L"0"));
    int code = kNoEvent;
    switch (function) {
        case Interface::FUN_INSERT_ORDER:
            code = returnCode < 0 ? kOrderRefused : kOrderPlaced;
            break;
        case Interface::FUN_CANCEL_ORDER:
            code = returnCode < 0 ? kCancelRefused : kCancelDone;
            break;
        case Interface::FUN_PUSH_TRADE:
            code = kFill;
            break;
        case Interface::FUN_PUSH_TRADING_STATUS:
            code = TradingStatusEvent(records);
            // Only the throttle's -1 ends here. kNoEvent is 0, so a push in the quiet minutes or
            // with another status still writes the log line and goes on to PlayEventSound.
            if (code < 0)
                return;  // throttled: no sound and no log line
            if (Handle<Interface::LogServiceI> log = Kernel::GetLogService())
                log->WriteModuleLog(5, L"CSoundNotify::OnDataReturn   PlaySound!!!!", L"", L"QXTEngine");
            break;
        default:
            break;
    }
    PlayEventSound(code);
}

// -1 when the throttle keeps the sound back.
int CSoundNotify::TradingStatusEvent(const Json::Value& records) {
    const int status = TradingStatus(records);
    int interval = kDefaultIntervalSeconds;
    // Read from the service at each status push, not from settings_, and before the lock is taken.
    // The separate variable keeps the default intact if a failed read has altered its output.
    if (Handle<Interface::QXTConfigI> config = Kernel::GetQXTConfigService()) {
        int read = interval;
        if (config->ReadInt(kSoundSettingsTable, kInterval, read, 1))
            interval = read;
    }
    const DWORD now = TickCount();
    MutexLock lock(mutex_);
    if (status == 1) {
        if (Throttled(lastStartTick_, now, interval))
            return -1;
        // Only a push that passes moves the tick, so held ones do not extend the wait. With 60
        // seconds and pushes at 5000, 35000 and 65000, the third passes because it is measured
        // from 5000.
        lastStartTick_ = now;
        return kTradingStarts;
    }
    if (status == 2) {
        if (Throttled(lastStopTick_, now, interval))
            return -1;
        const Olvex::Utility::DateTimeRecord local = Olvex::Utility::GetLocalDateTime();
        // Returns without touching lastStopTick_, so a stop in the quiet minutes does not hold
        // back a real one just after them.
        if (InQuietMinutes(local.hour, local.minute))
            return kNoEvent;
        lastStopTick_ = now;
        return kTradingStops;
    }
    return kNoEvent;
}

void CSoundNotify::RegisterTimedSounds() {
    Handle<Interface::TimeServiceI> time = Kernel::GetTimeSvc();
    MutexLock lock(mutex_);
    // Comes before the checks below, so a repeated call replaces the timers instead of doubling
    // them, and a switch turned off still removes the old ones.
    UnregisterTimedSoundsLocked();
    if (!SwitchOn(settings_) || !time || !timedEntries_.isArray())
        return;
    for (const Json::Value& entry : timedEntries_) {
        Json::Value description = MakeDailyTimer(GetJsonString(entry, kTime, L""));
        Json::Value id;
        time->AddTimer(id, description, Json::Value());
        // A refused timer has no id: nothing to start, and nothing that a fired message could name.
        if (id.isNull())
            continue;
        time->StartTimer(id);
        // Added after AddTimer, so the path stays in the map and out of the time service's
        // description. OnTimerFired takes the same lock, so a timer firing right after StartTimer
        // waits until its entry is in place.
        description[L"FilePath"] = GetJsonString(entry, kFile, L"");
        timers_[id] = std::move(description);
    }
}

void CSoundNotify::UnregisterTimedSounds() {
    MutexLock lock(mutex_);
    UnregisterTimedSoundsLocked();
}

void CSoundNotify::UnregisterTimedSoundsLocked() {
    if (Handle<Interface::TimeServiceI> time = Kernel::GetTimeSvc()) {
        for (const auto& [id, description] : timers_)
            time->RemoveTimer(id);
    }
    timers_.clear();
}

void CSoundNotify::OnTimerFired(const Json::Value& id) {
    // Asked before the lock is taken. Without an engine or a current account the timer passes
    // silently, and it stays registered for the next day.
    if (engine_ == nullptr || engine_->GetCurrentAccount().isNull())
        return;
    std::wstring path;
    {
        MutexLock lock(mutex_);
        // The id is turned into text and wrapped again, so the key is a string value whatever type
        // the message carried. A timer of another component, or one removed before its message
        // arrived, is not found and plays nothing.
        auto found = timers_.find(Json::Value(JsonToString(id)));
        if (found == timers_.end())
            return;
        path = GetJsonString(found->second, L"FilePath", L"");
    }
    PlaySoundFile(path);
}
