// HostService: the registry part that every simulated platform service shares (its id, version 1, no
// properties, empty start and stop), so that each service can sit in the host's service registry.
#pragma once

#include <string>

#include "Olvex/Interface/Service.h"

namespace Olvex::Host {

// The id is fixed at construction, so every operation may run on any thread.
class HostService : public virtual Interface::ServiceInterfaceI {
public:
    explicit HostService(std::wstring id) : id_(std::move(id)) {}

    std::wstring GetID() override { return id_; }
    std::wstring GetFullID() override { return id_ + L".1"; }
    int GetVersion() override { return 1; }
    Utility::OptionMap GetProperties() override { return {}; }
    void StartService() override {}
    void StopService() override {}

private:
    const std::wstring id_;
};

}  // namespace Olvex::Host
