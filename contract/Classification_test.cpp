// Tests of the exchange and kind classification: one table of codes over every kind test and the
// category, the exchange tests with their member preference, free-text search and the option markets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

std::string Narrow(const std::wstring& text) {
    return Utility::WideToUtf8(text);
}

class ClassificationTest : public ::testing::Test {
protected:
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;

    static Json::Value Named(const std::wstring& exchange, const std::wstring& code) {
        Json::Value contract(Json::objectValue);
        contract[L"ExchangeCode"] = exchange;
        contract[L"ContractCode"] = code;
        return contract;
    }
    static Json::Value Numeric(const std::wstring& exchange, const std::wstring& code) {
        Json::Value contract(Json::objectValue);
        contract[L"54"] = exchange;
        contract[L"63"] = code;
        return contract;
    }
};

TEST_F(ClassificationTest, CodeTable) {
    struct Row {
        const wchar_t* code;
        const wchar_t* exchange;
        bool futures, option, call, put, combo;
        const wchar_t* series;
        wchar_t category;  // of the named form on that exchange
    } rows[] = {
        // Futures of the six exchanges; CZCE years have three digits.
        {L"cu2305", L"SHFE", true, false, false, false, false, L"", L'1'},
        {L"sc2410", L"INE", true, false, false, false, false, L"", L'9'},
        {L"m2409", L"DCE", true, false, false, false, false, L"", L'3'},
        {L"SR305", L"CZCE", true, false, false, false, false, L"", L'5'},
        {L"ZC2305a", L"CZCE", true, false, false, false, false, L"", L'5'},
        {L"IF2306", L"CFFEX", true, false, false, false, false, L"", L'7'},
        {L"si2409", L"GFEX", true, false, false, false, false, L"", L'd'},
        {L"IF2306", L"SSE", true, false, false, false, false, L"", L'0'},
        // Not codes of any kind: too few digits, four letters, no letters, nothing.
        {L"cu23", L"SHFE", false, false, false, false, false, L"", L'0'},
        {L"abcd2305", L"DCE", false, false, false, false, false, L"", L'0'},
        {L"2305", L"DCE", false, false, false, false, false, L"", L'0'},
        {L"", L"SHFE", false, false, false, false, false, L"", L'0'},
        // Options, with and without "-MS-", dashes and decimal strikes.
        {L"m2305-C-3000", L"DCE", false, true, true, false, false, L"m2305-C", L'4'},
        {L"m2305-P-3000", L"DCE", false, true, false, true, false, L"m2305-P", L'4'},
        {L"m2305-MS-C-3000", L"DCE", false, true, true, false, false, L"m2305-MS-C", L'4'},
        {L"SR305C5000", L"CZCE", false, true, true, false, false, L"SR305C", L'6'},
        {L"TA409P5800", L"CZCE", false, true, false, true, false, L"TA409P", L'6'},
        {L"IO2306-C-4000", L"CFFEX", false, true, true, false, false, L"IO2306-C", L'8'},
        {L"cu2305C72000", L"SHFE", false, true, true, false, false, L"cu2305C", L'2'},
        {L"sc2410P550", L"INE", false, true, false, true, false, L"sc2410P", L'c'},
        {L"si2409-C-10000", L"GFEX", false, true, true, false, false, L"si2409-C", L'e'},
        {L"cu2305C3.5", L"SHFE", false, true, true, false, false, L"cu2305C", L'2'},
        // A comma is no option type.
        {L"cu2305,3000", L"SHFE", false, false, false, false, false, L"", L'0'},
        // Combinations: searched anywhere in the code; 'f' whatever the exchange.
        {L"SP a2305&a2309", L"DCE", false, false, false, false, true, L"", L'f'},
        {L"a2305&a2309", L"SSE", false, false, false, false, true, L"", L'f'},
        {L"SPD SR409&SR501", L"CZCE", false, false, false, false, true, L"", L'f'},
        {L"SP m2409-C&m2501", L"DCE", false, false, false, false, false, L"m2409-C", L'0'},
        {L"a2305", L"DCE", true, false, false, false, false, L"", L'3'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.code));
        const std::wstring code = row.code;
        EXPECT_EQ(service.IsFuturesContract(Named(row.exchange, code)), row.futures);
        EXPECT_EQ(service.IsOptionCode(code), row.option);
        EXPECT_EQ(service.IsOptionContract(Named(row.exchange, code)), row.option);
        EXPECT_EQ(service.IsCallOptionCode(code), row.call);
        EXPECT_EQ(service.IsPutOptionCode(code), row.put);
        EXPECT_EQ(service.IsComboCode(code), row.combo);
        EXPECT_EQ(service.IsComboContract(Named(row.exchange, code)), row.combo);
        EXPECT_EQ(service.GetOptionSeries(code), row.series);
        EXPECT_EQ(service.GetContractCategory(Named(row.exchange, code), Json::Value()), row.category);
    }
}

