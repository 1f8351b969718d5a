// Tests of the per-account contract load end to end on a simulated account: the exact tables, the seeded
// settings rows, the emptied caches, the shutdown checks, the message pump and re-entry through it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"
#include "port/Window.h"

namespace Olvex::Contract::testing {
namespace {

using CodeTable = QXTContractInterface::CodeTable;
using TextTable = QXTContractInterface::TextTable;

// Has to be the same text as the section name in the load, as the tests read and write the stored
// table directly.
constexpr wchar_t kTable[] = L"期货交易常用参数设置";

std::wstring Blanks(std::size_t n) {
    return std::wstring(n, L' ');
}

// The contracts of the account, in the order the account lists them.
std::vector<ContractSpec> Specs() {
    // Market -1 with an empty code stands for no underlying. The order of the list matters: cu2309
    // is before cu2305 so that sorting shows, and tests pick entries by index or count how many
    // were done.
    const ContractKey none = Key(-1, L"");
    return {
        {.exchange = L"SHFE",
         .code = L"cu2309",
         .marketId = 2000,
         .name = L"沪铜2309",
         .product = L"cu",
         .underlying = none},
        {.exchange = L"SHFE",
         .code = L"cu2305",
         .marketId = 2000,
         .name = L"沪铜2305",
         .product = L"cu",
         .underlying = none},
        {.exchange = L"DCE",
         .code = L"m2501",
         .marketId = 2100,
         .name = L"豆粕2501",
         .product = L"m",
         .underlying = none},
        {.exchange = L"DCE",
         .code = L"m2409",
         .marketId = 2100,
         .name = L"豆粕2409",
         .product = L"m",
         .underlying = none},
        {.exchange = L"DCE",
         .code = L"m2409-C-3100",
         .marketId = 2101,
         .name = L"豆粕购3100",
         .product = L"m_o",
         .underlying = Key(2100, L"m2409")},
        {.exchange = L"DCE",
         .code = L"m2409-P-3000",
         .marketId = 2101,
         .name = L"豆粕沽3000",
         .product = L"m_o",
         .underlying = Key(2100, L"m2409")},
        {.exchange = L"DCE",
         .code = L"m2409-C-3000",
         .marketId = 2101,
         .name = L"豆粕购3000",
         .product = L"m_o",
         .underlying = Key(2100, L"m2409")},
        {.exchange = L"DCE",
         .code = L"m2501-C-3200",
         .marketId = 2101,
         .name = L"豆粕购3200",
         .product = L"m_o",
         .underlying = Key(2100, L"m2501")},
        {.exchange = L"SHFE",
         .code = L"sp2409",
         .marketId = 2000,
         .name = L"纸浆2409",
         .product = L"sp",
         .underlying = none},
        {.exchange = L"CFFEX",
         .code = L"IF2409",
         .marketId = 2300,
         .name = L"股指2409",
         .product = L"IF",
         .underlying = none},
        {.exchange = L"DCE",
         .code = L"SP m2409&m2501",
         .marketId = 2102,
         .name = L"",
         .product = L"",
         .underlying = none},
        {.exchange = L"CZCE",
         .code = L"SR409+SR501",
         .marketId = 2200,
         .name = L"",
         .product = L"",
         .underlying = none},
        {.exchange = L"CZCE",
         .code = L"其他 a+b",
         .marketId = 2200,
         .name = L"",
         .product = L"",
         .underlying = none},
        {.exchange = L"SHFE",
         .code = L"ag2306",
         .marketId = 2000,
         .name = L"",
         .product = L"",
         .underlying = none},  // unknown to the quote service: no product
    };
}

// In the names of the product tables the code is padded to six characters: cu takes four blanks, m
// takes five.
const std::wstring kCopper = L"cu" + Blanks(4) + L"沪铜";
const std::wstring kMeal = L"m" + Blanks(5) + L"豆粕";
// The tail m期权 has the code in it, which keeps the option's settings row apart from the row m of
// the futures.
const std::wstring kMealOptions = L"m" + Blanks(5) + L"m期权";
const std::wstring kPulp = L"sp" + Blanks(4) + L"纸浆";
const std::wstring kIndex = L"IF" + Blanks(4) + L"股指";

// Type 3 goes to the product whose contracts have an option series, 2 to the rest. ag2306 has no
// product name and so no entry. The combinations have names without padding, and SR409+SR501 is
// its own product.
const TextTable kTypes = {
    {kCopper, L"2"}, {kMeal, L"2"},         {kMealOptions, L"3"},   {kPulp, L"2"},
    {kIndex, L"2"},  {L"交易所组合", L"2"}, {L"SR409+SR501", L"2"}, {L"其他 a+b", L"2"},
};
// The lists are sorted, unlike the account's own order. The option product lists its series, not
// its contracts.
const CodeTable kProducts = {
    {kCopper, {L"cu2305", L"cu2309"}},
    {kMeal, {L"m2409", L"m2501"}},
    {kMealOptions, {L"m2409-C", L"m2409-P", L"m2501-C"}},
    {kPulp, {L"sp2409"}},
    {kIndex, {L"IF2409"}},
    {L"交易所组合", {L"SP m2409&m2501"}},
    {L"SR409+SR501", {L"SR409+SR501"}},
    {L"其他 a+b", {L"其他 a+b"}},
};
// The four option contracts by series. m2409-C-3100 comes before m2409-C-3000 in the account, so
// this order appears only after the sort.
const CodeTable kSeries = {
    {L"m2409-C", {L"m2409-C-3000", L"m2409-C-3100"}},
    {L"m2409-P", {L"m2409-P-3000"}},
    {L"m2501-C", {L"m2501-C-3200"}},
};

// A seeded row as the load writes it.
Json::Value SeededRow(const std::wstring& category, bool sides = true) {
    // Spelled out here on its own, so that a changed default in the load makes the comparison
    // fail. Pass false for sides when the key is a spread key such as sp.
    Json::Value row(Json::objectValue);
    row[L"变动量"] = 1;
    row[L"默认开仓手数"] = 1;
    row[L"默认平仓手数"] = 0;
    if (sides) {
        const Json::Value side = J(LR"({"止盈价位":0,"回落":0,"止损价位":0,"浮动":0})");
        row[L"买"] = side;
        row[L"卖"] = side;
    }
    row[L"合约类别"] = category;
    return row;
}

class AccountLoadTest : public ::testing::Test {
protected:
    AccountLoadTest() {
        // The contracts go in one by one in the order of Specs, which is the order the load is
        // expected to walk them in.
        account = platform.AddAccount(Json::Value(L"A1"));
        for (const ContractSpec& spec : Specs())
            platform.AddContract(*account, spec);
    }
    ~AccountLoadTest() override {
        // The message queue belongs to the thread and outlives the fixture. The window goes first,
        // then the queue is emptied, or a quit request left by one test would meet the pump of the
        // next.
        if (window != nullptr)
            Port::DestroyWindow(window);
        MSG msg;
        while (Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void Load() { service.LoadAccountContracts(Json::Value(L"A1")); }
    // Reads the stored document itself, so the result holds even when the settings service was
    // removed or replaced. It is null while the section does not exist.
    Json::Value Settings() { return platform.settings->Document()[L"Tables"][kTable]; }
    // The tests compare this number before and after KeyToContract: unchanged means that the cache
    // answered, one more means that the account was asked.
    std::uint64_t ContractInfoQueries() { return platform.accounts->Counts().Queries(L"ContractInfo"); }

    // A window of the test thread whose own messages (WM_USER and above) run `handler`.
    void MakeWindow(std::function<void(UINT)> handler) {
        // The handler is captured by value because the window outlives this call. Messages below
        // WM_USER, such as those of creating and destroying the window, do not reach it.
        window = Port::CreateHeadlessWindow([handler](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message >= WM_USER)
                handler(message);
            return 0;
        });
    }

    // Has to be declared before service, which is bound to an object of the platform during
    // construction.
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    Handle<Host::EntityAccount> account;
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
    HWND window = nullptr;
};

TEST_F(AccountLoadTest, BuildsTheExactTables) {
    Load();
    EXPECT_EQ(service.GetProductTypeTable(record), kTypes);
    EXPECT_EQ(service.GetProductTable(record), kProducts);
    EXPECT_EQ(service.GetOptionSeriesTable(record), kSeries);
    // The texts pad the code to four characters, so m has three blanks here against five in kMeal.
    // Kind 1 is the futures text, kind 0 the option text under the option's own product code.
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 1, L"m"), L"m" + Blanks(3) + L"豆粕");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 0, L"m_o"), L"m" + Blanks(3) + L"豆粕期权");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 1, L"cu"), L"");  // SHFE is no DCE product
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 0, L"m"), L"");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A2"), 1, L"m"), L"");

    // Every contract by its code in any letter case, the unnamed one included.
    for (const ContractSpec& spec : Specs()) {
        const Json::Value expected = ContractTestPlatform::Record(spec);
        EXPECT_EQ(service.GetCachedContract(record, spec.code), expected) << Utility::WideToUtf8(spec.code);
        EXPECT_EQ(service.GetCachedContract(record, Utility::ToUpperAscii(spec.code)), expected);
    }
    // Neither the stored spelling nor all upper case: the code is folded to upper case both on
    // entry and on lookup.
    EXPECT_EQ(service.GetCachedContract(record, L"Cu2305"), ContractTestPlatform::Record(Specs()[1]));
    EXPECT_EQ(service.GetCachedContract(record, L"zn2401"), Json::Value());
    EXPECT_EQ(service.GetCachedContract(J(LR"({"EAccountID":"A2"})"), L"cu2305"), Json::Value());
    // One check before the contract list is fetched, one after it and one for each contract: 14
    // contracts make 16.
    EXPECT_EQ(platform.universal->IsExitingCount(), Specs().size() + 2);
}

