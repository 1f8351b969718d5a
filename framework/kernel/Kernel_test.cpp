// Kernel access: the process-wide pointers as seen by the free functions, the message-centre getters'
// caching, post and send, configuration values and the folders around the executable.
#include "framework/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <string>

#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/testing/FakePlatform.h"

namespace Olvex::Kernel {
namespace {

using Interface::kHighPerformanceMsgCenterId;
using Interface::kNormalMsgCenterId;
using testing::CentreCall;
using testing::FakePlatform;
using testing::PlatformScope;
using Utility::Handle;

// Runs the free functions against a fake platform whose kernel counts centre queries and whose
// centres log calls. A PlatformScope, or a component built by hand, publishes that kernel; the
// free functions then find it through the process-wide pointers. The caching tests read two
// figures, the number of queries and the centre's reference count, to tell a kept handle from a
// fresh lookup. Handle caches are process-wide and outlast a single test, so tests that manage the
// component themselves clear them explicitly.
TEST(KernelAccess, WithoutAComponentEverythingIsEmptyAndSilent) {
    internal::ClearHandleCaches();
    FakePlatform platform;  // exists, but no component has published it
    EXPECT_FALSE(GetKernel());
    EXPECT_FALSE(GetComponent());
    EXPECT_FALSE(GetNormalMsgCenter());
    EXPECT_FALSE(GetHighPerformanceMsgCenter());
    PostNormalMsg(1, Json::Value(1));
    SendNormalMsg(2, Json::Value(2));
    EXPECT_TRUE(platform.normal->Calls().empty());
    // Zero queries shows that the getters stop at the missing kernel and do not reach this
    // platform by another way.
    EXPECT_EQ(platform.kernel->CentreQueries(kNormalMsgCenterId), 0);
    EXPECT_EQ(GetConfigValue(L"jpath://A", Json::Value(L"fallback")).asString(), L"fallback");
    EXPECT_FALSE(GetConfigBool(L"jpath://A"));
}

TEST(KernelAccess, PostAndSendReachTheNormalCentreWithANullSender) {
    PlatformScope scope;
    Json::Value param(Json::objectValue);
    param[L"k"] = 7;
    PostNormalMsg(58007062, param);
    SendNormalMsg(10000419, Json::Value(L"x"));
    auto calls = scope.platform.normal->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, CentreCall::kPost);
    EXPECT_EQ(calls[0].msgId, 58007062);
    EXPECT_EQ(calls[0].param, param);
    EXPECT_EQ(calls[0].who, nullptr);
    EXPECT_EQ(calls[1].kind, CentreCall::kSend);
    EXPECT_EQ(calls[1].msgId, 10000419);
    EXPECT_EQ(calls[1].param.asString(), L"x");
    EXPECT_EQ(calls[1].who, nullptr);
    EXPECT_TRUE(scope.platform.hp->Calls().empty());
}

TEST(KernelAccess, PostWithoutACentreDoesNothing) {
    PlatformScope scope;
    // The kernel stays published and only the centre is replaced by an empty handle, so it is the
    // check on the centre that has to stop both calls.
    scope.platform.kernel->SetMsgCenter(kNormalMsgCenterId, Handle<Utility::Shared>());
    PostNormalMsg(1, Json::Value());
    SendNormalMsg(1, Json::Value());
    EXPECT_TRUE(scope.platform.normal->Calls().empty());
}

// Both centre getters follow the kernel-governed rule, each with its own id and cache.
struct CentreCase {
    const char* name;
    const wchar_t* id;
    bool (*get)();  // true when the getter gave a centre
    // The centre's address as an untyped pointer, so that getters of two different interface types
    // fit one table.
    const void* (*identity)();
};

const CentreCase kCentres[] = {
    {.name = "normal",
     .id = kNormalMsgCenterId,
     .get = [] { return static_cast<bool>(GetNormalMsgCenter()); },
     .identity = [] { return static_cast<const void*>(GetNormalMsgCenter().get()); }},
    {.name = "high performance",
     .id = kHighPerformanceMsgCenterId,
     .get = [] { return static_cast<bool>(GetHighPerformanceMsgCenter()); },
     .identity = [] { return static_cast<const void*>(GetHighPerformanceMsgCenter().get()); }},
};

TEST(MsgCenterGetters, CachingFollowsTheKernelSwitch) {
    for (const CentreCase& c : kCentres) {
        SCOPED_TRACE(c.name);
        PlatformScope scope;
        auto& kernel = *scope.platform.kernel;
        // Both branches are cast to Shared because the conditional operator needs one common type;
        // the reference count is read through that base.
        Utility::Shared* centre = c.id == kNormalMsgCenterId
                                      ? static_cast<Utility::Shared*>(scope.platform.normal.get())
                                      : static_cast<Utility::Shared*>(scope.platform.hp.get());
        // Taken before the first getter call, so the later comparisons see only what the cache
        // adds or gives back.
        const int held = centre->GetRef();  // the platform's own handles

        EXPECT_TRUE(c.get());
        EXPECT_TRUE(c.get());
        EXPECT_EQ(kernel.CentreQueries(c.id), 1) << "the second call is served from the cache";
        // The handles returned by the two calls are temporaries and already gone, so the one extra
        // reference can only be the cache's.
        EXPECT_EQ(centre->GetRef(), held + 1) << "the cache holds one reference";

        kernel.SetCanCache(false);
        EXPECT_TRUE(c.get());
        EXPECT_EQ(centre->GetRef(), held) << "the first call without caching releases the cache";
        EXPECT_TRUE(c.get());
        // Without caching each call asks the kernel: 1 query from before plus 2 makes 3.
        EXPECT_EQ(kernel.CentreQueries(c.id), 3);

        kernel.SetCanCache(true);
        EXPECT_TRUE(c.get());
        EXPECT_TRUE(c.get());
        // The first call after switching back has to query, since the cache was emptied, and the
        // second is served from it: 3 + 1 = 4.
        EXPECT_EQ(kernel.CentreQueries(c.id), 4);
        EXPECT_EQ(centre->GetRef(), held + 1);
    }
}

TEST(MsgCenterGetters, AFailedLookupIsNotCached) {
    for (const CentreCase& c : kCentres) {
        SCOPED_TRACE(c.name);
        PlatformScope scope;
        auto& kernel = *scope.platform.kernel;
        Handle<Utility::Shared> centre;
        // Keeps the real centre so that it can be put back below. This query is counted as well,
        // which is why the baseline is read only afterwards.
        kernel.QueryMsgCenter(centre, c.id);
        kernel.SetMsgCenter(c.id, Handle<Utility::Shared>());
        const int before = kernel.CentreQueries(c.id);

        EXPECT_FALSE(c.get());
        EXPECT_FALSE(c.get());
        // Two failed calls, two queries: an empty result is asked for again each time, so a centre
        // that is registered later is found.
        EXPECT_EQ(kernel.CentreQueries(c.id), before + 2);
        kernel.SetMsgCenter(c.id, centre);
        // The Shared base need not sit at the start of the object; dynamic_cast to const void*
        // gives the address of the complete object for the comparison.
        EXPECT_EQ(c.identity(), dynamic_cast<const void*>(centre.get()));
    }
}

TEST(MsgCenterGetters, AnObjectOfTheWrongTypeGivesAnEmptyHandle) {
    PlatformScope scope;
    // The registry is a Shared object, but no message centre.
    scope.platform.kernel->SetMsgCenter(kNormalMsgCenterId,
                                        Handle<Utility::Shared>(scope.platform.registry.get()));
    EXPECT_FALSE(GetNormalMsgCenter());
    EXPECT_FALSE(GetNormalMsgCenter());
    // An object of the wrong type counts as a failed lookup: it is not kept, and the second call
    // queries again.
    EXPECT_EQ(scope.platform.kernel->CentreQueries(kNormalMsgCenterId), 2);
}

TEST(MsgCenterGetters, WithoutAKernelTheCacheIsLeftAlone) {
    // A centre kept from an earlier test would be served below without a query, and the expected
    // count of 1 would not be reached.
    internal::ClearHandleCaches();
    FakePlatform platform;
    Handle<Interface::KernelI> kernel(platform.kernel.get());
    {
        // The constructor publishes the kernel and the destructor at the end of the block
        // withdraws it, so the getter between the two blocks runs without one.
        testing::PlainComponent component(kernel);
        component.SetNoDelete(true);  // lives on the stack
        EXPECT_TRUE(GetNormalMsgCenter());
    }
    EXPECT_FALSE(GetNormalMsgCenter());
    {
        testing::PlainComponent component(kernel);
        component.SetNoDelete(true);
        EXPECT_TRUE(GetNormalMsgCenter());
    }
    EXPECT_EQ(platform.kernel->CentreQueries(kNormalMsgCenterId), 1) << "the cached centre survived";
    // The cache still holds this platform's centre. Clearing releases it, so it is not carried
    // past the end of the platform.
    internal::ClearHandleCaches();
}

TEST(ConfigValues, ComeFromTheKernelOrTheDefault) {
    PlatformScope scope;
    auto& kernel = *scope.platform.kernel;
    kernel.SetConfig(L"jpath://CfgB/Olvex/Map", Json::Value(L"value"));
    EXPECT_EQ(GetConfigValue(L"jpath://CfgB/Olvex/Map", Json::Value()).asString(), L"value");
    EXPECT_EQ(GetConfigValue(L"jpath://Missing", Json::Value(5)).asInt(), 5);
}

TEST(ConfigValues, OnlyAJsonTrueIsTrue) {
    struct Case {
        const char* name;
        Json::Value value;
        bool expected;
    };
    const Case cases[] = {
        {.name = "true", .value = Json::Value(true), .expected = true},
        {.name = "false", .value = Json::Value(false), .expected = false},
        {.name = "text true", .value = Json::Value(L"true"), .expected = false},
        {.name = "number 1", .value = Json::Value(1), .expected = false},
        {.name = "null", .value = Json::Value(), .expected = false},
        {.name = "object", .value = Json::Value(Json::objectValue), .expected = false},
    };
    PlatformScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is overwritten for each case, so nothing but the value's type and content
        // changes.
        scope.platform.kernel->SetConfig(L"jpath://CfgB/Olvex/System/Global/FullScreen", c.value);
        EXPECT_EQ(GetConfigBool(L"jpath://CfgB/Olvex/System/Global/FullScreen"), c.expected);
    }
    EXPECT_FALSE(GetConfigBool(L"jpath://NotThere"));
}

