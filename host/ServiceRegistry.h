// The reference host's service registry ("Olvex.Platform.Service.APIMgr"): services by their GetID(),
// call counts for tests, and observers told of each service that leaves the registry.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/Service.h"
#include "port/CriticalSection.h"

namespace Olvex::Host {

// How often each registry operation was called since construction or the last ResetCounts.
struct RegistryCounts {
    std::uint64_t queryService = 0;
    std::uint64_t registerService = 0;
    std::uint64_t unregisterService = 0;
};

// Every operation is safe on any thread. The service's GetID() and the observers are called, and
// services released, without the registry's lock held, so they may call back into the registry.
class ServiceRegistry final : public Interface::APIMgrI {
public:
    // Told (id, service) after the service has left the registry and before the registry drops its
    // reference, so the service is still alive during the call. Runs on the thread that unregistered.
    using UnregisterObserver =
        std::function<void(const std::wstring& id, Interface::ServiceInterfaceI* service)>;

    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // APIMgrI. QueryService sets `service` empty for an id that nobody registered; `mode` has no meaning
    // here (every value answers the same). RegisterService files the service under its GetID(); while
    // another service holds that id the registration is ignored, so a service once handed out stays the
    // one under its id until it is unregistered. UnregisterService removes the service only when it is
    // the one registered under its id. Empty handles are ignored.
    void QueryService(Utility::Handle<Interface::ServiceInterfaceI>& service, const std::wstring& id,
                      int mode) override;
    void RegisterService(Utility::Handle<Interface::ServiceInterfaceI> service) override;
    void UnregisterService(Utility::Handle<Interface::ServiceInterfaceI> service) override;

    // True while a service is registered under the id.
    bool IsRegistered(const std::wstring& id) const;

    // Unregisters every service (observers are told of each).
    void Clear();

    // Returns a token for RemoveUnregisterObserver. Observers run one unregistration at a time; once
    // RemoveUnregisterObserver has returned, the observer is not running on another thread and is not
    // called again (an observer may remove itself from inside its call).
    int AddUnregisterObserver(UnregisterObserver observer);
    void RemoveUnregisterObserver(int token);

    RegistryCounts Counts() const;
    // QueryService calls for one id.
    std::uint64_t QueryServiceCount(const std::wstring& id) const;
    void ResetCounts();

private:
    void Notify(const std::wstring& id, Interface::ServiceInterfaceI* service);

    mutable std::mutex mutex_;
    std::map<std::wstring, Utility::Handle<Interface::ServiceInterfaceI>> services_;
    std::map<std::wstring, std::uint64_t> queriesById_;

    // Held while observers run, and by RemoveUnregisterObserver; recursive so that an observer may
    // unregister further services or remove itself.
    Port::CriticalSection notifyMutex_;
    std::vector<std::pair<int, UnregisterObserver>> observers_ GUARDED_BY(notifyMutex_);
    int nextToken_ GUARDED_BY(notifyMutex_) = 1;

    std::atomic<std::uint64_t> queryServiceCalls_{0};
    std::atomic<std::uint64_t> registerServiceCalls_{0};
    std::atomic<std::uint64_t> unregisterServiceCalls_{0};
};

}  // namespace Olvex::Host