TEST_F(AccountLoadTest, SeedsMissingRowsAndKeepsTheUsersValues) {
    Json::Value table(Json::objectValue);
    // The load looks for cu, then for CU, and finds this row on the second try; m is found on the
    // first. zz belongs to no product and has to come through the rewrite of the whole table
    // unchanged.
    table[L"CU"] = J(LR"({"变动量":5,"合约类别":"old","买":{"止盈价位":3}})");
    table[L"m"] = J(LR"({"变动量":2,"默认开仓手数":4,"合约类别":"old"})");
    table[L"zz"] = J(LR"({"变动量":9})");
    platform.settings->WriteSection(kTable, table);

    Load();
    Json::Value expected(Json::objectValue);
    // Existing rows keep everything but their category, under the letter case they were found in.
    expected[L"CU"] = J(LR"({"变动量":5,"合约类别":"沪铜","买":{"止盈价位":3}})");
    expected[L"m"] = J(LR"({"变动量":2,"默认开仓手数":4,"合约类别":"豆粕"})");
    expected[L"zz"] = J(LR"({"变动量":9})");
    // An option row has the same text as key and category.
    expected[L"m期权"] = SeededRow(L"m期权");
    expected[L"IF"] = SeededRow(L"股指");
    expected[L"sp"] = SeededRow(L"纸浆", false);  // spread keys get no sides, in any letter case
    expected[L"交易所组合"] = SeededRow(L"交易所组合");
    expected[L"SR409+SR501"] = SeededRow(L"SR409+SR501");
    // The comparison is exact, so it also shows that 其他 a+b got no row and that no second row cu
    // was added beside CU.
    EXPECT_EQ(Settings(), expected);
}

