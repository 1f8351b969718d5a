// Benchmarks of the strategy command: time per "InsertSmartOrder" of a smart buy against the reference
// host's accounts and trade configuration (self-trade prevention on) with 0, 50 and 500 working sells
// priced above it, so that none is cancelled, and the platform calls each command makes: entity-account
// calls (through a recording account in front of the host's), registry queries, message-centre calls and
// calls of the engine and contract stand-ins. The count must stay flat as the working orders grow.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "Olvex/Interface/ServiceIds.h"
#include "bench/RatioReporter.h"
#include "framework/kernel/testing/RecordingAccount.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace {

using namespace Olvex;
using Orders::testing::J;
using Orders::testing::OrdersTestPlatform;
using Utility::Handle;

// An account manager that hands out one recording account in front of the host's account.
class RecordingManager final : public Host::HostService, public Interface::EntityAccountMgrI {
public:
    RecordingManager(Json::Value id, Handle<Kernel::testing::RecordingAccount> account)
        : HostService(Interface::kEntityAccountMgrId), id_(std::move(id)), account_(std::move(account)) {}
    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& accountId) override {
        account = accountId == id_ ? Handle<Interface::EntityAccountI>(account_.get())
                                   : Handle<Interface::EntityAccountI>();
    }
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&, const std::wstring&,
                     const std::wstring&) override {
        account = Handle<Interface::EntityAccountI>();
    }

private:
    const Json::Value id_;
    const Handle<Kernel::testing::RecordingAccount> account_;
};

// One account with `working` resting sells of rb2405 at 3600 and up, a virtual account G:1 and the
// counters of the platform calls.
struct Fixture {
    explicit Fixture(int working) {
        platform.UseSettings(J(LR"({"SelfTradePrevention":{"期货":true}})"));
        platform.contracts->SetAnswer(L"IsFourExchangeFuturesContract", Json::Value(true));
        host = platform.accounts->CreateAccount(J(LR"({"EAccountID":"F1","67":"8"})"), 7);
        for (int i = 0; i < working; ++i) {
            Json::Value order = J(LR"({"54":"SHFE","63":"rb2405","112":"1","130":"1","40":"2"})");
            order[L"129"] = std::to_wstring(3600 + i);
            Json::Value params(Json::arrayValue);
            params.append(Json::Value());
            params.append(order);
            Json::Value answer;
            host->DoTradeAction(answer, Json::Value(6021), params, Json::Value());
        }
        recording = Kernel::testing::RecordingAccount::Make(Handle<Interface::EntityAccountI>(host.get()));
        recording->KeepCalls(false);
        recording->OnCall([this](const Kernel::testing::AccountCall& call) {
            ++accountCalls;
            if (call.operation == "DoTradeAction")
                ++tradeActions;
        });
        manager = Handle<RecordingManager>(new RecordingManager(Json::Value(L"F1"), recording));
        platform.scope.platform.registry->SetService(Interface::kEntityAccountMgrId,
                                                     Handle<Interface::ServiceInterfaceI>(manager.get()));
        Kernel::internal::ClearHandleCaches();
        Handle<Interface::VirtualAccountI> made;
        platform.vaccounts->CreateVirtualAccount(
            made, J(LR"({"Type":"VAccountID","Generator":"G","Identity":"1"})"));
        platform.scope.platform.registry->OnCall([this](const Kernel::testing::RegistryCall&) { ++queries; });
        platform.scope.platform.normal->OnCall([this](const Kernel::testing::CentreCall&) { ++centreCalls; });
    }
    ~Fixture() {
        platform.scope.platform.registry->OnCall(nullptr);
        platform.scope.platform.normal->OnCall(nullptr);
    }

    std::size_t StandInCalls() const {
        return platform.engine->Calls().size() + platform.contracts->Calls().size();
    }

    OrdersTestPlatform platform;
    Handle<Host::EntityAccount> host;
    Handle<Kernel::testing::RecordingAccount> recording;
    Handle<RecordingManager> manager;
    std::atomic<long> accountCalls{0};
    std::atomic<long> tradeActions{0};
    std::atomic<long> queries{0};
    std::atomic<long> centreCalls{0};
};

// A smart buy at 3510, below every working sell.
Json::Value SmartBuy() {
    return J(
        LR"({"Order":{"EAccountId":"F1","Contract":{"ExchangeCode":"SHFE","ContractCode":"rb2405"},
                  "ExtRawData":{"54":"SHFE","63":"rb2405","112":"0","40":"2"},"LimitPrice":"3510",
                  "OffsetFlag":"1"},
                  "IgnoreFetalInSuspendTime":false,"VAccountInfo":{"VAccountID":"G:1"}})");
}

struct PerCall {
    double platformCalls = 0;
    double cancels = 0;
};
std::map<int, PerCall> g_perCall;

void BM_InsertSmartOrder(benchmark::State& state) {
    const int working = static_cast<int>(state.range(0));
    Fixture fixture(working);
    const Json::Value account = J(LR"({"EAccountID":"F1","VAccountID":"G:1"})");
    const Json::Value item = SmartBuy();
    const std::wstring command = L"InsertSmartOrder";

    // The stand-ins keep every call; they are counted on one command, outside the timed loop.
    const std::size_t standInsBefore = fixture.StandInCalls();
    benchmark::DoNotOptimize(OrderByStrategy::ExecuteStrategyCommand(account, item, command));
    const double standIns = double(fixture.StandInCalls() - standInsBefore);
    fixture.accountCalls = 0;
    fixture.tradeActions = 0;
    fixture.queries = 0;
    fixture.centreCalls = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize(OrderByStrategy::ExecuteStrategyCommand(account, item, command));

    const double n = double(state.iterations());
    const double perCall =
        (double(fixture.accountCalls) + double(fixture.queries) + double(fixture.centreCalls)) / n + standIns;
    state.counters["platform calls"] = perCall;
    state.counters["account calls"] = double(fixture.accountCalls) / n;
    state.counters["cancels"] = double(fixture.tradeActions) / n;
    g_perCall[working] = PerCall{.platformCalls = perCall, .cancels = double(fixture.tradeActions) / n};
}
BENCHMARK(BM_InsertSmartOrder)->Name("InsertSmartOrder/working")->Arg(0)->Arg(50)->Arg(500);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    OlvexBench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double none = reporter.times["InsertSmartOrder/working/0"];
    if (none > 0) {
        std::printf("\nworking orders   time / time with none   platform calls per command   cancels\n");
        for (const int working : {0, 50, 500}) {
            const std::string name = "InsertSmartOrder/working/" + std::to_string(working);
            if (reporter.times[name] > 0 && g_perCall.count(working) != 0) {
                std::printf("%14d   %20.2f   %26.1f   %7.1f\n", working, reporter.times[name] / none,
                            g_perCall[working].platformCalls, g_perCall[working].cancels);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
