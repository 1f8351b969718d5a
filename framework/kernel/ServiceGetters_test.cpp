// The service getters: the id each one asks for, the three ways of caching against the kernel's switch,
// failed lookups, and the theme font.
#include "framework/kernel/ServiceGetters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "framework/kernel/testing/FakeServices.h"

namespace Olvex::Kernel {
namespace {

using namespace Interface;
using testing::PlatformScope;
using Utility::Handle;

// The object a getter handed out, as the address of the whole object; null for an empty handle.
template <class I>
const void* Identity(const Handle<I>& handle) {
    // The cast to void pointer yields the start of the complete object, so handles of different
    // interface types to one object compare equal even where multiple inheritance gives them
    // different addresses. The result is for comparing only: it holds no reference, and the handle
    // passed in may be gone by the time it is used.
    return handle ? dynamic_cast<const void*>(handle.get()) : nullptr;
}

// Pairs an id with a getter whose typed result has been reduced to an address, so that getters
// with different return types fit in one table.
struct IdCase {
    const wchar_t* id;
    const void* (*get)();
};

// A macro because each getter returns another handle type. The lambda captures nothing and so
// converts to the plain function pointer of the tables. It is undefined after the last table that
// uses it.
#define OLVEX_GETTER(getter) [] { return Identity(getter()); }

// The tests that loop over this table cover a new getter only once it has a row here. GetAPIMgr
// has none, since it asks the kernel and not the registry, and is checked separately.
const IdCase kAllGetters[] = {
    {.id = kQXTEngineServiceId, .get = OLVEX_GETTER(GetQXTEngineService)},
    {.id = kQXTContractServiceId, .get = OLVEX_GETTER(GetQXTContractService)},
    {.id = kQXTFrameServiceId, .get = OLVEX_GETTER(GetQXTFrameService)},
    {.id = kUIFrameServiceId, .get = OLVEX_GETTER(GetUIFrameService)},
    {.id = kContentWindowSvcId, .get = OLVEX_GETTER(GetContentWindowSvc)},
    {.id = kLogServiceId, .get = OLVEX_GETTER(GetLogService)},
    {.id = kQXTConfigServiceId, .get = OLVEX_GETTER(GetQXTConfigService)},
    {.id = kEntityAccountMgrId, .get = OLVEX_GETTER(GetEntityAccountMgr)},
    {.id = kVirtualAccountMgrId, .get = OLVEX_GETTER(GetVirtualAccountMgr)},
    {.id = kInstructSvcId, .get = OLVEX_GETTER(GetInstructSvc)},
    {.id = kBaseQuoteDataSvcId, .get = OLVEX_GETTER(GetBaseQuoteDataSvc)},
    {.id = kOptionsDataSvcId, .get = OLVEX_GETTER(GetOptionsDataSvc)},
    {.id = kUniversalServiceId, .get = OLVEX_GETTER(GetUniversalService)},
    {.id = kDatabaseServiceId, .get = OLVEX_GETTER(GetDatabaseService)},
    {.id = kUserMgrSvcId, .get = OLVEX_GETTER(GetUserMgrSvc)},
    {.id = kUserBehaviorServiceId, .get = OLVEX_GETTER(GetUserBehaviorService)},
    {.id = kCloudServiceId, .get = OLVEX_GETTER(GetCloudService)},
    {.id = kTimeSvcId, .get = OLVEX_GETTER(GetTimeSvc)},
    {.id = kSysMgrSvcId, .get = OLVEX_GETTER(GetSysMgrSvc)},
    {.id = kGlobalOptionSvcId, .get = OLVEX_GETTER(GetGlobalOptionSvc)},
    {.id = kSoundServiceId, .get = OLVEX_GETTER(GetSoundService)},
    {.id = kThemeSvcId, .get = OLVEX_GETTER(GetThemeSvc)},
};

TEST(ServiceGetters, EachAsksForItsIdAndRejectsAnObjectWithoutItsInterface) {
    PlatformScope scope;
    auto& registry = *scope.platform.registry;
    // A bare service base implements none of the platform interfaces.
    for (const IdCase& c : kAllGetters)
        registry.SetService(c.id, Handle<ServiceInterfaceI>(new ServiceInterface(c.id, 1)));
    // Runs after every id is registered, so an empty answer comes from the failed interface
    // conversion and not from a missing service. The second call shows that the failure was not
    // remembered: the registry is asked again, making two queries.
    for (const IdCase& c : kAllGetters) {
        SCOPED_TRACE(Utility::WideToUtf8(c.id));
        EXPECT_EQ(c.get(), nullptr);
        EXPECT_EQ(c.get(), nullptr);
        EXPECT_EQ(registry.Queries(c.id), 2) << "a failed conversion is not cached";
        // The getters pass 1 as the last argument of the registry's QueryService.
        EXPECT_EQ(registry.LastMode(), 1);
    }
}

TEST(ServiceGetters, WithoutAComponentEveryGetterIsEmpty) {
    // The once-found getters look in their own cache before anything else, so a service left there
    // by an earlier test would be handed out even without a kernel.
    internal::ClearHandleCaches();
    testing::FakePlatform platform;
    for (const IdCase& c : kAllGetters) {
        // A service is registered under each id so that an empty result cannot be blamed on an
        // empty registry. The query count of 0 shows that each getter gave up before reaching it,
        // including GetCloudService, which does not test the kernel itself but gets no registry
        // from GetAPIMgr.
        platform.registry->SetService(c.id, Handle<ServiceInterfaceI>(new testing::FakeUniversal));
        EXPECT_EQ(c.get(), nullptr);
        EXPECT_EQ(platform.registry->Queries(c.id), 0);
    }
    EXPECT_FALSE(GetAPIMgr());
}

TEST(ServiceGetters, WithoutARegistryEveryGetterIsEmpty) {
    PlatformScope scope;
    // With caching forbidden, the registry is looked up through the kernel on each call, so the
    // empty object set next takes effect at once and no cached registry can stand in for it.
    scope.platform.kernel->SetCanCache(false);
    scope.platform.kernel->SetObject(kAPIMgrServiceId, Handle<Utility::Shared>());
    for (const IdCase& c : kAllGetters)
        EXPECT_EQ(c.get(), nullptr);
    EXPECT_FALSE(GetAPIMgr());
}

// One getter of each way of caching, with a service that implements its interface.
enum class Kind { kKernelGoverned, kAfresh, kOnceFound };

// `kind` selects the counts a test expects; the calls made are the same for every row.
struct KindCase {
    const char* name;
    const wchar_t* id;
    Kind kind;
    Handle<ServiceInterfaceI> (*make)();
    const void* (*get)();
};

// GoogleTest finds this by argument-dependent lookup and prints the getter's name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

// Each call makes a new object, so reference counts do not carry over from one test to the next.
template <class T>
Handle<ServiceInterfaceI> Make() {
    return Handle<ServiceInterfaceI>(new T);
}

// GetCloudService stands under kOnceFound with the others: its missing kernel test makes no
// difference while a kernel is present, as it is in the tests that use this table.
const KindCase kKinds[] = {
    {.name = "GetUserBehaviorService",
     .id = kUserBehaviorServiceId,
     .kind = Kind::kKernelGoverned,
     .make = Make<testing::FakeUserBehavior>,
     .get = OLVEX_GETTER(GetUserBehaviorService)},
    {.name = "GetGlobalOptionSvc",
     .id = kGlobalOptionSvcId,
     .kind = Kind::kKernelGoverned,
     .make = Make<testing::FakeGlobalOption>,
     .get = OLVEX_GETTER(GetGlobalOptionSvc)},
    {.name = "GetThemeSvc",
     .id = kThemeSvcId,
     .kind = Kind::kKernelGoverned,
     .make = Make<testing::FakeTheme>,
     .get = OLVEX_GETTER(GetThemeSvc)},
    {.name = "GetQXTFrameService",
     .id = kQXTFrameServiceId,
     .kind = Kind::kAfresh,
     .make = Make<testing::FakeFrame>,
     .get = OLVEX_GETTER(GetQXTFrameService)},
    {.name = "GetUniversalService",
     .id = kUniversalServiceId,
     .kind = Kind::kOnceFound,
     .make = Make<testing::FakeUniversal>,
     .get = OLVEX_GETTER(GetUniversalService)},
    {.name = "GetSoundService",
     .id = kSoundServiceId,
     .kind = Kind::kOnceFound,
     .make = Make<testing::FakeSound>,
     .get = OLVEX_GETTER(GetSoundService)},
    {.name = "GetCloudService",
     .id = kCloudServiceId,
     .kind = Kind::kOnceFound,
     .make = Make<testing::FakeCloud>,
     .get = OLVEX_GETTER(GetCloudService)},
};

#undef OLVEX_GETTER

// `scope` must stay declared before `kernel` and `registry`, which are bound to objects inside it,
// because members are initialised in declaration order.
class ServiceCaching : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override {
        service = GetParam().make();
        registry.SetService(GetParam().id, service);
        // Read after registration, when no getter has run yet. A reference kept by a cache
        // therefore shows as held + 1, and none kept as held.
        held = service->GetRef();  // this test's handle and the registry's
    }
    // The count is cumulative over a test. An answer given from a cache leaves it unchanged.
    int Queries() { return registry.Queries(GetParam().id); }
    const void* Service() const { return dynamic_cast<const void*>(service.get()); }