TEST_F(AccountLoadTest, WritesNothingWhenNoRowIsLeft) {
    Handle<Host::EntityAccount> withoutContracts = platform.AddAccount(Json::Value(L"A2"));
    // A2 exists but has no contracts, and the second account does not exist at all. Both loads end
    // up with no rows, and the section must then stay absent instead of becoming an empty object.
    service.LoadAccountContracts(Json::Value(L"A2"));
    service.LoadAccountContracts(Json::Value(L"unknown"));
    EXPECT_TRUE(Settings().isNull());
    EXPECT_TRUE(service.GetProductTable(J(LR"({"EAccountID":"unknown"})")).empty());
}

TEST_F(AccountLoadTest, EmptiesTheAccountsCachesAndTheMainContracts) {
    Handle<Host::EntityAccount> other = platform.AddAccount(Json::Value(L"A2"));
    platform.AddContract(*other, Specs()[0]);
    platform.quotes->SetStockInfo(Key(2000, L"cu888"), StockInfo{L"沪铜主力", 1});
    platform.quotes->SetMainContract(Key(2000, L"cu888"), Key(2000, L"cu2309"));
    const Json::Value otherRecord = J(LR"({"EAccountID":"A2"})");
    // Fills the cache of A1, the cache of A2 and the main contract mapping, so that the calls
    // after the load show which of them were emptied.
    service.KeyToContract(record, Key(2000, L"cu2309"));
    service.KeyToContract(otherRecord, Key(2000, L"cu2309"));
    service.ResolveMainContract(Key(2000, L"cu888"));

    Load();
    // Both numbers are taken after the load, because its own queries must not count.
    const std::uint64_t queries = ContractInfoQueries();
    const std::uint64_t mappings = platform.quotes->GetCounts().queryStockMapping;
    service.KeyToContract(record, Key(2000, L"cu2309"));
    service.KeyToContract(otherRecord, Key(2000, L"cu2309"));
    service.ResolveMainContract(Key(2000, L"cu888"));
    EXPECT_EQ(ContractInfoQueries(), queries + 1);  // A1 only
    EXPECT_EQ(platform.quotes->GetCounts().queryStockMapping, mappings + 1);
}

