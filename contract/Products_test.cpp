// Tests of products and option series: product letters and keys, product names and their cache, the
// product identifier, the first contract of a product, the price-type split and the quote pass-through.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "Olvex/Interface/ServiceIds.h"
#include "contract/testing/ContractTestPlatform.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Contract::testing {
namespace {

// Failure messages go to a narrow stream, so wide codes are turned into UTF-8 for them.
std::string Narrow(const std::wstring& text) {
    return Utility::WideToUtf8(text);
}

std::wstring Blanks(std::size_t n) {
    return std::wstring(n, L' ');
}

// Each test gets a fresh platform with one account, A1, holding futures of cu, m and ag and
// options on m2409. A fresh service also means an empty name cache, which the caching tests depend
// on.
class ProductsTest : public ::testing::Test {
protected:
    ProductsTest() {
        account = platform.AddAccount(Json::Value(L"A1"));
        // The futures have no underlying, which is written as a key with market -1; GetProductName
        // likewise reads a negative market as no contract.
        const ContractKey none = Key(-1, L"");
        // The 3100 call is added before the 3000 call, yet FirstContractOfProduct expects the 3000
        // one, so the order of adding must not decide. The nameless ag2306 resolves to a key but
        // gets no quote info, which gives the tests that failure path.
        for (const ContractSpec& spec : {
                 ContractSpec{.exchange = L"SHFE",
                .code = L"cu2305",
                .marketId = 2000,
                .name = L"沪铜2305",
                .product = L"",
                .underlying = none},
                 ContractSpec{.exchange = L"SHFE",
                 .code = L"cu2309",
                 .marketId = 2000,
                 .name = L"沪铜2309",
                 .product = L"",
                 .underlying = none},
                 ContractSpec{.exchange = L"DCE",
                 .code = L"m2409",
                 .marketId = 2100,
                 .name = L"豆粕2409",
                 .product = L"",
                 .underlying = none},
                 ContractSpec{.exchange = L"DCE",
                 .code = L"m2409-C-3100",
                 .marketId = 2101,
                 .name = L"豆粕购3100",
                 .product = L"",
                 .underlying = Key(2100, L"m2409")},
                 ContractSpec{.exchange = L"DCE",
                 .code = L"m2409-C-3000",
                 .marketId = 2101,
                 .name = L"豆粕购3000",
                 .product = L"",
                 .underlying = Key(2100, L"m2409")},
                 ContractSpec{.exchange = L"DCE",
                 .code = L"m2409-P-3000",
                 .marketId = 2101,
                 .name = L"豆粕沽3000",
                 .product = L"",
                 .underlying = Key(2100, L"m2409")},
                 ContractSpec{.exchange = L"SHFE",
                 .code = L"ag2306",
                 .marketId = 2000,
                 .name = L"",
                 .product = L"",
                 .underlying = none},
             })
            platform.AddContract(*account, spec);
    }

    // Adds the account service's calls to the stock info requests, so that an unchanged sum shows
    // an answer came without either.
    std::uint64_t PlatformCalls() {
        return platform.accounts->Counts().Total() + platform.quotes->GetCounts().getStockInfo;
    }

