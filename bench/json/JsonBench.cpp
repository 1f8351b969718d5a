// Speed of the JSON library against RapidJSON (DOM over UTF-16 units) and nlohmann::json (on the same
// content in UTF-8): parse, compact write and styled write of four documents built here, then the
// engine's hot paths. Ends with a table of our time divided by each peer's time.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <nlohmann/json.hpp>

#include "OlvexUtility/StringUtil.h"
#include "bench/RatioReporter.h"
#include "framework/json/Json.h"
#include "framework/json/MemberMap.h"

// ---- Allocation count, to show which lookups allocate -----------------------------------------------

// The replacement pairs malloc with free on purpose; the compiler sees only half of that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

static std::atomic<long> g_allocations{0};

// Counts every request that reaches this form, including those of the default array form, which
// forwards to it. The counter is relaxed because only the total matters, not its order relative to
// other memory accesses. Memory taken straight from malloc is not counted.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Has to release with free, because the replaced operator new takes its memory from malloc.
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this form when it knows the size; free needs no size, so the argument is
// ignored.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using WDocument = rapidjson::GenericDocument<rapidjson::UTF16<wchar_t>>;
using WStringBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF16<wchar_t>>;

// ---- Documents ---------------------------------------------------------------------------------------

const std::wstring kHan =
    L"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面"
    L"而方"
    L"后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好"
    L"应开"
    L"它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道"
    L"命此"
    L"买卖开平仓成交撤单委托报价格数量合约期货所上海大连郑州铜铝锌黄金白银螺纹钢豆粕玉米棉花白糖";

// The fixed seed makes each run of a build produce the same documents, without which times of
// different runs could not be compared. Each document function creates its own generator, so
// changing one document leaves the others as they were.
struct Random {
    std::mt19937_64 engine{20240601};
    // Gives 0 to n - 1; n must be above 0, since the remainder by zero is undefined.
    int upTo(int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); }
    double real(double lo, double hi) {
        // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is 2
        // to the power 53, so the fraction lies in [0, 1) and the result starts at lo.
        return lo + (hi - lo) * (static_cast<double>(engine() >> 11) / 9007199254740992.0);
    }
    std::wstring han(int length) {
        std::wstring s;
        // Picks one wchar_t at a time, which yields whole characters because each character of
        // kHan fits in a single wchar_t on this platform.
        for (int i = 0; i < length; ++i)
            s += kHan[static_cast<std::size_t>(upTo(static_cast<int>(kHan.size())))];
        return s;
    }
    std::wstring word(int length) {
        std::wstring s;
        // upTo(26) is at most 25, so the letters run from a to z, and no character ever needs
        // escaping in the JSON text.
        for (int i = 0; i < length; ++i)
            s += static_cast<wchar_t>(L'a' + upTo(26));
        return s;
    }
};

std::wstring realText(double d) {
    wchar_t buffer[64];
    // The number of decimals varies from 6 to 9 with the value, so the parsers meet numbers of
    // different lengths: 73.125 gives 73125 % 4 = 1, hence 7 decimals and the text 73.1250000. The
    // value must not be negative, or the remainder could be negative as well; all callers pass
    // positive ranges.
    std::swprintf(buffer, 64, L"%.*f", 6 + static_cast<int>(d * 1000) % 4, d);
    return buffer;
}

// Polygons of coordinate pairs, ~2 MB.
std::wstring numbersDocument() {
    Random r;
    std::wstring t = L"{\"type\":\"FeatureCollection\",\"features\":[";
    // The length is tested only between features, so the text passes 2,000,000 characters by less
    // than one feature and is always complete JSON. f is both the id and the sign that a comma is
    // due.
    for (int f = 0; t.size() < 2000000; ++f) {
        if (f)
            t += L',';
        t += L"{\"type\":\"Feature\",\"properties\":{\"id\":" + std::to_wstring(f) +
             L"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
        // Between 50 and 249 points per polygon, so the arrays differ in length.
        const int points = 50 + r.upTo(200);
        for (int p = 0; p < points; ++p) {
            if (p)
                t += L',';
            t += L'[' + realText(r.real(73.0, 135.0)) + L',' + realText(r.real(18.0, 53.0)) + L']';
        }
        t += L"]]}}";
    }
    t += L"]}";
    return t;
}