// Each check of the shutdown, on a platform of its own: the first load is complete, the second stops at
// the check.
TEST(AccountLoadShutdownTest, ShutdownAtEachCheckEndsTheLoadThere) {
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
    const std::size_t contracts = Specs().size();
    // The checks are numbered as the load makes them: 1 before the contract list, 2 after it, and
    // from 3 on one per contract, up to 16 for 14 contracts.
    for (std::size_t check = 1; check <= contracts + 2; ++check) {
        SCOPED_TRACE(check);
        ContractTestPlatform platform;
        Handle<Host::EntityAccount> account = platform.AddAccount(Json::Value(L"A1"));
        for (const ContractSpec& spec : Specs())
            platform.AddContract(*account, spec);
        QXTContractInterface& service = *platform.service;
        service.LoadAccountContracts(Json::Value(L"A1"));
        // Puts an entry in the cache. The stopped load must not reach the reset, so the same call
        // further down has to be answered without a query.
        service.KeyToContract(record, Key(2000, L"cu2309"));
        // The rows of the first load are cleared away, so any write by the second one would show.
        platform.settings->WriteSection(kTable, J(L"{}"));
        platform.accounts->ResetCounts();

        platform.universal->ExitAtCall(check);
        service.LoadAccountContracts(Json::Value(L"A1"));
        // The first load made 16 checks, and the second makes no more after the one that reports
        // the exit: for check 5 the count is 21.
        EXPECT_EQ(platform.universal->IsExitingCount(), contracts + 2 + check);
        // No rows written, the caches untouched.
        EXPECT_EQ(platform.settings->Document()[L"Tables"][kTable], J(L"{}"));
        service.KeyToContract(record, Key(2000, L"cu2309"));
        EXPECT_EQ(platform.accounts->Counts().Queries(L"ContractInfo"), 0u);
        // At the first check the load ends before it asks for the contracts.
        EXPECT_EQ(platform.accounts->Counts().getContracts, check >= 2 ? 1u : 0u);
        if (check <= 2) {
            // Before the contract list was used: only the code table is gone.
            EXPECT_TRUE(service.GetCachedContract(record, L"cu2309").isNull());
            EXPECT_EQ(service.GetProductTable(record), kProducts);
            continue;
        }
        // The contracts before the check are in the tables, in the account's order (not sorted).
        const std::size_t done = check - 3;
        for (std::size_t i = 0; i < contracts; ++i)
            EXPECT_EQ(service.GetCachedContract(record, Specs()[i].code).isNull(), i >= done) << i;
        const CodeTable products = service.GetProductTable(record);
        // The old product table is already dropped once the second check has passed, so stopping
        // at the first contract leaves nothing.
        if (done == 0) {
            EXPECT_TRUE(products.empty());
        }
        // The sort comes after the walk over the contracts, so a stopped load keeps cu2309 before
        // cu2305.
        if (done == 2) {
            EXPECT_EQ(products, (CodeTable{{kCopper, {L"cu2309", L"cu2305"}}}));
        }
    }
}