    PlatformScope scope;
    testing::CountingKernel& kernel = *scope.platform.kernel;
    testing::RecordingRegistry& registry = *scope.platform.registry;
    Handle<ServiceInterfaceI> service;
    int held = 0;
};

TEST_P(ServiceCaching, FollowsItsKindWhileTheKernelSwitchesCaching) {
    const KindCase& c = GetParam();
    // Caching allowed.
    EXPECT_EQ(c.get(), Service());
    // The first call may fill the cache; the second tells a cached answer (still 1 query) from a
    // fresh lookup (2 queries).
    EXPECT_EQ(c.get(), Service());
    switch (c.kind) {
        case Kind::kKernelGoverned:
        case Kind::kOnceFound:
            EXPECT_EQ(Queries(), 1);
            EXPECT_EQ(service->GetRef(), held + 1) << "the cache holds one reference";
            break;
        case Kind::kAfresh:
            EXPECT_EQ(Queries(), 2);
            EXPECT_EQ(service->GetRef(), held) << "nothing is kept";
            break;
    }

    // Caching forbidden.
    kernel.SetCanCache(false);
    // The first call after the switch releases a kernel-governed handle, and both calls go to the
    // registry: 1 + 2 = 3 queries. For the afresh kind it is 2 + 2 = 4.
    EXPECT_EQ(c.get(), Service());
    EXPECT_EQ(c.get(), Service());
    switch (c.kind) {
        case Kind::kKernelGoverned:
            EXPECT_EQ(Queries(), 3);
            EXPECT_EQ(service->GetRef(), held) << "the cache was released";
            break;
        case Kind::kOnceFound:
            EXPECT_EQ(Queries(), 1) << "a found service is kept whatever the kernel says";
            EXPECT_EQ(service->GetRef(), held + 1);
            break;
        case Kind::kAfresh:
            EXPECT_EQ(Queries(), 4);
            EXPECT_EQ(service->GetRef(), held);
            break;
    }

    // Allowed again.
    kernel.SetCanCache(true);
    // For the kernel-governed kind the first call looks up and fills the cache and the second is
    // answered from it, so the total rises by one, from 3 to 4. The afresh kind adds two again,
    // from 4 to 6.
    EXPECT_EQ(c.get(), Service());
    EXPECT_EQ(c.get(), Service());
    switch (c.kind) {
        case Kind::kKernelGoverned:
            EXPECT_EQ(Queries(), 4) << "the cache was filled anew";
            EXPECT_EQ(service->GetRef(), held + 1);
            break;
        case Kind::kOnceFound:
            EXPECT_EQ(Queries(), 1);
            break;
        case Kind::kAfresh:
            EXPECT_EQ(Queries(), 6);
            EXPECT_EQ(service->GetRef(), held);
            break;
    }
}

TEST_P(ServiceCaching, AFailedLookupIsNotCached) {
    const KindCase& c = GetParam();
    // No getter has been called since SetUp, so there is no cached service that could hide the
    // removal.
    registry.RemoveService(c.id);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(Queries(), 2);
    // Had the misses been kept, the getter would stay empty now. Instead the third query finds the
    // service.
    registry.SetService(c.id, service);
    EXPECT_EQ(c.get(), Service());
    EXPECT_EQ(Queries(), 3);
}

TEST_P(ServiceCaching, AnUnregisteredServiceIsHandedOutOnlyWhileAHandleKeepsIt) {
    const KindCase& c = GetParam();
    EXPECT_EQ(c.get(), Service());
    // Drops the registry's reference only. The fixture's `service` still keeps the object alive,
    // so the null of the afresh kind comes from asking the registry and not from the object being
    // destroyed.
    registry.RemoveService(c.id);
    switch (c.kind) {
        case Kind::kKernelGoverned:
        case Kind::kOnceFound:
            // The cache's reference keeps the object alive, so handing it out is safe.
            EXPECT_EQ(c.get(), Service());
            break;
        case Kind::kAfresh:
            EXPECT_EQ(c.get(), nullptr);
            break;
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The getter names in the table do.
INSTANTIATE_TEST_SUITE_P(Kinds, ServiceCaching, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceGetters, KernelGovernedCacheIsLeftAloneWithoutAKernel) {
    // Starts from empty caches, without which the single query counted at the end would prove
    // nothing.
    internal::ClearHandleCaches();
    testing::FakePlatform platform;
    platform.registry->SetService(kUserBehaviorServiceId, Make<testing::FakeUserBehavior>());
    Handle<KernelI> kernel(platform.kernel.get());
    {
        // The getters find the kernel only while such a component exists, so the end of this block
        // takes the kernel away without touching the caches.
        testing::PlainComponent component(kernel);
        component.SetNoDelete(true);  // lives on the stack
        EXPECT_TRUE(GetUserBehaviorService());
    }
    // The getter returns empty as soon as it finds no kernel, before it would consult or clear the
    // service's cache.
    EXPECT_FALSE(GetUserBehaviorService());
    {
        testing::PlainComponent component(kernel);
        component.SetNoDelete(true);
        EXPECT_TRUE(GetUserBehaviorService());
    }
    // The one query was made under the first component. The call under the second was answered
    // from the cache, which had outlived the time without a kernel.
    EXPECT_EQ(platform.registry->Queries(kUserBehaviorServiceId), 1);
    // The cached handles would otherwise outlive this test's platform and be handed to a later
    // test.
    internal::ClearHandleCaches();
}

TEST(ServiceGetters, RegistryIsCachedAsTheKernelAllows) {
    PlatformScope scope;
    auto& kernel = *scope.platform.kernel;
    EXPECT_TRUE(GetAPIMgr());
    // The log and time services are not registered, so both getters are empty, but each still
    // needs the registry. They use the one cached by GetAPIMgr, which leaves the kernel with a
    // single query.
    EXPECT_FALSE(GetLogService());
    EXPECT_FALSE(GetTimeSvc());
    EXPECT_EQ(kernel.ObjectQueries(kAPIMgrServiceId), 1);
    kernel.SetCanCache(false);
    // With caching forbidden this getter looks the registry up once and uses that handle for its
    // own query. GetAPIMgr below looks it up again: 1 + 1 + 1 = 3.
    EXPECT_FALSE(GetLogService());
    EXPECT_EQ(GetAPIMgr().get(), scope.platform.registry.get());
    EXPECT_EQ(kernel.ObjectQueries(kAPIMgrServiceId), 3);
}

// A kernel-governed service that is still cached is handed out only while the registry is found too:
// once the registry's cache was emptied and the kernel no longer has the registry, the getter is empty.
TEST(ServiceGetters, ACachedServiceNeedsTheRegistryToo) {
    PlatformScope scope;
    auto& kernel = *scope.platform.kernel;
    scope.platform.registry->SetService(kUserBehaviorServiceId, Make<testing::FakeUserBehavior>());
    // Fills two caches, the registry's and the service's. The steps below empty the first and
    // leave the second.
    EXPECT_TRUE(GetUserBehaviorService());
    // A cache is released by a call of its own getter, or for the registry by any getter that
    // looks for it. The service's getter must therefore not be called while caching is forbidden,
    // or its cache would be emptied too.
    kernel.SetCanCache(false);
    EXPECT_TRUE(GetAPIMgr());  // empties the registry's cache only
    kernel.SetCanCache(true);
    kernel.SetObject(kAPIMgrServiceId, Handle<Utility::Shared>());
    // Caching is allowed and the service is cached, but the registry's cache is empty, so the
    // quick answer does not apply. The getter then asks the kernel for the registry, gets nothing
    // and returns empty without looking at the service's cache.
    EXPECT_FALSE(GetUserBehaviorService());
    kernel.SetObject(kAPIMgrServiceId, Handle<Utility::Shared>(scope.platform.registry.get()));
    EXPECT_TRUE(GetUserBehaviorService());
    EXPECT_EQ(scope.platform.registry->Queries(kUserBehaviorServiceId), 1) << "the service stayed cached";
}

TEST(ThemeFont, CopiesTheThemesAttributes) {
    PlatformScope scope;
    Handle<testing::FakeTheme> theme(new testing::FakeTheme);
    theme->fonts[L"通用文字字体"] = {{L"大小", L"12"}, {L"加粗", L"true"}, {L"字体", L"宋体"}};
    theme->fonts[L"empty"] = {};
    // A second handle to the same object goes to the registry, while the test keeps its typed one
    // to read what the getter asked for.
    scope.platform.registry->SetService(kThemeSvcId, Handle<ServiceInterfaceI>(theme.get()));

    LOGFONTW font;
    // Fills the font with a pattern, so that a byte GetThemeFont failed to write would show in the
    // comparison of whole structures below.
    std::memset(&font, 0x5A, sizeof(font));
    ASSERT_TRUE(GetThemeFont(font, L"通用文字字体"));
    EXPECT_EQ(theme->lastKind, L"Font");
    LOGFONTW expected;
    Utility::LogFontFromAttributes(theme->fonts[L"通用文字字体"], expected);
    EXPECT_EQ(std::memcmp(&font, &expected, sizeof(font)), 0);
    // The size attribute 12 arrives as a height of plus 12, neither negated nor scaled, and the
    // bold attribute as weight 700.
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"宋体");
}

TEST(ThemeFont, UnknownOrEmptyItemsLeaveTheFontAlone) {
    PlatformScope scope;
    scope.platform.kernel->SetCanCache(false);  // so that a removed theme service is gone at once
    Handle<testing::FakeTheme> theme(new testing::FakeTheme);
    theme->fonts[L"empty"] = {};
    LOGFONTW untouched;
    // A nonzero pattern, so that a font cleared to zero on failure would be noticed as well as one
    // partly filled.
    std::memset(&untouched, 0x5A, sizeof(untouched));

    // Each id is tried twice: first with no theme service registered, then with a theme that has
    // no attributes for it. One comparison after both calls covers the two failures.
    for (const wchar_t* id : {L"unknown", L"empty"}) {
        SCOPED_TRACE(Utility::WideToUtf8(id));
        LOGFONTW font = untouched;
        EXPECT_FALSE(GetThemeFont(font, id)) << "without a theme service";
        scope.platform.registry->SetService(kThemeSvcId, Handle<ServiceInterfaceI>(theme.get()));
        EXPECT_FALSE(GetThemeFont(font, id));
        EXPECT_EQ(std::memcmp(&font, &untouched, sizeof(font)), 0);
        // Without this the next id would start with the theme still registered, and its first
        // check would no longer test the missing service.
        scope.platform.registry->RemoveService(kThemeSvcId);
    }
}

}  // namespace
}  // namespace Olvex::Kernel
