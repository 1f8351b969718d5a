// The host's service registry: registration by GetID(), lookups, unregistration and its observers.
#include "host/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "host/services/HostService.h"

namespace Olvex::Host {
namespace {

using Interface::ServiceInterfaceI;
using Utility::Handle;

// A service that only knows its id and notes its destruction.
class FakeService : public HostService {
public:
    explicit FakeService(std::wstring id, std::atomic<int>* destroyed = nullptr)
        : HostService(std::move(id)), destroyed_(destroyed) {}
    ~FakeService() override {
        if (destroyed_)
            ++*destroyed_;
    }

private:
    // Not owned and may be null; the counter must outlive the service.
    std::atomic<int>* destroyed_;
};

// Starts from a non-empty handle, so a miss comes back empty only if QueryService really clears
// it. Without the placeholder, a lookup that left the handle untouched would pass unnoticed.
Handle<ServiceInterfaceI> Query(ServiceRegistry& registry, const std::wstring& id, int mode = 1) {
    Handle<ServiceInterfaceI> found(new FakeService(L"placeholder"));
    registry.QueryService(found, id, mode);
    return found;
}

TEST(HostRegistry, RegisterQueryUnregister) {
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    Handle<ServiceInterfaceI> engine(new FakeService(L"Olvex.Platform.Service.QXTEngine"));
    Handle<ServiceInterfaceI> log(new FakeService(L"Olvex.Platform.Service.Log"));

    EXPECT_FALSE(Query(*registry, L"Olvex.Platform.Service.QXTEngine"));
    registry->RegisterService(engine);
    registry->RegisterService(log);
    EXPECT_TRUE(registry->IsRegistered(L"Olvex.Platform.Service.QXTEngine"));
    EXPECT_EQ(Query(*registry, L"Olvex.Platform.Service.QXTEngine").get(), engine.get());
    EXPECT_EQ(Query(*registry, L"Olvex.Platform.Service.Log").get(), log.get());
    // The mode has no meaning here; ids are exact.
    EXPECT_EQ(Query(*registry, L"Olvex.Platform.Service.Log", 0).get(), log.get());
    // The map compares ids character by character, so a different case is a different id.
    EXPECT_FALSE(Query(*registry, L"olvex.platform.service.log"));

    registry->UnregisterService(engine);
    EXPECT_FALSE(registry->IsRegistered(L"Olvex.Platform.Service.QXTEngine"));
    EXPECT_FALSE(Query(*registry, L"Olvex.Platform.Service.QXTEngine"));
    EXPECT_EQ(Query(*registry, L"Olvex.Platform.Service.Log").get(), log.get());
}

// Two distinct objects share the id "S", which separates checks by id from checks by object.
TEST(HostRegistry, TheFirstServiceOfAnIdStaysUntilItIsUnregistered) {
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    Handle<ServiceInterfaceI> first(new FakeService(L"S"));
    Handle<ServiceInterfaceI> second(new FakeService(L"S"));
    registry->RegisterService(first);
    // Ignored because the id is taken; the query below still finds the first object.
    registry->RegisterService(second);
    EXPECT_EQ(Query(*registry, L"S").get(), first.get());

    // Unregistering an object that is not the registered one changes nothing.
    registry->UnregisterService(second);
    EXPECT_EQ(Query(*registry, L"S").get(), first.get());

    registry->UnregisterService(first);
    // The same call that was ignored above succeeds now that the id is free.
    registry->RegisterService(second);
    EXPECT_EQ(Query(*registry, L"S").get(), second.get());
}

// Each call is counted before the empty-handle check returns, so both totals reach 1 although
// nothing was stored or removed.
TEST(HostRegistry, EmptyHandlesAreIgnoredAndCounted) {
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    registry->RegisterService(Handle<ServiceInterfaceI>());
    registry->UnregisterService(Handle<ServiceInterfaceI>());
    const RegistryCounts counts = registry->Counts();
    EXPECT_EQ(counts.registerService, 1u);
    EXPECT_EQ(counts.unregisterService, 1u);
    EXPECT_EQ(counts.queryService, 0u);
}

// None of these ids is registered, which shows that failed lookups count. Two queries for "A" and
// one for "B" give a total of 3, and "C", never queried, reads 0.
TEST(HostRegistry, QueriesAreCountedInAllAndPerId) {
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    Query(*registry, L"A");
    Query(*registry, L"A");
    Query(*registry, L"B");
    EXPECT_EQ(registry->Counts().queryService, 3u);
    EXPECT_EQ(registry->QueryServiceCount(L"A"), 2u);
    EXPECT_EQ(registry->QueryServiceCount(L"B"), 1u);
    EXPECT_EQ(registry->QueryServiceCount(L"C"), 0u);
    registry->ResetCounts();
    EXPECT_EQ(registry->Counts().queryService, 0u);
    EXPECT_EQ(registry->QueryServiceCount(L"A"), 0u);
}

TEST(HostRegistry, ObserversHearOfUnregistrationBeforeTheRegistryLetsGo) {
    std::atomic<int> destroyed{0};
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    // Kept as a raw pointer so that the test itself adds nothing to the reference count checked
    // below.
    ServiceInterfaceI* raw = new FakeService(L"S", &destroyed);
    registry->RegisterService(Handle<ServiceInterfaceI>(raw));

    std::vector<std::wstring> heard;
    int refsDuringCall = -1;
    registry->AddUnregisterObserver([&](const std::wstring& id, ServiceInterfaceI* service) {
        heard.push_back(id);
        EXPECT_EQ(service, raw);
        // The two references are the argument handle and the one UnregisterService moved out of
        // the map.
        refsDuringCall = service->GetRef();
        // The service has already left the registry.
        EXPECT_FALSE(registry->IsRegistered(id));
    });

    // The argument is the only reference besides the registry's: two while the observer runs, none after.
    registry->UnregisterService(Handle<ServiceInterfaceI>(raw));
    EXPECT_EQ(heard, std::vector<std::wstring>{L"S"});
    EXPECT_EQ(refsDuringCall, 2);
    // Both references are gone once the statement above has ended, so the destructor has run
    // exactly once.
    EXPECT_EQ(destroyed, 1);

    // An unregistration that removes nothing is not announced.
    registry->UnregisterService(Handle<ServiceInterfaceI>(new FakeService(L"S")));
    EXPECT_EQ(heard.size(), 1u);
}

TEST(HostRegistry, ClearUnregistersEveryServiceAndTellsTheObservers) {
    std::atomic<int> destroyed{0};
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    // The temporary handle dies with the statement, leaving the registry as the sole owner.
    registry->RegisterService(Handle<ServiceInterfaceI>(new FakeService(L"A", &destroyed)));
    registry->RegisterService(Handle<ServiceInterfaceI>(new FakeService(L"B", &destroyed)));
    std::vector<std::wstring> heard;
    registry->AddUnregisterObserver([&](const std::wstring& id, ServiceInterfaceI*) { heard.push_back(id); });
    registry->Clear();
    // The order follows from the map being sorted by id, not from the order of registration.
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"A", L"B"}));
    // Clear holds the removed services in a local map, so they are released by the time it
    // returns.
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(registry->IsRegistered(L"A"));
}