// An indented catalogue of nested objects, ~1.5 MB.
std::wstring catalogueDocument() {
    Random r;
    std::wstring t = L"{\n  \"catalog\": {\n    \"name\": \"products\",\n    \"items\": [\n";
    // Again whole items until the limit is reached. The line breaks and leading spaces are part of
    // the test, as a parser has to skip them between the values.
    for (int i = 0; t.size() < 1500000; ++i) {
        if (i)
            t += L",\n";
        t += L"      {\n        \"id\": " + std::to_wstring(100000 + i) + L",\n        \"sku\": \"" +
             r.word(10) + L"\",\n        \"name\": \"" + r.word(6) + L' ' + r.word(8) +
             L"\",\n        \"price\": " + realText(r.real(1, 999)) + L",\n        \"inStock\": " +
             (r.upTo(2) ? L"true" : L"false") + L",\n        \"tags\": [\"" + r.word(5) + L"\", \"" +
             r.word(7) + L"\", \"" + r.word(4) + L"\"],\n        \"dimensions\": {\"width\": " +
             std::to_wstring(r.upTo(500)) + L", \"height\": " + std::to_wstring(r.upTo(500)) +
             L", \"depth\": " + std::to_wstring(r.upTo(90)) +
             L"},\n        \"supplier\": {\n          \"code\": \"" + r.word(4) +
             L"\",\n          \"country\": \"" + r.word(2) + L"\",\n          \"rating\": " +
             std::to_wstring(r.upTo(5)) + L"\n        },\n        \"description\": \"" + r.word(30) +
             L"\"\n      }";
    }
    t += L"\n    ]\n  }\n}\n";
    return t;
}

// Chat-like messages, mostly Chinese text, ~600 KB.
std::wstring cjkDocument() {
    Random r;
    std::wstring t = L"[";
    for (int i = 0; t.size() < 600000; ++i) {
        if (i)
            t += L',';
        // The seconds run from 10 to 59, so they have two digits without padding. The message text
        // has 40 to 119 characters.
        t += L"{\"id\":" + std::to_wstring(i) + L",\"from\":\"" + r.han(3) + L"\",\"to\":\"" + r.han(2) +
             L"\",\"subject\":\"" + r.han(8) + L"\",\"text\":\"" + r.han(40 + r.upTo(80)) +
             L"\",\"time\":\"2024-06-01 09:30:" + std::to_wstring(10 + r.upTo(50)) + L"\",\"read\":" +
             (r.upTo(2) ? L"true" : L"false") + L'}';
    }
    t += L']';
    return t;
}

// 2,000 trade records keyed by numeric field ids, with Chinese texts.
std::wstring tradeDocument() {
    Random r;
    const wchar_t* exchanges[] = {L"SHFE", L"DCE", L"CZCE", L"CFFEX", L"INE", L"GFEX"};
    const wchar_t* directions[] = {L"买入", L"卖出"};
    const wchar_t* offsets[] = {L"开仓", L"平仓", L"平今"};
    const wchar_t* states[] = {L"全部成交", L"部分成交", L"已撤单", L"未成交"};
    std::wstring t = L"[";
    // This document is bounded by the number of records and not by its length.
    for (int i = 0; i < 2000; ++i) {
        if (i)
            t += L',';
        // The explicit std::wstring starts the chain of string additions, since a literal and a
        // plain pointer cannot be added. Ids such as 11 and 37 are written as strings while 44, 38
        // and 31 are numbers, so every record mixes both kinds of value.
        t += L"{\"54\":\"" + std::wstring(exchanges[r.upTo(6)]) + L"\",\"63\":\"" + r.word(2) +
             std::to_wstring(2501 + r.upTo(12)) + L"\",\"40\":\"2\",\"44\":" + realText(r.real(1000, 80000)) +
             L",\"38\":" + std::to_wstring(1 + r.upTo(50)) + L",\"14\":\"" + directions[r.upTo(2)] +
             L"\",\"77\":\"" + offsets[r.upTo(3)] + L"\",\"39\":\"" + states[r.upTo(4)] + L"\",\"11\":\"" +
             std::to_wstring(100000000 + i) + L"\",\"37\":\"" + std::to_wstring(9000000 + r.upTo(999999)) +
             L"\",\"60\":\"09:" + std::to_wstring(10 + r.upTo(50)) + L":" + std::to_wstring(10 + r.upTo(50)) +
             L"\",\"1\":\"" + std::to_wstring(80000000 + r.upTo(99999)) + L"\",\"58\":\"" + r.han(12) +
             L"\",\"55\":\"" + r.han(4) + L"\",\"67\":8,\"31\":" + realText(r.real(1000, 80000)) +
             L",\"32\":" + std::to_wstring(r.upTo(50)) + L",\"151\":" + std::to_wstring(r.upTo(50)) + L'}';
    }
    t += L']';
    return t;
}

