// The look-through record, the option enquiry (what reaches the account object, when nothing is sent)
// and the order-type flags, row by row and with missing services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "contract/QXTContractInterface.h"
#include "engine/TerminalInfo.h"
#include "engine/testing/EngineTestPlatform.h"
#include "framework/kernel/ContractKey.h"
#include "host/services/QXTConfigService.h"
#include "host/services/QuoteServices.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/Window.h"

namespace Olvex::Engine::testing {
namespace {

// The user-behaviour service, keeping the codes it is given.
class RecordingBehaviour final : public Host::HostService, public Interface::UserBehaviorSvcI {
public:
    // Registers under the behaviour service's own id, so the engine's lookup through the kernel
    // getter reaches this object.
    RecordingBehaviour() : HostService(Interface::kUserBehaviorServiceId) {}
    void RecordBehavior(const std::wstring& code) override {
        std::lock_guard lock(mutex_);
        codes_.push_back(code);
    }
    // Returns a copy made under the lock, so a test can compare the list while later calls still
    // append to the original.
    std::vector<std::wstring> Codes() const {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    // Mutable because the const reader Codes has to lock it too.
    mutable std::mutex mutex_;
    std::vector<std::wstring> codes_;
};

// ---- Option enquiry ---------------------------------------------------------------------------------

class OptionEnquiryTest : public ::testing::Test {
protected:
    // Sets up the path on which an enquiry succeeds: an account that answers, the contract service
    // and the behaviour recorder. Tests then change one answer or remove one service.
    OptionEnquiryTest() {
        object = platform.accounts->Add(J(L"\"A1\""), 7, J(L"{\"67\": \"8\"}"));
        // The two records differ in both fields, so a request built from the second one would show
        // up as D0002 and S2.
        object->SetAnswer("QueryRecords", J(L"[{\"54\": \"DCE\", \"52\": \"D0001\", \"161\": \"S1\"}, "
                                            L"{\"52\": \"D0002\", \"161\": \"S2\"}]"));
        // A recognisable answer, which lets the tests tell a returned trade result from the null
        // of an early stop.
        object->SetAnswer("DoTradeAction", J(L"{\"5\": \"41\"}"));
        platform.Add(contracts);
        platform.Add(behaviour);
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
    }

    // Declared first, so it is built before the handles below and destroyed after them; the
    // constructor already needs it to create the account.
    EngineTestPlatform platform;
    Handle<RecordingAccount> object;
    Handle<QXTContractInterface> contracts{new QXTContractInterface};
    Handle<RecordingBehaviour> behaviour{new RecordingBehaviour};
    Handle<QXTEngineInterface> engine;
    // Carries only the id, so each call has to be resolved to the recording account through A1.
    const Json::Value account = J(L"{\"EAccountID\": \"A1\"}");
    const Json::Value option = J(L"{\"54\": \"DCE\", \"63\": \"m2501-C-3200\", \"55\": \"豆粕期权\"}");
};

// Follows one enquiry from the account query to the trade action and checks the arguments of both
// calls.
TEST_F(OptionEnquiryTest, SendsFunction6075WithTheEnquiryRequest) {
    EXPECT_EQ(engine->SendOptionEnquiry(account, option, 0), J(L"{\"5\": \"41\"}"));

    const std::vector<AccountCall> queries = object->CallsOf("QueryRecords");
    ASSERT_EQ(queries.size(), 1u);
    // The query holds the exchange alone. The contract code and the two record fields join the
    // same request only afterwards.
    EXPECT_EQ(queries[0].args[0], J(L"{\"54\": \"DCE\"}"));
    const std::vector<AccountCall> actions = object->CallsOf("DoTradeAction");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].args[0], Json::Value(6075));
    // The request travels as the second element of an array whose first element is null. Its 52
    // and 161 come from the first record, its 54 and 63 from the contract.
    EXPECT_EQ(actions[0].args[1],
              J(L"[null, {\"54\": \"DCE\", \"63\": \"m2501-C-3200\", \"52\": \"D0001\", \"161\": \"S1\"}]"));
    EXPECT_TRUE(actions[0].args[2].isNull());
    // Comparing the whole list also proves that the code was recorded exactly once.
    EXPECT_EQ(behaviour->Codes(), std::vector<std::wstring>{L"jy9"});
}

// Field 52 is present but a number, and field 161 is absent. Both become empty texts, and the
// enquiry is sent all the same.
TEST_F(OptionEnquiryTest, MissingTextsGoAsEmptyTexts) {
    object->SetAnswer("QueryRecords", J(L"[{\"52\": 5}]"));
    engine->SendOptionEnquiry(account, J(L"{\"54\": \"DCE\", \"63\": \"m2501-P-2800\"}"), 0);
    const std::vector<AccountCall> actions = object->CallsOf("DoTradeAction");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].args[1],
              J(L"[null, {\"54\": \"DCE\", \"63\": \"m2501-P-2800\", \"52\": \"\", \"161\": \"\"}]"));
}

