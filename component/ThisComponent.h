// ThisComponent: the component object that the host creates through CreateComponent, starts and stops;
// it registers the instruction provider, creates, starts and registers the engine and contract services,
// registers the hot-key order monitor's content-window provider, and relays three host messages.
#pragma once

#include "Olvex/Interface/Kernel.h"
#include "OlvexUtility/Handle"
#include "contract/QXTContractInterface.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Value.h"
#include "framework/kernel/Component.h"
#include "orders/TimedCancelAll.h"
#include "port/Mutex.h"
#include "port/WinTypes.h"
#include "ui/HotKeyOrderMonitor.h"
#include "ui/QXTEngineInstruct.h"

// Start and Stop run on the host's calling thread, OnOlvexNotify on the normal centre's delivery thread.
//
// Start runs once: a second Start does nothing until Stop. Stop always stops the engine it holds and
// releases it, unregistering it only while the service registry is there.
class ThisComponent final : public virtual Olvex::Kernel::Component,
                            public virtual Olvex::Kernel::MsgHandler,
                            public virtual Olvex::Orders::TimedCancelAllTimerOwner {
public:
    explicit ThisComponent(Olvex::Utility::Handle<Olvex::Interface::KernelI> kernel);
    ~ThisComponent() override;

    bool Start() override;
    bool Stop() override;

    void OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value& p2) override;

    // Posts MSG_ACCOUNT_CONTRACTS_RELOADED with the account value unchanged, this component as the sender.
    void NotifyContractsReloaded(int unused, const Json::Value& account);

    // The instruction provider from Start until Stop withdraws it; a Stop that finds no instruction
    // service keeps it until the component goes.
    Olvex::Utility::Handle<QXTEngineInstruct> InstructProvider() const { return instructProvider_; }
    // The engine while the component holds it; empty before Start and after Stop.
    Olvex::Utility::Handle<QXTEngineInterface> Engine() const { return engine_; }
    // The contract service while the component holds it.
    Olvex::Utility::Handle<QXTContractInterface> Contract() const;
    // The hot-key order monitor's provider from Start until Stop withdraws it; a Stop that finds no
    // content-window service keeps it until the component goes.
    Olvex::Utility::Handle<CWHotKeyOrderMonitorProvider> MonitorProvider() const { return monitorProvider_; }

    // The timed cancel-all timer id, which the engine's timed cancel-all operations replace.
    Olvex::Orders::TimedCancelAllTimerId& TimedCancelAllTimer() override { return timedCancelAllTimerId_; }

private:
    Olvex::Utility::Handle<QXTEngineInstruct> instructProvider_;
    Olvex::Utility::Handle<QXTEngineInterface> engine_;
    // Read on the centre's thread (MSG_ACCOUNT_CONTRACTS_RELOAD) while Start or Stop may replace it on the
    // host's: copied under the mutex, called through the copy, so a reload under way keeps the service alive.
    mutable Olvex::Port::Mutex contractMutex_;
    Olvex::Utility::Handle<QXTContractInterface> contract_ GUARDED_BY(contractMutex_);
    Olvex::Utility::Handle<CWHotKeyOrderMonitorProvider> monitorProvider_;
    // The timed cancel-all timer that Stop hands to the time service; null: none.
    Olvex::Orders::TimedCancelAllTimerId timedCancelAllTimerId_;
    bool started_ = false;
};

// The main window of this library's application state, set from the host's MSG_HOST_MAIN_WINDOW; null when
// none.
HWND GetComponentMainWindow();