TEST(Folders, DeriveFromTheApplicationFolder) {
    struct Case {
        std::wstring appDir, rootDir, cfgDir;
    };
    const Case cases[] = {
        {.appDir = L"/opt/client/Bin", .rootDir = L"/opt/client", .cfgDir = L"/opt/client/Cfg"},
        {.appDir = L"C:\\Client\\Bin", .rootDir = L"C:\\Client", .cfgDir = L"C:\\Client/Cfg"},
        // An executable in the file system's root has the empty folder; there is nothing above it.
        {.appDir = L"", .rootDir = L"", .cfgDir = L"/Cfg"},
        {.appDir = L"C:", .rootDir = L"C:", .cfgDir = L"C:/Cfg"},
        {.appDir = L"/Bin", .rootDir = L"", .cfgDir = L"/Cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.appDir));
        // Works on given folders, since GetAppDir depends on where the executable lies. L"/Bin"
        // loses its only part and leaves an empty root, while L"C:" has nothing to lose and stays
        // as it is.
        EXPECT_EQ(internal::RootDirOf(c.appDir), c.rootDir);
        EXPECT_EQ(internal::CfgDirOf(internal::RootDirOf(c.appDir)), c.cfgDir);
    }
}

TEST(Folders, OfThisExecutable) {
    // The test runs from its build folder .../framework/kernel.
    const std::wstring app = GetAppDir();
    // 17 is the length of "/framework/kernel". The assertion ends the test on a shorter path,
    // before the unsigned subtraction below could wrap around.
    ASSERT_GE(app.size(), 17u);
    EXPECT_EQ(app.substr(app.size() - 17), L"/framework/kernel");
    // Dropping 7 characters removes "/kernel", the last folder of the path.
    EXPECT_EQ(GetRootDir(), app.substr(0, app.size() - 7));
    EXPECT_EQ(GetCfgDir(), app.substr(0, app.size() - 7) + L"/Cfg");
}

}  // namespace
}  // namespace Olvex::Kernel
