// Tests of the exchange and kind classification: one table of codes over every kind test and the
// category, the exchange tests with their member preference, free-text search and the option markets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

// Runs the classification service over tables whose rows pair a contract, code or text with the
// expected answers, so that tests which read different members of one contract are compared side
// by side. The fixture holds the platform's service and a subclass with replaced code tests;
// categories are asked of both, which holds the virtual-call path to the same answers as the
// service. Contracts come from two builders, one for each naming form, or from JSON text where a
// row needs mixed or odd members. Row texts are turned into UTF-8 so that a failure names its row.
// The market test changes one configuration step by step, so its order matters.
std::string Narrow(const std::wstring& text) {
    return Utility::WideToUtf8(text);
}

// Replaced code tests that ask the service about another contract before they look at their own code.
class AskingAgain : public QXTContractInterface {
public:
    // ServiceInterface is no direct base of this class, so it must be a virtual one, and C++
    // leaves its construction to the most derived class. That is why the service id and version
    // are passed here and not through QXTContractInterface.
    AskingAgain()
        : Kernel::ServiceInterface(Interface::kQXTContractServiceId, Interface::kQXTContractServiceVersion) {}

    // The outer call finds depth 0, raises it to 1 and asks about the other contract. That
    // question comes back into this override at depth 1, skips the asking and leaves depth at 1
    // again; the outer call then brings it back to 0. Without the counter the two would call each
    // other without end.
    bool IsComboCode(const std::wstring& code) override {
        // The increment happens whether or not the condition holds, which is why the decrement
        // below stands outside the if.
        if (depth++ == 0)
            innerCombo = IsComboContract(J(LR"({"63":"SP m2409&m2501"})"));
        --depth;
        // The own code is judged last, after the inner question. Had that question overwritten the
        // text behind this reference, "m2409" would now read "SP m2409&m2501" and pass as a
        // combination.
        return QXTContractInterface::IsComboCode(code);
    }
    // The same scheme for options: the inner code is a call option, so a futures code replaced by
    // it would wrongly pass. Both overrides can share the counter because an inner question comes
    // back to the same kind of test and depth is 0 again afterwards.
    bool IsOptionCode(const std::wstring& code) override {
        if (depth++ == 0)
            innerOption = IsOptionContract(J(LR"({"ContractCode":"m2409-C-3000"})"));
        --depth;
        return QXTContractInterface::IsOptionCode(code);
    }

    // How many replaced code tests are running inside one another; 0 between outer calls, 2 at the
    // deepest.
    int depth = 0;
    // The last answer about the inner combination. A test clears it first and then expects true,
    // which shows that the nested question really ran and was answered from its own code.
    bool innerCombo = false;
    bool innerOption = false;
};

// GoogleTest builds a new fixture object for each test, so the platform, the nesting counter and
// the answers kept in the subclass are constructed anew and do not carry over from one test to the
// next.
class ClassificationTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the platform has to stand
    // above the reference that is bound to its service. It is also destroyed last, after the
    // subclass handle is released.
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    // A subclass, which goes through the virtual calls.
    Handle<AskingAgain> asking{new AskingAgain};

    // The form that the single-exchange tests understand. Both parameters are plain texts,
    // exchange first, so swapped arguments would compile and merely give wrong answers.
    static Json::Value Named(const std::wstring& exchange, const std::wstring& code) {
        Json::Value contract(Json::objectValue);
        contract[L"ExchangeCode"] = exchange;
        contract[L"ContractCode"] = code;
        return contract;
    }
    // The same contract under the numeric ids. The single-exchange tests see no exchange in it,
    // while the SHFE-or-INE and four-exchange tests fall back to "54".
    static Json::Value Numeric(const std::wstring& exchange, const std::wstring& code) {
        Json::Value contract(Json::objectValue);
        contract[L"54"] = exchange;
        contract[L"63"] = code;
        return contract;
    }
};

