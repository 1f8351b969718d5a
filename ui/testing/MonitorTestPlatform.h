// A platform for the trade monitor's tests: the timed cancel-all's platform (kernel, registry, normal
// centre, settings, time service and the component with its timer id) with a recording engine, the
// reference host's accounts, instruction and log services, the platform kernel handed to the control
// library, and a message-box presenter that records each box and runs the test's script inside it.
// Test-only; nothing of the product links it.
#pragma once

#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/kernel/internal/HandleCache.h"
#include "host/services/EntityAccounts.h"
#include "host/services/InstructService.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/testing/FakeServices.h"
#include "orders/testing/TimedCancelAllPlatform.h"
#include "platform/KZCtrls/MsgBox.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Window.h"

namespace Olvex::Ui::testing {

using Utility::Handle;

class MonitorTestPlatform {
public:
    MonitorTestPlatform() {
        auto& registry = *timed.platform.registry;
        registry.SetService(Interface::kQXTEngineServiceId,
                            Handle<Interface::ServiceInterfaceI>(engine.get()));
        registry.SetService(Interface::kEntityAccountMgrId,
                            Handle<Interface::ServiceInterfaceI>(accounts.get()));
        registry.SetService(Interface::kInstructSvcId,
                            Handle<Interface::ServiceInterfaceI>(instructions.get()));
        registry.SetService(Interface::kLogServiceId, Handle<Interface::ServiceInterfaceI>(log.get()));
        Kernel::internal::ClearHandleCaches();
        COrderUniformControl::SetPlatformKernel(Handle<Interface::KernelI>(timed.platform.kernel.get()));
        QXUI_SetMsgBoxPresenter([this](const MsgBoxRequest& box) { return Present(box); });
    }
    ~MonitorTestPlatform() {
        QXUI_SetMsgBoxPresenter(MsgBoxPresenter());
        COrderUniformControl::SetPlatformKernel({});
    }
    MonitorTestPlatform(const MonitorTestPlatform&) = delete;
    MonitorTestPlatform& operator=(const MonitorTestPlatform&) = delete;

    // Replaces the trade configuration service with one that reads `document` (the host service's file
    // form: "Tables", "Global", "SuspendOrderMode", ...).
    void UseSettings(const Json::Value& document) {
        {
            std::ofstream file(timed.folder.File("QXTConfig.json"), std::ios::binary | std::ios::trunc);
            file << Utility::WideToUtf8(document.toStyledString());
        }
        timed.config = Handle<Host::QXTConfigService>(new Host::QXTConfigService(timed.folder.WidePath()));
        timed.platform.registry->SetService(Interface::kQXTConfigServiceId,
                                            Handle<Interface::ServiceInterfaceI>(timed.config.get()));
        Kernel::internal::ClearHandleCaches();
    }

    // The engine's calls of one operation, in order.
    std::vector<Host::testing::FakeCall> EngineCalls(const std::wstring& name) const {
        std::vector<Host::testing::FakeCall> found;
        for (const Host::testing::FakeCall& call : engine->Calls()) {
            if (call.name == name)
                found.push_back(call);
        }
        return found;
    }

    // Every box so far, in the order in which they came up.
    std::vector<MsgBoxRequest> Boxes() const {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    // Runs inside every box, on its thread, after it is recorded; answers the pressed button. Without a
    // script a box answers IDOK.
    void OnBox(std::function<int(const MsgBoxRequest& box, int index)> script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }

    // The messages waiting for the calling thread's windows, handled as a modal box's loop would.
    static void PumpWaiting() {
        MSG msg;
        while (Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Port::DispatchMessageW(&msg);
    }

    Orders::testing::TimedCancelAllPlatform timed{Json::Value()};
    Handle<Host::testing::FakeEngine> engine = Host::testing::FakeEngine::Make();
    Handle<Host::EntityAccountMgr> accounts{
        new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>(timed.platform.normal.get()))};
    Handle<Host::InstructService> instructions{new Host::InstructService};
    Handle<Host::LogService> log{new Host::LogService};

private:
    int Present(const MsgBoxRequest& box) {
        std::function<int(const MsgBoxRequest&, int)> script;
        int index = 0;
        {
            std::lock_guard lock(mutex_);
            MsgBoxRequest kept = box;
            kept.texts = nullptr;
            boxes_.push_back(std::move(kept));
            index = static_cast<int>(boxes_.size()) - 1;
            script = script_;
        }
        return script ? script(box, index) : IDOK;
    }

    mutable std::mutex mutex_;
    std::vector<MsgBoxRequest> boxes_;
    std::function<int(const MsgBoxRequest&, int)> script_;
};

}  // namespace Olvex::Ui::testing
