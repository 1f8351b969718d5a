// The component object's start, stop and message relay.
#include "component/ThisComponent.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "Olvex/Interface/MessageIds.h"
#include "framework/json/Json.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

namespace {

// Brings the component's services up and down and turns host messages into calls on them. Start
// subscribes first, then creates the providers and services and registers them where the platform
// offers a place; Stop withdraws them and unsubscribes last. OnOlvexNotify handles messages in
// between and reaches the contract service through Contract(), whose mutex guards the handle
// against a Start or Stop on another thread. The main window handle lives outside the object: the
// message handler stores it and GetComponentMainWindow loads it, so it is atomic.
std::atomic<HWND> g_mainWindow{nullptr};

}  // namespace

HWND GetComponentMainWindow() {
    return g_mainWindow.load();
}

// Component is a virtual base, so this most derived constructor is the one that initializes it.
// Nothing is subscribed or registered until Start.
ThisComponent::ThisComponent(Handle<Interface::KernelI> kernel)
    : Olvex::Kernel::Component(std::move(kernel)) {}

ThisComponent::~ThisComponent() = default;

// The returned handle is copied while the lock is still held, and the caller then works on its own
// copy without the mutex.
Handle<QXTContractInterface> ThisComponent::Contract() const {
    Olvex::Port::MutexLock lock(contractMutex_);
    return contract_;
}

bool ThisComponent::Start() {
    if (started_)
        return true;
    // Set before the steps below, none of which can make Start return false: a service that is
    // missing or fails to allocate just leaves its member empty.
    started_ = true;

    // A reload message that arrives before contract_ is set finds an empty handle in OnOlvexNotify
    // and is dropped.
    SubscribeMsg(Interface::MSG_START_TRADE_MONITOR);
    SubscribeMsg(Interface::MSG_ACCOUNT_CONTRACTS_RELOAD);
    SubscribeMsg(Interface::MSG_HOST_MAIN_WINDOW);

    if (Handle<Interface::APIMgrI> registry = Olvex::Kernel::GetAPIMgr()) {
        // Registered before the engine exists: its instructions need the engine only when they run.
        if (Handle<Interface::InstructSvcI> instructs = Olvex::Kernel::GetInstructSvc()) {
            instructProvider_ = Handle<QXTEngineInstruct>(new (std::nothrow) QXTEngineInstruct);
            if (instructProvider_)
                instructs->RegisterProvider(Handle<Interface::InstructProviderI>(instructProvider_),
                                            {{L"AutoUpdate", L"true"}});
        }
        // Started before it is registered, so no other component finds the engine half started.
        engine_ = Handle<QXTEngineInterface>(new (std::nothrow) QXTEngineInterface);
        if (engine_) {
            engine_->StartService();
            registry->RegisterService(Handle<Interface::ServiceInterfaceI>(engine_));
        }
        // Kept in a local until it is started and registered, so another thread calling Contract()
        // gets either nothing or a started service. The mutex covers just the assignment, not the
        // calls into the service.
        Handle<QXTContractInterface> contract(new (std::nothrow) QXTContractInterface);
        if (contract) {
            contract->StartService();
            registry->RegisterService(Handle<Interface::ServiceInterfaceI>(contract));
            Olvex::Port::MutexLock lock(contractMutex_);
            contract_ = contract;
        }
    }
    if (Handle<Interface::ContentWindowSvcI> windows = Olvex::Kernel::GetContentWindowSvc()) {
        monitorProvider_ =
            Handle<CWHotKeyOrderMonitorProvider>(new (std::nothrow) CWHotKeyOrderMonitorProvider);
        if (monitorProvider_)
            windows->RegisterProvider(Handle<Interface::ContentWindowProviderI>(monitorProvider_));
    }
    return true;
}

