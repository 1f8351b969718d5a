// In-process stand-ins for the component and its two services, for the scenario runner's tests: every
// operation records its call with its arguments as JSON and answers what the test set for it. Test-only;
// nothing of the host links it.
//
// Surface: FakeEngine and FakeContracts (SetAnswer, SetThrows, Calls of CallRecorder) and FakeComponent,
// which registers them at Start and withdraws them at Stop.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/QXTContract.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/kernel/ContractKey.h"
#include "host/ServiceRegistry.h"
#include "host/services/HostService.h"

namespace Olvex::Host::testing {

struct FakeCall {
    std::wstring name;
    Json::Value args;  // an array, one element per argument (null for arguments without a JSON form)
};

// The recording half that both fakes share. Every operation may run on any thread.
class CallRecorder {
public:
    // What the operation `name` answers from now on (converted to its result type; a kind that does not
    // fit gives the type's empty value).
    void SetAnswer(const std::wstring& name, Json::Value answer);
    // The operation `name` throws std::runtime_error from now on.
    void SetThrows(const std::wstring& name);
    std::vector<FakeCall> Calls() const;

protected:
    CallRecorder() = default;
    ~CallRecorder() = default;

    // Records the call of `name` and gives the answer set for it (null when none).
    Json::Value Note(const wchar_t* name, std::initializer_list<Json::Value> args);

private:
    mutable std::mutex mutex_;
    std::vector<FakeCall> calls_;
    std::map<std::wstring, Json::Value> answers_;
    std::set<std::wstring> throwing_;
};

// The engine service: every operation is noted; GetComponentInfo sets the members of the answer (an
// object) in its argument. UpdateSmartOrder answers true and fills its out pair for an answer
// {"OrderFrom": int, "Order": record}; TakeCancelWork hands back an answer [[option, order], ...].
class FakeEngine : public HostService, public Interface::QXTEngineI, public CallRecorder {
public:
    static Utility::Handle<FakeEngine> Make();

protected:
    FakeEngine();
};

// The contract service: every operation is noted.
class FakeContracts : public HostService, public Interface::QXTContractI, public CallRecorder {
public:
    static Utility::Handle<FakeContracts> Make();

protected:
    FakeContracts();
};

// A component whose Start registers the fake services (when it holds them) and whose Stop unregisters
// them, counting both. Used on one thread.
class FakeComponent final : public Interface::ComponentI {
public:
    FakeComponent(Utility::Handle<ServiceRegistry> registry, Utility::Handle<FakeEngine> engine,
                  Utility::Handle<FakeContracts> contracts);

    bool Operation0() override;
    bool Operation1() override;
    bool Start() override;
    bool Stop() override;

    // Runs inside each Start, before the services are registered.
    std::function<void()> onStart;
    int starts = 0;
    int stops = 0;

private:
    Utility::Handle<ServiceRegistry> registry_;
    Utility::Handle<FakeEngine> engine_;
    Utility::Handle<FakeContracts> contracts_;
};

}  // namespace Olvex::Host::testing