// Each case stops at a different check, and the query count shows how far the call got before it
// stopped.
TEST_F(OptionEnquiryTest, NothingIsSentWithoutAnOptionAndItsRecords) {
    struct Case {
        const char* name;
        std::wstring contract;
        std::wstring records;
        // True where the contract passed the option test, so that the account was asked and its
        // answer was what ended the call.
        bool queried;
    };
    const std::vector<Case> cases = {
        {.name = "a futures contract",
         .contract = L"{\"54\": \"SHFE\", \"63\": \"rb2501\"}",
         .records = L"[{}]",
         .queried = false},
        {.name = "no contract", .contract = L"null", .records = L"[{}]", .queried = false},
        {.name = "no records",
         .contract = L"{\"54\": \"DCE\", \"63\": \"m2501-C-3200\"}",
         .records = L"[]",
         .queried = true},
        {.name = "records of another kind",
         .contract = L"{\"54\": \"DCE\", \"63\": \"m2501-C-3200\"}",
         .records = L"{\"52\": \"D0001\"}",
         .queried = true},
        {.name = "no answer",
         .contract = L"{\"54\": \"DCE\", \"63\": \"m2501-C-3200\"}",
         .records = L"null",
         .queried = true},
    };
    for (const Case& c : cases) {
        // The recorded calls pile up over the loop, so each case is measured against the count
        // before it: a queried case adds 1, the others 0.
        const std::size_t before = object->CallsOf("QueryRecords").size();
        object->SetAnswer("QueryRecords", J(c.records));
        // The null answer alone would not do, because it is the same for all the cases; the name
        // in the message tells them apart.
        EXPECT_TRUE(engine->SendOptionEnquiry(account, J(c.contract), 0).isNull()) << c.name;
        EXPECT_EQ(object->CallsOf("QueryRecords").size(), before + (c.queried ? 1 : 0)) << c.name;
    }
    // Checked once after the loop, which covers all five cases together: no trade action and no
    // behaviour code.
    EXPECT_TRUE(object->CallsOf("DoTradeAction").empty());
    EXPECT_TRUE(behaviour->Codes().empty());

    // Without the contract service an option cannot be recognised, so even the contract that
    // succeeds in the first test is turned away.
    platform.Remove(contracts);
    EXPECT_TRUE(engine->SendOptionEnquiry(account, option, 0).isNull());
    EXPECT_TRUE(object->CallsOf("DoTradeAction").empty());
}

