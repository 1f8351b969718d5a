// The process-wide kernel and component pointers and the free functions around them.
#include "framework/kernel/Kernel.h"

#include <atomic>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/internal/HandleCache.h"

namespace Olvex::Kernel {
namespace {

// Neither holds a reference: the host keeps its kernel alive while components exist, and the component
// clears both in its destructor. Atomic only so that a reader on another thread never sees a torn value.
std::atomic<Interface::KernelI*> gKernel{nullptr};
std::atomic<Interface::ComponentI*> gComponent{nullptr};

// Both getters come through here and differ only in interface type and id. The lambda is the
// lookup proper; KernelGoverned decides whether to run it or to serve the handle kept from an
// earlier call.
template <class I>
Utility::Handle<I> GetMsgCenter(const wchar_t* id) {
    Utility::Handle<Interface::KernelI> kernel = GetKernel();
    // Returning before KernelGoverned leaves a kept centre in place while no kernel is published.
    if (!kernel)
        return {};
    return internal::KernelGoverned<I>(*kernel, [&] {
        Utility::Handle<Utility::Shared> centre;
        kernel->QueryMsgCenter(centre, id);
        return Utility::Handle<I>(centre);
    });
}

}  // namespace

Utility::Handle<Interface::KernelI> GetKernel() {
    // Pairs with the release store in SetProcessPointers: whoever sees the pointer also sees what
    // was written before it was published. The handle then takes its own reference.
    return Utility::Handle<Interface::KernelI>(gKernel.load(std::memory_order_acquire));
}

Utility::Handle<Interface::ComponentI> GetComponent() {
    return Utility::Handle<Interface::ComponentI>(gComponent.load(std::memory_order_acquire));
}

Utility::Handle<Interface::MsgCenterI> GetNormalMsgCenter() {
    return GetMsgCenter<Interface::MsgCenterI>(Interface::kNormalMsgCenterId);
}

Utility::Handle<Interface::HPMsgCenterI> GetHighPerformanceMsgCenter() {
    return GetMsgCenter<Interface::HPMsgCenterI>(Interface::kHighPerformanceMsgCenterId);
}

void PostNormalMsg(int msgId, const Json::Value& param) {
    if (Utility::Handle<Interface::MsgCenterI> centre = GetNormalMsgCenter())
        centre->PostMsg(msgId, param, nullptr);
}

void SendNormalMsg(int msgId, const Json::Value& param) {
    if (Utility::Handle<Interface::MsgCenterI> centre = GetNormalMsgCenter())
        centre->SendMsg(msgId, param, nullptr);
}

Json::Value GetConfigValue(const std::wstring& path, const Json::Value& defaultValue) {
    Utility::Handle<Interface::KernelI> kernel = GetKernel();
    if (!kernel)
        return defaultValue;
    Json::Value value;
    // The default goes along, so the kernel itself answers with it when the path has no value.
    kernel->GetConfigValue(value, path, defaultValue);
    return value;
}

bool GetConfigBool(const std::wstring& path) {
    Json::Value value = GetConfigValue(path, Json::Value());
    // The type test comes first so that text or a number is never converted. A missing path yields
    // the null default and fails here too.
    return value.isBool() && value.asBool();
}

std::wstring GetAppDir() {
    return Utility::GetModuleDir();
}

std::wstring GetRootDir() {
    return internal::RootDirOf(GetAppDir());
}

std::wstring GetCfgDir() {
    return internal::CfgDirOf(GetRootDir());
}

namespace internal {

Interface::KernelI* BorrowedKernel() {
    return gKernel.load(std::memory_order_acquire);
}

void SetProcessPointers(Interface::KernelI* kernel, Interface::ComponentI* component) {
    // Two separate stores: a reader between them can see the new kernel with the old component, so
    // the two are not a consistent pair.
    gKernel.store(kernel, std::memory_order_release);
    gComponent.store(component, std::memory_order_release);
}

std::wstring RootDirOf(const std::wstring& appDir) {
    return Utility::GetParentDir(appDir);
}

std::wstring CfgDirOf(const std::wstring& rootDir) {
    // The separator is '/' whatever the root uses: L"C:\\Client" gives L"C:\\Client/Cfg", and an
    // empty root gives L"/Cfg".
    return rootDir + L"/Cfg";
}

}  // namespace internal

}  // namespace Olvex::Kernel