TEST_F(ClassificationTest, ExchangeTests) {
    struct Row {
        const wchar_t* contract;
        bool shfeOrIne, dce, cffex, czce, gfex, ine, fourExchangeFutures;
    } rows[] = {
        {LR"({"54":"INE"})", true, false, false, false, false, false, false},
        {LR"({"ExchangeCode":"DCE","54":"SHFE"})", false, true, false, false, false, false, false},
        {LR"({"ExchangeCode":"INE","ContractCode":"sc2410"})", true, false, false, false, false, true, false},
        {LR"({"ExchangeCode":"GFEX","ContractCode":"si2409"})", false, false, false, false, true, false,
         false},
        {LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305"})", true, false, false, false, false, false,
         true},
        {LR"({"ExchangeCode":"CZCE","ContractCode":"SR305"})", false, false, false, true, false, false, true},
        {LR"({"ExchangeCode":"DCE","ContractCode":"m2305-C-3000"})", false, true, false, false, false, false,
         false},
        // The numeric form answers the tests that fall back to "54" only.
        {LR"({"54":"CFFEX","63":"IF2306"})", false, false, false, false, false, false, true},
        {LR"({"54":"DCE","63":"m2409"})", false, false, false, false, false, false, true},
        {LR"({"ExchangeCode":"shfe","ContractCode":"cu2305"})", false, false, false, false, false, false,
         false},
        // A present member that is not a text reads as empty text; it still wins over "54".
        {LR"({"ExchangeCode":5,"54":"SHFE","63":"cu2305"})", false, false, false, false, false, false, false},
        // Values that are not objects are contracts without members.
        {LR"("SHFE")", false, false, false, false, false, false, false},
        {LR"(5)", false, false, false, false, false, false, false},
        {LR"(["SHFE","cu2305"])", false, false, false, false, false, false, false},
        {LR"(true)", false, false, false, false, false, false, false},
        {LR"(null)", false, false, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.contract));
        const Json::Value contract = J(row.contract);
        EXPECT_EQ(service.IsSHFEOrINEContract(contract), row.shfeOrIne);
        EXPECT_EQ(service.IsDCEContract(contract), row.dce);
        EXPECT_EQ(service.IsCFFEXContract(contract), row.cffex);
        EXPECT_EQ(service.IsCZCEContract(contract), row.czce);
        EXPECT_EQ(service.IsGFEXContract(contract), row.gfex);
        EXPECT_EQ(service.IsINEContract(contract), row.ine);
        EXPECT_EQ(service.IsFourExchangeFuturesContract(contract), row.fourExchangeFutures);
    }
}