TEST_F(AccountLoadTest, MissingServices) {
    Load();
    // Without the universal service nothing changes, not even the code table.
    platform.Remove(Interface::kUniversalServiceId);
    // A load that ran in spite of the missing service would bring cu2312 into the tables, so its
    // absence shows that nothing was rebuilt.
    platform.AddContract(*account, {L"SHFE", L"cu2312", 2000, L"沪铜2312", L"cu", Key(-1, L"")});
    Load();
    EXPECT_FALSE(service.GetCachedContract(record, L"cu2305").isNull());
    EXPECT_TRUE(service.GetCachedContract(record, L"cu2312").isNull());
    EXPECT_EQ(service.GetProductTable(record), kProducts);
}

TEST_F(AccountLoadTest, WithoutSettingsTheTablesAreBuiltAndTheCachesStillReset) {
    platform.Remove(Interface::kQXTConfigServiceId);
    // Fills the cache first; the extra query at the end then proves that the reset was reached
    // although no rows could be seeded.
    service.KeyToContract(record, Key(2000, L"cu2309"));
    Load();
    EXPECT_EQ(service.GetProductTable(record), kProducts);
    EXPECT_TRUE(Settings().isNull());
    const std::uint64_t queries = ContractInfoQueries();
    service.KeyToContract(record, Key(2000, L"cu2309"));
    EXPECT_EQ(ContractInfoQueries(), queries + 1);
}

TEST_F(AccountLoadTest, WithoutOptionsOrQuotesThereAreNoProductTexts) {
    // Taking away the options service alone also removes the kind 1 text, which needs quotes only:
    // the load builds the texts with both services or not at all.
    platform.Remove(Interface::kOptionsDataSvcId);
    Load();
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 1, L"m"), L"");
    EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 0, L"m_o"), L"");
    EXPECT_EQ(service.GetProductTable(record), kProducts);
}