TEST(HostRegistry, RemovedObserversAreNotCalledEvenFromInsideANotification) {
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    std::vector<std::string> calls;
    // Declared ahead of the first observer, which captures it by reference; the real token is
    // assigned below, before any notification runs.
    int second = 0;
    // The lambda refers to the variable being initialised. That works because it reads `first`
    // only when called, after the token has been stored.
    int first = registry->AddUnregisterObserver([&](const std::wstring&, ServiceInterfaceI*) {
        calls.push_back("first");
        registry->RemoveUnregisterObserver(first);   // itself
        registry->RemoveUnregisterObserver(second);  // the one after it
    });
    second = registry->AddUnregisterObserver(
        [&](const std::wstring&, ServiceInterfaceI*) { calls.push_back("second"); });
    int third = registry->AddUnregisterObserver(
        [&](const std::wstring&, ServiceInterfaceI*) { calls.push_back("third"); });

    Handle<ServiceInterfaceI> a(new FakeService(L"A"));
    registry->RegisterService(a);
    registry->UnregisterService(a);
    // Notify starts with the tokens of all three observers. The first removes itself and the
    // second, so the lookup for the second finds nothing and is skipped, while the third is still
    // found and called.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

    // With the last observer gone, the next unregistration adds nothing and the size stays at 2.
    registry->RemoveUnregisterObserver(third);
    registry->RegisterService(a);
    registry->UnregisterService(a);
    EXPECT_EQ(calls.size(), 2u);
}

// Covers a notification nested in another on the same thread, which works only because
// notifyMutex_ is recursive and mutex_ is free while observers run.
TEST(HostRegistry, AnObserverMayUnregisterFurtherServices) {
    Handle<ServiceRegistry> registry(new ServiceRegistry());
    Handle<ServiceInterfaceI> a(new FakeService(L"A"));
    Handle<ServiceInterfaceI> b(new FakeService(L"B"));
    registry->RegisterService(a);
    registry->RegisterService(b);
    std::vector<std::wstring> heard;
    registry->AddUnregisterObserver([&](const std::wstring& id, ServiceInterfaceI*) {
        heard.push_back(id);
        // Limits the nested call to the first notification; the one for "B" only records its id.
        if (id == L"A")
            registry->UnregisterService(b);
    });
    // Removing "A" runs the observer, which records "A" and unregisters "B". That starts a second
    // Notify inside the first, so "B" is recorded before this call returns.
    registry->UnregisterService(a);
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_FALSE(registry->IsRegistered(L"B"));
}

}  // namespace
}  // namespace Olvex::Host
