// ContractKey: the empty key, the JSON form both ways, and the text form.
#include "framework/kernel/ContractKey.h"

#include <gtest/gtest.h>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"

namespace {

// Compares all four fields at once, so each test also notices a field that should have stayed as
// it was. The tests cover the default key, the JSON form in both directions and the text form, and
// they fill the target key beforehand wherever overwriting or keeping old values is the point.
void ExpectKey(const ContractKey& key, int marketId, const std::wstring& code, int market, int serial) {
    EXPECT_EQ(key.MarketID, marketId);
    EXPECT_EQ(key.QXCode, code);
    EXPECT_EQ(key.Market, market);
    EXPECT_EQ(key.Serial, serial);
}

TEST(ContractKey, DefaultIsTheEmptyKey) {
    ContractKey key;
    ExpectKey(key, -1, L"", -1, -1);
}

TEST(ContractKey, ToJsonHasTheFourMembers) {
    ContractKey key{12, L"IF2406", 3, 4};
    Json::Value json = key.ToJson();
    ASSERT_TRUE(json.isObject());
    EXPECT_EQ(json.size(), 4u);
    EXPECT_TRUE(json[L"MarketID"].isInt());
    EXPECT_EQ(json[L"MarketID"].asInt(), 12);
    EXPECT_TRUE(json[L"QXCode"].isString());
    EXPECT_EQ(json[L"QXCode"].asString(), L"IF2406");
    EXPECT_EQ(json[L"Market"].asInt(), 3);
    EXPECT_EQ(json[L"Serial"].asInt(), 4);
    // An empty code is still written as a string, not as null.
    EXPECT_TRUE(ContractKey().ToJson()[L"QXCode"].isString());
}

TEST(ContractKey, RoundTripsThroughJson) {
    // The last key holds both ends of the int range and a comma in the code, which JSON must carry
    // unchanged. The minimum is written as a subtraction because 2147483648 does not fit in an
    // int.
    for (const ContractKey& key : {ContractKey{}, ContractKey{12, L"abc", 1, 2},
                                   ContractKey{-5, L"带,逗号", 2147483647, -2147483647 - 1}}) {
        SCOPED_TRACE(Olvex::Utility::WideToUtf8(key.QXCode));
        // Junk in each field shows that FromJson replaces all four, even with -1 and empty text.
        ContractKey back{7, L"junk", 7, 7};
        back.FromJson(key.ToJson());
        ExpectKey(back, key.MarketID, key.QXCode, key.Market, key.Serial);
    }
}

TEST(ContractKey, FromJsonTakesDefaultsForMissingOrMistypedMembers) {
    // The text "12" is not converted to a number, and the old values do not survive a missing
    // member.
    ContractKey key{1, L"old", 2, 3};
    key.FromJson(ParseJsonText(L"{\"MarketID\": \"12\"}"));
    ExpectKey(key, -1, L"", -1, -1);

    // A whole number stored as a double is taken, so 9.0 gives 9, while 1.5 falls back to -1.
    key.FromJson(ParseJsonText(L"{\"MarketID\": 1.5, \"QXCode\": 5, \"Market\": 8, \"Serial\": 9.0}"));
    ExpectKey(key, -1, L"", 8, 9);
}

TEST(ContractKey, FromJsonIgnoresValuesThatAreNotObjects) {
    const Json::Value others[] = {Json::Value(), Json::Value(Json::arrayValue), Json::Value(L"(1,a)"),
                                  Json::Value(3), Json::Value(true)};
    for (const Json::Value& value : others) {
        // These values must survive, including for the JSON string "(1,a)", which FromJson does
        // not parse as text.
        ContractKey key{1, L"keep", 2, 3};
        key.FromJson(value);
        ExpectKey(key, 1, L"keep", 2, 3);
    }
}

TEST(ContractKey, ParsesTheTextForm) {
    struct Case {
        const wchar_t* text;
        int marketId;
        const wchar_t* code;
    };
    // -1 marks a text without exactly two parts, not a bad number: "(x,abc)" has two parts and
    // gives 0. Digits are read up to the first other character, so " -7x" gives -7, and
    // 99999999999 is held at the largest int.
    const Case cases[] = {
        {.text = L"(12,abc)", .marketId = 12, .code = L"abc"},
        {.text = L"12,abc", .marketId = 12, .code = L"abc"},
        {.text = L"(12,abc", .marketId = 12, .code = L"abc"},
        {.text = L"12,abc)", .marketId = 12, .code = L"abc"},
        {.text = L"(12,abc,1)", .marketId = -1, .code = L""},
        {.text = L"(x,abc)", .marketId = 0, .code = L"abc"},
        {.text = L"( -7x,abc)", .marketId = -7, .code = L"abc"},
        {.text = L"", .marketId = -1, .code = L""},
        {.text = L"()", .marketId = -1, .code = L""},
        {.text = L"(12)", .marketId = -1, .code = L""},
        {.text = L"(12,)", .marketId = -1, .code = L""},            // an empty part is no part
        {.text = L"(12,,abc)", .marketId = 12, .code = L"abc"},     // neither is a run of separators
        {.text = L"(12,'a,b')", .marketId = 12, .code = L"a,b"},    // a quoted separator stays in the code
        {.text = L"(12, abc )", .marketId = 12, .code = L" abc "},  // the code is not trimmed
        {.text = L"(99999999999,c)", .marketId = 2147483647, .code = L"c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Olvex::Utility::WideToUtf8(c.text));
        ContractKey key;
        // Set to 5 and 6 to show that parsing leaves them alone, even when it resets the other two
        // fields.
        key.Market = 5;
        key.Serial = 6;
        key.ParseContractKeyText(c.text);
        ExpectKey(key, c.marketId, c.code, 5, 6);
    }
}

}  // namespace