bool ThisComponent::Stop() {
    // Stop does not look at started_: without a Start the handles below are empty and their blocks
    // are skipped.
    if (Handle<Interface::TimeServiceI> time = Olvex::Kernel::GetTimeSvc())
        time->RemoveTimer(timedCancelAllTimerId_.Get());

    if (engine_) {
        // Stopped whether or not the registry is still there: the engine must not outlive the component
        // running.
        engine_->StopService();
        if (Handle<Interface::APIMgrI> registry = Olvex::Kernel::GetAPIMgr())
            registry->UnregisterService(Handle<Interface::ServiceInterfaceI>(engine_));
        engine_ = Handle<QXTEngineInterface>();
    }
    // Works on a copy so that the mutex is free during StopService and UnregisterService; it is
    // taken again just to clear the member.
    if (Handle<QXTContractInterface> contract = Contract()) {
        contract->StopService();
        if (Handle<Interface::APIMgrI> registry = Olvex::Kernel::GetAPIMgr())
            registry->UnregisterService(Handle<Interface::ServiceInterfaceI>(contract));
        Olvex::Port::MutexLock lock(contractMutex_);
        contract_ = Handle<QXTContractInterface>();
    }
    if (instructProvider_) {
        if (Handle<Interface::InstructSvcI> instructs = Olvex::Kernel::GetInstructSvc()) {
            instructs->UnregisterProvider(Handle<Interface::InstructProviderI>(instructProvider_), {});
            instructProvider_ = Handle<QXTEngineInstruct>();
        }
    }
    if (monitorProvider_) {
        if (Handle<Interface::ContentWindowSvcI> windows = Olvex::Kernel::GetContentWindowSvc()) {
            windows->UnregisterProvider(Handle<Interface::ContentWindowProviderI>(monitorProvider_));
            monitorProvider_ = Handle<CWHotKeyOrderMonitorProvider>();
        }
    }

    // Messages can still arrive up to here; a reload that comes after contract_ was cleared does
    // nothing.
    UnsubscribeAll();
    started_ = false;
    return true;
}

void ThisComponent::OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value&) {
    switch (msgId) {
        case Interface::MSG_HOST_MAIN_WINDOW: {
            int value = 0;
            // asInt throws for a value it cannot turn into an int, such as text or 1e300, while
            // JSON null reads as 0 and so clears the window.
            try {
                value = p1.asInt();
            } catch (const Json::Exception&) {
                return;  // not a window handle: the main window stays as it is
            }
            // Widened to pointer size before the cast, with the sign kept: 123 becomes the handle
            // 0x7B.
            g_mainWindow.store(value == 0 ? nullptr
                                          : reinterpret_cast<HWND>(static_cast<std::intptr_t>(value)));
            break;
        }
        case Interface::MSG_START_TRADE_MONITOR:
            if (Handle<Interface::InstructSvcI> instructs = Olvex::Kernel::GetInstructSvc()) {
                // CallLater makes the service queue the instruction instead of running it inside
                // this handler, so result is not read.
                Json::Value option(Json::objectValue);
                option[L"CallLater"] = true;
                Json::Value result;
                instructs->ExecuteInstruct(result, L"StartTradeMonitor", Json::Value(), option);
            }
            break;
        case Interface::MSG_ACCOUNT_CONTRACTS_RELOAD:
            // Without the contract service nothing is reloaded and nothing is announced.
            if (Handle<QXTContractInterface> contract = Contract()) {
                contract->LoadAccountContracts(p1);
                NotifyContractsReloaded(0, p1);
            }
            break;
        default:
            break;
    }
}

// The cast hands the centre the handler base of this object, whose address can differ from this
// under virtual inheritance. Without a message centre nothing is posted.
void ThisComponent::NotifyContractsReloaded(int, const Json::Value& account) {
    if (Handle<Interface::MsgCenterI> centre = Olvex::Kernel::GetNormalMsgCenter())
        centre->PostMsg(Interface::MSG_ACCOUNT_CONTRACTS_RELOADED, account,
                        static_cast<Interface::MsgHandlerI*>(this));
}
