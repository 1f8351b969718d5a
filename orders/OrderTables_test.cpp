// Tests of the order vocabulary: titles and market texts, codes and their texts, code sets, direction and
// offset rules, the position-list sort, the numeric contract form and the raw-reply filter.
#include "orders/OrderTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/json/Json.h"

namespace Olvex::Orders {
namespace {

// Checks the order functions against tables of input and expected output, using EXPECT macros so
// that a bad row is reported and the rest still run. J parses the JSON text of a row into a value,
// and Keys cuts a sorted array down to a list of texts that can be compared at once. The tests
// share no state and may run in any order.
Json::Value J(const std::wstring& text) {
    return ParseJsonText(text);
}

TEST(OrderTables, TitlesAndMarketTextsByCategory) {
    struct Row {
        int category;
        const wchar_t* reorder;
        const wchar_t* cancel;
        const wchar_t* market;
    };
    // Category 5 has a market text but no table titles. 3, -1 and 10 stand for a gap between the
    // cases, a value below and one above them.
    const Row rows[] = {
        {.category = 0,
         .reorder = L"证券交易自动追单设置",
         .cancel = L"证券交易自动撤单设置",
         .market = L"证券"},
        {.category = 5, .reorder = L"未知", .cancel = L"未知", .market = L"证券"},
        {.category = 6,
         .reorder = L"个股期权交易自动追单设置",
         .cancel = L"个股期权交易自动撤单设置",
         .market = L"个股期权"},
        {.category = 7,
         .reorder = L"黄金交易自动追单设置",
         .cancel = L"黄金交易自动撤单设置",
         .market = L"黄金"},
        {.category = 8,
         .reorder = L"期货交易自动追单设置",
         .cancel = L"期货交易自动撤单设置",
         .market = L"期货"},
        {.category = 9,
         .reorder = L"外盘交易自动追单设置",
         .cancel = L"外盘交易自动撤单设置",
         .market = L"外盘"},
        {.category = 3, .reorder = L"未知", .cancel = L"未知", .market = L"期货"},
        {.category = -1, .reorder = L"未知", .cancel = L"未知", .market = L"期货"},
        {.category = 10, .reorder = L"未知", .cancel = L"未知", .market = L"期货"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.category);
        EXPECT_EQ(GetAutoReorderTitle(row.category), row.reorder);
        EXPECT_EQ(GetAutoCancelTitle(row.category), row.cancel);
        EXPECT_EQ(GetMarketText(row.category), row.market);
    }
}

TEST(OrderTables, ReverseDirection) {
    EXPECT_EQ(ReverseDirection(L"0"), L"1");
    EXPECT_EQ(ReverseDirection(L"01"), L"1");
    EXPECT_EQ(ReverseDirection(L"1"), L"0");
    EXPECT_EQ(ReverseDirection(L"x"), L"0");
    EXPECT_EQ(ReverseDirection(L""), L"0");
}

TEST(OrderTables, NormalizeOffsetFlag) {
    struct Row {
        const wchar_t* date;
        const wchar_t* flag;
    };
    // "2x" and "今仓x" are the telling rows: a leading digit decides alone, but the word must be the
    // whole text.
    const Row rows[] = {
        {.date = L"0", .flag = L"1"},    {.date = L"1", .flag = L"1"},    {.date = L"2", .flag = L"2"},
        {.date = L"3", .flag = L"1"},    {.date = L"7", .flag = L"1"},    {.date = L"9", .flag = L"1"},
        {.date = L"2x", .flag = L"2"},   {.date = L"今仓", .flag = L"2"}, {.date = L"今仓x", .flag = L"1"},
        {.date = L"昨仓", .flag = L"1"}, {.date = L"", .flag = L"1"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NormalizeOffsetFlag(row.date), row.flag) << row.date;
}

TEST(OrderTables, PriceTypeTextsBothWays) {
    // Kept by hand: a code newly added to PriceTypeToText is not checked until it is added here.
    // The letters 'f' and 'k' to 'n' have no text and are left out.
    const std::wstring codes = L"123456789abcdeghijopqrstuvw";
    for (wchar_t code : codes)
        EXPECT_FALSE(PriceTypeToText(code).empty()) << static_cast<int>(code);
    EXPECT_EQ(PriceTypeToText(L'1'), L"对手价");
    EXPECT_EQ(PriceTypeToText(L'j'), L"挂单价超一");
    EXPECT_EQ(PriceTypeToText(L'w'), L"全额成交或撤销(深圳)");
    // A braced list in a range-for needs one element type, hence int{...} around the characters.
    // The plain 1 is not the character L'1', whose code is 49.
    for (int code : {int{L'f'}, int{L'k'}, int{L'n'}, int{L'0'}, int{L'A'}, int{L'G'}, -1, 0, 1, 0x10000})
        EXPECT_TRUE(PriceTypeToText(code).empty()) << code;

    struct Row {
        const wchar_t* text;
        wchar_t code;
    };
    // The last two rows give 0: "市价" is a text of PriceTypeToText but has no entry in the reverse
    // table.
    const Row rows[] = {
        {.text = L"对手价", .code = L'1'},
        {.text = L"挂单价", .code = L'4'},
        {.text = L"最新价", .code = L'5'},
        {.text = L"涨停价", .code = L'd'},
        {.text = L"跌停价", .code = L'e'},
        {.text = L"停板价", .code = L'i'},
        {.text = L"对手价超一", .code = L'2'},
        {.text = L"超价", .code = L'2'},
        {.text = L"对手价超二", .code = L'3'},
        {.text = L"市价", .code = 0},
        {.text = L"", .code = 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TextToPriceType(row.text), row.code) << row.text;
}

TEST(OrderTables, CodeSets) {
    const std::wstring market = L"6789abcopqrstuvw";
    // The sweep over ASCII also tests the neighbours of the ranges, such as '5' and 'd'. For code
    // 0 the search finds nothing, as std::wstring::find does not look at the terminator, so false
    // is expected.
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(IsMarketPriceType(code), market.find(static_cast<wchar_t>(code)) != std::wstring::npos)
            << code;
        EXPECT_EQ(IsNonLimitOrderPriceType(code), code == L'1' || code == L'3' || code == L'G') << code;
    }
}

std::vector<std::wstring> Keys(const Json::Value& array) {
    std::vector<std::wstring> keys;
    // "-" marks a missing or non-text member. The sort takes such a member as empty text, so the
    // mark shows in the result where that element went.
    for (const Json::Value& element : array)
        keys.push_back(element.isObject() ? GetJsonString(element, L"742", L"-") : JsonToString(element));
    return keys;
}

TEST(OrderTables, SortJsonArrayByMode) {
    struct Row {
        const wchar_t* input;
        bool descending;
        int mode;
        std::vector<std::wstring> keys;
    };
    // The first three rows sort the same input. As texts "10" comes before "2", which is why mode
    // 0 gives 1, 10, 2; as integers 10 is the largest. In mode 2 "x" has no number, counts as 0
    // and comes before 1.25.
    const std::vector<Row> rows = {
        {.input = LR"([{"742":"2"},{"742":"10"},{"742":"1"}])",
         .descending = false,
         .mode = 1,
         .keys = {L"1", L"2", L"10"}},
        {.input = LR"([{"742":"2"},{"742":"10"},{"742":"1"}])",
         .descending = false,
         .mode = 0,
         .keys = {L"1", L"10", L"2"}},
        {.input = LR"([{"742":"2"},{"742":"10"},{"742":"1"}])",
         .descending = true,
         .mode = 1,
         .keys = {L"10", L"2", L"1"}},
        {.input = LR"([{"742":"1.5"},{"742":"1.25"},{"742":"x"}])",
         .descending = false,
         .mode = 2,
         .keys = {L"x", L"1.25", L"1.5"}},
        // A missing or non-text member sorts as the empty text.
        {.input = LR"([{"742":"b"},{"742":5},{"742":"a"}])",
         .descending = false,
         .mode = 0,
         .keys = {L"-", L"a", L"b"}},
        // Scalars compare by their texts.
        {.input = LR"([3, 20, 1])", .descending = false, .mode = 1, .keys = {L"1", L"3", L"20"}},
        {.input = LR"([3, 20, 1])", .descending = false, .mode = 0, .keys = {L"1", L"20", L"3"}},
        // A null first element of a pair keeps its place.
        {.input = LR"([null, {"742":"2"}, {"742":"1"}])",
         .descending = false,
         .mode = 1,
         .keys = {L"null", L"1", L"2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        Json::Value array = J(row.input);
        SortJsonArray(array, L"742", row.descending, row.mode);
        EXPECT_EQ(Keys(array), row.keys);
    }
}

TEST(OrderTables, SortJsonArrayLeavesOtherValuesAlone) {
    // It has two members, so its size alone would not stop the sort; the check for an array does.
    Json::Value object = J(LR"({"b":1,"a":2})");
    SortJsonArray(object, L"742", false, 1);
    EXPECT_EQ(object, J(LR"({"b":1,"a":2})"));
    Json::Value text(L"text");
    SortJsonArray(text, L"742", false, 1);
    EXPECT_EQ(text, Json::Value(L"text"));
}

TEST(OrderTables, NamedToNumericContract) {
    struct Row {
        const wchar_t* contract;
        const wchar_t* numeric;
    };
    // The first row has both pairs and the named one wins. In the second the keys exist with
    // values that are not texts, so the pair counts as present and yields empty texts. The fifth
    // mixes one key of each pair and gives null.
    const Row rows[] = {
        {.contract = LR"({"ExchangeCode":"SHFE","ContractCode":"cu2305","54":"X","63":"Y"})",
         .numeric = LR"({"54":"SHFE","63":"cu2305"})"},
        {.contract = LR"({"ExchangeCode":1,"ContractCode":null})", .numeric = LR"({"54":"","63":""})"},
        {.contract = LR"({"54":"DCE","63":"m2309","112":"0"})", .numeric = LR"({"54":"DCE","63":"m2309"})"},
        {.contract = LR"({"54":7,"63":null})", .numeric = LR"({"54":7,"63":null})"},
        {.contract = LR"({"ExchangeCode":"SHFE","63":"cu2305"})", .numeric = L"null"},
        {.contract = LR"([1,2])", .numeric = L"null"},
        {.contract = L"null", .numeric = L"null"},
    };
    // Both sides are parsed values, so the type counts: 7 must stay a number and not become "7".
    for (const Row& row : rows)
        EXPECT_EQ(NamedToNumericContract(J(row.contract)), J(row.numeric)) << row.contract;
}

TEST(OrderTables, IsFunctionIdInSet) {
    struct Row {
        int message;
        const wchar_t* param;
        bool concerned;
    };
    // The first message id is not that of a raw reply, so a null `param` passes. The number 6021
    // is not text and reads as 0, as do an empty array, an object in place of the array and a head
    // without an id; 0 is not in the set {6021}.
    const Row rows[] = {
        {.message = 58007161, .param = L"null", .concerned = true},
        {.message = 58007160, .param = L"{}", .concerned = false},
        {.message = 58007160, .param = LR"({"RawContent":[{"3":"6021"}]})", .concerned = true},
        {.message = 58007160, .param = LR"({"RawContent":[{"3":"6022"}]})", .concerned = false},
        {.message = 58007160, .param = LR"({"RawContent":[{"3":6021}]})", .concerned = false},
        {.message = 58007160, .param = LR"({"RawContent":[]})", .concerned = false},
        {.message = 58007160, .param = LR"({"RawContent":{"3":"6021"}})", .concerned = false},
        {.message = 58007160, .param = LR"({"RawContent":[{}]})", .concerned = false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsFunctionIdInSet(row.message, J(row.param), {6021}), row.concerned) << row.param;
    // A missing function id counts as 0.
    EXPECT_TRUE(IsFunctionIdInSet(58007160, J(LR"({"RawContent":[{}]})"), {0}));
    // A text without digits converts to 0 as well.
    EXPECT_TRUE(IsFunctionIdInSet(58007160, J(LR"({"RawContent":[{"3":"x"}]})"), {0}));
}

}  // namespace
}  // namespace Olvex::Orders