// Runs three stages on one account: an unresolved key, a resolved key, and a resolvable key
// without the contract service.
TEST_F(OptionEnquiryTest, ByKeyResolvesTheContractFirst) {
    ContractKey key;
    key.MarketID = 3000;
    key.QXCode = L"m2501-C-3200";
    key.Market = 0;
    key.Serial = 0;

    // A key the account cannot resolve sends nothing.
    EXPECT_TRUE(engine->OptionEnquiryByKey(account, key, 0).isNull());
    EXPECT_TRUE(object->CallsOf("DoTradeAction").empty());

    // From here on the account answers the contract lookup, so the same key that failed above now
    // leads to an enquiry.
    object->SetAnswer("QueryContract", option);
    EXPECT_EQ(engine->OptionEnquiryByKey(account, key, 0), J(L"{\"5\": \"41\"}"));
    const std::vector<AccountCall> lookups = object->CallsOf("QueryContract");
    ASSERT_FALSE(lookups.empty());
    // The last lookup is taken because the failed attempt above may have left calls of its own in
    // the list.
    EXPECT_EQ(lookups.back().args[0], Json::Value(L"ContractInfo"));
    // The key goes to the account in its JSON form, under the member STKPTR of the second
    // argument.
    EXPECT_EQ(lookups.back().args[1][L"STKPTR"], key.ToJson());
    const std::vector<AccountCall> actions = object->CallsOf("DoTradeAction");
    ASSERT_EQ(actions.size(), 1u);
    // Index 1 is the request inside the argument array. Its code must be that of the resolved
    // contract.
    EXPECT_EQ(actions[0].args[1][1u][L"63"], Json::Value(L"m2501-C-3200"));

    platform.Remove(contracts);
    EXPECT_TRUE(engine->OptionEnquiryByKey(account, key, 0).isNull());
    // Still 1, the call from the middle stage: the last attempt added none.
    EXPECT_EQ(object->CallsOf("DoTradeAction").size(), 1u);
}

// An engine whose current account is what the test sets.
class CurrentAccountEngine final : public QXTEngineInterface {
public:
    // The service base is virtual, so the most derived class has to initialise it itself; the
    // initialiser in QXTEngineInterface is not used for this type.
    CurrentAccountEngine()
        : Kernel::ServiceInterface(Interface::kQXTEngineServiceId, Interface::kQXTEngineServiceVersion) {}
    // OptionEnquiryByKey reaches this through the virtual call when it is given a null account.
    Json::Value GetCurrentAccount() override { return current; }
    Json::Value current;
};

// The contract answer is in place from the start, so the only thing that changes between the two
// halves is the current account.
TEST_F(OptionEnquiryTest, ByKeyWithoutAnAccountAsksForTheCurrentOne) {
    // A separate engine is needed because the fixture's one does not let a test choose the current
    // account.
    Handle<CurrentAccountEngine> probe(new CurrentAccountEngine);
    ContractKey key;
    key.MarketID = 3000;
    key.QXCode = L"m2501-C-3200";
    key.Market = 0;
    key.Serial = 0;
    object->SetAnswer("QueryContract", option);
    // No current account: the key resolves for nobody.
    EXPECT_TRUE(probe->OptionEnquiryByKey(Json::Value(), key, 0).isNull());
    EXPECT_TRUE(object->CallsOf("DoTradeAction").empty());

    // Now the null argument is replaced by A1, and both the key lookup and the enquiry go to that
    // account.
    probe->current = account;
    EXPECT_EQ(probe->OptionEnquiryByKey(Json::Value(), key, 0), J(L"{\"5\": \"41\"}"));
    EXPECT_EQ(object->CallsOf("DoTradeAction").size(), 1u);
}

// ---- Order-type flags -------------------------------------------------------------------------------

constexpr int kOptionMarket = 7100;
// Not added to the options data, so the option market test answers false for it, in contrast to
// 7100.
constexpr int kFuturesMarket = 7000;

// Provides the three services the flags depend on: contract tests, option markets and settings.
// Tests remove them to see the fallbacks.
class OrderTypeFlagsTest : public ::testing::Test {
protected:
    OrderTypeFlagsTest() {
        // Only this market is known as an option market, which is what separates flags 6 and 7
        // from 2 and 3 in the CZCE rows.
        optionsData->AddOptionMarket(kOptionMarket);
        // The settings are read from a folder of the test platform. Exchange and code are both
        // given in each entry, and one contract of each kind is listed: DCE, TAS and ordinary
        // SHFE.
        settings = SettingsFrom(
            platform.folder, "settings",
            J(L"{\"Operation94Contracts\": [{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"m2501\"}, "
              L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"rb2501TAS\"}, "
              L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"cu2501\"}]}"));
        platform.Add(contracts);
        platform.Add(optionsData);
        platform.Add(settings);
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
    }

