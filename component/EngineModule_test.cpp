// The real libQXTEngine.so, loaded with dlopen as a host loads it and driven through QXTEngineI only:
// its one export, casts and catches across the library boundary, and a trading round trip.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/QXTEngine.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/Exception.h"
#include "OlvexUtility/Handle"
#include "component/CreateComponent.h"
#include "framework/json/Json.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/Host.h"
#include "host/services/DatabaseService.h"
#include "host/services/EntityAccounts.h"
#include "host/services/LogService.h"

// The program's allocation functions, so that a test can make the allocations of its own thread fail
// from a chosen one on, the library's included (it takes them from the program).
namespace {

// Being thread_local, the limit leaves other threads of the process allocating normally while a
// test starves its own.
thread_local long gAllocationsLeft = -1;  // -1: no limit
thread_local long gAllocations = 0;       // counted while a limit is set

// Serves the replaced operators below. With a limit of 2, two calls succeed and the third throws;
// the limit then stays at 0, so later calls on that thread fail too until it is set back to -1.
void* Allocate(std::size_t size) {
    if (gAllocationsLeft >= 0) {
        // Counted before the check, so the failing call is included: a limit of 2 that is hit
        // leaves gAllocations at 3.
        ++gAllocations;
        if (gAllocationsLeft == 0)
            throw std::bad_alloc();
        --gAllocationsLeft;
    }
    // malloc(0) may return null, which would look like exhausted memory, while operator new has to
    // give a real pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// The plain, array, nothrow and sized forms are replaced together, so that a block from malloc is
// given back to free whichever form releases it.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The limit applies here as well, but a noexcept function must turn the exception into null, or
// the program would terminate.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace Olvex {
namespace {

using Utility::Handle;

// Keeps the id and first parameter of each Olvex notification in order of arrival. The mutex
// allows delivery on another thread than the one reading.
class Collector final : public Interface::MsgHandlerI {
public:
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& p1, const Json::Value&) override {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(msgId, p1);
    }
    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<std::pair<int, Json::Value>> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, Json::Value>> messages_;
};

class EngineModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test;
        // RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded later.
        module = dlopen(QXTENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        accounts = Handle<Host::EntityAccountMgr>(
            new Host::EntityAccountMgr(Handle<Interface::MsgCenterI>(&host.NormalCentre())));
        log = Handle<Host::LogService>(new Host::LogService);
        database =
            Handle<Host::DatabaseService>(new Host::DatabaseService(folder.WideFile("QXTrade.sqlite")));
        // The services are in the registry before the host starts, and so before a test creates
        // the component that looks them up.
        for (Handle<Interface::ServiceInterfaceI> service :
             {Handle<Interface::ServiceInterfaceI>(accounts), Handle<Interface::ServiceInterfaceI>(log),
              Handle<Interface::ServiceInterfaceI>(database)})
            host.Registry().RegisterService(service);
        ASSERT_TRUE(host.Start());
    }

    // Runs even when an assertion in SetUp failed, hence the null check. The host stops before the
    // library is unloaded, so that none of its code is unmapped while the host may still call it.
    void TearDown() override {
        host.Stop();
        if (module != nullptr)
            dlclose(module);
    }

    // Gives an empty handle when no engine is registered; the last test relies on that to see that
    // Stop took the service away.
    Handle<Interface::QXTEngineI> FindEngine() {
        Handle<Interface::ServiceInterfaceI> service;
        host.Registry().QueryService(service, Interface::kQXTEngineServiceId, 1);
        return Handle<Interface::QXTEngineI>(service);
    }

    // Declared first and so destroyed last, after the host and the database service whose file
    // lies in it.
    Utility::testing::TempFolder folder;
    Host::Host host;
    void* module = nullptr;
    Handle<Host::EntityAccountMgr> accounts;
    Handle<Host::LogService> log;
    Handle<Host::DatabaseService> database;
};

TEST_F(EngineModuleTest, CreateComponentIsTheOnlyExport) {
    EXPECT_NE(dlsym(module, "CreateComponent"), nullptr);
    // Apart from the last, these are mangled C++ names. They must match the real signatures
    // exactly, since a misspelt name would also be absent and prove nothing.
    for (const char* hidden : {"_ZN18QXTEngineInterface14NextSequenceNoEv", "_ZN13ThisComponent5StartEv",
                               "_Z18GetEngineLoggerMgrv", "_ZN5Olvex6Kernel9GetKernelEv",
                               "_ZN4Json5ValueC1ERKS0_", "GetLoggerMgr"}) {
        EXPECT_EQ(dlsym(module, hidden), nullptr) << hidden;
    }
}

// Making the component fails at each of its allocations in turn (the object's own and any its
// construction makes): every failure answers null, nothing leaves the library's C entry, and a later
// creation works.
TEST_F(EngineModuleTest, CreateComponentAnswersNullWhenConstructionFails) {
    auto create = reinterpret_cast<CreateComponentFn>(dlsym(module, "CreateComponent"));
    ASSERT_NE(create, nullptr);
    Handle<Interface::KernelI> kernel = host.KernelHandle();
    // Runs one creation with the given number of allocations allowed and reports in `made` how
    // many were tried. The limit covers only the call itself; the kernel handle was obtained
    // beforehand.
    auto createWithin = [&](long allowed, long& made) -> Interface::ComponentI* {
        Interface::ComponentI* component = nullptr;
        gAllocations = 0;
        gAllocationsLeft = allowed;
        try {
            component = create(kernel);
        } catch (...) {
            // Lifted before ADD_FAILURE, whose message needs allocations of its own.
            gAllocationsLeft = -1;
            ADD_FAILURE() << "an exception left CreateComponent after " << allowed << " allocations";
        }
        gAllocationsLeft = -1;
        made = gAllocations;
        return component;
    };
    // Unlimited first, to learn how many allocations a creation makes.
    long needed = 0;
    {
        // A huge limit instead of -1, because allocations are counted only while a limit is set.
        // The handle releases this component at the end of the block, before the failing rounds.
        Handle<Interface::ComponentI> component(createWithin(1 << 30, needed));
        ASSERT_TRUE(component);
    }
    ASSERT_GE(needed, 1);
    // If a creation needs 3 allocations, the rounds allow 0, 1 and 2, failing the first, second
    // and third in turn.
    for (long allowed = 0; allowed < needed; ++allowed) {
        SCOPED_TRACE(allowed);
        long made = 0;
        Interface::ComponentI* component = createWithin(allowed, made);
        EXPECT_EQ(component, nullptr);
        // The allowed allocations plus the one that failed; a higher count would mean that more
        // were attempted after the failure.
        EXPECT_EQ(made, allowed + 1);
    }
    long made = 0;
    Handle<Interface::ComponentI> component(createWithin(1 << 30, made));
    EXPECT_TRUE(component);
}

TEST_F(EngineModuleTest, DrivesTheEngineThroughItsInterfaceOnly) {
    auto create = reinterpret_cast<CreateComponentFn>(dlsym(module, "CreateComponent"));
    ASSERT_NE(create, nullptr);
    {
        // The inner block makes the handles to the library's objects go away before TearDown
        // unloads its code.
        Handle<Interface::ComponentI> component(create(host.KernelHandle()));
        ASSERT_TRUE(component);
        Handle<Interface::MsgHandlerI> handler(component);
        EXPECT_TRUE(handler) << "a cast across the boundary";
        EXPECT_TRUE(component->Operation0());
        EXPECT_TRUE(component->Operation1());
        EXPECT_TRUE(component->Start());

        Handle<Interface::QXTEngineI> engine = FindEngine();
        ASSERT_TRUE(engine) << "the registered service casts to QXTEngineI";
        EXPECT_EQ(engine->GetFullID(), L"Olvex.Platform.Service.QXTEngine.1");
        EXPECT_EQ(engine->NextSequenceNo(), 2000);
        Json::Value info;
        engine->GetComponentInfo(info);
        EXPECT_EQ(info[L"ComponentName"], Json::Value(L"交易引擎模块"));
        std::wstring startTime;
        EXPECT_EQ(engine->GetGlobalString(L"StartTime", startTime).size(), 19u);

        Handle<Collector> collector(new Collector);
        // Subscribed before the login and the order, so that the messages they cause are not
        // missed.
        host.NormalCentre().Subscribe(collector, Interface::MSG_TRADE_ACCOUNT_CHANGED);
        host.NormalCentre().Subscribe(collector, Interface::MSG_TRADE_RAW_DATA);

        ASSERT_TRUE(accounts->CreateAccount(ParseJsonText(L"{\"EAccountID\": \"F1\", \"67\": \"8\"}"), 5));
        const Json::Value account = ParseJsonText(L"{\"EAccountID\": \"F1\"}");
        engine->AddLoginRecord(1, account);
        engine->SetCurrentAccount(account);
        EXPECT_TRUE(engine->IsTradeLocked()) << "no \"Lock\" yet";
        engine->SetGlobalInt(L"Lock", 0);
        EXPECT_FALSE(engine->IsTradeLocked());
        // The account was created with "67" as the text "8"; the engine answers the number.
        EXPECT_EQ(engine->GetTradeCategory(account), 8);

        // The password is there for two checks: it must reach the account as given, yet appear
        // masked in the log.
        Json::Value order = ParseJsonText(
            L"{\"54\": \"SHFE\", \"63\": \"cu2501\", \"112\": \"0\", \"130\": \"2\", \"TradePassword\": "
            L"\"x\"}");
        Json::Value placed = engine->DoTradeAction(account, 6021, order, Json::Value(), nullptr);
        EXPECT_EQ(placed[L"65"], Json::Value(L"1"));
        Json::Value orders = engine->QueryOrders(Json::Value(), Json::Value(), Json::Value());
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0u][L"TradePassword"], Json::Value(L"x"))
            << "the account gets the request unchanged";
        // The account's replies wait until they are posted; Flush then has the centre deliver them
        // before the collector is read.
        EXPECT_EQ(accounts->PostPendingReplies(), 2u);
        host.NormalCentre().Flush();