// One array element followed by many comments on its line, ~400 KB: the cost of placing a comment must
// not grow with the comments before it on the same line.
std::wstring sameLineCommentsDocument() {
    std::wstring t = L"[1";
    // Each step adds five characters to the initial two, so the loop stops after 80,000 comments
    // at 400,002 characters, all of them on one line behind the element 1.
    while (t.size() < 400000)
        t += L" /**/";
    t += L"]";
    return t;
}

// Holds one text in both encodings along with the tree each library made of it. The parse
// benchmarks read the texts and the write benchmarks the trees, so writing is timed without any
// parsing.
struct Document {
    std::wstring text;
    std::string utf8;
    Json::Value ours;
    WDocument rapid;
    nlohmann::json lohmann;
};

std::map<std::string, Document>& documents() {
    // The benchmarks keep pointers to the entries. A std::map does not move its elements when
    // others are added, and the static map lives until the program ends, so those pointers stay
    // valid.
    static std::map<std::string, Document> all;
    return all;
}

// Parses the text once with each library. A failure of our reader or of RapidJSON is only printed
// and the run goes on, while nlohmann throws on bad input, which nothing here catches, so the
// program would end.
void addDocument(const std::string& name, std::wstring text) {
    Document& d = documents()[name];
    d.text = std::move(text);
    // Reads d.text and not the parameter, which has been moved from by now.
    d.utf8 = Olvex::Utility::WideToUtf8(d.text);
    Json::Reader reader;
    if (!reader.parse(d.text.data(), d.text.data() + d.text.size(), d.ours))
        std::fprintf(stderr, "%s: our reader failed\n", name.c_str());
    // RapidJSON finds the end of the input by its terminating zero, so it is given c_str(), while
    // our reader gets both ends of the range.
    d.rapid.Parse(d.text.c_str());
    if (d.rapid.HasParseError())
        std::fprintf(stderr, "%s: RapidJSON failed\n", name.c_str());
    d.lohmann = nlohmann::json::parse(d.utf8);
}

// ---- Document benchmarks -----------------------------------------------------------------------------

void oursParse(benchmark::State& state, const Document* d) {
    for (auto _ : state) {
        // Reader and root are created anew in each pass, so the time covers building the tree and
        // freeing it, just as it does for the two peers.
        Json::Reader reader;
        Json::Value root;
        reader.parse(d->text.data(), d->text.data() + d->text.size(), root);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(d->text.size()));
}

void rapidParse(benchmark::State& state, const Document* d) {
    for (auto _ : state) {
        // A fresh document brings its own memory pool; reusing one document would let it start
        // with memory from the pass before.
        WDocument doc;
        doc.Parse(d->text.c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(d->text.size()));
}

void lohmannParse(benchmark::State& state, const Document* d) {
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(d->utf8);
        benchmark::DoNotOptimize(j);
    }
    // The length of the wide text is used here too, although this parser reads UTF-8. All three
    // libraries thus report their rate over the same number, in characters of the document.
    state.SetBytesProcessed(state.iterations() * static_cast<long>(d->text.size()));
}

void oursCompact(benchmark::State& state, const Document* d) {
    for (auto _ : state)
        benchmark::DoNotOptimize(d->ours.toFastString());
}

