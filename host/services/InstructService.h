// The simulated instruction service "Olvex.Platform.Service.InstructSvc": keeps the registered instruction
// providers, routes each instruction to the provider that lists it, and records those nobody lists.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/UIServices.h"
#include "framework/json/Value.h"
#include "host/services/HostService.h"

namespace Olvex::Host {

// An instruction goes to the first provider, in registration order, whose GetInstructList (asked at each
// instruction, so a provider may change its list) holds a record whose "Instruct" is the instruction's
// name; the provider's result is the answer. An instruction that no provider lists (the platform's own,
// such as "PopConditionOrderParamPanel") is recorded with its parameter and option and answered with
// null. The option {"CallLater": true} queues the instruction instead, answered with null at once; the
// host runs the queue with RunDeferred on the thread that should run it (the UI thread).
//
// Every operation may run on any thread; providers are called without the service's lock, so they may
// call the service again.
class InstructService final : public HostService, public Interface::InstructSvcI {
public:
    struct Instruct {
        std::wstring name;
        Json::Value param;
        Json::Value option;
    };

    InstructService();
    ~InstructService() override;

    // A provider registered already is not added again; the options are not used.
    void RegisterProvider(Utility::Handle<Interface::InstructProviderI> provider,
                          const Utility::OptionMap& options) override;
    void UnregisterProvider(Utility::Handle<Interface::InstructProviderI> provider,
                            const Utility::OptionMap& options) override;
    void ExecuteInstruct(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
                         const Json::Value& option) override;

    // Runs, in order, the instructions queued before the call; answers how many ran. Instructions queued
    // while they run wait for the next call.
    std::size_t RunDeferred();
    std::size_t DeferredCount() const;
    std::size_t ProviderCount() const;
    // The registered providers, in registration order.
    std::vector<Utility::Handle<Interface::InstructProviderI>> Providers() const;
    // Runs after each registration or withdrawal that changed the providers (true: registered), on the
    // caller's thread, outside the service's lock. Null: none.
    void OnProvidersChanged(std::function<void(bool registered)> observer);
    std::vector<Instruct> Unrouted() const;

private:
    void Route(Json::Value& result, const std::wstring& instruct, const Json::Value& param,
               const Json::Value& option);

    mutable std::mutex mutex_;
    std::vector<Utility::Handle<Interface::InstructProviderI>> providers_;
    std::deque<Instruct> deferred_;
    std::vector<Instruct> unrouted_;
    std::function<void(bool)> observer_;
};

}  // namespace Olvex::Host
