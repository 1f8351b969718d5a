// The simulated instruction service: providers, routing, deferred and unrouted instructions.
#include "host/services/InstructService.h"

#include <algorithm>
#include <utility>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"

namespace Olvex::Host {

// Keeps providers, a queue, a record of unlisted instructions and one observer under a single
// mutex, and takes copies of what it needs before it calls out. An instruction either enters the
// queue or goes straight to Route. RunDeferred later feeds the queued ones to the same Route, so
// both paths choose providers and record unlisted names alike. Nothing here drains the queue by
// itself; the host has to call RunDeferred.
InstructService::InstructService() : HostService(Interface::kInstructSvcId) {}

InstructService::~InstructService() = default;

void InstructService::RegisterProvider(Utility::Handle<Interface::InstructProviderI> provider,
                                       const Utility::OptionMap&) {
    if (!provider)
        return;
    std::function<void(bool)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The search and the insertion share one lock, so two threads registering the same
        // provider cannot both add it. A duplicate returns before the observer is told.
        if (std::find(providers_.begin(), providers_.end(), provider) != providers_.end())
            return;
        providers_.push_back(std::move(provider));
        observer = observer_;
    }
    // mutex_ is not recursive, so an observer that calls ProviderCount would deadlock if it ran
    // inside the block above.
    if (observer)
        observer(true);
}

void InstructService::UnregisterProvider(Utility::Handle<Interface::InstructProviderI> provider,
                                         const Utility::OptionMap&) {
    Utility::Handle<Interface::InstructProviderI> released;  // released after the lock
    std::function<void(bool)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = std::find(providers_.begin(), providers_.end(), provider);
        if (found == providers_.end())
            return;
        released = std::move(*found);
        providers_.erase(found);
        observer = observer_;
    }
    if (observer)
        observer(false);
}

void InstructService::ExecuteInstruct(Json::Value& result, const std::wstring& instruct,
                                      const Json::Value& param, const Json::Value& option) {
    if (GetJsonBool(option, L"CallLater")) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The entry holds copies, so the caller's arguments may change or go away before the queue
        // runs.
        deferred_.push_back({instruct, param, option});
        result = Json::Value();
        return;
    }
    Route(result, instruct, param, option);
}

void InstructService::Route(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                            const Json::Value& option) {
    std::vector<Utility::Handle<Interface::InstructProviderI>> providers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Walking a copy lets a provider register or unregister others during the loop without
        // invalidating the iterators. A provider removed after this copy may still receive the
        // instruction.
        providers = providers_;
    }
    for (const auto& provider : providers) {
        const auto list = provider->GetInstructList();
        if (!list)
            continue;
        const bool lists = std::any_of(list->begin(), list->end(), [&](const Utility::OptionMap& record) {
            return Utility::GetMapString(record, L"Instruct") == instruct;
        });
        if (lists) {
            provider->ExecuteInstruct(result, instruct, param, option);
            return;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    unrouted_.push_back({instruct, param, option});
    result = Json::Value();
}

std::size_t InstructService::RunDeferred() {
    std::deque<Instruct> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swap empties the queue in one step, so an instruction that queues itself again
        // cannot keep this call running forever.
        batch.swap(deferred_);
    }
    for (const Instruct& entry : batch) {
        Json::Value ignored;
        // The stored option still says CallLater, so calling ExecuteInstruct here would queue the
        // entry again. The result is dropped because the caller already got null.
        Route(ignored, entry.name, entry.param, entry.option);
    }
    // Counts unlisted instructions too: three queued with one that nobody lists gives 3.
    return batch.size();
}

std::size_t InstructService::DeferredCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deferred_.size();
}

std::size_t InstructService::ProviderCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return providers_.size();
}

std::vector<Utility::Handle<Interface::InstructProviderI>> InstructService::Providers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return providers_;
}

void InstructService::OnProvidersChanged(std::function<void(bool registered)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<InstructService::Instruct> InstructService::Unrouted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unrouted_;
}

}  // namespace Olvex::Host