    // Comes before the settings handle because the settings are created in its folder.
    EngineTestPlatform platform;
    Handle<QXTContractInterface> contracts{new QXTContractInterface};
    Handle<Host::OptionsDataService> optionsData{new Host::OptionsDataService};
    // Left empty here and filled in the constructor body, since it is built from the platform
    // folder and a JSON text.
    Handle<Host::QXTConfigService> settings;
    Handle<QXTEngineInterface> engine;
};

// One row of the expected table. The name is also the key that ties a row to its counterpart in
// the test with missing services.
struct FlagCase {
    const char* name;
    std::wstring priceType;
    std::wstring contract;
    int marketId;
    int flags;
};

// Contracts: m2501 is flagged in the settings, m2505 is not; rb2501TAS and cu2501 are, au2506 is not.
const std::vector<FlagCase> kFlagCases = {
    {.name = "DCE combination, any price type",
     .priceType = L"2",
     .contract = L"{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"SP m2409&m2501\"}",
     .marketId = kFuturesMarket,
     .flags = 1},
    {.name = "DCE combination, market price",
     .priceType = L"6",
     .contract = L"{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"SP m2409&m2501\"}",
     .marketId = kFuturesMarket,
     .flags = 1},
    {.name = "GFEX combination",
     .priceType = L"",
     .contract = L"{\"ExchangeCode\": \"GFEX\", \"ContractCode\": \"SP si2409&si2501\"}",
     .marketId = kFuturesMarket,
     .flags = 1},
    {.name = "price types 7 to 9 and a to c",
     .priceType = L"a",
     .contract = L"{\"ExchangeCode\": \"CZCE\", \"ContractCode\": \"SR501\"}",
     .marketId = kOptionMarket,
     .flags = 1},
    {.name = "price type 9 on SHFE",
     .priceType = L"9x",
     .contract = L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"cu2501\"}",
     .marketId = kFuturesMarket,
     .flags = 1},
    {.name = "CZCE futures market, market price",
     .priceType = L"6",
     .contract = L"{\"ExchangeCode\": \"CZCE\", \"ContractCode\": \"SR501\"}",
     .marketId = kFuturesMarket,
     .flags = 2},
    {.name = "CZCE futures market, empty price type",
     .priceType = L"",
     .contract = L"{\"ExchangeCode\": \"CZCE\", \"ContractCode\": \"SR501\"}",
     .marketId = kFuturesMarket,
     .flags = 3},
    {.name = "CZCE combination is no DCE or GFEX one",
     .priceType = L"1",
     .contract = L"{\"ExchangeCode\": \"CZCE\", \"ContractCode\": \"SPD SR501&SR505\"}",
     .marketId = kFuturesMarket,
     .flags = 3},
    {.name = "CZCE option market, market price",
     .priceType = L"o",
     .contract = L"{\"ExchangeCode\": \"CZCE\", \"ContractCode\": \"SR501C6000\"}",
     .marketId = kOptionMarket,
     .flags = 6},
    {.name = "CZCE option market, other price type",
     .priceType = L"4",
     .contract = L"{\"ExchangeCode\": \"CZCE\", \"ContractCode\": \"SR501C6000\"}",
     .marketId = kOptionMarket,
     .flags = 7},
    {.name = "DCE, market price",
     .priceType = L"w",
     .contract = L"{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"m2501\"}",
     .marketId = kFuturesMarket,
     .flags = 7},
    {.name = "DCE, other price type, flagged",
     .priceType = L"1",
     .contract = L"{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"m2501\"}",
     .marketId = kFuturesMarket,
     .flags = 15},
    {.name = "DCE, other price type, not flagged",
     .priceType = L"1",
     .contract = L"{\"ExchangeCode\": \"DCE\", \"ContractCode\": \"m2505\"}",
     .marketId = kFuturesMarket,
     .flags = 7},
    {.name = "SHFE TAS contract, flagged",
     .priceType = L"1",
     .contract = L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"rb2501TAS\"}",
     .marketId = kFuturesMarket,
     .flags = 9},
    {.name = "SHFE contract, flagged",
     .priceType = L"1",
     .contract = L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"cu2501\"}",
     .marketId = kFuturesMarket,
     .flags = 15},
    {.name = "SHFE contract, not flagged",
     .priceType = L"6",
     .contract = L"{\"ExchangeCode\": \"SHFE\", \"ContractCode\": \"au2506\"}",
     .marketId = kFuturesMarket,
     .flags = 7},
    // The settings know the contract in either form.
    {.name = "TAS is looked for in the named code only",
     .priceType = L"1",
     .contract = L"{\"54\": \"SHFE\", \"63\": \"rb2501TAS\"}",
     .marketId = kFuturesMarket,
     .flags = 15},
};

