// The kernel classes' fake platform.
#include "framework/kernel/testing/FakePlatform.h"

#include <utility>

namespace Olvex::Kernel::testing {
namespace {

// Serves kernel tests with objects, centres and settings from maps and counts object and centre
// lookups per id. The Set methods fill the maps; the query methods count first and then read
// through this helper, which gives a null handle for an unknown id and takes no lock, so its
// callers hold mutex_. FakePlatform wires one kernel to a registry and two centres, and
// PlatformScope adds a component and empties the handle caches around its life.
Handle<Utility::Shared> Find(const std::map<std::wstring, Handle<Utility::Shared>>& map,
                             const std::wstring& id) {
    auto found = map.find(id);
    return found == map.end() ? Handle<Utility::Shared>() : found->second;
}

}  // namespace

void CountingKernel::QueryObject(Handle<Utility::Shared>& object, const std::wstring& id) {
    std::lock_guard lock(mutex_);
    ++objectQueries_[id];
    object = Find(objects_, id);
}

// The default is used only when the path has no entry; a null stored with SetConfig still wins
// over it.
void CountingKernel::GetConfigValue(Json::Value& value, const std::wstring& path,
                                    const Json::Value& defaultValue) {
    std::lock_guard lock(mutex_);
    auto found = config_.find(path);
    value = found == config_.end() ? defaultValue : found->second;
}

bool CountingKernel::CanCacheHandles() {
    return canCache_.load();
}

void CountingKernel::QueryMsgCenter(Handle<Utility::Shared>& centre, const std::wstring& id) {
    std::lock_guard lock(mutex_);
    ++centreQueries_[id];
    centre = Find(centres_, id);
}

void CountingKernel::SetCanCache(bool allowed) {
    canCache_ = allowed;
}

void CountingKernel::SetObject(const std::wstring& id, Handle<Utility::Shared> object) {
    std::lock_guard lock(mutex_);
    objects_[id] = object;
}

void CountingKernel::SetMsgCenter(const std::wstring& id, Handle<Utility::Shared> centre) {
    std::lock_guard lock(mutex_);
    centres_[id] = centre;
}

void CountingKernel::SetConfig(const std::wstring& path, const Json::Value& value) {
    std::lock_guard lock(mutex_);
    config_[path] = value;
}

// Lookups that found nothing count too. For an id never queried, operator[] inserts a zero and
// returns it, which is why this method is not const.
int CountingKernel::ObjectQueries(const std::wstring& id) {
    std::lock_guard lock(mutex_);
    return objectQueries_[id];
}

int CountingKernel::CentreQueries(const std::wstring& id) {
    std::lock_guard lock(mutex_);
    return centreQueries_[id];
}

FakePlatform::FakePlatform() {
    kernel->SetObject(Interface::kAPIMgrServiceId, Handle<Utility::Shared>(registry.get()));
    kernel->SetMsgCenter(Interface::kNormalMsgCenterId, Handle<Utility::Shared>(normal.get()));
    kernel->SetMsgCenter(Interface::kHighPerformanceMsgCenterId, Handle<Utility::Shared>(hp.get()));
}

PlainComponent::PlainComponent(Handle<Interface::KernelI> kernel) : Component(std::move(kernel)) {}

PlatformScope::PlatformScope() {
    internal::ClearHandleCaches();
    component = Handle<PlainComponent>(new PlainComponent(Handle<Interface::KernelI>(platform.kernel.get())));
}

// The component is released while platform still exists, and the caches are emptied before the
// member destructors take the kernel, registry and centres down.
PlatformScope::~PlatformScope() {
    component = Handle<PlainComponent>();
    internal::ClearHandleCaches();
}

}  // namespace Olvex::Kernel::testing
