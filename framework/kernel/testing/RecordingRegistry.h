// RecordingRegistry: a service registry that records what is asked of it. Test-only; nothing of the
// product links it.
//
// Surface: QueryService, RegisterService and UnregisterService of the registry interface, counted per id
// (Queries, LastMode). Stand-alone it holds the services by id itself, and SetService / RemoveService put
// a service under any id; with an inner registry every call is handed on to that one. OnCall sets an
// observer that runs inside every call. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Olvex/Interface/Service.h"
#include "OlvexUtility/Handle"

namespace Olvex::Kernel::testing {

// A call a registry saw.
struct RegistryCall {
    enum Kind { kQuery, kRegister, kUnregister } kind;
    std::wstring id;                                        // asked for, or the service's GetID()
    Utility::Handle<Interface::ServiceInterfaceI> service;  // registrations
};

class RecordingRegistry final : public Interface::APIMgrI {
public:
    RecordingRegistry();
    explicit RecordingRegistry(Utility::Handle<Interface::APIMgrI> inner);

    void QueryService(Utility::Handle<Interface::ServiceInterfaceI>& service, const std::wstring& id,
                      int mode) override;
    void RegisterService(Utility::Handle<Interface::ServiceInterfaceI> service) override;
    void UnregisterService(Utility::Handle<Interface::ServiceInterfaceI> service) override;

    // Runs inside every call, on the caller's thread, before the call is served; outside the registry's
    // lock. Null: none.
    void OnCall(std::function<void(const RegistryCall&)> observer);

    // Stand-alone only: registers under `id` whatever GetID says, or takes the id's service away.
    void SetService(const std::wstring& id, Utility::Handle<Interface::ServiceInterfaceI> service);
    void RemoveService(const std::wstring& id);

    // How often the id was asked for, and the mode of the last query.
    int Queries(const std::wstring& id) const;
    int LastMode() const;

private:
    void Observe(const RegistryCall& call);

    const Utility::Handle<Interface::APIMgrI> inner_;
    mutable std::mutex mutex_;
    std::map<std::wstring, Utility::Handle<Interface::ServiceInterfaceI>> services_;
    std::map<std::wstring, int> queries_;
    int lastMode_ = 0;
    std::function<void(const RegistryCall&)> observer_;
};

}  // namespace Olvex::Kernel::testing
