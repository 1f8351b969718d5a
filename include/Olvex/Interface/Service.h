// The service base interface and the host's service registry.
#pragma once

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// Every service in the registry. Service interfaces (QXTEngineI, QXTContractI) derive from it virtually,
// so a service object has one ServiceInterfaceI part.
class OLVEX_API ServiceInterfaceI : public virtual Utility::Shared {
public:
    ~ServiceInterfaceI() override = default;

    virtual std::wstring GetID() = 0;
    // The id, ".", and the version in decimal.
    virtual std::wstring GetFullID() = 0;
    virtual int GetVersion() = 0;
    virtual Utility::OptionMap GetProperties() = 0;
    // Called once by the owning component after creation, before registration.
    virtual void StartService() = 0;
    // Called once by the owning component before unregistration.
    virtual void StopService() = 0;
};

// The host's service registry, "Olvex.Platform.Service.APIMgr", reached through KernelI::QueryObject.
class OLVEX_API APIMgrI : public virtual Utility::Shared {
public:
    ~APIMgrI() override = default;

    // The service registered under `id`, or empty. The system always passes 1 as `mode`; its meaning is
    // the registry's.
    virtual void QueryService(Utility::Handle<ServiceInterfaceI>& service, const std::wstring& id,
                              int mode) = 0;
    virtual void RegisterService(Utility::Handle<ServiceInterfaceI> service) = 0;
    virtual void UnregisterService(Utility::Handle<ServiceInterfaceI> service) = 0;
};

}  // namespace Olvex::Interface