TEST_F(ClassificationTest, MemberPreferenceBetweenTheForms) {
    struct Row {
        const wchar_t* contract;
        bool combo, futures, option, plusCombo;
        wchar_t category;
    } rows[] = {
        // "63" first for combinations, "ContractCode" first for the other kinds.
        {LR"({"63":"a2305&a2309","ContractCode":"a2305"})", true, true, false, false, L'f'},
        {LR"({"63":"a2305","ContractCode":"a2305&a2309","ExchangeCode":"DCE"})", false, false, false, false,
         L'0'},
        {LR"({"ContractCode":5,"63":"cu2305","ExchangeCode":"SHFE"})", false, false, false, false, L'0'},
        {LR"({"63":5,"ContractCode":"a2305&a2309"})", false, false, false, false, L'0'},
        {LR"({"63":"m2305-C-3000","ContractCode":"m2305","ExchangeCode":"DCE"})", false, true, false, false,
         L'3'},
        // INE known only from "54" is taken as SHFE; a numeric DCE contract has no category.
        {LR"({"54":"INE","63":"sc2410"})", false, true, false, false, L'1'},
        {LR"({"54":"INE","63":"sc2410C550"})", false, false, true, false, L'2'},
        {LR"({"54":"DCE","63":"m2409"})", false, true, false, false, L'0'},
        {LR"({"54":"CZCE","63":"x+y+z"})", false, false, false, true, L'0'},
        {LR"({"ContractCode":"x+y"})", false, false, false, false, L'0'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.contract));
        const Json::Value contract = J(row.contract);
        EXPECT_EQ(service.IsComboContract(contract), row.combo);
        EXPECT_EQ(service.IsFuturesContract(contract), row.futures);
        EXPECT_EQ(service.IsOptionContract(contract), row.option);
        EXPECT_EQ(service.IsPlusComboContract(contract), row.plusCombo);
        EXPECT_EQ(service.GetContractCategory(contract, Json::Value()), row.category);
    }
    EXPECT_EQ(service.GetContractCategory(Named(L"INE", L"sc2410"), Json::Value()), L'9');
    EXPECT_EQ(service.GetContractCategory(Numeric(L"INE", L"sc2410"), Json::Value()), L'1');
}

TEST_F(ClassificationTest, FindFuturesCodesInFreeText) {
    struct Row {
        const wchar_t* text;
        std::vector<std::wstring> codes;
    } rows[] = {
        {L"buy cu2305 and al2306", {L"cu2305", L"al2306"}},
        {L"SR305C5000", {L"SR305C"}},
        {L"开仓 IF2306 平仓IC2309", {L"IF2306", L"IC2309"}},
        {L"abcd2305", {L"bcd2305"}},
        {L"cu230567", {L"cu2305"}},
        {L"SP a2305&a2309", {L"a2305", L"a2309"}},
        {L"ab2305cd2306", {L"ab2305c", L"d2306"}},
        {L"cu23 2305", {}},
        {L"", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(service.FindFuturesCodes(row.text), row.codes) << Narrow(row.text);
}

TEST_F(ClassificationTest, ExchangeMapOptionMarkets) {
    for (int market : {2001, 2101, 2402, 2401, 2200, 2501, 3000})
        platform.options->AddOptionMarket(market);
    struct Row {
        int market;
        bool expected;
    } defaults[] = {
        {2001, true},  {2402, true},  {2101, true}, {2501, true},
        {2401, false}, {2200, false}, {2000, false} /* not an option market of the options service */};
    for (const Row& row : defaults)
        EXPECT_EQ(service.IsExchangeMapOptionMarket(row.market), row.expected) << row.market;

    // A configured list replaces the default; a single value matches nothing.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/DCE", J(L"[3000, 2200.0]"));
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/SHFE", J(L"2001"));
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/INE", J(L"{}"));
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(3000));
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(2200));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2101));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2001));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2402));
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(2501));

    // A malformed list answers false once it is reached, instead of throwing.
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/DCE", J(LR"([2200, "x", 3000])"));
    EXPECT_TRUE(service.IsExchangeMapOptionMarket(2200));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(3000));
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/GFEX", J(LR"({"a": 2501})"));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2501));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2200));

    platform.Remove(Interface::kOptionsDataSvcId);
    platform.SetConfig(L"jpath://CfgA/Olvex/Trade/Common/ExchangeMap/GFEX", J(L"[2501]"));
    EXPECT_FALSE(service.IsExchangeMapOptionMarket(2501));
}

}  // namespace
}  // namespace Olvex::Contract::testing
