// The timed cancel-all timer: creation from the settings, removal, and the end of a one-date setting.
#include "orders/TimedCancelAll.h"

#include <cwchar>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"

namespace Olvex::Orders {
namespace {

using Utility::Handle;

// The three things both operations need; any of them missing: the operation does nothing.
struct Services {
    Handle<Interface::QXTConfigI> config = Kernel::GetQXTConfigService();
    Handle<Interface::TimeServiceI> time = Kernel::GetTimeSvc();
    Handle<TimedCancelAllTimerOwner> owner = Handle<TimedCancelAllTimerOwner>(Kernel::GetComponent());

    explicit operator bool() const { return config && time && owner; }
};

// Stops and removes the timer of the component's id and clears the id (a null id is handed on as it is).
void DropTimer(const Services& services) {
    const Json::Value old = services.owner->TimedCancelAllTimer().Exchange(Json::Value());
    services.time->StopTimer(old);
    services.time->RemoveTimer(old);
}

// Switches the setting off, drops the timer and tells the others.
void SwitchOff(const Services& services) {
    services.config->WriteBool(kTimedCancelAllTable, kTimedCancelAllSwitch, false);
    DropTimer(services);
    Kernel::PostNormalMsg(Interface::MSG_TIMED_CANCEL_ALL_CHANGED, Json::Value());
}

}  // namespace

Json::Value TimedCancelAllTimerId::Get() const {
    Port::MutexLock lock(mutex_);
    return id_;
}

Json::Value TimedCancelAllTimerId::Exchange(const Json::Value& id) {
    Port::MutexLock lock(mutex_);
    Json::Value old = id_;
    id_ = id;
    return old;
}

CivilDate ParseCivilDate(const std::wstring& text) {
    CivilDate date;
    std::swscanf(text.c_str(), L"%04d-%02d-%02d", &date.year, &date.month, &date.day);
    return date;
}

Json::Value ApplyTimedCancelAll(const Json::Value& option, const CivilDate& today) {
    const Services services;
    if (!services)
        return Json::Value();
    TimedCancelAllTimerId& timerId = services.owner->TimedCancelAllTimer();

    bool on = false;
    services.config->ReadBool(kTimedCancelAllTable, kTimedCancelAllSwitch, on, 1);
    if (!on) {
        DropTimer(services);
        return Json::Value();
    }

    if (GetJsonBool(option, L"NoCreateIfExist")) {
        Json::Value timer;
        services.time->GetTimer(timer, timerId.Get());
        if (!timer.isNull())
            return Json::Value();
    }

    services.time->RemoveTimer(timerId.Exchange(Json::Value()));

    int validity = 0;
    services.config->ReadInt(kTimedCancelAllTable, kTimedCancelAllValidity, validity, 1);
    std::wstring when;
    services.config->ReadString(kTimedCancelAllTable, kTimedCancelAllTime, when, 1);
    std::vector<std::wstring> words;
    Utility::SplitQuoted(when, L" ", words);
    if (words.size() < 2)
        return Json::Value();

    if (validity == 0 && !(ParseCivilDate(words[0]) == today)) {
        SwitchOff(services);
        return Json::Value();
    }

    Json::Value timer(Json::objectValue);
    timer[L"Time"] = words[1];
    timer[L"Repeat"] = true;
    timer[L"Type"] = validity == 1 ? L"Everyday" : L"";
    timer[L"Deviation"] = 60;
    Json::Value id;
    services.time->AddTimer(id, timer, Json::Value());
    // Another caller may have made a timer meanwhile; the one replaced here must not run on unknown.
    const Json::Value replaced = timerId.Exchange(id);
    if (!replaced.isNull() && !(replaced == id)) {
        services.time->StopTimer(replaced);
        services.time->RemoveTimer(replaced);
    }
    services.time->StartTimer(id);
    return id;
}

void OnTimedCancelAll() {
    const Services services;
    if (!services)
        return;
    int validity = 0;
    services.config->ReadInt(kTimedCancelAllTable, kTimedCancelAllValidity, validity, 1);
    if (validity == 1)
        return;
    SwitchOff(services);
}

}  // namespace Olvex::Orders
