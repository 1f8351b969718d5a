// DoTradeAction of a 20-field order to a simulated account that does nothing, with its log lines going to
// a log service, against the floor: the same account called directly with the request array built. Both
// on 1 and 8 threads; ends with the ratio of the two times.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/ServiceIds.h"
#include "Olvex/Interface/Settings.h"
#include "OlvexUtility/Handle"
#include "bench/RatioReporter.h"
#include "component/ThisComponent.h"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"
#include "host/Host.h"
#include "port/ThreadSlot.h"

namespace {

using Olvex::Utility::Handle;
namespace Interface = Olvex::Interface;

template <class I>
class BenchService : public Olvex::Kernel::ServiceInterface, public I {
public:
    explicit BenchService(const wchar_t* id) : Olvex::Kernel::ServiceInterface(id, 1) {}
};

// Takes every call and does nothing with it.
class IdleAccount final : public Interface::EntityAccountI {
public:
    void GetStatus(Json::Value&, const Json::Value&) override {}
    void GetInfo(Json::Value&, const std::wstring&) override {}
    void SetInfoValue(const std::wstring&, const Json::Value&) override {}
    void UpdateInfo(const Json::Value&) override {}
    int GetLoggerId() override { return 5; }
    void QueryContract(Json::Value&, const Json::Value&, const Json::Value&, const Json::Value&) override {}
    void GetContracts(Json::Value&, const Json::Value&) override {}
    void QueryRows(Json::Value&, const Json::Value&) override {}
    void QueryOrders(Json::Value&, const Json::Value&, const Json::Value&) override {}
    void QueryPositions(Json::Value&, const Json::Value&, const Json::Value&) override {}
    void QueryRecords(Json::Value&, const Json::Value&) override {}
    void DoTradeAction(Json::Value& answer, const Json::Value&, const Json::Value& request,
                       const Json::Value&) override {
        benchmark::DoNotOptimize(request);
        answer = Json::Value();
    }
    void CancelOrder(Json::Value&, const Json::Value&, const Json::Value&) override {}
    void QueryData(Json::Value&, const Json::Value&, const Json::Value&, const Json::Value&) override {}
    void Operation32(const Json::Value&) override {}
    void ConditionOrderOp(std::wstring&, const std::wstring&, const Json::Value&, const std::wstring&,
                          const Json::Value&, HWND, const std::wstring&) override {}
    void Operation40() override {}
    bool GetLookThroughInfo(Json::Value&) override { return false; }
    bool IsFlowControlled() override { return false; }
};

class IdleAccountMgr final : public BenchService<Interface::EntityAccountMgrI> {
public:
    IdleAccountMgr() : BenchService(Interface::kEntityAccountMgrId), account_(new IdleAccount) {}
    void GetAccount(Handle<Interface::EntityAccountI>& account, const Json::Value& id) override {
        static const Json::Value known(L"F1");
        account = Handle<Interface::EntityAccountI>();
        if (id == known)
            account = account_;
    }
    void FindAccount(Handle<Interface::EntityAccountI>& account, const std::wstring&, const std::wstring&,
                     const std::wstring&) override {
        account = Handle<Interface::EntityAccountI>();
    }
    Handle<IdleAccount> account_;
};

// Receives every line with its texts and counts it; keeps nothing, so a long run does not grow. Each
// thread counts on a line of its own, as a log queue with per-thread buffers would take lines: one
// counter written by every thread would make the callers wait for each other here, which is this
// stand-in's cost and not the engine's.
class CountingLog final : public BenchService<Interface::LogServiceI> {
public:
    CountingLog() : BenchService(Interface::kLogServiceId) {}
    void Write(int, int, int, const std::wstring&, const std::wstring& text,
               const std::wstring& detail) override {
        thread_local const std::size_t slot = Olvex::Port::ThisThreadSlot() % kSlots;
        counts_[slot].chars.fetch_add(text.size() + detail.size(), std::memory_order_relaxed);
    }
    unsigned long long Chars() const {
        unsigned long long total = 0;
        for (const Slot& each : counts_)
            total += each.chars.load(std::memory_order_relaxed);
        return total;
    }
    void WriteModuleLog(int, const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void WriteEvent(int, const Json::Value&, const std::wstring&, const std::wstring&,
                    const std::wstring&) override {}
    void Operation8(int, int, int) override {}

private:
    static constexpr unsigned kSlots = 64;
    struct alignas(64) Slot {
        std::atomic<unsigned long long> chars{0};
    };
    Slot counts_[kSlots];
};

Json::Value OrderOf20Fields() {
    const wchar_t* fields[][2] = {
        {L"54", L"SHFE"},   {L"63", L"cu2501"}, {L"112", L"0"}, {L"117", L"0"},   {L"130", L"3"},
        {L"129", L"72350"}, {L"40", L"2"},      {L"119", L"1"}, {L"52", L"1001"}, {L"65", L""},
        {L"5", L"2001"},    {L"161", L"0"},     {L"249", L"8"}, {L"67", L"8"},    {L"75", L"20250102"},
        {L"879", L"A01"},   {L"364", L"cu"},    {L"131", L"0"}, {L"156", L""},    {L"EAccountID", L"F1"},
    };
    Json::Value order(Json::objectValue);
    for (auto& field : fields)
        order[field[0]] = field[1];
    // Handed out as a copy, which holds the whole order in one allocation, as an order read from a text
    // does: built member by member, its nodes would lie among the main thread's small allocations, and
    // every thread reading them would wait on the lines that thread writes.
    return Json::Value(order);
}

struct Bench {
    Olvex::Host::Host host;
    Handle<IdleAccountMgr> accounts{new IdleAccountMgr};
    Handle<CountingLog> log{new CountingLog};
    Handle<ThisComponent> component;
    Handle<QXTEngineInterface> engine;
    const Json::Value account = ParseJsonText(L"{\"EAccountID\": \"F1\", \"VAccountID\": \"V1\"}");
    const Json::Value order = OrderOf20Fields();
    const Json::Value option = ParseJsonText(L"{\"OrderFrom\": 1}");
};

Bench* g_bench = nullptr;

void EngineDoTradeAction(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            g_bench->engine->DoTradeAction(g_bench->account, 6021, g_bench->order, g_bench->option, nullptr));
}

void AccountDirect(benchmark::State& state) {
    Handle<Interface::EntityAccountI> account(g_bench->accounts->account_);
    for (auto _ : state) {
        Json::Value request(Json::arrayValue);
        request.append(Json::Value());
        request.append(g_bench->order);
        Json::Value answer;
        account->DoTradeAction(answer, Json::Value(6021), request, g_bench->option);
        benchmark::DoNotOptimize(answer);
    }
}

using OlvexBench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
    Bench bench;
    g_bench = &bench;
    bench.host.Registry().RegisterService(Handle<Interface::ServiceInterfaceI>(bench.accounts));
    bench.host.Registry().RegisterService(Handle<Interface::ServiceInterfaceI>(bench.log));
    bench.host.Start();
    bench.component = Handle<ThisComponent>(new ThisComponent(bench.host.KernelHandle()));
    bench.component->Start();
    bench.engine = bench.component->Engine();

    for (int threads : {1, 8}) {
        benchmark::RegisterBenchmark("DoTradeAction/engine", EngineDoTradeAction)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("DoTradeAction/floor", AccountDirect)->Threads(threads)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nengine time / floor time per call\n");
    for (int threads : {1, 8}) {
        const std::string suffix = "/real_time/threads:" + std::to_string(threads);
        double engine = reporter.times["DoTradeAction/engine" + suffix];
        double floor = reporter.times["DoTradeAction/floor" + suffix];
        if (engine > 0 && floor > 0)
            std::printf("%d thread%s: %.1f\n", threads, threads == 1 ? " " : "s", engine / floor);
    }
    std::printf("log text handed to the log service: %llu characters\n", bench.log->Chars());

    bench.engine = Handle<QXTEngineInterface>();
    bench.component->Stop();
    bench.component = Handle<ThisComponent>();
    bench.host.Stop();
    benchmark::Shutdown();
    return 0;
}
