// A platform for the strategy object's tests: the kernel classes' fake kernel and registry with the
// reference host's trade configuration service, entity and virtual accounts, and recording stand-ins of
// the engine and contract services whose answers each test sets. Test-only; nothing of the product
// links it.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/internal/HandleCache.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/EntityAccounts.h"
#include "host/services/QXTConfigService.h"
#include "host/services/VirtualAccounts.h"
#include "host/testing/FakeServices.h"

namespace Olvex::Orders::testing {

using Utility::Handle;

using Json::testing::J;

// The calls of one operation that a recording stand-in received, as argument arrays.
inline std::vector<Json::Value> CallsOf(const Host::testing::CallRecorder& recorder,
                                        const std::wstring& name) {
    std::vector<Json::Value> calls;
    for (const Host::testing::FakeCall& call : recorder.Calls()) {
        if (call.name == name)
            calls.push_back(call.args);
    }
    return calls;
}

// One per test. Every service is registered and reachable through the kernel classes' getters.
class OrdersTestPlatform {
public:
    OrdersTestPlatform() {
        Register(Interface::kQXTConfigServiceId, config.get());
        Register(Interface::kEntityAccountMgrId, accounts.get());
        Register(Interface::kVirtualAccountMgrId, vaccounts.get());
        Register(Interface::kQXTEngineServiceId, engine.get());
        Register(Interface::kQXTContractServiceId, contracts.get());
    }

    // Takes the service out of the registry and empties the getters' caches.
    void Remove(const std::wstring& id) {
        scope.platform.registry->RemoveService(id);
        Kernel::internal::ClearHandleCaches();
    }

    // A trade configuration service that starts from `document` (the layout of the host's
    // "QXTConfig.json": "Tables", "OrderSections", "ReorderParams" ...), in place of the empty one.
    void UseSettings(const Json::Value& document) {
        {
            std::ofstream file(folder_.File("QXTConfig.json"), std::ios::binary | std::ios::trunc);
            file << Utility::WideToUtf8(document.toStyledString());
        }
        config = Handle<Host::QXTConfigService>(new Host::QXTConfigService(folder_.WidePath()));
        Register(Interface::kQXTConfigServiceId, config.get());
        Kernel::internal::ClearHandleCaches();
    }

    Kernel::testing::PlatformScope scope;
    Handle<Host::QXTConfigService> config{new Host::QXTConfigService(std::wstring())};
    Handle<Host::EntityAccountMgr> accounts{new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>())};
    Handle<Host::VirtualAccountMgr> vaccounts{new Host::VirtualAccountMgr};
    Handle<Host::testing::FakeEngine> engine{Host::testing::FakeEngine::Make()};
    Handle<Host::testing::FakeContracts> contracts{Host::testing::FakeContracts::Make()};

private:
    void Register(const std::wstring& id, Interface::ServiceInterfaceI* service) {
        scope.platform.registry->SetService(id, Handle<Interface::ServiceInterfaceI>(service));
    }

    Utility::testing::TempFolder folder_;
};

}  // namespace Olvex::Orders::testing
