// Test doubles of the host for the kernel classes' tests: a counting kernel, a recording service
// registry, message centres that record their calls and deliver on demand, and a scope that puts a
// component object in place. Test-only; nothing of the product links it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Handle"
#include "framework/json/Value.h"
#include "framework/kernel/Component.h"
#include "framework/kernel/internal/HandleCache.h"
#include "framework/kernel/testing/RecordingCentre.h"
#include "framework/kernel/testing/RecordingRegistry.h"

namespace Olvex::Kernel::testing {

using Utility::Handle;

// A kernel whose lookups are counted per id. Objects and centres are held by handle; CanCacheHandles is a
// switch. Thread-safe.
class CountingKernel : public Interface::KernelI {
public:
    void QueryObject(Handle<Utility::Shared>& object, const std::wstring& id) override;
    void GetConfigValue(Json::Value& value, const std::wstring& path,
                        const Json::Value& defaultValue) override;
    bool CanCacheHandles() override;
    void QueryMsgCenter(Handle<Utility::Shared>& centre, const std::wstring& id) override;

    void SetCanCache(bool allowed);
    void SetObject(const std::wstring& id, Handle<Utility::Shared> object);
    void SetMsgCenter(const std::wstring& id, Handle<Utility::Shared> centre);
    void SetConfig(const std::wstring& path, const Json::Value& value);

    int ObjectQueries(const std::wstring& id);
    int CentreQueries(const std::wstring& id);

private:
    std::mutex mutex_;
    std::atomic<bool> canCache_{true};
    std::map<std::wstring, Handle<Utility::Shared>> objects_;
    std::map<std::wstring, Handle<Utility::Shared>> centres_;
    std::map<std::wstring, Json::Value> config_;
    std::map<std::wstring, int> objectQueries_;
    std::map<std::wstring, int> centreQueries_;
};

// A kernel with a stand-alone registry and both centres in place.
struct FakePlatform {
    FakePlatform();

    Handle<CountingKernel> kernel{new CountingKernel};
    Handle<RecordingRegistry> registry{new RecordingRegistry};
    Handle<NormalCentre> normal{new NormalCentre};
    Handle<HPCentre> hp{new HPCentre};
};

// The component base with nothing of its own.
class PlainComponent : public virtual Component {
public:
    explicit PlainComponent(Handle<Interface::KernelI> kernel);
};

// A fresh platform and a component object for one test. Empties every getter cache before and after, so
// that no test sees another's handles.
class PlatformScope {
public:
    PlatformScope();
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

    FakePlatform platform;
    Handle<PlainComponent> component;
};

}  // namespace Olvex::Kernel::testing
