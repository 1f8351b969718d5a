// The recording service registry.
#include "framework/kernel/testing/RecordingRegistry.h"

#include <utility>

namespace Olvex::Kernel::testing {

using Interface::ServiceInterfaceI;
using Utility::Handle;

// Keeps services by id for tests and tells an observer of each query, registration and removal
// made through the registry interface. Those calls then go to the inner registry when there is
// one, otherwise to the local map. SetService and RemoveService change that map directly, without
// notice to the observer. Query counts and the last mode are kept in both cases.
RecordingRegistry::RecordingRegistry() : inner_() {}

RecordingRegistry::RecordingRegistry(Handle<Interface::APIMgrI> inner) : inner_(std::move(inner)) {}

void RecordingRegistry::QueryService(Handle<ServiceInterfaceI>& service, const std::wstring& id, int mode) {
    {
        std::lock_guard lock(mutex_);
        ++queries_[id];
        lastMode_ = mode;
    }
    Observe({RegistryCall::kQuery, id, Handle<ServiceInterfaceI>()});
    if (inner_) {
        inner_->QueryService(service, id, mode);
        return;
    }
    // The lock is taken a second time because the observer runs in between; a service it sets for
    // this id is found by this same query. An unknown id overwrites `service` with a null handle,
    // and the mode does not affect the lookup.
    std::lock_guard lock(mutex_);
    auto found = services_.find(id);
    service = found == services_.end() ? Handle<ServiceInterfaceI>() : found->second;
}

// The id comes from the service itself, so the handle must not be null. A second service with the
// same id replaces the first.
void RecordingRegistry::RegisterService(Handle<ServiceInterfaceI> service) {
    const std::wstring id = service->GetID();
    Observe({RegistryCall::kRegister, id, service});
    if (inner_) {
        inner_->RegisterService(service);
        return;
    }
    std::lock_guard lock(mutex_);
    services_[id] = service;
}

// Stand-alone removal goes by id alone, whichever object is stored under it.
void RecordingRegistry::UnregisterService(Handle<ServiceInterfaceI> service) {
    const std::wstring id = service->GetID();
    Observe({RegistryCall::kUnregister, id, service});
    if (inner_) {
        inner_->UnregisterService(service);
        return;
    }
    RemoveService(id);
}

void RecordingRegistry::OnCall(std::function<void(const RegistryCall&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void RecordingRegistry::SetService(const std::wstring& id, Handle<ServiceInterfaceI> service) {
    std::lock_guard lock(mutex_);
    services_[id] = service;
}

void RecordingRegistry::RemoveService(const std::wstring& id) {
    // The dropped handle goes after the lock, so that a service's destructor may call back.
    Handle<ServiceInterfaceI> dropped;
    std::lock_guard lock(mutex_);
    auto found = services_.find(id);
    if (found != services_.end()) {
        dropped = found->second;
        services_.erase(found);
    }
}

// Uses find rather than operator[], so asking about an unknown id gives 0 without adding an entry.
int RecordingRegistry::Queries(const std::wstring& id) const {
    std::lock_guard lock(mutex_);
    auto found = queries_.find(id);
    return found == queries_.end() ? 0 : found->second;
}

int RecordingRegistry::LastMode() const {
    std::lock_guard lock(mutex_);
    return lastMode_;
}

// Callers must not hold mutex_, which is locked here to copy the observer and released before it
// runs.
void RecordingRegistry::Observe(const RegistryCall& call) {
    std::function<void(const RegistryCall&)> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer)
        observer(call);
}

}  // namespace Olvex::Kernel::testing