        std::vector<Host::LogLine> lines = log->Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].loggerId, 5);
        EXPECT_EQ(lines[0].text, L"QXTEngineInterface::DoTradeAction,nFunID=6021,vParam,vOption");
        EXPECT_NE(lines[0].detail.find(L"\"TradePassword\":\"***\""), std::wstring::npos) << lines[0].detail;

        std::vector<std::pair<int, Json::Value>> messages = collector->Messages();
        // One account change and the two replies posted above make three.
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0].first, Interface::MSG_TRADE_ACCOUNT_CHANGED);
        EXPECT_EQ(messages[0].second, account);
        EXPECT_EQ(messages[1].first, Interface::MSG_TRADE_RAW_DATA);

        // An exception thrown inside the library is caught here by its type.
        host.GetKernel().SetCanCacheHandles(false);
        // With handle caching off, the engine has to look the account manager up again and finds
        // none; a cached handle could have kept the call working.
        host.Registry().UnregisterService(Handle<Interface::ServiceInterfaceI>(accounts));
        EXPECT_THROW(engine->DoTradeAction(account, 6021, order, Json::Value(), nullptr),
                     Utility::NullHandleException);

        host.NormalCentre().Unsubscribe(collector, Interface::MSG_TRADE_ACCOUNT_CHANGED);
        host.NormalCentre().Unsubscribe(collector, Interface::MSG_TRADE_RAW_DATA);
        // The test's own reference is dropped before Stop, so the engine is not held from outside
        // while the component shuts down.
        engine = Handle<Interface::QXTEngineI>();
        EXPECT_TRUE(component->Stop());
        EXPECT_FALSE(FindEngine());
    }
}

}  // namespace
}  // namespace Olvex
