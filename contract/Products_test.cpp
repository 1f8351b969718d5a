// Tests of products and option series: product letters and keys, product names and their cache, the
// product identifier, the first contract of a product, the price-type split and the quote pass-through.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

std::string Narrow(const std::wstring& text) {
    return Utility::WideToUtf8(text);
}

std::wstring Blanks(std::size_t n) {
    return std::wstring(n, L' ');
}

class ProductsTest : public ::testing::Test {
protected:
    ProductsTest() {
        account = platform.AddAccount(Json::Value(L"A1"));
        const ContractKey none = Key(-1, L"");
        for (const ContractSpec& spec : {
                 ContractSpec{L"SHFE", L"cu2305", 2000, L"沪铜2305", L"", none},
                 ContractSpec{L"SHFE", L"cu2309", 2000, L"沪铜2309", L"", none},
                 ContractSpec{L"DCE", L"m2409", 2100, L"豆粕2409", L"", none},
                 ContractSpec{L"DCE", L"m2409-C-3100", 2101, L"豆粕购3100", L"", Key(2100, L"m2409")},
                 ContractSpec{L"DCE", L"m2409-C-3000", 2101, L"豆粕购3000", L"", Key(2100, L"m2409")},
                 ContractSpec{L"DCE", L"m2409-P-3000", 2101, L"豆粕沽3000", L"", Key(2100, L"m2409")},
                 ContractSpec{L"SHFE", L"ag2306", 2000, L"", L"", none},
             })
            platform.AddContract(*account, spec);
    }

    std::uint64_t PlatformCalls() {
        return platform.accounts->Counts().Total() + platform.quotes->GetCounts().getStockInfo;
    }

    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    Handle<Host::EntityAccount> account;
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
};

