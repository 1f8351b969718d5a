// The reference host's service registry.
#include "host/ServiceRegistry.h"

#include <algorithm>
#include <utility>

namespace Olvex::Host {

// Files services in a map by id and tells observers when one leaves. mutex_ guards the map and the
// per-id query counts, notifyMutex_ guards the observer list, and the call totals are atomics
// outside both locks. UnregisterService and Clear take handles out of the map under mutex_,
// release it, and then call Notify, which runs the observers under notifyMutex_. An observer that
// calls back therefore takes mutex_ second; taking notifyMutex_ while holding mutex_ would reverse
// that order and could deadlock.
void ServiceRegistry::QueryService(Utility::Handle<Interface::ServiceInterfaceI>& service,
                                   const std::wstring& id, int /*mode*/) {
    queryServiceCalls_.fetch_add(1, std::memory_order_relaxed);
    Utility::Handle<Interface::ServiceInterfaceI> found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts misses too: an id nobody registered gets an entry here, starting from zero, but
        // none in services_.
        ++queriesById_[id];
        auto it = services_.find(id);
        if (it != services_.end())
            found = it->second;
    }
    // Assigned outside the lock because this may release the service the caller's handle held
    // before. On a miss it empties the handle.
    service = found;
}

void ServiceRegistry::RegisterService(Utility::Handle<Interface::ServiceInterfaceI> service) {
    registerServiceCalls_.fetch_add(1, std::memory_order_relaxed);
    if (!service)
        return;
    const std::wstring id = service->GetID();
    std::lock_guard<std::mutex> lock(mutex_);
    services_.try_emplace(id, std::move(service));  // leaves `service` alone when the id is taken
}

void ServiceRegistry::UnregisterService(Utility::Handle<Interface::ServiceInterfaceI> service) {
    unregisterServiceCalls_.fetch_add(1, std::memory_order_relaxed);
    if (!service)
        return;
    const std::wstring id = service->GetID();
    Utility::Handle<Interface::ServiceInterfaceI> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = services_.find(id);
        if (it == services_.end() || !(it->second == service))
            return;
        // Holds the registry's reference until after Notify, so the raw pointer given to observers
        // stays valid.
        removed = std::move(it->second);
        services_.erase(it);
    }
    Notify(id, removed.get());
}

bool ServiceRegistry::IsRegistered(const std::wstring& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return services_.count(id) != 0;
}

void ServiceRegistry::Clear() {
    std::map<std::wstring, Utility::Handle<Interface::ServiceInterfaceI>> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Empties the registry in one step; a service that an observer registers during the loop
        // below goes into the fresh map and stays.
        removed.swap(services_);
    }
    for (const auto& [id, service] : removed)
        Notify(id, service.get());
}

int ServiceRegistry::AddUnregisterObserver(UnregisterObserver observer) {
    Port::SectionGuard lock(notifyMutex_);
    const int token = nextToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void ServiceRegistry::RemoveUnregisterObserver(int token) {
    Port::SectionGuard lock(notifyMutex_);
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void ServiceRegistry::Notify(const std::wstring& id, Interface::ServiceInterfaceI* service) {
    Port::SectionGuard lock(notifyMutex_);
    // Only observers present now are told; one added during the walk first hears of the next
    // removal.
    std::vector<int> tokens;
    tokens.reserve(observers_.size());
    for (const auto& entry : observers_)
        tokens.push_back(entry.first);
    // An observer may remove others (or itself) while the list is walked: each is looked up afresh.
    for (int token : tokens) {
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [token](const auto& entry) { return entry.first == token; });
        if (it == observers_.end())
            continue;
        // Runs a copy, since an observer that removes itself would otherwise destroy the function
        // being executed.
        UnregisterObserver observer = it->second;
        if (observer)
            observer(id, service);
    }
}

RegistryCounts ServiceRegistry::Counts() const {
    RegistryCounts counts;
    // The three loads are separate, so calls on other threads may fall between them.
    counts.queryService = queryServiceCalls_.load();
    counts.registerService = registerServiceCalls_.load();
    counts.unregisterService = unregisterServiceCalls_.load();
    return counts;
}

std::uint64_t ServiceRegistry::QueryServiceCount(const std::wstring& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = queriesById_.find(id);
    return it == queriesById_.end() ? 0 : it->second;
}

void ServiceRegistry::ResetCounts() {
    queryServiceCalls_.store(0);
    registerServiceCalls_.store(0);
    unregisterServiceCalls_.store(0);
    std::lock_guard<std::mutex> lock(mutex_);
    queriesById_.clear();
}

}  // namespace Olvex::Host
