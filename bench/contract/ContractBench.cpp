// Benchmarks of the contract service: ns per classification call on a mix of real code forms (the
// service's matchers, std::wregex compiled once, std::wregex compiled per call with the classes [C,P] and
// [C|P]), the category of a contract, the load of an account with about 20,000 contracts against zero-latency
// simulated services (with the count of platform calls), cache hits of KeyToContract/ContractToKey, the
// first contract of a product, and the heap bytes of a loaded account's tables.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "contract/CodePatterns.h"
#include "contract/testing/ContractTestPlatform.h"

namespace {

using namespace Olvex::Contract;
using namespace Olvex::Contract::testing;

// Futures of each exchange (CZCE with three-digit years), options with and without "-MS-", combinations.
const std::vector<std::wstring>& MixedCodes() {
    // Built on the first call and kept, so the timed loops that ask for the mix again copy no
    // strings. The 25 codes times the six tests below make 150 classification calls per pass.
    static const std::vector<std::wstring> codes = {
        L"cu2409",
        L"rb2501",
        L"sc2410",
        L"m2409",
        L"i2501",
        L"SR409",
        L"TA501",
        L"IF2409",
        L"T2412",
        L"si2409",
        L"m2409-C-3000",
        L"m2409-MS-P-3100",
        L"i2409-C-800",
        L"cu2409C72000",
        L"sc2410P550",
        L"SR409C6000",
        L"TA409P5800",
        L"IO2409-C-3500",
        L"si2409-MS-C-10000",
        L"lc2411-P-80000",
        L"SP m2409&m2501",
        L"SPC a2409&m2409",
        L"SPD SR409&SR501",
        L"SP i2409&i2501",
        L"ag2412",
    };
    // Returned by reference to the static table, which outlives every benchmark.
    return codes;
}

// Six tests per code: futures, option, call, put, combination, series.
constexpr int kTestsPerCode = 6;

// Turns a finished run into time per classification call. It has to run after the timed loop, when
// state.iterations() is final, and the loop before it must make exactly kTestsPerCode tests on
// each code, or the figure is scaled wrongly.
void SetPerCall(benchmark::State& state) {
    const double calls = double(state.iterations()) * double(MixedCodes().size()) * kTestsPerCode;
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    // kIsRate divides the calls by the measured time and kInvert takes the reciprocal, which
    // leaves seconds per call: 150 calls in 3 microseconds come out as 20 ns.
    state.counters["per call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs the six tests on every code in the same order as the two regex benchmarks, so the three
// times differ by the matching method and not by the work asked for.
void BM_ClassifyServiceMatchers(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::wstring& code : MixedCodes()) {
            // DoNotOptimize makes the compiler treat each result as used; without it a test whose
            // answer is dropped could be removed from the loop.
            benchmark::DoNotOptimize(MatchFuturesCode(code));
            benchmark::DoNotOptimize(MatchOptionCode(code, OptionType::kAny));
            benchmark::DoNotOptimize(MatchOptionCode(code, OptionType::kCall));
            benchmark::DoNotOptimize(MatchOptionCode(code, OptionType::kPut));
            benchmark::DoNotOptimize(SearchComboCode(code));
            benchmark::DoNotOptimize(SearchOptionSeries(code));
        }
    }
    SetPerCall(state);
}
// The name given here is the key under which main looks up the time for its ratio table, so the
// two strings have to change together.
BENCHMARK(BM_ClassifyServiceMatchers)->Name("Classify/matchers");

void BM_ClassifyRegexCompiledOnce(benchmark::State& state) {
    // All six patterns are compiled before the loop, so the timed part holds the matching alone.
    const std::wregex futures(kFuturesPattern), option(kOptionPattern), call(kCallOptionPattern),
        put(kPutOptionPattern), combo(kComboPattern), series(kOptionSeriesPattern);
    // One match object serves all series searches, which lets its storage be reused from call to
    // call.
    std::wsmatch match;
    for (auto _ : state) {
        for (const std::wstring& code : MixedCodes()) {
            benchmark::DoNotOptimize(std::regex_match(code, futures));
            benchmark::DoNotOptimize(std::regex_match(code, option));
            benchmark::DoNotOptimize(std::regex_match(code, call));
            benchmark::DoNotOptimize(std::regex_match(code, put));
            // The combination and series tests search, so the pattern may match a part of the
            // code, while regex_match above needs the whole code to fit.
            benchmark::DoNotOptimize(std::regex_search(code, combo));
            benchmark::DoNotOptimize(std::regex_search(code, match, series));
        }
    }
    SetPerCall(state);
}
BENCHMARK(BM_ClassifyRegexCompiledOnce)->Name("Classify/regex_compiled_once");

// Every call compiles its pattern, with the classes [C,P] and [C|P] of the first form of the patterns.
void BM_ClassifyRegexCompiledPerCall(benchmark::State& state) {
    std::wsmatch match;
    for (auto _ : state) {
        for (const std::wstring& code : MixedCodes()) {
            // The temporary regex is built and destroyed inside the timed expression, so each call
            // pays for compiling as well as for matching.
            benchmark::DoNotOptimize(std::regex_match(code, std::wregex(kFuturesPattern)));
            // Inside brackets the comma is an ordinary character: [C,P] accepts C, P or a comma,
            // so "m2409,3000" would match too, and [C|P] below likewise accepts a bar. No code of
            // the mix contains either character.
            benchmark::DoNotOptimize(std::regex_match(
                code, std::wregex(L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[C,P]-*([0-9.])*")));
            benchmark::DoNotOptimize(std::regex_match(code, std::wregex(kCallOptionPattern)));
            benchmark::DoNotOptimize(std::regex_match(code, std::wregex(kPutOptionPattern)));
            benchmark::DoNotOptimize(std::regex_search(code, std::wregex(kComboPattern)));
            // Declared in the loop body on purpose: moved out of it, the pattern would be compiled
            // once and this sixth test would no longer be comparable with the other five.
            const std::wregex series(L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[C|P]");
            benchmark::DoNotOptimize(std::regex_search(code, match, series));
        }
    }
    SetPerCall(state);
}
BENCHMARK(BM_ClassifyRegexCompiledPerCall)->Name("Classify/regex_compiled_per_call");

// GetContractCategory of named-form contracts of the mix (exchange and kind tests through the interface).
void BM_ContractCategory(benchmark::State& state) {
    // The platform supplies the service, and the contracts are built before the loop, so neither
    // is part of the time per call.
    ContractTestPlatform platform;
    const wchar_t* exchanges[] = {L"SHFE", L"SHFE", L"INE",   L"DCE",   L"DCE",
                                  L"CZCE", L"CZCE", L"CFFEX", L"CFFEX", L"GFEX"};
    std::vector<Json::Value> contracts;
    for (std::size_t i = 0; i < MixedCodes().size(); ++i) {
        Json::Value contract(Json::objectValue);
        contract[L"ExchangeCode"] = exchanges[i % 10];
        contract[L"ContractCode"] = MixedCodes()[i];
        contracts.push_back(contract);
    }
    // Going through the interface reference measures the call as a client of the service makes it.
    Olvex::Interface::QXTContractI& service = *platform.service;
    for (auto _ : state) {
        for (const Json::Value& contract : contracts)
            benchmark::DoNotOptimize(service.GetContractCategory(contract, Json::Value::null));
    }
    // One category call per contract and pass, so the divisor has no factor of six as it has in
    // SetPerCall.
    const double calls = double(state.iterations()) * double(contracts.size());
    state.counters["per call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContractCategory);

// An account of 20,100 contracts: 40 futures products of 20 months each (800), 30 option products of 5
// months with calls and puts (300 series) of 64 strikes each (19,200), and 100 combinations.
struct LargeAccount {
    // Raised by Add alone and reported as the "contracts" counter, so it states what was really
    // added and not what the loops were meant to add.
    std::size_t contracts = 0;

    // Fills the account with id B1 in the given platform. The benchmarks load the same id later,
    // so a change here has to be made in their LoadAccountContracts calls as well.
    explicit LargeAccount(ContractTestPlatform& platform) {
        Handle<Olvex::Host::EntityAccount> account = platform.AddAccount(Json::Value(L"B1"));
        struct Exchange {
            const wchar_t* code;
            int market;
            std::vector<std::wstring> products;
            int optionProducts;
            int style;  // 0 "m2409-C-3000", 1 "cu2409C72000", 2 CZCE "SR409C6000"
        } exchanges[] = {
            {L"DCE", 2100, {L"m", L"y", L"a", L"b", L"p", L"c", L"cs", L"jd", L"l", L"v"}, 7, 0},
            {L"SHFE", 2000, {L"cu", L"al", L"zn", L"pb", L"ni", L"sn", L"au", L"ag"}, 6, 1},
            {L"INE", 2400, {L"sc", L"lu", L"nr", L"bc"}, 2, 1},
            {L"CZCE", 2200, {L"SR", L"CF", L"TA", L"MA", L"FG", L"RM", L"OI", L"AP"}, 6, 2},
            {L"CFFEX", 2300, {L"IF", L"IC", L"IH", L"IM", L"T", L"TF"}, 5, 0},
            {L"GFEX", 2500, {L"si", L"lc", L"ps", L"pt"}, 4, 0},
        };
        for (int market : {2101, 2001, 2402, 2201, 2301, 2501})
            platform.options->AddOptionMarket(market);
        // Stands for "no underlying" in the specs of futures and combinations; options carry the
        // key of their futures contract instead.
        const ContractKey none = Key(-1, L"");
        for (const Exchange& exchange : exchanges) {
            for (std::size_t p = 0; p < exchange.products.size(); ++p) {
                const std::wstring& letters = exchange.products[p];
                for (int m = 0; m < 20; ++m) {
                    // Month 0 gives 2401, month 11 gives 2412, month 12 rolls over to 2501 and
                    // month 19 ends at 2508.
                    const int year = 24 + m / 12;
                    const int month = 1 + m % 12;
                    std::wstring ym = std::to_wstring(year * 100 + month);
                    // Style 2 writes the year with one digit, so the leading digit is dropped:
                    // 2401 becomes 401 and the contract SR401.
                    if (exchange.style == 2)
                        ym = ym.substr(1);
                    const std::wstring futures = letters + ym;
                    // Made from the same market and code as the futures contract added next, so
                    // that the options below point at a contract the account has.
                    const ContractKey underlying = Key(exchange.market, futures);
                    Add(platform, *account,
                        {exchange.code, futures, exchange.market, L"品种" + futures, letters, none});
                    // Options exist for the first optionProducts entries of the list and for the
                    // first five months, 2401 to 2405. The order of the products therefore decides
                    // which of them get options.
                    if (static_cast<int>(p) >= exchange.optionProducts || m >= 5)
                        continue;
                    for (const wchar_t* side : {L"C", L"P"}) {
                        for (int strike = 0; strike < 64; ++strike) {
                            // The 64 strikes run from 3000 to 6150 in steps of 50, so no option
                            // code repeats within a series.
                            const std::wstring price = std::to_wstring(3000 + 50 * strike);
                            // Style 0 puts dashes around the side, as in m2401-C-3000; the other
                            // two styles join the parts, as in cu2401C3000 and SR401C3000.
                            const std::wstring option = exchange.style == 0
                                                            ? futures + L"-" + side + L"-" + price
                                                            : futures + side + price;
                            Add(platform, *account,
                                {exchange.code, option, exchange.market + 1, L"期权", letters + L"_o",
                                 underlying});
                        }
                    }
                }
            }
        }
        // The first 60 combinations are DCE pairs with the prefix SP, the other 40 are CZCE pairs
        // with the prefix SPD.
        for (int i = 0; i < 100; ++i) {
            const bool dce = i < 60;
            const std::wstring letters = dce ? std::wstring(L"m") : std::wstring(L"SR");
            // The near leg takes i % 12 and the far leg i / 12, so no pair of legs occurs twice: i
            // = 0 gives m2401&m2501, i = 59 gives m2412&m2505 and i = 60 gives SR401&SR506.
            const std::wstring near = letters + std::to_wstring(dce ? 2401 + i % 12 : 401 + i % 12);
            const std::wstring far = letters + std::to_wstring(dce ? 2501 + i / 12 : 501 + i / 12);
            Add(platform, *account,
                {dce ? L"DCE" : L"CZCE", (dce ? L"SP " : L"SPD ") + near + L"&" + far, dce ? 2102 : 2202, L"",
                 L"", none});
        }
    }

    // Contracts have to be added through this method, because a direct call of the platform would
    // leave the count behind.
    void Add(ContractTestPlatform& platform, Olvex::Host::EntityAccount& account, const ContractSpec& spec) {
        platform.AddContract(account, spec);
        ++contracts;
    }
};

void BM_LoadAccountContracts(benchmark::State& state) {
    ContractTestPlatform platform;
    const LargeAccount account(platform);
    Olvex::Interface::QXTContractI& service = *platform.service;
    service.LoadAccountContracts(Json::Value(L"B1"));  // the settings rows exist from now on
    // Cleared after the warm-up load, so that "calls/load" leaves out building the account and
    // seeding the settings.
    platform.ResetPlatformCalls();
    for (auto _ : state)
        service.LoadAccountContracts(Json::Value(L"B1"));
    const Json::Value record = J(LR"({"EAccountID":"B1"})");
    state.counters["contracts"] = double(account.contracts);
    state.counters["products"] = double(service.GetProductTable(record).size());
    state.counters["series"] = double(service.GetOptionSeriesTable(record).size());
    state.counters["calls/load"] = double(platform.PlatformCalls()) / double(state.iterations());
}
// A load is long enough for the library to settle on few passes; the minimum of two seconds makes
// it average over more of them.
BENCHMARK(BM_LoadAccountContracts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same account loaded once into a fresh service: the first load also seeds every settings row.
void BM_FirstLoadAccountContracts(benchmark::State& state) {
    ContractTestPlatform platform;
    const LargeAccount account(platform);
    // Summed over the passes by hand, because the platform's own count is cleared before each
    // load.
    std::uint64_t calls = 0;
    for (auto _ : state) {
        // Creating the service and resetting the settings are kept off the clock. The handle is
        // released at the end of the pass, after timing has resumed, so letting go of the service
        // is part of the measured time.
        state.PauseTiming();
        Handle<QXTContractInterface> service{new QXTContractInterface};
        // Overwrites the section with a null value before every load; otherwise the rows seeded by
        // one pass would still be there for the next, and only the first pass would be a first
        // load.
        platform.settings->WriteSection(L"期货交易常用参数设置", Json::Value());
        // Comes after WriteSection, so that writing the section is not counted as a call of the
        // load.
        platform.ResetPlatformCalls();
        state.ResumeTiming();
        service->LoadAccountContracts(Json::Value(L"B1"));
        calls += platform.PlatformCalls();
    }
    state.counters["calls/load"] = double(calls) / double(state.iterations());
}
BENCHMARK(BM_FirstLoadAccountContracts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Cache hits over 1,000 keys and contracts of a loaded account.
struct WarmAccount {
    // Must stay the first member: members are initialised in the order of declaration, and account
    // is built from platform.
    ContractTestPlatform platform;
    LargeAccount account{platform};
    Json::Value record = J(LR"({"EAccountID":"B1"})");
    std::vector<ContractKey> keys;
    std::vector<Json::Value> named;

    WarmAccount() {
        platform.service->LoadAccountContracts(Json::Value(L"B1"));
        const Json::Value contracts = platform.service->GetContracts(Json::Value(L"B1"), Json::Value());
        // Taking every twentieth contract spreads the sample over the whole account. From 20,100
        // contracts that would give 1,005 entries, and the size test stops at 1,000.
        for (Json::ArrayIndex i = 0; i < contracts.size() && keys.size() < 1000; i += 20) {
            Json::Value contract(Json::objectValue);
            // The contract list uses the numeric field ids 54 and 63; they are copied here to the
            // names ExchangeCode and ContractCode, the named form that ContractToKey is given.
            contract[L"ExchangeCode"] = contracts[i][L"54"];
            contract[L"ContractCode"] = contracts[i][L"63"];
            named.push_back(contract);
            keys.push_back(platform.service->ContractToKey(record, contract));
            // The result is dropped: the call is made once per key ahead of time, so that the
            // timed loops ask only for keys that have been looked up before.
            platform.service->KeyToContract(record, keys.back());
        }
    }
};

void BM_KeyToContractCacheHit(benchmark::State& state) {
    WarmAccount warm;
    Olvex::Interface::QXTContractI& service = *warm.platform.service;
    // Cleared after the set-up, whose loads and lookups would otherwise hide what the timed loop
    // does.
    warm.platform.ResetPlatformCalls();
    for (auto _ : state) {
        for (const ContractKey& key : warm.keys)
            benchmark::DoNotOptimize(service.KeyToContract(warm.record, key));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(warm.keys.size()));
    state.counters["per call"] =
        benchmark::Counter(double(state.iterations()) * double(warm.keys.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // A total for the run, not divided by the passes; it shows whether the lookups were answered
    // without going to the account.
    state.counters["account calls"] = double(warm.platform.accounts->Counts().Total());
}
BENCHMARK(BM_KeyToContractCacheHit);

void BM_ContractToKeyCacheHit(benchmark::State& state) {
    WarmAccount warm;
    Olvex::Interface::QXTContractI& service = *warm.platform.service;
    warm.platform.ResetPlatformCalls();
    for (auto _ : state) {
        // Each of these contracts was already passed to ContractToKey in the constructor of
        // WarmAccount, so the loop repeats known lookups.
        for (const Json::Value& contract : warm.named)
            benchmark::DoNotOptimize(service.ContractToKey(warm.record, contract));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(warm.named.size()));
    state.counters["per call"] =
        benchmark::Counter(double(state.iterations()) * double(warm.named.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["account calls"] = double(warm.platform.accounts->Counts().Total());
}
BENCHMARK(BM_ContractToKeyCacheHit);

// What a KeyToContract hit cannot go below: the copy of the cached record that it returns (the same
// 1,000 records, copied and freed).
void BM_KeyToContractRecordCopy(benchmark::State& state) {
    WarmAccount warm;
    std::vector<Json::Value> records;
    // The records are fetched before the loop, which then holds no lookup at all. Subtracting this
    // time from that of BM_KeyToContractCacheHit gives the cost of the lookup itself.
    for (const ContractKey& key : warm.keys)
        records.push_back(warm.platform.service->KeyToContract(warm.record, key));
    for (auto _ : state) {
        for (const Json::Value& record : records) {
            // The copy dies at the end of the body, so its release is timed along with its
            // construction.
            Json::Value copy(record);
            benchmark::DoNotOptimize(copy);
        }
    }
    state.counters["per call"] =
        benchmark::Counter(double(state.iterations()) * double(records.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyToContractRecordCopy);

// GetFirstContractOfProduct on the loaded account: a futures code, an option code and a code whose product
// the account does not have (which walks the whole product table).
void BM_FirstContractOfProduct(benchmark::State& state) {
    ContractTestPlatform platform;
    const LargeAccount account(platform);
    Olvex::Interface::QXTContractI& service = *platform.service;
    service.LoadAccountContracts(Json::Value(L"B1"));
    const Json::Value record = J(LR"({"EAccountID":"B1"})");
    const std::wstring codes[] = {L"cu2409", L"m2409-C-3000", L"zz2409"};
    for (auto _ : state) {
        for (const std::wstring& code : codes)
            benchmark::DoNotOptimize(service.GetFirstContractOfProduct(record, code));
    }
    // The figure is the mean over the three codes. The missing product walks the table and so can
    // dominate it; adding or dropping a code changes the meaning of the result.
    state.counters["per call"] =
        benchmark::Counter(double(state.iterations()) * std::size(codes),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["contracts"] = double(account.contracts);
}
BENCHMARK(BM_FirstContractOfProduct)->Name("FirstContractOfProduct/20000");

// Bytes the heap holds (operator new and malloc alike), as the allocator counts them.
double HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    // malloc reports blocks it maps separately in hblkhd and not in uordblks, so large tables
    // would be missed without the second term.
    return double(info.uordblks) + double(info.hblkhd);
}

double ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first two numbers of statm are the total and the resident size, both in pages. If
        // the file cannot be opened or read, the function returns 0.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    // Converts pages to bytes: with pages of 4,096 bytes, 25,600 resident pages are 104,857,600
    // bytes.
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// What a loaded 20,100-contract account's tables hold: a fresh service loads the account (whose settings
// rows exist already) and keeps its tables; "bytes" is the growth of the heap's bytes in use, "rss" the
// growth of the resident size.
void BM_MemoryAccountTables(benchmark::State& state) {
    ContractTestPlatform platform;
    const LargeAccount account(platform);
    // This load creates the settings rows beforehand, so their memory is not charged to the
    // service measured below.
    platform.service->LoadAccountContracts(Json::Value(L"B1"));
    double bytes = 0;
    double resident = 0;
    for (auto _ : state) {
        // Both readings come before the service is created, so the growth includes the service
        // object and not just its tables.
        const double heapBefore = HeapBytesInUse();
        const double residentBefore = ResidentBytes();
        Handle<QXTContractInterface> service{new QXTContractInterface};
        service->LoadAccountContracts(Json::Value(L"B1"));
        // Read while the service handle is still alive; after the end of the body the tables could
        // be gone.
        bytes = HeapBytesInUse() - heapBefore;
        resident = ResidentBytes() - residentBefore;
    }
    state.counters["bytes"] = bytes;
    state.counters["rss"] = resident;
    state.counters["contracts"] = double(account.contracts);
}
// One pass is fixed because the counters keep the last pass only, and a later pass could reuse
// pages freed by an earlier one, which would make the resident growth look smaller.
BENCHMARK(BM_MemoryAccountTables)
    ->Name("Memory/AccountTables20000")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; whatever is left is reported as an
    // error and ends the program before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    OlvexBench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Indexing the map yields 0 for a benchmark that was filtered out or failed. The tests for
    // values above 0 here and below keep such entries out of the division.
    const double matchers = reporter.times["Classify/matchers"];
    if (matchers > 0) {
        std::printf("\nclassification time / the service's matchers' time\n");
        for (const char* peer : {"Classify/regex_compiled_once", "Classify/regex_compiled_per_call"}) {
            if (reporter.times[peer] > 0)
                std::printf("%s: %.0f\n", peer, reporter.times[peer] / matchers);
        }
    }
    benchmark::Shutdown();
    return 0;
}