// The expected numbers are sums of the flag bits: 6 is 2 | 4, 9 is 1 | 8 and 15 is all four.
TEST_F(OrderTypeFlagsTest, EveryRow) {
    for (const FlagCase& c : kFlagCases)
        EXPECT_EQ(engine->GetOrderTypeFlags(c.priceType, J(c.contract), c.marketId), c.flags) << c.name;
}

// Uses the same inputs as the full table and removes services in two steps, so each column shows
// what the remaining ones still decide.
TEST_F(OrderTypeFlagsTest, MissingServicesCountAsFalse) {
    // What each row gives with the options data and the settings gone (and then the contract service).
    struct Case {
        const char* name;
        // Losing the options data turns the CZCE option rows from 6 and 7 into 2 and 3. Losing the
        // settings takes away 8, so 15 becomes 7 and the TAS row goes from 9 to 1.
        int withoutOptionsAndSettings;
        // With no contract service no exchange or combination is recognised, so rows end at 7. The
        // exceptions are the price types that give 1 by themselves and the TAS code, which is read
        // from the contract text.
        int withoutAny;
    };
    // Has to keep the order of kFlagCases, since the loops below pair the two tables by index.
    const std::vector<Case> cases = {
        {.name = "DCE combination, any price type", .withoutOptionsAndSettings = 1, .withoutAny = 7},
        {.name = "DCE combination, market price", .withoutOptionsAndSettings = 1, .withoutAny = 7},
        {.name = "GFEX combination", .withoutOptionsAndSettings = 1, .withoutAny = 7},
        {.name = "price types 7 to 9 and a to c", .withoutOptionsAndSettings = 1, .withoutAny = 1},
        {.name = "price type 9 on SHFE", .withoutOptionsAndSettings = 1, .withoutAny = 1},
        {.name = "CZCE futures market, market price", .withoutOptionsAndSettings = 2, .withoutAny = 7},
        {.name = "CZCE futures market, empty price type", .withoutOptionsAndSettings = 3, .withoutAny = 7},
        {.name = "CZCE combination is no DCE or GFEX one", .withoutOptionsAndSettings = 3, .withoutAny = 7},
        {.name = "CZCE option market, market price", .withoutOptionsAndSettings = 2, .withoutAny = 7},
        {.name = "CZCE option market, other price type", .withoutOptionsAndSettings = 3, .withoutAny = 7},
        {.name = "DCE, market price", .withoutOptionsAndSettings = 7, .withoutAny = 7},
        {.name = "DCE, other price type, flagged", .withoutOptionsAndSettings = 7, .withoutAny = 7},
        {.name = "DCE, other price type, not flagged", .withoutOptionsAndSettings = 7, .withoutAny = 7},
        {.name = "SHFE TAS contract, flagged", .withoutOptionsAndSettings = 1, .withoutAny = 1},
        {.name = "SHFE contract, flagged", .withoutOptionsAndSettings = 7, .withoutAny = 7},
        {.name = "SHFE contract, not flagged", .withoutOptionsAndSettings = 7, .withoutAny = 7},
        {.name = "TAS is looked for in the named code only", .withoutOptionsAndSettings = 7, .withoutAny = 7},
    };
    // Stops before the loops if a row was added to only one table, as indexing would then pair
    // wrongly or run past the end.
    ASSERT_EQ(cases.size(), kFlagCases.size());
    // The services are removed while the engine lives on. It looks them up on each call, so the
    // same engine sees the change.
    platform.Remove(optionsData);
    platform.Remove(settings);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FlagCase& row = kFlagCases[i];
        // Catches two tables of equal length but different order, where an expected value would be
        // held against the wrong input.
        ASSERT_STREQ(cases[i].name, row.name);
        EXPECT_EQ(engine->GetOrderTypeFlags(row.priceType, J(row.contract), row.marketId),
                  cases[i].withoutOptionsAndSettings)
            << row.name;
    }
    // The second step builds on the first: options data and settings stay removed, so now none of
    // the three services is left.
    platform.Remove(contracts);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FlagCase& row = kFlagCases[i];
        EXPECT_EQ(engine->GetOrderTypeFlags(row.priceType, J(row.contract), row.marketId),
                  cases[i].withoutAny)
            << row.name;
    }
}

