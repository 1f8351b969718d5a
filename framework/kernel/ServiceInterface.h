// ServiceInterface: the identity part of a service that a component registers with the platform (id,
// version, full id, properties, empty start and stop), which announces the end of the service through a
// named event when the object is destroyed.
#pragma once

#include <string>

#include "Olvex/Interface/Service.h"
#include "OlvexUtility/Shared"
#include "OlvexUtility/StringUtil.h"

namespace Olvex::Kernel {

// Id and version are fixed at construction, so the queries may run on any thread without a lock.
//
// The end of the service: the destructor opens the named event of the full id ("X.1" for id X, version 1)
// when one exists and sets it; it never creates one. A party that wants to learn that the service object
// is gone creates that event and waits on it.
class ServiceInterface : public virtual Interface::ServiceInterfaceI, public virtual Utility::Shared {
public:
    ServiceInterface(std::wstring id, int version);
    ~ServiceInterface() override;

    std::wstring GetID() override;
    // The id, ".", and the version in decimal.
    std::wstring GetFullID() override;
    int GetVersion() override;
    // Empty here; a service with properties overrides it.
    Utility::OptionMap GetProperties() override;
    void StartService() override;
    void StopService() override;

private:
    std::wstring FullId() const;

    const std::wstring id_;
    const int version_;
};

}  // namespace Olvex::Kernel
