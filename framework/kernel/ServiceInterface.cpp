// The service base's identity and its end-of-service event.
#include "framework/kernel/ServiceInterface.h"

#include <utility>

#include "port/Event.h"

namespace Olvex::Kernel {

ServiceInterface::ServiceInterface(std::wstring id, int version) : id_(std::move(id)), version_(version) {}

ServiceInterface::~ServiceInterface() {
    // A missing event is the normal case: nobody is waiting.
    if (Port::Event ended = Port::Event::Open(FullId()))
        ended.Set();
}

std::wstring ServiceInterface::GetID() {
    return id_;
}

std::wstring ServiceInterface::GetFullID() {
    return FullId();
}

int ServiceInterface::GetVersion() {
    return version_;
}

Utility::OptionMap ServiceInterface::GetProperties() {
    return {};
}

void ServiceInterface::StartService() {}

void ServiceInterface::StopService() {}

std::wstring ServiceInterface::FullId() const {
    return id_ + L"." + Utility::IntToWString(version_);
}

}  // namespace Olvex::Kernel