// The contracts here carry only the named members, so the combination test and the kind tests read
// the same code and a row depends on nothing but the code and its exchange. Rows where the two
// forms disagree have a test of their own.
TEST_F(ClassificationTest, CodeTable) {
    struct Row {
        const wchar_t* code;
        const wchar_t* exchange;
        // These answers belong to the code alone. IF2306 on SSE is still a futures contract; only
        // its category falls to '0'. In the option rows exactly one of call and put is true, and
        // the combination rows are neither futures nor options.
        bool futures, option, call, put, combo;
        // The option code up to and including its type letter, without the strike: "m2305-C-3000"
        // gives "m2305-C" and "SR305C5000" gives "SR305C". It can be filled where option is false:
        // "SP m2409-C&m2501" is no option as a whole, yet the series "m2409-C" is found inside it.
        const wchar_t* series;
        // '0' covers two cases: an exchange without a category, as for IF2306 on SSE, and a known
        // exchange with a code of no kind, as for cu23 on SHFE.
        wchar_t category;  // of the named form on that exchange
    } rows[] = {
        // Futures of the six exchanges; CZCE years have three digits.
        {.code = L"cu2305",
         .exchange = L"SHFE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'1'},
        {.code = L"sc2410",
         .exchange = L"INE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'9'},
        {.code = L"m2409",
         .exchange = L"DCE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'3'},
        {.code = L"SR305",
         .exchange = L"CZCE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'5'},
        {.code = L"ZC2305a",
         .exchange = L"CZCE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'5'},
        {.code = L"IF2306",
         .exchange = L"CFFEX",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'7'},
        {.code = L"si2409",
         .exchange = L"GFEX",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'd'},
        {.code = L"IF2306",
         .exchange = L"SSE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'0'},
        // Not codes of any kind: too few digits, four letters, no letters, nothing.
        {.code = L"cu23",
         .exchange = L"SHFE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'0'},
        {.code = L"abcd2305",
         .exchange = L"DCE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'0'},
        {.code = L"2305",
         .exchange = L"DCE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'0'},
        {.code = L"",
         .exchange = L"SHFE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'0'},
        // Options, with and without "-MS-", dashes and decimal strikes.
        {.code = L"m2305-C-3000",
         .exchange = L"DCE",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"m2305-C",
         .category = L'4'},
        {.code = L"m2305-P-3000",
         .exchange = L"DCE",
         .futures = false,
         .option = true,
         .call = false,
         .put = true,
         .combo = false,
         .series = L"m2305-P",
         .category = L'4'},
        {.code = L"m2305-MS-C-3000",
         .exchange = L"DCE",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"m2305-MS-C",
         .category = L'4'},
        {.code = L"SR305C5000",
         .exchange = L"CZCE",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"SR305C",
         .category = L'6'},
        {.code = L"TA409P5800",
         .exchange = L"CZCE",
         .futures = false,
         .option = true,
         .call = false,
         .put = true,
         .combo = false,
         .series = L"TA409P",
         .category = L'6'},
        {.code = L"IO2306-C-4000",
         .exchange = L"CFFEX",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"IO2306-C",
         .category = L'8'},
        {.code = L"cu2305C72000",
         .exchange = L"SHFE",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"cu2305C",
         .category = L'2'},
        {.code = L"sc2410P550",
         .exchange = L"INE",
         .futures = false,
         .option = true,
         .call = false,
         .put = true,
         .combo = false,
         .series = L"sc2410P",
         .category = L'c'},
        {.code = L"si2409-C-10000",
         .exchange = L"GFEX",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"si2409-C",
         .category = L'e'},
        {.code = L"cu2305C3.5",
         .exchange = L"SHFE",
         .futures = false,
         .option = true,
         .call = true,
         .put = false,
         .combo = false,
         .series = L"cu2305C",
         .category = L'2'},
        // A comma is no option type.
        {.code = L"cu2305,3000",
         .exchange = L"SHFE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'0'},
        // Combinations: searched anywhere in the code; 'f' whatever the exchange.
        {.code = L"SP a2305&a2309",
         .exchange = L"DCE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = true,
         .series = L"",
         .category = L'f'},
        {.code = L"a2305&a2309",
         .exchange = L"SSE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = true,
         .series = L"",
         .category = L'f'},
        {.code = L"SPD SR409&SR501",
         .exchange = L"CZCE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = true,
         .series = L"",
         .category = L'f'},
        {.code = L"SP m2409-C&m2501",
         .exchange = L"DCE",
         .futures = false,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"m2409-C",
         .category = L'0'},
        {.code = L"a2305",
         .exchange = L"DCE",
         .futures = true,
         .option = false,
         .call = false,
         .put = false,
         .combo = false,
         .series = L"",
         .category = L'3'},
    };
    for (const Row& row : rows) {
        // The expectations below are shared by all rows, so their line alone would not tell which
        // code failed; the trace adds it to each message.
        SCOPED_TRACE(Narrow(row.code));
        const std::wstring code = row.code;
        EXPECT_EQ(service.IsFuturesContract(Named(row.exchange, code)), row.futures);
        // Options and combinations are asked twice, by bare code and by contract. The contract
        // tests pass the code on through a reused text, and the answer must not change on that
        // way.
        EXPECT_EQ(service.IsOptionCode(code), row.option);
        EXPECT_EQ(service.IsOptionContract(Named(row.exchange, code)), row.option);
        EXPECT_EQ(service.IsCallOptionCode(code), row.call);
        EXPECT_EQ(service.IsPutOptionCode(code), row.put);
        EXPECT_EQ(service.IsComboCode(code), row.combo);
        EXPECT_EQ(service.IsComboContract(Named(row.exchange, code)), row.combo);
        EXPECT_EQ(service.GetOptionSeries(code), row.series);
        // The category is worked out from the first argument alone, so an empty value serves as
        // the second.
        EXPECT_EQ(service.GetContractCategory(Named(row.exchange, code), Json::Value()), row.category);
        // The subclass steps through the exchange table with virtual tests. Its combination test
        // first asks about another contract on each row, so this also checks that a nested
        // question leaves the row's own code intact.
        EXPECT_EQ(asking->GetContractCategory(Named(row.exchange, code), Json::Value()), row.category);
    }
}

// The rows are JSON text because the builders cannot make them: a lone member, both exchange
// members at once, a number as exchange, or a value that is no object.
TEST_F(ClassificationTest, ExchangeTests) {
    struct Row {
        const wchar_t* contract;
        // Only shfeOrIne and fourExchangeFutures accept "54", which is why {"54":"INE"} is true
        // for the first and false for ine. The last column needs a futures code as well as one of
        // SHFE, DCE, CZCE and CFFEX: sc2410 fails on INE, and m2305-C-3000 fails on DCE because it
        // is an option.
        bool shfeOrIne, dce, cffex, czce, gfex, ine, fourExchangeFutures;
    } rows[] = {
        {.contract = LR"({"54":"INE"})",
         .shfeOrIne = true,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"({"ExchangeCode":"DCE","54":"SHFE"})",
         .shfeOrIne = false,
         .dce = true,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"({"ExchangeCode":"INE","ContractCode":"sc2410"})",
         .shfeOrIne = true,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = true,
         .fourExchangeFutures = false},
        {.contract = LR"({"ExchangeCode":"GFEX","ContractCode":"si2409"})",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = true,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})",
         .shfeOrIne = true,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = true},
        {.contract = LR"({"ExchangeCode":"CZCE","ContractCode":"SR305"})",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = true,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = true},
        {.contract = LR"({"ExchangeCode":"DCE","ContractCode":"m2305-C-3000"})",
         .shfeOrIne = false,
         .dce = true,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        // The numeric form answers the tests that fall back to "54" only.
        {.contract = LR"({"54":"CFFEX","63":"IF2306"})",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = true},
        {.contract = LR"({"54":"DCE","63":"m2409"})",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = true},
        {.contract = LR"({"ExchangeCode":"shfe","ContractCode":"cu2305"})",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        // A present member that is not a text reads as empty text; it still wins over "54".
        {.contract = LR"({"ExchangeCode":5,"54":"SHFE","63":"cu2305"})",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        // Values that are not objects are contracts without members.
        {.contract = LR"("SHFE")",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"(5)",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"(["SHFE","cu2305"])",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"(true)",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
        {.contract = LR"(null)",
         .shfeOrIne = false,
         .dce = false,
         .cffex = false,
         .czce = false,
         .gfex = false,
         .ine = false,
         .fourExchangeFutures = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.contract));
        // One parsed value serves all seven tests of the row; they take it as const, so none can
        // change what the next one reads.
        const Json::Value contract = J(row.contract);
        // For the rows that are no objects the point is also that the tests return at all: an
        // exception would end the whole test here instead of failing one row.
        EXPECT_EQ(service.IsSHFEOrINEContract(contract), row.shfeOrIne);
        EXPECT_EQ(service.IsDCEContract(contract), row.dce);
        EXPECT_EQ(service.IsCFFEXContract(contract), row.cffex);
        EXPECT_EQ(service.IsCZCEContract(contract), row.czce);
        EXPECT_EQ(service.IsGFEXContract(contract), row.gfex);
        EXPECT_EQ(service.IsINEContract(contract), row.ine);
        EXPECT_EQ(service.IsFourExchangeFuturesContract(contract), row.fourExchangeFutures);
    }
}

// Each test has its own rule for which member it reads, and these rows put different codes, or no
// text, under the two names to tell the rules apart.
TEST_F(ClassificationTest, MemberPreferenceBetweenTheForms) {
    struct Row {
        const wchar_t* contract;
        // plusCombo reads "63" alone and ignores the code patterns, so "x+y+z" is true there and
        // false for combo, while the same kind of text under "ContractCode" is false for both.
        bool combo, futures, option, plusCombo;
        // The category mixes both preferences. With "63" as a2305 and "ContractCode" as
        // a2305&a2309 on DCE, the combination test sees a plain futures code and the kind tests
        // see a combination, so nothing fits and the result is '0'. The reverse order of the two
        // codes gives 'f' without any exchange.
        wchar_t category;
    } rows[] = {
        // "63" first for combinations, "ContractCode" first for the other kinds.
        {.contract = LR"({"63":"a2305&a2309","ContractCode":"a2305"})",
         .combo = true,
         .futures = true,
         .option = false,
         .plusCombo = false,
         .category = L'f'},
        {.contract = LR"({"63":"a2305","ContractCode":"a2305&a2309","ExchangeCode":"DCE"})",
         .combo = false,
         .futures = false,
         .option = false,
         .plusCombo = false,
         .category = L'0'},
        {.contract = LR"({"ContractCode":5,"63":"cu2305","ExchangeCode":"SHFE"})",
         .combo = false,
         .futures = false,
         .option = false,
         .plusCombo = false,
         .category = L'0'},
        {.contract = LR"({"63":5,"ContractCode":"a2305&a2309"})",
         .combo = false,
         .futures = false,
         .option = false,
         .plusCombo = false,
         .category = L'0'},
        {.contract = LR"({"63":"m2305-C-3000","ContractCode":"m2305","ExchangeCode":"DCE"})",
         .combo = false,
         .futures = true,
         .option = false,
         .plusCombo = false,
         .category = L'3'},
        // INE known only from "54" is taken as SHFE; a numeric DCE contract has no category.
        {.contract = LR"({"54":"INE","63":"sc2410"})",
         .combo = false,
         .futures = true,
         .option = false,
         .plusCombo = false,
         .category = L'1'},
        {.contract = LR"({"54":"INE","63":"sc2410C550"})",
         .combo = false,
         .futures = false,
         .option = true,
         .plusCombo = false,
         .category = L'2'},
        {.contract = LR"({"54":"DCE","63":"m2409"})",
         .combo = false,
         .futures = true,
         .option = false,
         .plusCombo = false,
         .category = L'0'},
        {.contract = LR"({"54":"CZCE","63":"x+y+z"})",
         .combo = false,
         .futures = false,
         .option = false,
         .plusCombo = true,
         .category = L'0'},
        {.contract = LR"({"ContractCode":"x+y"})",
         .combo = false,
         .futures = false,
         .option = false,
         .plusCombo = false,
         .category = L'0'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.contract));
        const Json::Value contract = J(row.contract);
        EXPECT_EQ(service.IsComboContract(contract), row.combo);
        EXPECT_EQ(service.IsFuturesContract(contract), row.futures);
        EXPECT_EQ(service.IsOptionContract(contract), row.option);
        EXPECT_EQ(service.IsPlusComboContract(contract), row.plusCombo);
        // The service collects the members once and applies the preferences itself, so the mixed
        // rows would show a fallback that differs from the one in the single tests.
        EXPECT_EQ(service.GetContractCategory(contract, Json::Value()), row.category);
        // The same through the virtual calls of a subclass.
        EXPECT_EQ(asking->GetContractCategory(contract, Json::Value()), row.category);
    }
    // The same exchange and code in the two forms. The named INE is recognised by its own test and
    // gives '9'; the numeric one passes only the shared SHFE-or-INE test and gives '1'.
    EXPECT_EQ(service.GetContractCategory(Named(L"INE", L"sc2410"), Json::Value()), L'9');
    EXPECT_EQ(service.GetContractCategory(Numeric(L"INE", L"sc2410"), Json::Value()), L'1');
}

// Both inner contracts answer true, so a row that expects false would turn true if the nested
// question left its code in the text that the outer test is still reading.
TEST_F(ClassificationTest, CodeTestsThatCallTheServiceAgainSeeTheirOwnCode) {
    const struct Row {
        const wchar_t* contract;
        bool combo;
        bool option;
        // The last row shows such a mix-up in the category too: the trailing x makes
        // cu2409-C-72000x no option and gives '0', while the inner m2409-C-3000 in its place would
        // be an SHFE option and give '2'.
        wchar_t category;
    } rows[] = {
        {.contract = LR"({"ExchangeCode":"DCE","ContractCode":"m2409"})",
         .combo = false,
         .option = false,
         .category = L'3'},
        {.contract = LR"({"ExchangeCode":"DCE","ContractCode":"m2409-P-3100"})",
         .combo = false,
         .option = true,
         .category = L'4'},
        {.contract = LR"({"ExchangeCode":"DCE","ContractCode":"a2305&a2309"})",
         .combo = true,
         .option = false,
         .category = L'f'},
        {.contract = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2409-C-72000x"})",
         .combo = false,
         .option = false,
         .category = L'0'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.contract));
        const Json::Value contract = J(row.contract);
        // The answers stay in the object from row to row. Without this reset a later row could
        // pass on the true left by an earlier one, even if its nested question never ran.
        asking->innerCombo = asking->innerOption = false;
        // The outer question lends out the reused text, and the override then asks again while it
        // is lent. The inner question has to work on a text of its own for this row's answer to
        // hold.
        EXPECT_EQ(asking->IsComboContract(contract), row.combo);
        EXPECT_TRUE(asking->innerCombo);
        EXPECT_EQ(asking->IsOptionContract(contract), row.option);
        EXPECT_TRUE(asking->innerOption);
        // One call can now nest twice: first in the combination test and, when the code is neither
        // a combination nor futures, again in the option test, as for m2409-P-3100.
        EXPECT_EQ(asking->GetContractCategory(contract, Json::Value()), row.category);
    }
}

// The search takes what fits from left to right and goes on behind each match. At most three
// letters and four digits are taken, so "abcd2305" gives "bcd2305" and "cu230567" gives "cu2305".
TEST_F(ClassificationTest, FindFuturesCodesInFreeText) {
    struct Row {
        const wchar_t* text;
        // The codes in the order of the text; an empty list means that none is found. One letter
        // after the digits belongs to the code, so "ab2305cd2306" splits into "ab2305c" and
        // "d2306".
        std::vector<std::wstring> codes;
    } rows[] = {
        {.text = L"buy cu2305 and al2306", .codes = {L"cu2305", L"al2306"}},
        {.text = L"SR305C5000", .codes = {L"SR305C"}},
        {.text = L"开仓 IF2306 平仓IC2309", .codes = {L"IF2306", L"IC2309"}},
        {.text = L"abcd2305", .codes = {L"bcd2305"}},
        {.text = L"cu230567", .codes = {L"cu2305"}},
        {.text = L"SP a2305&a2309", .codes = {L"a2305", L"a2309"}},
        {.text = L"ab2305cd2306", .codes = {L"ab2305c", L"d2306"}},
        {.text = L"cu23 2305", .codes = {}},
        {.text = L"", .codes = {}},
    };
    // There is one expectation for each row, so the text is attached to it directly instead of
    // through a trace.
    for (const Row& row : rows)
        EXPECT_EQ(service.FindFuturesCodes(row.text), row.codes) << Narrow(row.text);
}

TEST_F(ClassificationTest, ExchangeMapOptionMarkets) {
    // A market has to be known to the options service before the lists are looked at. 2401 and
    // 2200 are added although no default list has them, so their false comes from the lists; 2000
    // is in the SHFE default but not added, so its false comes from the service. 3000 waits for
    // the configured list below.
    for (int market : {2001, 2101, 2402, 2401, 2200, 2501, 3000})
        platform.options->AddOptionMarket(market);
    struct Row {
        int market;
        bool expected;
    } defaults[] = {{.market = 2001, .expected = true},  {.market = 2402, .expected = true},
                    {.market = 2101, .expected = true},  {.market = 2501, .expected = true},
                    {.market = 2401, .expected = false}, {.market = 2200, .expected = false},
                    {.market = 2000, .expected = false} /* not an option market of the options service */};
    for (const Row& row : defaults)
        EXPECT_EQ(service.IsExchangeMapOptionMarket(row.market), row.expected) << row.market;

    // A configured list replaces the default; a single value matches nothing.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/DCE", J(L"[3000, 2200.0]"));
    // A bare number is not an array, so it counts as a list without a match and not as a malformed
    // one; the search goes on to INE.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/SHFE", J(L"2001"));
    // An empty object is treated like an empty list. It replaces the default, so 2402 is no longer
    // found.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/INE", J(L"{}"));
    // The GFEX default is searched first and has no 3000; the search goes on to the DCE list and
    // finds it.
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(3000));
    // The element is written as 2200.0 and still matches, because the elements are compared after
    // conversion to int.
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(2200));
    // 2101 stood in the DCE default only, so this shows that the configured list takes its place
    // and is not added to it.
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2101));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2001));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2402));
    // GFEX has no setting yet, so its default still answers beside the three configured lists.
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(2501));

    // A malformed list answers false once it is reached, instead of throwing.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/DCE", J(LR"([2200, "x", 3000])"));
    // 2200 stands before the text element, so it is found before the conversion can fail.
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(2200));
    // The same list fails for 3000: the element "x" cannot become a number and ends the search one
    // step before 3000 is compared.
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(3000));
    // An object with members is malformed, even though the market is one of its values.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/GFEX", J(LR"({"a": 2501})"));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2501));
    // 2200 was found in the DCE list a moment ago. GFEX comes first in the search, so its
    // malformed setting now ends the search before DCE is read.
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2200));

    platform.Remove(Interface::kOptionsDataSvcId);
    // The GFEX list is made valid again and contains 2501, so the false that follows can only come
    // from the options service being gone.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/GFEX", J(L"[2501]"));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2501));
}

}  // namespace
}  // namespace Olvex::Contract::testing
