// Getters called on many threads at once: concurrent first calls leave exactly one reference in the cache,
// and switching the kernel's caching meanwhile neither loses nor leaks one.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/ServiceGetters.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "framework/kernel/testing/FakeServices.h"

namespace Olvex::Kernel {
namespace {

using namespace Interface;
using testing::PlatformScope;
using Utility::Handle;

constexpr int kThreads = 8;

// Runs `call` on kThreads threads released together.
template <class Call>
void OnManyThreadsAtOnce(Call call) {
    // The count must equal the number of threads started: each arrives once, and with fewer
    // arrivals all of them would wait forever.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Captures by reference, which holds because every thread is joined before this function
        // returns. All threads share the one `call`, so it must bear being run concurrently.
        threads.emplace_back([&] {
            start.arrive_and_wait();
            call();
        });
    }
    for (auto& thread : threads)
        thread.join();
}

template <class T>
Handle<ServiceInterfaceI> Make() {
    return Handle<ServiceInterfaceI>(new T);
}

// The members are plain function pointers, so the lambdas in the table must capture nothing. `get`
// reduces the handle to a bool, and the handle's own reference is gone by the time it returns,
// leaving the count to show what the cache keeps.
struct Case {
    const char* name;
    const wchar_t* id;
    Handle<ServiceInterfaceI> (*make)();
    bool (*get)();  // true when the getter gave a service
};

const Case kCases[] = {
    {.name = "kernel-governed",
     .id = kUserBehaviorServiceId,
     .make = Make<testing::FakeUserBehavior>,
     .get = [] { return static_cast<bool>(GetUserBehaviorService()); }},
    {.name = "once found",
     .id = kUniversalServiceId,
     .make = Make<testing::FakeUniversal>,
     .get = [] { return static_cast<bool>(GetUniversalService()); }},
    {.name = "once found without kernel test",
     .id = kCloudServiceId,
     .make = Make<testing::FakeCloud>,
     .get = [] { return static_cast<bool>(GetCloudService()); }},
};

TEST(ServiceGettersConcurrency, FirstCallsLeaveExactlyOneReferenceInTheCache) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlatformScope scope;
        Handle<ServiceInterfaceI> service = c.make();
        scope.platform.registry->SetService(c.id, service);
        // Read after registration and before the first getter call, so that any later rise comes
        // from the getters.
        const int held = service->GetRef();  // this test's and the registry's

        std::atomic<int> found{0};
        OnManyThreadsAtOnce([&] { found += c.get() ? 1 : 0; });
        EXPECT_EQ(found.load(), kThreads);
        // Eight threads may each look the service up, yet one reference may remain. A thread that
        // lost the race to fill the cache and still left its reference there would make this held
        // + 2 or more.
        EXPECT_EQ(service->GetRef(), held + 1);
    }
}

TEST(ServiceGettersConcurrency, FirstCallsOfTheCentreAndRegistryGettersLeaveOneReference) {
    PlatformScope scope;
    // Both baselines are read before the threads start, so that they do not include the references
    // the caches are about to take.
    const int centreHeld = scope.platform.normal->GetRef();
    const int registryHeld = scope.platform.registry->GetRef();
    OnManyThreadsAtOnce([] {
        EXPECT_TRUE(GetNormalMsgCenter());
        EXPECT_TRUE(GetAPIMgr());
    });
    EXPECT_EQ(scope.platform.normal->GetRef(), centreHeld + 1);
    EXPECT_EQ(scope.platform.registry->GetRef(), registryHeld + 1);
}

TEST(ServiceGettersConcurrency, SwitchingCachingWhileCalling) {
    PlatformScope scope;
    Handle<ServiceInterfaceI> behavior(new testing::FakeUserBehavior);
    scope.platform.registry->SetService(kUserBehaviorServiceId, behavior);
    const int held = behavior->GetRef();
    auto& kernel = *scope.platform.kernel;

    std::atomic<int> turn{0};
    OnManyThreadsAtOnce([&] {
        // Gives each thread its own number, so that exactly one of them, number 0, works the
        // switch while the other seven only call.
        const int me = turn++;
        for (int i = 0; i < 2000; ++i) {
            // Switches every 50 rounds: on at 0, off at 50, on at 100, and so on to off at 1950.
            if (me == 0 && i % 50 == 0)
                kernel.SetCanCache(i % 100 == 0);
            // A getter must give the service whether it meets a full cache, one just emptied, or
            // caching forbidden.
            EXPECT_TRUE(GetUserBehaviorService());
            EXPECT_TRUE(GetNormalMsgCenter());
        }
    });
    // The getter call after the switch is what releases the cached handle, so it has to come
    // before the count is read.
    kernel.SetCanCache(false);
    EXPECT_TRUE(GetUserBehaviorService());
    EXPECT_EQ(behavior->GetRef(), held) << "released when caching is forbidden";
    // One call with caching allowed fills the cache again. A reference lost or leaked during the
    // run would shift the count here or above.
    kernel.SetCanCache(true);
    EXPECT_TRUE(GetUserBehaviorService());
    EXPECT_EQ(behavior->GetRef(), held + 1);
}

}  // namespace
}  // namespace Olvex::Kernel