void rapidCompact(benchmark::State& state, const Document* d) {
    for (auto _ : state) {
        // The buffer starts empty in every pass, so growing it is part of the cost, as it is for
        // the strings that the other libraries return.
        WStringBuffer buffer;
        // Both the source and the target encoding must be named, because the writer assumes UTF-8
        // unless told otherwise.
        rapidjson::Writer<WStringBuffer, rapidjson::UTF16<wchar_t>, rapidjson::UTF16<wchar_t>> writer(buffer);
        d->rapid.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
}

void lohmannCompact(benchmark::State& state, const Document* d) {
    // Without arguments dump writes no line breaks or indentation; the styled variant below passes
    // an indent of one tab.
    for (auto _ : state)
        benchmark::DoNotOptimize(d->lohmann.dump());
}

void oursStyled(benchmark::State& state, const Document* d) {
    for (auto _ : state)
        benchmark::DoNotOptimize(d->ours.toStyledString());
}

void rapidStyled(benchmark::State& state, const Document* d) {
    for (auto _ : state) {
        WStringBuffer buffer;
        rapidjson::PrettyWriter<WStringBuffer, rapidjson::UTF16<wchar_t>, rapidjson::UTF16<wchar_t>> writer(
            buffer);
        // One tab per level, matching the dump(1, '\t') of the nlohmann benchmark, so both peers
        // write the same amount of white space.
        writer.SetIndent(L'\t', 1);
        d->rapid.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
}

void lohmannStyled(benchmark::State& state, const Document* d) {
    for (auto _ : state)
        benchmark::DoNotOptimize(d->lohmann.dump(1, '\t'));
}

// ---- Memory of a parsed document --------------------------------------------------------------------

// Heap bytes in use (small blocks and mapped large ones), malloc's own overhead included.
// The heap in use, less the free slabs our library keeps for the next long document: those belong to
// no document.
long heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // A slab that moves from the kept ones into a document does not change malloc's figure. With 1
    // MB kept before a parse and used by it, the heap shows no growth, but the subtracted part
    // falls from 1 MB to 0, and the document is rightly charged 1 MB.
    return static_cast<long>(info.uordblks + info.hblkhd) - static_cast<long>(Json::detail::keptSlabBytes());
}

// The heap a parsed document holds once its reader is gone.
void oursMemory(benchmark::State& state, const Document* d) {
    long bytes = 0;
    for (auto _ : state) {
        // Taken before root exists, so everything the tree allocates falls between the two
        // readings.
        const long before = heapInUse();
        Json::Value root;
        {
            // The inner block destroys the reader before the second reading; otherwise its working
            // memory would be counted as part of the document.
            Json::Reader reader;
            reader.parse(d->text.data(), d->text.data() + d->text.size(), root);
        }
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(root);
    }
    // Each pass overwrites the value, so the counter reports the last pass and not a sum.
    state.counters["bytes"] = static_cast<double>(bytes);
}

void rapidMemory(benchmark::State& state, const Document* d) {
    long bytes = 0;
    for (auto _ : state) {
        const long before = heapInUse();
        WDocument doc;
        doc.Parse(d->text.c_str());
        // The document takes memory from its pool in chunks, so the growth includes room at the
        // end of a chunk that no value uses yet.
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// ---- The engine's hot paths --------------------------------------------------------------------------

Json::Value orderRecord(int members) {
    // members must not exceed 40, the length of ids, because the loop does not check the index.
    Random r;
    const wchar_t* ids[] = {L"54", L"63", L"40", L"44", L"38", L"14", L"77", L"39",  L"11", L"37",
                            L"60", L"1",  L"58", L"55", L"67", L"31", L"32", L"151", L"9",  L"10",
                            L"12", L"13", L"15", L"16", L"17", L"18", L"19", L"20",  L"21", L"22",
                            L"24", L"25", L"26", L"27", L"28", L"29", L"30", L"33",  L"34", L"35"};
    Json::Value v;
    for (int i = 0; i < members; ++i) {
        // The kinds rotate: an integer, four Chinese characters, then a contract code, so a record
        // of 20 holds seven integers, seven Chinese texts and six codes.
        if (i % 3 == 0)
            v[ids[i]] = r.upTo(100000);
        else if (i % 3 == 1)
            v[ids[i]] = r.han(4);
        else
            v[ids[i]] = L"cu" + std::to_wstring(2501 + i);
    }
    // The loop gave both 63 (index 1) and 38 (index 4) a Chinese text. They are replaced so that
    // the string lookup finds a code and the integer lookup a number. With five or more members
    // both ids exist already, and the member count stays as asked.
    v[L"63"] = L"cu2501";
    v[L"38"] = 5;
    return v;
}

void orderRecordToFastString(benchmark::State& state) {
    // Built before the loop, so only the writing of the record is timed.
    const Json::Value record = orderRecord(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(record.toFastString());
}

// Runs f once per pass and reports the calls of operator new per pass. The count is global to the
// process, so allocations of any other thread would be included. As a template it calls f
// directly, without the indirection a std::function would add to such short operations.
template <typename F>
void countingAllocations(benchmark::State& state, F f) {
    const long before = g_allocations.load();
    for (auto _ : state)
        f();
    // Computed after the loop, when the number of passes is final: 2,000 allocations in 1,000
    // passes give 2.
    state.counters["allocs/op"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

// The key exists in the record and its value is a string. The figure may include allocations for
// the returned text as well as those of the lookup.
void getStringHit(benchmark::State& state) {
    const Json::Value record = orderRecord(40);
    countingAllocations(state, [&] { benchmark::DoNotOptimize(GetJsonString(record, L"63", L"")); });
}
// orderRecord never sets EAccountID, so this takes the path to the default value; compared with
// the hit, it shows what an absent member costs.
void getStringMiss(benchmark::State& state) {
    const Json::Value record = orderRecord(40);
    countingAllocations(state, [&] { benchmark::DoNotOptimize(GetJsonString(record, L"EAccountID", L"")); });
}
// An int needs no memory of its own, so allocations seen here come from the lookup and not from
// the result.
void getIntHit(benchmark::State& state) {
    const Json::Value record = orderRecord(40);
    countingAllocations(state, [&] { benchmark::DoNotOptimize(GetJsonInt(record, L"38", 0)); });
}
void getIntMiss(benchmark::State& state) {
    const Json::Value record = orderRecord(40);
    countingAllocations(state, [&] { benchmark::DoNotOptimize(GetJsonInt(record, L"VAccountID", 0)); });
}

// A small record of short strings copied, as a cache hands out its entries.
void copyRecord4(benchmark::State& state) {
    Json::Value record;
    record[L"ExchangeID"] = L"SHFE";
    record[L"InstrumentID"] = L"cu2501";
    record[L"ProductID"] = L"cu";
    record[L"Name"] = L"沪铜2501";
    // The copy is destroyed within the lambda, so its release is timed too, but only its
    // allocations are counted.
    countingAllocations(state, [&] {
        Json::Value copy(record);
        benchmark::DoNotOptimize(copy);
    });
}

// ---- Ratios ------------------------------------------------------------------------------------------

// Ratios from the median of repeated runs when there are repetitions, else from the single run.
class MedianReporter : public OlvexBench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Has to come first: it stores the single runs under the same names, and in the reverse
        // order they would overwrite the medians.
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // run_name has no suffix for the aggregate, so the median replaces the single time
            // under the key that main looks up.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                times[run.run_name.str()] = run.GetAdjustedRealTime();
            // Mean, deviation and other aggregates carry the same counters; without this line a
            // deviation of the byte counts could be stored as the size of a document.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            if (auto it = run.counters.find("bytes"); it != run.counters.end())
                bytes[run.run_name.str()] = it->second.value;
        }
    }
    std::map<std::string, double> bytes;
};

}  // namespace

int main(int argc, char** argv) {
    // The documents are added before anything is registered, since the loop below walks the map
    // and hands out the addresses of its entries.
    addDocument("numbers", numbersDocument());
    addDocument("catalogue", catalogueDocument());
    addDocument("cjk", cjkDocument());
    addDocument("trades", tradeDocument());

    const char* operations[] = {"parse", "compact", "styled"};
    using Bench = void (*)(benchmark::State&, const Document*);
    // The three tables follow the order of operations, and op indexes all four arrays: a new
    // operation needs an entry in each of them and a higher loop bound.
    const Bench ours[] = {oursParse, oursCompact, oursStyled};
    const Bench rapid[] = {rapidParse, rapidCompact, rapidStyled};
    const Bench lohmann[] = {lohmannParse, lohmannCompact, lohmannStyled};
    // The map is sorted by name, so catalogue comes first and trades last, whatever the order in
    // which they were added.
    for (auto& [name, doc] : documents()) {
        std::printf("%-10s %8zu characters, %8zu UTF-8 bytes\n", name.c_str(), doc.text.size(),
                    doc.utf8.size());
        for (int op = 0; op < 3; ++op) {
            // Gives names such as parse/cjk/ours. The ratio table at the end puts the same parts
            // together again to find the times, so the scheme must not change in one place alone.
            const std::string base = std::string(operations[op]) + "/" + name;
            benchmark::RegisterBenchmark((base + "/ours").c_str(), ours[op], &doc)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/rapidjson").c_str(), rapid[op], &doc)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/nlohmann").c_str(), lohmann[op], &doc)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("memory/" + name + "/ours").c_str(), oursMemory, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memory/" + name + "/rapidjson").c_str(), rapidMemory, &doc)
            ->Unit(benchmark::kMillisecond);
    }
    // The peers take no comments; this one is timed for our reader alone.
    static const std::wstring comments = sameLineCommentsDocument();
    // The lambda has no captures and can still use comments because that variable is static. The
    // name has no peer entries, so it does not appear in the ratio table.
    benchmark::RegisterBenchmark("parse/same-line-comments/ours", [](benchmark::State& state) {
        for (auto _ : state) {
            Json::Reader reader;
            Json::Value root;
            reader.parse(comments.data(), comments.data() + comments.size(), root);
            benchmark::DoNotOptimize(root);
        }
        state.SetBytesProcessed(state.iterations() * static_cast<long>(comments.size()));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("record/toFastString20", orderRecordToFastString);
    benchmark::RegisterBenchmark("record/GetJsonStringHit40", getStringHit);
    benchmark::RegisterBenchmark("record/GetJsonStringMiss40", getStringMiss);
    benchmark::RegisterBenchmark("record/GetJsonIntHit40", getIntHit);
    benchmark::RegisterBenchmark("record/GetJsonIntMiss40", getIntMiss);
    benchmark::RegisterBenchmark("record/copy4", copyRecord4);

    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nour time / peer time (below 1: we are faster)\n");
    std::printf("%-22s %12s %12s\n", "document/operation", "/ RapidJSON", "/ nlohmann");
    for (auto& [name, doc] : documents()) {
        for (const char* op : operations) {
            const std::string base = std::string(op) + "/" + name;
            // Uses find and not indexing, so a benchmark left out by a filter reads as 0 and adds
            // no entry to the map.
            auto t = [&](const char* who) {
                auto it = reporter.times.find(base + "/" + who);
                return it == reporter.times.end() ? 0.0 : it->second;
            };
            // A row needs all three times; if one peer was filtered out, the whole row is dropped.
            // All of them are in milliseconds, so 2 ms against 4 ms prints as 0.50.
            if (t("ours") > 0 && t("rapidjson") > 0 && t("nlohmann") > 0)
                std::printf("%-22s %12.2f %12.2f\n", (std::string(name) + "/" + op).c_str(),
                            t("ours") / t("rapidjson"), t("ours") / t("nlohmann"));
        }
    }
    std::printf("\nheap held by the parsed document (bytes)\n");
    std::printf("%-22s %12s %12s %12s\n", "document", "ours", "RapidJSON", "ratio");
    for (auto& [name, doc] : documents()) {
        // These names are built like those of the memory benchmarks above; a size of 0 for the
        // peer is skipped, as it cannot be divided by.
        auto it = reporter.bytes.find("memory/" + name + "/ours");
        auto rt = reporter.bytes.find("memory/" + name + "/rapidjson");
        if (it != reporter.bytes.end() && rt != reporter.bytes.end() && rt->second > 0)
            std::printf("%-22s %12.0f %12.0f %12.2f\n", name.c_str(), it->second, rt->second,
                        it->second / rt->second);
    }
    benchmark::Shutdown();
    return 0;
}