TEST_F(ProductsTest, ProductCode) {
    struct Case {
        const wchar_t* code;
        const wchar_t* letters;
    } cases[] = {
        {L"cu2305", L"cu"},      {L"a2305", L"a"},   {L"2305", L"2"},   {L"cu", L""},       {L"", L""},
        {L"m2305-C-3000", L"m"}, {L"IF2306", L"IF"}, {L"x+y1", L"x+y"}, {L"铜2305", L"铜"}, {L"cu２３", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.GetProductCode(c.code), c.letters) << Narrow(c.code);
}

TEST_F(ProductsTest, BuildProductKey) {
    struct Case {
        const wchar_t* code;
        const wchar_t* name;
        int width;
        std::wstring key;
    } cases[] = {
        {L"cu2305", L"沪铜2305", 6, L"cu" + Blanks(4) + L"沪铜"},
        {L"cu2305", L"沪铜2305", 3, L"cu" + Blanks(1) + L"沪铜"},
        {L"cu2305", L"沪铜2305", 2, L"cu" + Blanks(1) + L"沪铜"},
        {L"cu2305", L"沪铜2305", 1, L"cu" + Blanks(1) + L"沪铜"},
        {L"cu2305", L"沪铜2305", 0, L"cu" + Blanks(2) + L"沪铜"},
        {L"cu2305", L"沪铜2305", -5, L"cu" + Blanks(7) + L"沪铜"},
        {L"cu", L"沪铜", 6, Blanks(6) + L"沪铜"},
        {L"cu2305", L"沪铜2305a", 6, L"cu" + Blanks(4) + L"沪铜2305a"},
        {L"cu2305", L"2305", 6, L"cu" + Blanks(4)},
        {L"cu2305", L"", 6, L"cu" + Blanks(4)},
        {L"m2305-C-3000", L"m期权", 6, L"m" + Blanks(5) + L"m期权"},
        // Widths far beyond any product name get a bounded filler.
        {L"cu2305", L"x", INT_MAX, L"cu" + Blanks(256) + L"x"},
        {L"cu2305", L"x", INT_MIN, L"cu" + Blanks(256) + L"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.BuildProductKey(c.code, c.name, c.width), c.key)
            << Narrow(c.code) << " " << c.width;
}

TEST_F(ProductsTest, OptionSeries) {
    EXPECT_EQ(service.GetOptionSeries(L"cu2305"), L"");
    EXPECT_EQ(service.GetOptionSeries(L"m2305-MS-C-3000"), L"m2305-MS-C");
    EXPECT_EQ(service.GetOptionSeries(L"SR305C5000"), L"SR305C");
}

TEST_F(ProductsTest, ProductNamesAreCachedPerProduct) {
    struct Case {
        const wchar_t* contract;
        bool result;
        std::wstring name;
    } cases[] = {
        // First contract of a product: the name is made and kept, the result is false.
        {LR"({"54":"SHFE","63":"cu2305"})", false, L"cu" + Blanks(4) + L"沪铜"},
        {LR"({"54":"SHFE","63":"cu2309"})", true, L"cu" + Blanks(4) + L"沪铜"},
        {LR"({"54":"DCE","63":"m2409-C-3000"})", false, L"m" + Blanks(5) + L"m期权"},
        {LR"({"54":"DCE","63":"m2409-P-3000"})", true, L"m" + Blanks(5) + L"m期权"},
        {LR"({"54":"DCE","63":"m2409"})", false, L"m" + Blanks(5) + L"豆粕"},
        // Unknown to the account, or to the quote service: nothing.
        {LR"({"54":"SHFE","63":"zn2401"})", false, L"untouched"},
        {LR"({"54":"SHFE","63":"ag2306"})", false, L"untouched"},
        {LR"({"54":"DCE","63":"SP m2409&m2501"})", false, L"交易所组合"},
        {LR"({"54":"CZCE","63":"x+y+z"})", true, L"x+y"},
        {LR"({"54":"CZCE","63":"x+y"})", true, L"x+y"},
        {LR"({"54":"CZCE","63":"hello"})", false, L"untouched"},
        {LR"("cu2305")", false, L"untouched"},
    };
    for (const Case& c : cases) {
        std::wstring name = L"untouched";
        const std::uint64_t before = PlatformCalls();
        EXPECT_EQ(service.GetProductName(record, J(c.contract), name), c.result) << Narrow(c.contract);
        EXPECT_EQ(name, c.name) << Narrow(c.contract);
        if (c.result) {
            EXPECT_EQ(PlatformCalls(), before) << "a cached name asks no service: " << Narrow(c.contract);
        }
    }
}

TEST_F(ProductsTest, ProductNameWithoutQuotesUsesTheRecordsName) {
    platform.Remove(Interface::kBaseQuoteDataSvcId);
    std::wstring name;
    EXPECT_FALSE(service.GetProductName(Json::Value(L"A1"),
                                        J(LR"({"54":"SHFE","63":"ag2306","64":"沪银2306"})"), name));
    EXPECT_EQ(name, L"ag" + Blanks(4) + L"沪银");
    EXPECT_FALSE(service.GetProductName(Json::Value(L"A1"), J(LR"({"54":"DCE","63":"m2409-C-3000"})"), name));
    EXPECT_EQ(name, L"m" + Blanks(5) + L"m期权");
}

TEST_F(ProductsTest, ProductIdentifier) {
    EXPECT_EQ(service.GetProductIdentifier(L"m2409-C-3000"), L"m");
    std::wstring name;
    service.GetProductName(record, J(LR"({"54":"DCE","63":"m2409-C-3000"})"), name);
    struct Case {
        const wchar_t* code;
        const wchar_t* identifier;
    } cases[] = {
        {L"m2409-C-3000", L"m期权"},
        {L"m2501-P-2800", L"m期权"},
        {L"SR305C5000", L"SR"},
        {L"cu2305", L"cu"},
        {L"x+y+z", L"x+y"},
        {L"hello", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.GetProductIdentifier(c.code), c.identifier) << Narrow(c.code);
}

TEST_F(ProductsTest, FirstContractOfProduct) {
    service.LoadAccountContracts(Json::Value(L"A1"));
    struct Case {
        const wchar_t* code;
        const wchar_t* first;
    } cases[] = {
        {L"cu2309", L"cu2305"},
        {L"CU2401", L"cu2305"},              // a product whose name starts with the key, in any case
        {L"m2409-P-3100", L"m2409-C-3000"},  // the first series' first option
        {L"M2409-C-1", L"m2409-C-3000"},
        {L"m2501", L"m2409"},    // the futures product, not the option product of m
        {L"zn2401", L"zn2401"},  // no such product: the code itself
        {L"SR305C5000", L"SR305C5000"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.GetFirstContractOfProduct(record, c.code), c.first) << Narrow(c.code);
    EXPECT_EQ(service.GetFirstContractOfProduct(J(L"{}"), L"cu2309"), L"cu2309");
}

TEST_F(ProductsTest, SplitPriceTypeCode) {
    struct Case {
        wchar_t code;
        bool result;
        const wchar_t* split;  // the three outputs
    } cases[] = {
        {L'9', true, L"311"},  {L'a', true, L"331"},  {L'b', true, L"G11"},  {L'c', true, L"G31"},
        {L'8', false, L"xyz"}, {L'1', false, L"xyz"}, {L'A', false, L"xyz"}, {L'\0', false, L"xyz"},
    };
    for (const Case& c : cases) {
        wchar_t first = L'x', second = L'y', third = L'z';
        EXPECT_EQ(service.SplitPriceTypeCode(c.code, first, second, third, Json::Value(), Json::Value()),
                  c.result);
        EXPECT_EQ(std::wstring({first, second, third}), c.split) << int(c.code);
    }
}

TEST_F(ProductsTest, QuotePassThrough) {
    std::shared_ptr<StockInfo> info = service.GetQuoteInfo(Key(2000, L"cu2305"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Name, L"沪铜2305");
    EXPECT_EQ(service.GetQuoteInfo(Key(2000, L"zn2401")), nullptr);

    QuoteSnapshot stored;
    std::memset(&stored, 0, sizeof stored);
    stored.LastPrice = 68000;
    platform.quotes->SetSnapshot(Key(2000, L"cu2305"), stored);
    QuoteSnapshot snapshot;
    std::memset(&snapshot, 0x22, sizeof snapshot);
    EXPECT_FALSE(service.GetQuoteSnapshot(Key(2000, L"zn2401"), &snapshot));  // the service's own answer
    EXPECT_TRUE(service.GetQuoteSnapshot(Key(2000, L"cu2305"), &snapshot));
    EXPECT_EQ(snapshot.LastPrice, 68000);
    const std::uint64_t requests = platform.quotes->GetCounts().requestData;
    EXPECT_FALSE(service.GetQuoteSnapshot(Key(2000, L"cu2305"), nullptr));
    EXPECT_EQ(platform.quotes->GetCounts().requestData, requests);

    platform.Remove(Interface::kBaseQuoteDataSvcId);
    EXPECT_EQ(service.GetQuoteInfo(Key(2000, L"cu2305")), nullptr);
    std::memset(&snapshot, 0x22, sizeof snapshot);
    EXPECT_FALSE(service.GetQuoteSnapshot(Key(2000, L"cu2305"), &snapshot));
    EXPECT_EQ(snapshot.LastPrice, 0x22222222);
}

}  // namespace
}  // namespace Olvex::Contract::testing
