// Tests of the strategy object's defaults: the canonical combo item and the default order price per
// order source from the market's order settings table.
#include <gtest/gtest.h>

#include <string>

#include "OlvexUtility/Exception.h"
#include "orders/OrderByStrategy.h"
#include "orders/testing/OrdersTestPlatform.h"

namespace Olvex::Orders {
namespace {

using testing::J;
using testing::OrdersTestPlatform;

// Checks the defaults that OrderByStrategy fills in: the three-member combo item, and the price
// type and tick offset read from a market's settings table. IsGuidText serves the combo test by
// accepting only 36-character texts with dashes in the 8-4-4-4-12 layout and lower-case hex digits
// elsewhere. The price tests share a fixture whose settings map a market to a section and that
// section to a table. They preset the output arguments, so a value that was left alone can be told
// from one that was written.
bool IsGuidText(const Json::Value& value) {
    if (!value.isString())
        return false;
    const std::wstring text = value.asString();
    if (text.size() != 36)
        return false;
    // The index decides what is required: a dash at 8, 13, 18 and 23, and a digit or a to f at the
    // other places.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const wchar_t c = text[k];
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        if (dash ? c != L'-' : !((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

TEST(NormalizeComboOrderItem, CanonicalForm) {
    struct Row {
        const wchar_t* item;
        int parallelism;
        int timeSpan;
    };
    // Only integral numbers are taken over: the text "3" and 2.5 fall back to 2, while 4.0 counts
    // as 4. The value -1 passes, as no range is applied. An item that is null or an array yields
    // the defaults.
    const Row rows[] = {
        {.item = LR"({"Id":"old","Parallelism":3,"Other":1})", .parallelism = 3, .timeSpan = 5},
        {.item = LR"({"Parallelism":"3","TimeSpan":8})", .parallelism = 2, .timeSpan = 8},
        {.item = LR"({"Parallelism":2.5,"TimeSpan":-1})", .parallelism = 2, .timeSpan = -1},
        {.item = LR"({"Parallelism":4.0})", .parallelism = 4, .timeSpan = 5},
        {.item = L"null", .parallelism = 2, .timeSpan = 5},
        {.item = LR"([1])", .parallelism = 2, .timeSpan = 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        Json::Value item = J(row.item);
        OrderByStrategy::NormalizeComboOrderItem(item);
        ASSERT_TRUE(item.isObject());
        // Exactly Id, Parallelism and TimeSpan may remain, so a member such as Other must be gone.
        EXPECT_EQ(item.getMemberNames().size(), 3u);
        EXPECT_TRUE(IsGuidText(item[L"Id"])) << JsonToFastString(item);
        EXPECT_EQ(item[L"Parallelism"], Json::Value(row.parallelism));
        EXPECT_EQ(item[L"TimeSpan"], Json::Value(row.timeSpan));
    }
    // Both items start with the same Id, so differing results show that a new one is made on each
    // call and the old one is not kept.
    Json::Value a = J(LR"({"Id":"same"})");
    Json::Value b = a;
    OrderByStrategy::NormalizeComboOrderItem(a);
    OrderByStrategy::NormalizeComboOrderItem(b);
    EXPECT_NE(a[L"Id"], b[L"Id"]);
}

class PriceDefaultsTest : public ::testing::Test {
protected:
    // Price types are stored as character codes: 49 is '1' and 50 is '2'. The securities table
    // holds a code without a text, a code given as text, and no tick offsets, to reach the
    // fallbacks.
    void SetUp() override {
        platform.UseSettings(
            J(LR"({
            "OrderSections": {"期货": "期货下单设置", "证券": "证券下单设置"},
            "Tables": {
                "期货下单设置": {"下单板下单价格类型": 49, "下单板下单价格调整价位": 2,
                                 "快捷键下单价格类型": 50, "快捷键下单价格调整价位": 3},
                "证券下单设置": {"下单板下单价格类型": 102, "快捷键下单价格类型": "52"}
            }
        })"));
    }
    OrdersTestPlatform platform;
};

TEST_F(PriceDefaultsTest, BySourceAndMarket) {
    struct Row {
        int source;
        const wchar_t* market;
        const wchar_t* text;
        int ticks;
    };
    const Row rows[] = {
        {.source = 1, .market = L"期货", .text = L"对手价", .ticks = 2},
        {.source = 2, .market = L"期货", .text = L"对手价超一", .ticks = 3},
        // A code without a text ('f'), a code that is no integer, a missing tick offset.
        {.source = 1, .market = L"证券", .text = L"", .ticks = 0},
        {.source = 2, .market = L"证券", .text = L"", .ticks = 0},
        // A market without an order table.
        {.source = 1, .market = L"外盘", .text = L"", .ticks = 0},
        // Other sources leave the caller's values.
        {.source = 0, .market = L"期货", .text = L"keep", .ticks = 9},
        {.source = 3, .market = L"期货", .text = L"keep", .ticks = 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.source);
        // Preset values that no table yields. Sources 1 and 2 overwrite both even when nothing is
        // found, giving an empty text and 0, while other sources must return them unchanged.
        std::wstring text = L"keep";
        int ticks = 9;
        OrderByStrategy::GetDefaultPriceSetting(row.source, text, ticks, row.market);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(ticks, row.ticks);
    }
}

// Source 0 takes nothing from the table, yet the call throws, because the service is used before
// the source is looked at.
TEST_F(PriceDefaultsTest, NeedsTheConfigurationService) {
    platform.Remove(Interface::kQXTConfigServiceId);
    std::wstring text = L"keep";
    int ticks = 9;
    EXPECT_THROW(OrderByStrategy::GetDefaultPriceSetting(0, text, ticks, L"期货"),
                 Utility::NullHandleException);
    // The exception comes before any assignment, so the caller's values survive.
    EXPECT_EQ(text, L"keep");
    EXPECT_EQ(ticks, 9);
}

}  // namespace
}  // namespace Olvex::Orders