// ---- Look-through record ----------------------------------------------------------------------------

class LookThroughTest : public ::testing::Test {
protected:
    // Creates two accounts that differ in how they answer: L1 has a record to give, L2 is never
    // given one and so refuses.
    LookThroughTest() {
        seated = platform.hostAccounts->CreateAccount(
            J(L"{\"EAccountID\": \"L1\", \"67\": \"8\", \"249\": \"9999\", \"879\": \"S0001\"}"), 1);
        // Field 71 starts as "old" so that a test can see whether the terminal information has
        // replaced it.
        seated->SetLookThroughInfo(J(L"{\"SeatNumber\": \"S0001\", \"71\": \"old\"}"));
        // Its seat is stored under SeatNumber instead of 879, the second of the two names the
        // engine reads.
        silent = platform.hostAccounts->CreateAccount(
            J(L"{\"EAccountID\": \"L2\", \"67\": \"0\", \"249\": \"6001\", \"SeatNumber\": \"S0002\"}"), 2);
        // Created but not registered. A test that wants the terminal information added has to put
        // it on the platform first.
        engine = Handle<QXTEngineInterface>(new QXTEngineInterface);
    }

    // Asks the platform for the host's account service, which owns real account objects, in place
    // of the recording accounts used above.
    EngineTestPlatform platform{ServiceSet{.hostAccounts = true}};
    Handle<Host::EntityAccount> seated;
    Handle<Host::EntityAccount> silent;
    Handle<QXTEngineInterface> engine;
};

// Covers both lookup routes and their misses. Each miss must answer false and leave the output
// alone.
TEST_F(LookThroughTest, FindsTheAccountByIdOrByItsTexts) {
    struct Case {
        const char* name;
        std::wstring account;
        bool found;
    };
    // The second case has a category that does not fit L1 and is still found, which shows that the
    // id overrides the texts. The fourth has an empty 879, so SeatNumber takes over.
    const std::vector<Case> cases = {
        {.name = "by id", .account = L"{\"EAccountID\": \"L1\"}", .found = true},
        {.name = "by id, texts ignored",
         .account = L"{\"EAccountID\": \"L1\", \"67\": \"0\"}",
         .found = true},
        {.name = "by texts",
         .account = L"{\"67\": \"8\", \"249\": \"9999\", \"879\": \"S0001\"}",
         .found = true},
        {.name = "by texts with the seat number",
         .account = L"{\"67\": \"8\", \"249\": \"9999\", \"879\": \"\", \"SeatNumber\": \"S0001\"}",
         .found = true},
        {.name = "texts that match none",
         .account = L"{\"67\": \"8\", \"249\": \"1\", \"879\": \"S0001\"}",
         .found = false},
        {.name = "unknown id", .account = L"{\"EAccountID\": \"L9\"}", .found = false},
        {.name = "no record", .account = L"null", .found = false},
    };
    for (const Case& c : cases) {
        // Starts from a marker that no record could equal, so an output written on failure would
        // be noticed.
        Json::Value out = J(L"\"untouched\"");
        EXPECT_EQ(engine->CollectLookThroughInfo(J(c.account), out, nullptr), c.found) << c.name;
        // The engine is not registered, so the record is the account's own.
        EXPECT_EQ(out, c.found ? J(L"{\"SeatNumber\": \"S0001\", \"71\": \"old\"}") : J(L"\"untouched\""))
            << c.name;
    }
}