TEST_F(AccountLoadTest, PumpDispatchesDropsAndLeavesTheQuitRequest) {
    std::vector<UINT> seen;
    MakeWindow([&](UINT message) { seen.push_back(message); });
    // The two messages that the pump drops stand between two that it dispatches, so the test also
    // shows that dropping does not end the loop.
    for (UINT message : {WM_USER + 1, WM_CLOSE, WM_DESTROY, WM_USER + 2})
        Port::PostMessageW(window, message, 0, 0);
    // Posted before WM_USER + 3, which is dispatched all the same: a quit request is handed out
    // only when no posted message is left.
    Port::PostQuitMessage(3);
    Port::PostMessageW(window, WM_USER + 3, 0, 0);

    EXPECT_EQ(QXTContractInterface::PumpWaitingMessages(), 1);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    // The window would be gone had WM_CLOSE been dispatched and handled in the default way, or had
    // the load's pump destroyed it.
    EXPECT_TRUE(Port::IsWindow(window));
    MSG msg;
    // The pump took the request out and posted a new one, so the code is 0 here and not the 3 from
    // above. The last peek shows that there is just one.
    ASSERT_TRUE(Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(AccountLoadTest, AWaitingQuitDoesNotStopTheLoad) {
    // Each pump of the load takes this request, posts it again and returns, so it passes through
    // once per contract and is still there at the end.
    Port::PostQuitMessage(0);
    Load();
    EXPECT_EQ(service.GetProductTable(record), kProducts);
    MSG msg;
    ASSERT_TRUE(Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(AccountLoadTest, WindowMessagesDuringTheLoadSeeTheTablesBeingRebuilt) {
    std::vector<std::size_t> typesSeen;
    // The handler calls the service while the load holds the lock. That works because it is the
    // same thread and the lock is recursive.
    MakeWindow([&](UINT) { typesSeen.push_back(service.GetProductTypeTable(record).size()); });
    for (int i = 0; i < 3; ++i)
        Port::PostMessageW(window, WM_USER, 0, 0);
    Load();
    // All three ran inside the first contract's pump, on this thread, with the lock held.
    EXPECT_EQ(typesSeen, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(service.GetProductTypeTable(record), kTypes);
}

// A universal service that posts a window message at one of its calls, so that the message pump of a
// running load dispatches it between two contracts.
class PostingUniversal final : public Host::HostService, public Interface::UniversalServiceI {
public:
    PostingUniversal(HWND window, int postAtCall)
        : Host::HostService(Interface::kUniversalServiceId), window_(window), postAt_(postAtCall) {}

    // Posting only queues the message; it runs at the next pump, not inside this call. The answer
    // is false throughout, so no load ends because of a shutdown. Calls of a nested load count as
    // well.
    bool IsExiting() override {
        if (++calls_ == postAt_)
            Port::PostMessageW(window_, WM_USER, 0, 0);
        return false;
    }

private:
    const HWND window_;
    const int postAt_;
    int calls_ = 0;
};

TEST_F(AccountLoadTest, ALoadThatReentersThroughThePumpAddsNoDuplicates) {
    int reloads = 0;
    MakeWindow([&](UINT) {
        ++reloads;
        Load();
    });
    // The message goes out after the fourth contract's check, so the outer load has done four contracts
    // when the inner one runs.
    Handle<PostingUniversal> universal{new PostingUniversal(window, 6)};
    platform.Replace(Interface::kUniversalServiceId, universal.get());
    Load();
    // The count goes on past 6 during the inner load, so no second message is posted and the
    // reload does not repeat.
    EXPECT_EQ(reloads, 1);
    // Had the outer load gone on, it would have entered the contracts from m2409-C-3100 onwards a
    // second time, and the lists would hold duplicates.
    EXPECT_EQ(service.GetProductTable(record), kProducts);
    EXPECT_EQ(service.GetOptionSeriesTable(record), kSeries);
    EXPECT_EQ(service.GetProductTypeTable(record), kTypes);
}

// Quote and options services that run `reenter` once, inside their n-th call (counting the calls of both),
// as a platform call that pumps messages or receives a send would.
class ReenteringServices final {
public:
    // The platform's own services are handed to the wrappers before Replace puts the wrappers in
    // their place. With at set to 0 nothing is ever re-entered and the object only counts, as the
    // first call is number 1.
    ReenteringServices(ContractTestPlatform& platform, int at, std::function<void()> reenter)
        : quotes_(new Quotes(*this, platform.quotes)),
          options_(new Options(*this, platform.options)),
          at_(at),
          reenter_(std::move(reenter)) {
        platform.Replace(Interface::kBaseQuoteDataSvcId, quotes_.get());
        platform.Replace(Interface::kOptionsDataSvcId, options_.get());
    }

    int Calls() const { return calls_; }
    bool Reentered() const { return reentered_; }

private:
    void Count() {
        // The number is stepped before the callback runs, so the calls of the nested load have
        // higher numbers and cannot start it again.
        if (++calls_ == at_) {
            reentered_ = true;
            reenter_();
        }
    }

    class Quotes final : public Host::HostService, public Interface::BaseQuoteDataSvcI {
    public:
        Quotes(ReenteringServices& owner, Handle<Host::BaseQuoteDataService> inner)
            : Host::HostService(Interface::kBaseQuoteDataSvcId), owner_(owner), inner_(std::move(inner)) {}
        void GetStockInfo(std::shared_ptr<StockInfo>& info, const ContractKey& key) override {
            // The real service answers first and the nested load runs after that. The outer load
            // thus gets a valid answer at a moment when its tables have already been replaced,
            // which is the case its checks must catch.
            inner_->GetStockInfo(info, key);
            owner_.Count();
        }
        void QueryStockMapping(std::shared_ptr<ContractKey>& actual, int marketId, const std::wstring& qxCode,
                               const Json::Value& params) override {
            inner_->QueryStockMapping(actual, marketId, qxCode, params);
            owner_.Count();
        }
        bool RequestData(const ContractKey& key, QuoteSnapshot* snapshot, int size) override {
            const bool filled = inner_->RequestData(key, snapshot, size);
            owner_.Count();
            return filled;
        }

    private:
        // Both wrappers count through the same owner, which puts the quote and the options calls
        // into one sequence.
        ReenteringServices& owner_;
        const Handle<Host::BaseQuoteDataService> inner_;
    };

    class Options final : public Host::HostService, public Interface::OptionsDataSvcI {
    public:
        Options(ReenteringServices& owner, Handle<Host::OptionsDataService> inner)
            : Host::HostService(Interface::kOptionsDataSvcId), owner_(owner), inner_(std::move(inner)) {}
        bool IsOptionMarket(int marketId) override {
            const bool answer = inner_->IsOptionMarket(marketId);
            owner_.Count();
            return answer;
        }
        void GetOptionInfo(std::shared_ptr<OptionInfo>& info, const ContractKey& key) override {
            // Same order as in Quotes: the answer is filled in before the nested load may run.
            inner_->GetOptionInfo(info, key);
            owner_.Count();
        }

    private:
        ReenteringServices& owner_;
        const Handle<Host::OptionsDataService> inner_;
    };

    const Handle<Quotes> quotes_;
    const Handle<Options> options_;
    const int at_;
    const std::function<void()> reenter_;
    int calls_ = 0;
    bool reentered_ = false;
};

// A load of the same account that runs inside any one quote or options call of a load (the product walk,
// the product texts) leaves the tables, texts and rows that a single load makes, and the outer load adds
// nothing after it. Under the address sanitizer this also shows that no part of the replaced tables is
// used afterwards.
TEST(AccountLoadReentryTest, ALoadReenteredInsideAnyQuoteOrOptionsCallEndsAsOneLoad) {
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
    // Run for each platform of the test, so the counting load and the re-entered ones start from
    // the same account and the call numbers match.
    auto makePlatform = [](ContractTestPlatform& platform) {
        Handle<Host::EntityAccount> account = platform.AddAccount(Json::Value(L"A1"));
        for (const ContractSpec& spec : Specs())
            platform.AddContract(*account, spec);
        return account;
    };
    // How many calls one plain load makes, and what it leaves.
    int calls = 0;
    Json::Value rows;
    {
        ContractTestPlatform platform;
        Handle<Host::EntityAccount> account = makePlatform(platform);
        // Position 0 is not reached by the count, so this load runs undisturbed and gives both the
        // number of calls and the rows to compare with.
        ReenteringServices counting(platform, 0, [] {});
        platform.service->LoadAccountContracts(Json::Value(L"A1"));
        calls = counting.Calls();
        rows = platform.settings->Document()[L"Tables"][kTable];
    }
    // With no calls the loop below would not run, and the test would pass without having tested
    // anything.
    ASSERT_GT(calls, 0);
    for (int at = 1; at <= calls; ++at) {
        SCOPED_TRACE(at);
        ContractTestPlatform platform;
        Handle<Host::EntityAccount> account = makePlatform(platform);
        QXTContractInterface& service = *platform.service;
        int reloads = 0;
        // A new platform for each position: the nested load starts inside call number at, and the
        // outer load then has to stop at its next Superseded check.
        ReenteringServices reentering(platform, at, [&] {
            ++reloads;
            service.LoadAccountContracts(Json::Value(L"A1"));
        });
        service.LoadAccountContracts(Json::Value(L"A1"));
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(service.GetProductTypeTable(record), kTypes);
        EXPECT_EQ(service.GetProductTable(record), kProducts);
        EXPECT_EQ(service.GetOptionSeriesTable(record), kSeries);
        EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 1, L"m"), L"m" + Blanks(3) + L"豆粕");
        EXPECT_EQ(service.LookupAccountText(Json::Value(L"A1"), 0, L"m_o"), L"m" + Blanks(3) + L"豆粕期权");
        for (const ContractSpec& spec : Specs())
            EXPECT_EQ(service.GetCachedContract(record, spec.code), ContractTestPlatform::Record(spec));
        // The rows are compared with those of the undisturbed load, so a second write by the outer
        // load with other content would show.
        EXPECT_EQ(platform.settings->Document()[L"Tables"][kTable], rows);
    }
}

// The table cannot be read though it has rows: writing back would lose them.
TEST_F(AccountLoadTest, ATableThatCannotBeReadIsNotWrittenBack) {
    platform.settings->WriteSection(kTable, J(LR"({"cu":{"变动量":7,"合约类别":"mine"}})"));
    // Wraps the real settings and fails the read alone, so HasItem still finds cu. The load then
    // knows of a row that it was not given and must not write.
    Handle<CountingConfig> unreadable =
        CountingConfig::Make(Handle<Interface::QXTConfigI>(platform.settings.get()));
    unreadable->Fail(L"ReadSection");
    platform.Replace(Interface::kQXTConfigServiceId, unreadable.get());
    Load();
    // Shows that the load did try to read; without this, zero writes could also mean that it ended
    // earlier.
    EXPECT_GT(unreadable->Calls(L"ReadSection"), 0u);
    EXPECT_EQ(unreadable->Calls(L"WriteSection"), 0u);
    EXPECT_EQ(Settings(), J(LR"({"cu":{"变动量":7,"合约类别":"mine"}})"));
    EXPECT_EQ(service.GetProductTable(record), kProducts);

    // A table of another kind is left alone as well.
    platform.settings->WriteSection(kTable, J(L"[1,2]"));
    platform.Replace(Interface::kQXTConfigServiceId, platform.settings.get());
    Load();
    EXPECT_EQ(Settings(), J(L"[1,2]"));
}

TEST_F(AccountLoadTest, HasSettingsRowLooksForLowerThenUpperCase) {
    // One row in lower, one in upper and one in mixed case. Al finds AL on the second try, while
    // Zn is looked up as zn and ZN, so neither spelling of the key finds the mixed row.
    platform.settings->WriteSection(kTable, J(LR"({"cu":{},"AL":{},"Zn":{}})"));
    Handle<Interface::QXTConfigI> config(platform.settings.get());
    struct Case {
        const wchar_t* key;
        bool found;
    } cases[] = {{.key = L"cu", .found = true},  {.key = L"CU", .found = true},
                 {.key = L"al", .found = true},  {.key = L"Al", .found = true},
                 {.key = L"zn", .found = false}, {.key = L"Zn", .found = false},
                 {.key = L"ni", .found = false}};
    for (const Case& c : cases)
        EXPECT_EQ(service.HasSettingsRow(c.key, config), c.found) << Utility::WideToUtf8(c.key);
    // A null service gives false and is not asked.
    EXPECT_FALSE(service.HasSettingsRow(L"cu", Handle<Interface::QXTConfigI>()));
}

}  // namespace
}  // namespace Olvex::Contract::testing
