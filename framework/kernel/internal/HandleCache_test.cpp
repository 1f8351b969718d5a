// The getter cache's loans: a lent object takes no reference, and one let go while lent is released when
// its last loan comes back, not before; the lending getters answer as their getters do.
#include "framework/kernel/internal/HandleCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/Exception.h"
#include "framework/kernel/ServiceGetters.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "framework/kernel/testing/FakeServices.h"

namespace Olvex::Kernel {
namespace {

using Utility::Handle;

// Counts its destruction in the test's counter.
class Probe : public virtual Utility::Shared {
public:
    // The counter is a local of the test, so it must outlive the probe. Each test declares it
    // before its handles and loans, and has the cache let the probe go before it ends.
    explicit Probe(int& destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++destroyed_; }

private:
    int& destroyed_;
};

// The cache of Probe: a cache of its own, so that no getter shares it. Emptied by each test.
internal::HandleCache<Probe>& Cache() {
    return internal::CacheOf<Probe>();
}

using Loans = std::vector<std::unique_ptr<ServiceLoan<Probe>>>;

// Each loan sits in its own allocation, so that popping one element ends exactly one loan. All are
// lent on the test's thread and so count in the same slot of the loan book.
void Lend(Loans& loans, int count) {
    for (int i = 0; i < count; ++i)
        loans.push_back(std::make_unique<ServiceLoan<Probe>>(Cache().Lend()));
}

struct LetGoCase {
    const char* name;
    int loans;  // out when the cache lets the object go
};

const LetGoCase kLetGoCases[] = {
    {.name = "no loan out", .loans = 0},
    {.name = "one loan out", .loans = 1},
    {.name = "three loans out", .loans = 3},
};

TEST(HandleCacheLoans, AnObjectLetGoWhileLentIsReleasedWithItsLastLoan) {
    for (const LetGoCase& c : kLetGoCases) {
        SCOPED_TRACE(c.name);
        Cache().Clear();
        int destroyed = 0;
        Handle<Probe> probe(new Probe(destroyed));
        Cache().Fill(probe);
        Loans loans;
        Lend(loans, c.loans);
        for (const auto& loan : loans)
            EXPECT_EQ(loan->get(), probe.get());
        // The loans are out at this point, so the count would be 5 in the last case if each took a
        // reference.
        EXPECT_EQ(probe->GetRef(), 2) << "this test's and the cache's: a loan takes none";
        Probe* raw = probe.get();
        // Leaves the cache's reference as the only one, so that what follows depends on the cache
        // and the loans alone. The raw pointer is used just to compare addresses.
        probe = Handle<Probe>();

        // With no loan out, the book finds the ended generation's count at zero and releases the
        // probe within this call. Otherwise the handle moves to the waiting list.
        Cache().Clear();
        EXPECT_EQ(destroyed, c.loans == 0 ? 1 : 0);
        // Even an empty Lend counts itself in and back out, and with a handle waiting that return
        // tries to reclaim. It must not release the probe, whose own loans are counted under the
        // other parity.
        EXPECT_FALSE(Cache().Lend()) << "the cache is empty";
        // With three loans the count falls 3, 2, 1, 0, and only the pop that brings it to 0
        // destroys the probe.
        while (!loans.empty()) {
            EXPECT_EQ(loans.back()->get(), raw);
            loans.pop_back();
            EXPECT_EQ(destroyed, loans.empty() ? 1 : 0) << loans.size() << " loans still out";
        }
    }
}

TEST(HandleCacheLoans, ANewObjectIsLentWhileTheOldOneWaitsForItsLoans) {
    Cache().Clear();
    int destroyed = 0;
    Cache().Fill(Handle<Probe>(new Probe(destroyed)));
    Loans old;
    Lend(old, 1);
    // Ends the generation of the old loan, so the loans made after the refill count under the
    // other parity.
    Cache().Clear();

    int destroyedNew = 0;
    Handle<Probe> fresh(new Probe(destroyedNew));
    Cache().Fill(fresh);
    Loans later;
    Lend(later, 2);
    EXPECT_EQ(later[0]->get(), fresh.get());
    // Now both objects wait, each under its own parity: the old one for one loan, the new one for
    // two.
    Cache().Clear();
    EXPECT_EQ(destroyed, 0);

    old.clear();
    EXPECT_EQ(destroyed, 1) << "its loans are back, though loans of the next object are still out";
    // The waiting list now holds the last reference to the new object, so only its two loans delay
    // the release.
    fresh = Handle<Probe>();
    EXPECT_EQ(destroyedNew, 0);
    later.clear();
    EXPECT_EQ(destroyedNew, 1);
}

TEST(HandleCacheLoans, AnEmptyLoanThrowsAsAnEmptyHandleDoes) {
    Cache().Clear();
    ServiceLoan<Probe> loan = Cache().Lend();
    EXPECT_FALSE(loan);
    EXPECT_EQ(loan.get(), nullptr);
    // The operator is called by name because the throw comes from the operator itself, before any
    // member of the service is reached.
    EXPECT_THROW(loan.operator->(), Utility::NullHandleException);
}

// A log service that counts its lines.
class CountingLog final : public testing::FakeService<Interface::LogServiceI> {
public:
    void Write(int, int, int, const std::wstring&, const std::wstring&, const std::wstring&) override {
        ++lines;
    }
    void WriteModuleLog(int, const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void WriteEvent(int, const Json::Value&, const std::wstring&, const std::wstring&,
                    const std::wstring&) override {}
    void Operation8(int, int, int) override {}
    int lines = 0;
};

TEST(HandleCacheLoans, TheLendingGetterLendsTheCachedServiceAndHoldsALookedUpOne) {
    testing::PlatformScope scope;
    auto& registry = *scope.platform.registry;
    Handle<CountingLog> log(new CountingLog);
    registry.SetService(Interface::kLogServiceId, Handle<Interface::ServiceInterfaceI>(log));
    // The checks below compare against this base count, so they do not depend on how many
    // references the registry keeps.
    const int held = log->GetRef();  // this test's and the registry's

    {
        ServiceLoan<Interface::LogServiceI> loan = LendLogService();
        ASSERT_TRUE(loan);
        EXPECT_EQ(log->GetRef(), held + 2) << "the first call looks it up: the cache's and the loan's";
    }
    {
        ServiceLoan<Interface::LogServiceI> loan = LendLogService();
        ASSERT_TRUE(loan);
        loan->Write(1, 10, 14, L"m", L"t", L"d");
        EXPECT_EQ(log->GetRef(), held + 1) << "the cache's; the loan takes none";
    }
    EXPECT_EQ(registry.Queries(Interface::kLogServiceId), 1);
    // Both temporaries live until the end of the statement, so the addresses are compared while
    // loan and handle are still held, and neither is left over afterwards.
    EXPECT_EQ(LendLogService().get(), GetLogService().get());
    EXPECT_EQ(registry.Queries(Interface::kLogServiceId), 1) << "both answered from the cache";

    // The cached handle is not dropped by this switch itself but by the next getter call, which
    // clears the cache before it looks the service up.
    scope.platform.kernel->SetCanCache(false);
    {
        ServiceLoan<Interface::LogServiceI> loan = LendLogService();
        ASSERT_TRUE(loan);
        loan->Write(1, 10, 14, L"m", L"t", L"d");
        // The same number as for the cached loan above, but another reference: here it is the
        // loan's own and goes when the loan ends.
        EXPECT_EQ(log->GetRef(), held + 1) << "the cache was let go; the loan holds a handle";
    }
    EXPECT_EQ(log->GetRef(), held);
    // One query from the first call and one from the call made while caching was forbidden.
    EXPECT_EQ(registry.Queries(Interface::kLogServiceId), 2);
    EXPECT_EQ(log->lines, 2);

    // Caching is still forbidden, so the next call asks the registry again and the failed lookup
    // gives an empty loan.
    registry.RemoveService(Interface::kLogServiceId);
    EXPECT_FALSE(LendLogService());
    EXPECT_FALSE(LendEntityAccountMgr());
}

}  // namespace
}  // namespace Olvex::Kernel
