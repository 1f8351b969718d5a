// The service getters: one template for the three ways of caching, one line per service.
#include "framework/kernel/ServiceGetters.h"

#include <memory>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/internal/HandleCache.h"

namespace Olvex::Kernel {
namespace {

using Interface::APIMgrI;
using Interface::KernelI;
using Interface::ServiceInterfaceI;
using Utility::Handle;

enum class Caching {
    kKernelGoverned,
    kAfresh,
    kOnceFound,
    kOnceFoundWithoutKernel,  // the kernel is not tested; the registry is all it needs
};

template <class I>
Handle<I> QueryService(APIMgrI& registry, const wchar_t* id) {
    Handle<ServiceInterfaceI> service;
    registry.QueryService(service, id, 1);
    return Handle<I>(service);
}

Handle<APIMgrI> LookUpRegistry(KernelI& kernel) {
    Handle<Utility::Shared> object;
    kernel.QueryObject(object, Interface::kAPIMgrServiceId);
    return Handle<APIMgrI>(object);
}

// Whether GetAPIMgr would find the registry, asking the kernel the same; `registry` is filled only when
// it was looked up, not when the cache holds it, so that a getter whose service is cached does not count
// the registry in and out on every call.
bool FindRegistry(KernelI& kernel, Handle<APIMgrI>& registry) {
    internal::HandleCache<APIMgrI>& cache = internal::CacheOf<APIMgrI>();
    if (kernel.CanCacheHandles()) {
        if (cache.Holds())
            return true;
        registry = LookUpRegistry(kernel);
        if (!registry)
            return false;
        registry = cache.Fill(registry);
        return true;
    }
    cache.Clear();
    registry = LookUpRegistry(kernel);
    return static_cast<bool>(registry);
}

template <class I, Caching kind>
Handle<I> GetService(const wchar_t* id) {
    if constexpr (kind == Caching::kOnceFound || kind == Caching::kOnceFoundWithoutKernel) {
        internal::HandleCache<I>& cache = internal::CacheOf<I>();
        if (Handle<I> held = cache.Get())
            return held;
        if constexpr (kind == Caching::kOnceFound) {
            if (!GetKernel())
                return {};
        }
        Handle<APIMgrI> registry = GetAPIMgr();
        if (!registry)
            return {};
        Handle<I> found = QueryService<I>(*registry, id);
        return found ? cache.Fill(found) : found;
    } else {
        if constexpr (kind == Caching::kKernelGoverned) {
            // The common case, caching allowed with the registry and the service in their caches, is
            // answered with one call of the kernel and no reference taken to it or to the registry: the
            // getters of many threads then share no counter but the service's own.
            KernelI* borrowed = internal::BorrowedKernel();
            if (borrowed != nullptr && borrowed->CanCacheHandles() && internal::CacheOf<APIMgrI>().Holds()) {
                if (Handle<I> held = internal::CacheOf<I>().Get())
                    return held;
            }
        }
        Handle<KernelI> kernel = GetKernel();
        if (!kernel)
            return {};
        Handle<APIMgrI> registry;
        if (!FindRegistry(*kernel, registry))
            return {};
        auto lookup = [&] {
            if (!registry)
                registry = internal::CacheOf<APIMgrI>().Get();
            if (!registry)  // emptied by another thread since FindRegistry saw it: asked afresh
                registry = LookUpRegistry(*kernel);
            return registry ? QueryService<I>(*registry, id) : Handle<I>();
        };
        if constexpr (kind == Caching::kAfresh)
            return lookup();
        else
            return internal::KernelGoverned<I>(*kernel, lookup);
    }
}

// The kernel-governed getter's answer, its cached service lent when the getter's common case holds.
template <class I>
ServiceLoan<I> LendService(const wchar_t* id) {
    KernelI* borrowed = internal::BorrowedKernel();
    if (borrowed != nullptr && borrowed->CanCacheHandles() && internal::CacheOf<APIMgrI>().Holds()) {
        if (ServiceLoan<I> lent = internal::CacheOf<I>().Lend())
            return lent;
    }
    return ServiceLoan<I>(GetService<I, Caching::kKernelGoverned>(id));
}

}  // namespace

using namespace Interface;
using enum Caching;

Handle<APIMgrI> GetAPIMgr() {
    Handle<KernelI> kernel = GetKernel();
    if (!kernel)
        return {};
    return internal::KernelGoverned<APIMgrI>(*kernel, [&] { return LookUpRegistry(*kernel); });
}

Handle<QXTEngineI> GetQXTEngineService() {
    return GetService<QXTEngineI, kAfresh>(kQXTEngineServiceId);
}
Handle<QXTContractI> GetQXTContractService() {
    return GetService<QXTContractI, kAfresh>(kQXTContractServiceId);
}
Handle<QXTFrameI> GetQXTFrameService() {
    return GetService<QXTFrameI, kAfresh>(kQXTFrameServiceId);
}
Handle<UIFrameI> GetUIFrameService() {
    return GetService<UIFrameI, kKernelGoverned>(kUIFrameServiceId);
}
Handle<ContentWindowSvcI> GetContentWindowSvc() {
    return GetService<ContentWindowSvcI, kKernelGoverned>(kContentWindowSvcId);
}
Handle<LogServiceI> GetLogService() {
    return GetService<LogServiceI, kKernelGoverned>(kLogServiceId);
}
Handle<QXTConfigI> GetQXTConfigService() {
    return GetService<QXTConfigI, kKernelGoverned>(kQXTConfigServiceId);
}
Handle<EntityAccountMgrI> GetEntityAccountMgr() {
    return GetService<EntityAccountMgrI, kKernelGoverned>(kEntityAccountMgrId);
}
Handle<VirtualAccountMgrI> GetVirtualAccountMgr() {
    return GetService<VirtualAccountMgrI, kKernelGoverned>(kVirtualAccountMgrId);
}
Handle<InstructSvcI> GetInstructSvc() {
    return GetService<InstructSvcI, kKernelGoverned>(kInstructSvcId);
}
Handle<BaseQuoteDataSvcI> GetBaseQuoteDataSvc() {
    return GetService<BaseQuoteDataSvcI, kKernelGoverned>(kBaseQuoteDataSvcId);
}
Handle<OptionsDataSvcI> GetOptionsDataSvc() {
    return GetService<OptionsDataSvcI, kKernelGoverned>(kOptionsDataSvcId);
}
Handle<UniversalServiceI> GetUniversalService() {
    return GetService<UniversalServiceI, kOnceFound>(kUniversalServiceId);
}
Handle<DatabaseServiceI> GetDatabaseService() {
    return GetService<DatabaseServiceI, kKernelGoverned>(kDatabaseServiceId);
}
Handle<UserMgrSvcI> GetUserMgrSvc() {
    return GetService<UserMgrSvcI, kKernelGoverned>(kUserMgrSvcId);
}
Handle<UserBehaviorSvcI> GetUserBehaviorService() {
    return GetService<UserBehaviorSvcI, kKernelGoverned>(kUserBehaviorServiceId);
}
Handle<CloudServiceI> GetCloudService() {
    return GetService<CloudServiceI, kOnceFoundWithoutKernel>(kCloudServiceId);
}
Handle<TimeServiceI> GetTimeSvc() {
    return GetService<TimeServiceI, kKernelGoverned>(kTimeSvcId);
}
Handle<SysMgrServiceI> GetSysMgrSvc() {
    return GetService<SysMgrServiceI, kKernelGoverned>(kSysMgrSvcId);
}
Handle<GlobalOptionSvcI> GetGlobalOptionSvc() {
    return GetService<GlobalOptionSvcI, kKernelGoverned>(kGlobalOptionSvcId);
}
Handle<SoundServiceI> GetSoundService() {
    return GetService<SoundServiceI, kOnceFound>(kSoundServiceId);
}
Handle<ThemeSvcI> GetThemeSvc() {
    return GetService<ThemeSvcI, kKernelGoverned>(kThemeSvcId);
}

ServiceLoan<LogServiceI> LendLogService() {
    return LendService<LogServiceI>(kLogServiceId);
}
ServiceLoan<EntityAccountMgrI> LendEntityAccountMgr() {
    return LendService<EntityAccountMgrI>(kEntityAccountMgrId);
}

bool GetThemeFont(LOGFONTW& font, const std::wstring& fontId) {
    Handle<ThemeSvcI> theme = GetThemeSvc();
    if (!theme)
        return false;
    std::shared_ptr<Utility::OptionMap> item;
    theme->GetThemeItem(item, L"Font", fontId, Utility::OptionMap());
    if (!item || item->empty())
        return false;
    LOGFONTW converted;
    Utility::LogFontFromAttributes(*item, converted);
    font = converted;
    return true;
}

}  // namespace Olvex::Kernel