// The counterpart of the case above without a registered engine: the account's record is kept and
// the terminal fields are laid over it.
TEST_F(LookThroughTest, ARegisteredEngineCompletesTheRecord) {
    // Registration is what makes the kernel getter return an engine; calling the method on the
    // object is not enough.
    platform.Add(engine);
    Json::Value out;
    ASSERT_TRUE(engine->CollectLookThroughInfo(J(L"{\"EAccountID\": \"L1\"}"), out, nullptr));
    // The seat number is not among the fields replaced, so it still comes from the account.
    EXPECT_EQ(out[L"SeatNumber"], Json::Value(L"S0001"));
    // The stored "old" must be gone, which proves that the terminal information is written after
    // the account's record was read.
    EXPECT_EQ(out[L"71"], Json::Value(GetLocalIP()));
    EXPECT_EQ(out[L"445"], Json::Value(L"Olvex7"));
    EXPECT_EQ(out[L"255"], Json::Value(L"1"));
    platform.Remove(engine);
}

// Takes two different exits: L2 is found but has no record, and then the account service itself is
// missing.
TEST_F(LookThroughTest, FailuresAnswerFalse) {
    Json::Value out = J(L"{\"kept\": 1}");
    EXPECT_FALSE(engine->CollectLookThroughInfo(J(L"{\"EAccountID\": \"L2\"}"), out, nullptr));
    EXPECT_EQ(out, J(L"{\"kept\": 1}"));
    // L1 would succeed with the service in place, so the failure that follows can only come from
    // its absence.
    platform.Remove(platform.hostAccounts);
    EXPECT_FALSE(engine->CollectLookThroughInfo(J(L"{\"EAccountID\": \"L1\"}"), out, nullptr));
    EXPECT_EQ(out, J(L"{\"kept\": 1}"));
}

// A caller with a window is told of a refused record in a box; one without a window only by the answer.
TEST_F(LookThroughTest, ARefusedRecordIsShownInABoxToACallerWithAWindow) {
    std::vector<MsgBoxRequest> boxes;
    // The presenter stands in for the real box: it stores the request and answers at once, so the
    // test does not wait for a user.
    QXUI_SetMsgBoxPresenter([&](const MsgBoxRequest& box) {
        boxes.push_back(box);
        return IDOK;
    });
    // A headless window gives a non-null handle, which is all the engine checks before it shows a
    // box.
    const HWND window = Port::CreateHeadlessWindow(nullptr);
    Json::Value out;
    // Same account and same refusal as the next call; only the window differs, so the box depends
    // on it alone.
    EXPECT_FALSE(engine->CollectLookThroughInfo(J(L"{\"EAccountID\": \"L2\"}"), out, nullptr));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(engine->CollectLookThroughInfo(J(L"{\"EAccountID\": \"L2\"}"), out, window));
    ASSERT_EQ(boxes.size(), 1u);
    // The box must belong to the caller's window, and the three checks after this one pin its
    // text, caption and icon.
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[0].text, L"穿透式信息获取失败！");
    EXPECT_EQ(boxes[0].caption, L"错误");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_ICONINFORMATION));
    // No box for an account that does not exist: nothing was refused.
    EXPECT_FALSE(engine->CollectLookThroughInfo(J(L"{\"EAccountID\": \"nobody\"}"), out, window));
    // The count stays at 1 because an unknown account ends the call before any record is asked
    // for.
    EXPECT_EQ(boxes.size(), 1u);
    // The presenter holds a reference to the local list of boxes, so it has to be taken out before
    // that list goes away.
    QXUI_SetMsgBoxPresenter(nullptr);
    Port::DestroyWindow(window);
}

}  // namespace
}  // namespace Olvex::Engine::testing
