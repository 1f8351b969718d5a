// A platform for the timed cancel-all: a component object that keeps the timer id, the reference host's
// time service on a manual clock and its trade configuration service with a given settings table.
// Test-only; nothing of the product links it.
#pragma once

#include <fstream>
#include <memory>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Value.h"
#include "framework/kernel/Component.h"
#include "framework/kernel/internal/HandleCache.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/Clock.h"
#include "host/services/QXTConfigService.h"
#include "host/services/TimeService.h"
#include "orders/TimedCancelAll.h"

namespace Olvex::Orders::testing {

using Utility::Handle;

// The component object with the timer id, as the product's component keeps it.
class TimerOwnerComponent : public virtual Kernel::Component, public virtual TimedCancelAllTimerOwner {
public:
    explicit TimerOwnerComponent(Handle<Interface::KernelI> kernel) : Kernel::Component(std::move(kernel)) {}
    TimedCancelAllTimerId& TimedCancelAllTimer() override { return id; }

    TimedCancelAllTimerId id;
};

// One per test; `settings` is the table "定时全撤设置" (null: no table).
class TimedCancelAllPlatform {
public:
    explicit TimedCancelAllPlatform(const Json::Value& settings) {
        Kernel::internal::ClearHandleCaches();
        Json::Value document(Json::objectValue);
        if (!settings.isNull())
            document[L"Tables"][kTimedCancelAllTable] = settings;
        {
            std::ofstream file(folder.File("QXTConfig.json"), std::ios::binary | std::ios::trunc);
            file << Utility::WideToUtf8(document.toStyledString());
        }
        config = Handle<Host::QXTConfigService>(new Host::QXTConfigService(folder.WidePath()));
        time = Handle<Host::TimeService>(
            new Host::TimeService(Handle<Interface::MsgCenterI>(platform.normal.get()), clock));
        platform.registry->SetService(Interface::kQXTConfigServiceId,
                                      Handle<Interface::ServiceInterfaceI>(config.get()));
        platform.registry->SetService(Interface::kTimeSvcId,
                                      Handle<Interface::ServiceInterfaceI>(time.get()));
        component = Handle<TimerOwnerComponent>(
            new TimerOwnerComponent(Handle<Interface::KernelI>(platform.kernel.get())));
    }
    ~TimedCancelAllPlatform() {
        component = Handle<TimerOwnerComponent>();
        Kernel::internal::ClearHandleCaches();
    }
    TimedCancelAllPlatform(const TimedCancelAllPlatform&) = delete;
    TimedCancelAllPlatform& operator=(const TimedCancelAllPlatform&) = delete;

    void Remove(const std::wstring& id) {
        platform.registry->RemoveService(id);
        Kernel::internal::ClearHandleCaches();
    }
    // The switch as the settings table holds it now.
    bool SwitchedOn() {
        bool on = false;
        config->ReadBool(kTimedCancelAllTable, kTimedCancelAllSwitch, on, 1);
        return on;
    }

    Utility::testing::TempFolder folder;
    Kernel::testing::FakePlatform platform;
    std::shared_ptr<Host::ManualClock> clock = std::make_shared<Host::ManualClock>();
    Handle<Host::QXTConfigService> config;
    Handle<Host::TimeService> time;
    Handle<TimerOwnerComponent> component;
};

}  // namespace Olvex::Orders::testing