    // The platform must stay declared before service, whose initializer reads it. Both are ready
    // before the constructor body adds contracts.
    ContractTestPlatform platform;
    QXTContractInterface& service = *platform.service;
    Handle<Host::EntityAccount> account;
    const Json::Value record = J(LR"({"EAccountID":"A1"})");
};

// The edge cases are the first character, which is never tested as a digit ("2305" gives "2"),
// codes without a later digit ("cu" gives nothing), and full-width digits, which do not end the
// letters.
TEST_F(ProductsTest, ProductCode) {
    struct Case {
        const wchar_t* code;
        const wchar_t* letters;
    } cases[] = {
        {.code = L"cu2305", .letters = L"cu"}, {.code = L"a2305", .letters = L"a"},
        {.code = L"2305", .letters = L"2"},    {.code = L"cu", .letters = L""},
        {.code = L"", .letters = L""},         {.code = L"m2305-C-3000", .letters = L"m"},
        {.code = L"IF2306", .letters = L"IF"}, {.code = L"x+y1", .letters = L"x+y"},
        {.code = L"铜2305", .letters = L"铜"}, {.code = L"cu２３", .letters = L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.GetProductCode(c.code), c.letters) << Narrow(c.code);
}

// The filler is the distance between width and letter count, at least 1. For the two letters of
// "cu", width 6 gives 4 blanks, 3 gives 1, 2 gives 0 raised to 1, 1 gives 1, 0 gives 2 and -5
// gives 7. Only digits at the very end of the name are dropped.
TEST_F(ProductsTest, BuildProductKey) {
    struct Case {
        const wchar_t* code;
        const wchar_t* name;
        int width;
        std::wstring key;
    } cases[] = {
        {.code = L"cu2305", .name = L"沪铜2305", .width = 6, .key = L"cu" + Blanks(4) + L"沪铜"},
        {.code = L"cu2305", .name = L"沪铜2305", .width = 3, .key = L"cu" + Blanks(1) + L"沪铜"},
        {.code = L"cu2305", .name = L"沪铜2305", .width = 2, .key = L"cu" + Blanks(1) + L"沪铜"},
        {.code = L"cu2305", .name = L"沪铜2305", .width = 1, .key = L"cu" + Blanks(1) + L"沪铜"},
        {.code = L"cu2305", .name = L"沪铜2305", .width = 0, .key = L"cu" + Blanks(2) + L"沪铜"},
        {.code = L"cu2305", .name = L"沪铜2305", .width = -5, .key = L"cu" + Blanks(7) + L"沪铜"},
        {.code = L"cu", .name = L"沪铜", .width = 6, .key = Blanks(6) + L"沪铜"},
        {.code = L"cu2305", .name = L"沪铜2305a", .width = 6, .key = L"cu" + Blanks(4) + L"沪铜2305a"},
        {.code = L"cu2305", .name = L"2305", .width = 6, .key = L"cu" + Blanks(4)},
        {.code = L"cu2305", .name = L"", .width = 6, .key = L"cu" + Blanks(4)},
        {.code = L"m2305-C-3000", .name = L"m期权", .width = 6, .key = L"m" + Blanks(5) + L"m期权"},
        // Widths far beyond any product name get a bounded filler.
        {.code = L"cu2305", .name = L"x", .width = INT_MAX, .key = L"cu" + Blanks(256) + L"x"},
        {.code = L"cu2305", .name = L"x", .width = INT_MIN, .key = L"cu" + Blanks(256) + L"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.BuildProductKey(c.code, c.name, c.width), c.key)
            << Narrow(c.code) << " " << c.width;
}

// A future has no series. An option's series runs through its C or P and leaves out the strike,
// with or without hyphens.
TEST_F(ProductsTest, OptionSeries) {
    EXPECT_EQ(service.GetOptionSeries(L"cu2305"), L"");
    EXPECT_EQ(service.GetOptionSeries(L"m2305-MS-C-3000"), L"m2305-MS-C");
    EXPECT_EQ(service.GetOptionSeries(L"SR305C5000"), L"SR305C");
}

// The rows share one service and must stay in this order: "cu2309" is true only because "cu2305"
// filled the cache just before. The future m2409 is still false after the m options, since futures
// and options are cached apart.
TEST_F(ProductsTest, ProductNamesAreCachedPerProduct) {
    struct Case {
        const wchar_t* contract;
        bool result;
        std::wstring name;
    } cases[] = {
        // First contract of a product: the name is made and kept, the result is false.
        {.contract = LR"({"54":"SHFE","63":"cu2305"})", .result = false, .name = L"cu" + Blanks(4) + L"沪铜"},
        {.contract = LR"({"54":"SHFE","63":"cu2309"})", .result = true, .name = L"cu" + Blanks(4) + L"沪铜"},
        {.contract = LR"({"54":"DCE","63":"m2409-C-3000"})",
         .result = false,
         .name = L"m" + Blanks(5) + L"m期权"},
        {.contract = LR"({"54":"DCE","63":"m2409-P-3000"})",
         .result = true,
         .name = L"m" + Blanks(5) + L"m期权"},
        {.contract = LR"({"54":"DCE","63":"m2409"})", .result = false, .name = L"m" + Blanks(5) + L"豆粕"},
        // Unknown to the account, or to the quote service: nothing.
        {.contract = LR"({"54":"SHFE","63":"zn2401"})", .result = false, .name = L"untouched"},
        {.contract = LR"({"54":"SHFE","63":"ag2306"})", .result = false, .name = L"untouched"},
        {.contract = LR"({"54":"DCE","63":"SP m2409&m2501"})", .result = false, .name = L"交易所组合"},
        {.contract = LR"({"54":"CZCE","63":"x+y+z"})", .result = true, .name = L"x+y"},
        {.contract = LR"({"54":"CZCE","63":"x+y"})", .result = true, .name = L"x+y"},
        {.contract = LR"({"54":"CZCE","63":"hello"})", .result = false, .name = L"untouched"},
        {.contract = LR"("cu2305")", .result = false, .name = L"untouched"},
    };
    for (const Case& c : cases) {
        // Set anew for each row, so a call that writes nothing is seen by the text surviving.
        std::wstring name = L"untouched";
        const std::uint64_t before = PlatformCalls();
        EXPECT_EQ(service.GetProductName(record, J(c.contract), name), c.result) << Narrow(c.contract);
        EXPECT_EQ(name, c.name) << Narrow(c.contract);
        // True rows include the plus combinations, which are never cached but are cut from the
        // code alone and so need no service either.
        if (c.result) {
            EXPECT_EQ(PlatformCalls(), before) << "a cached name asks no service: " << Narrow(c.contract);
        }
    }
}

// With the quote service gone, a future takes its name from field 64 and an option still uses its
// letters and kind. The same ag2306 fails while the service is there, because it gets no info. The
// account is passed as a plain id here, not as a record.
TEST_F(ProductsTest, ProductNameWithoutQuotesUsesTheRecordsName) {
    platform.Remove(Interface::kBaseQuoteDataSvcId);
    std::wstring name;
    // False is expected although the name is set: it was built by this call, not found in the
    // cache. "沪银2306" loses its digits and follows "ag" and four blanks.
    EXPECT_FALSE(service.GetProductName(Json::Value(L"A1"),
                                        J(LR"({"54":"SHFE","63":"ag2306","64":"沪银2306"})"), name));
    EXPECT_EQ(name, L"ag" + Blanks(4) + L"沪银");
    EXPECT_FALSE(service.GetProductName(Json::Value(L"A1"), J(LR"({"54":"DCE","63":"m2409-C-3000"})"), name));
    EXPECT_EQ(name, L"m" + Blanks(5) + L"m期权");
}

TEST_F(ProductsTest, ProductIdentifier) {
    // Nothing has been named yet, so the option falls back to its bare letters.
    EXPECT_EQ(service.GetProductIdentifier(L"m2409-C-3000"), L"m");
    std::wstring name;
    // Called for its side effect of caching "m期权"; the result does not matter. Every m option
    // below then gets that identifier, whatever its month or strike, while SR, never named, stays
    // "SR".
    service.GetProductName(record, J(LR"({"54":"DCE","63":"m2409-C-3000"})"), name);
    struct Case {
        const wchar_t* code;
        const wchar_t* identifier;
    } cases[] = {
        {.code = L"m2409-C-3000", .identifier = L"m期权"},
        {.code = L"m2501-P-2800", .identifier = L"m期权"},
        {.code = L"SR305C5000", .identifier = L"SR"},
        {.code = L"cu2305", .identifier = L"cu"},
        {.code = L"x+y+z", .identifier = L"x+y"},
        {.code = L"hello", .identifier = L""},
        {.code = L"", .identifier = L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.GetProductIdentifier(c.code), c.identifier) << Narrow(c.code);
}

// A subclass, even one that replaces nothing, runs the operations through the virtual calls.
class Subclassed : public QXTContractInterface {
public:
    // ServiceInterface is a virtual base, so the most derived class has to construct it; the
    // initializer inside QXTContractInterface is skipped for this object.
    Subclassed()
        : Kernel::ServiceInterface(Interface::kQXTContractServiceId, Interface::kQXTContractServiceVersion) {}
};

// Table operations of its own, which GetFirstContractOfProduct goes through.
class OwnTables : public QXTContractInterface {
public:
    OwnTables()
        : Kernel::ServiceInterface(Interface::kQXTContractServiceId, Interface::kQXTContractServiceVersion) {}

    // Returns a copy and counts the call, so a test can check both which table was used and how
    // often it was fetched.
    CodeTable GetProductTable(const Json::Value&) override {
        ++productCalls;
        return products;
    }
    CodeTable GetOptionSeriesTable(const Json::Value&) override {
        ++seriesCalls;
        return series;
    }

    CodeTable products;
    CodeTable series;
    int productCalls = 0;
    int seriesCalls = 0;
};

// The series table is costly to copy, so the search should ask for it only once it has found an
// option product. The counters check that: one request for the m option, none for a future or an
// unknown product.
TEST_F(ProductsTest, FirstContractOfProductThroughReplacedTables) {
    Handle<OwnTables> own{new OwnTables};
    // The blanks in these names must fit the search key's width of six: four after "cu", five
    // after "m". With other spacing neither the exact nor the prefix match would succeed.
    own->products = {{L"cu    沪铜", {L"cu2401", L"cu2405"}}, {L"m     m期权", {L"m2409-C"}}};
    own->series = {{L"m2409-C", {L"m2409-C-2000"}}};
    const struct Case {
        const wchar_t* code;
        const wchar_t* first;
        int seriesCalls;
    } cases[] = {
        {.code = L"cu2305", .first = L"cu2401", .seriesCalls = 0},
        {.code = L"m2409-P-1", .first = L"m2409-C-2000", .seriesCalls = 1},
        {.code = L"zz2401", .first = L"zz2401", .seriesCalls = 0},
    };
    for (const Case& c : cases) {
        // The counters run on across calls, so they are cleared for each row.
        own->productCalls = own->seriesCalls = 0;
        EXPECT_EQ(own->GetFirstContractOfProduct(record, c.code), c.first) << Narrow(c.code);
        // The product table is fetched once for each search, even when the product is not found.
        EXPECT_EQ(own->productCalls, 1) << Narrow(c.code);
        EXPECT_EQ(own->seriesCalls, c.seriesCalls) << Narrow(c.code);
    }
}

// Runs the same cases on the plain service, which can search its tables in place, and on a
// subclass, which goes through the virtual table calls. Both ways must agree.
TEST_F(ProductsTest, FirstContractOfProduct) {
    service.LoadAccountContracts(Json::Value(L"A1"));
    Handle<Subclassed> subclassed{new Subclassed};
    // The subclass object has tables of its own, so it needs its own load; without one every code
    // would simply come back.
    subclassed->LoadAccountContracts(Json::Value(L"A1"));
    // The futures key for "CU2401" is "CU" and four blanks, which matches no name exactly but
    // begins "cu    沪铜" when case is ignored. "M2409-C-1" finds the m option product the same way.
    struct Case {
        const wchar_t* code;
        const wchar_t* first;
    } cases[] = {
        {.code = L"cu2309", .first = L"cu2305"},
        {.code = L"CU2401", .first = L"cu2305"},  // a product whose name starts with the key, in any case
        {.code = L"m2409-P-3100", .first = L"m2409-C-3000"},  // the first series' first option
        {.code = L"M2409-C-1", .first = L"m2409-C-3000"},
        {.code = L"m2501", .first = L"m2409"},    // the futures product, not the option product of m
        {.code = L"zn2401", .first = L"zn2401"},  // no such product: the code itself
        {.code = L"SR305C5000", .first = L"SR305C5000"},
        {.code = L"", .first = L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service.GetFirstContractOfProduct(record, c.code), c.first) << Narrow(c.code);
        EXPECT_EQ(subclassed->GetFirstContractOfProduct(record, c.code), c.first) << Narrow(c.code);
    }
    // A record without an account id has no tables, so "cu2309" comes back itself instead of
    // "cu2305".
    EXPECT_EQ(service.GetFirstContractOfProduct(J(L"{}"), L"cu2309"), L"cu2309");
    EXPECT_EQ(subclassed->GetFirstContractOfProduct(J(L"{}"), L"cu2309"), L"cu2309");
}

// The match is exact in case: 'a' is split but 'A' is not.
TEST_F(ProductsTest, SplitPriceTypeCode) {
    struct Case {
        wchar_t code;
        bool result;
        const wchar_t* split;  // the three outputs
    } cases[] = {
        {.code = L'9', .result = true, .split = L"311"},  {.code = L'a', .result = true, .split = L"331"},
        {.code = L'b', .result = true, .split = L"G11"},  {.code = L'c', .result = true, .split = L"G31"},
        {.code = L'8', .result = false, .split = L"xyz"}, {.code = L'1', .result = false, .split = L"xyz"},
        {.code = L'A', .result = false, .split = L"xyz"}, {.code = L'\0', .result = false, .split = L"xyz"},
    };
    for (const Case& c : cases) {
        // These starting values give "xyz" for unknown codes, which shows that a false result
        // leaves all three outputs alone.
        wchar_t first = L'x', second = L'y', third = L'z';
        EXPECT_EQ(service.SplitPriceTypeCode(c.code, first, second, third, Json::Value(), Json::Value()),
                  c.result);
        EXPECT_EQ(std::wstring({first, second, third}), c.split) << int(c.code);
    }
}

// Covers a known contract, an unknown one, a null target and a missing quote service, for both the
// stock info and the snapshot.
TEST_F(ProductsTest, QuotePassThrough) {
    std::shared_ptr<StockInfo> info = service.GetQuoteInfo(Key(2000, L"cu2305"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Name, L"沪铜2305");
    EXPECT_EQ(service.GetQuoteInfo(Key(2000, L"zn2401")), nullptr);

    QuoteSnapshot stored;
    // Zeroing the whole struct gives every field a defined value before LastPrice is set and the
    // snapshot is stored.
    std::memset(&stored, 0, sizeof stored);
    stored.LastPrice = 68000;
    platform.quotes->SetSnapshot(Key(2000, L"cu2305"), stored);
    QuoteSnapshot snapshot;
    // The filler differs from the stored price, so the 68000 checked below can only have been
    // written by the call.
    std::memset(&snapshot, 0x22, sizeof snapshot);
    EXPECT_FALSE(service.GetQuoteSnapshot(Key(2000, L"zn2401"), &snapshot));  // the service's own answer
    EXPECT_TRUE(service.GetQuoteSnapshot(Key(2000, L"cu2305"), &snapshot));
    EXPECT_EQ(snapshot.LastPrice, 68000);
    const std::uint64_t requests = platform.quotes->GetCounts().requestData;
    // A null target must be refused before the quote service is asked, so the request count may
    // not move.
    EXPECT_FALSE(service.GetQuoteSnapshot(Key(2000, L"cu2305"), nullptr));
    EXPECT_EQ(platform.quotes->GetCounts().requestData, requests);

    // From here on there is no quote service, and the calls that succeeded above must return null
    // and false.
    platform.Remove(Interface::kBaseQuoteDataSvcId);
    EXPECT_EQ(service.GetQuoteInfo(Key(2000, L"cu2305")), nullptr);
    std::memset(&snapshot, 0x22, sizeof snapshot);
    EXPECT_FALSE(service.GetQuoteSnapshot(Key(2000, L"cu2305"), &snapshot));
    // Four bytes of 0x22 read as 0x22222222, so the failed call left the caller's buffer as it
    // was.
    EXPECT_EQ(snapshot.LastPrice, 0x22222222);
}

}  // namespace
}  // namespace Olvex::Contract::testing
