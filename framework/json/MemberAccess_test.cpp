// Tests of the member access functions: kinds that give the default, the text forms and the text parse.
#include "framework/json/MemberAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Json::Value;

// Pins down which kinds of member the getters accept, how values turn into text, what a failed
// parse leaves behind, and how member views and the name walk behave. This record supplies the
// getter tests with near misses: a number beside its text, a whole real beside a fractional one,
// integers just past a range, and a null that is present rather than missing. Defaults such as -1
// differ from the stored values, so a default cannot be mistaken for a member.
Value record() {
    Value v;
    v[L"five"] = 5;
    v[L"fiveText"] = L"5";
    v[L"fiveReal"] = 5.0;
    v[L"fiveHalf"] = 5.5;
    // 2147483648 is one more than the largest 32-bit signed integer, so GetJsonInt must refuse it.
    v[L"two31"] = Json::UInt64(2147483648u);
    v[L"bigUInt"] = Json::UInt64(18446744073709551615u);
    v[L"seven"] = 7;
    v[L"flag"] = true;
    v[L"trueText"] = L"true";
    v[L"one"] = 1;
    v[L"nothing"] = Value();
    v[L"text"] = L"abc";
    v[L"quote"] = L"say \"hi\"";
    return v;
}

TEST(JsonMemberAccess, GettersTestKindsBeforeConverting) {
    const Value r = record();
    EXPECT_EQ(GetJsonString(r, L"text", L"d"), L"abc");
    EXPECT_EQ(GetJsonString(r, L"five", L"d"), L"d");
    EXPECT_EQ(GetJsonString(r, L"missing", L"d"), L"d");

    const std::vector<std::pair<const wchar_t*, int>> ints = {
        {L"five", 5},   {L"fiveReal", 5}, {L"fiveText", -1}, {L"fiveHalf", -1},
        {L"two31", -1}, {L"flag", -1},    {L"missing", -1},  {L"nothing", -1},
    };
    for (const auto& [name, expected] : ints)
        EXPECT_EQ(GetJsonInt(r, name, -1), expected) << name;

    EXPECT_EQ(GetJsonDouble(r, L"seven", -1.0), 7.0);
    EXPECT_EQ(GetJsonDouble(r, L"fiveHalf", -1.0), 5.5);
    // A double cannot hold 2^64 - 1; the member and the literal both round to 2^64, so exact
    // comparison works.
    EXPECT_EQ(GetJsonDouble(r, L"bigUInt", -1.0), 18446744073709551615.0);
    EXPECT_EQ(GetJsonDouble(r, L"flag", -1.0), -1.0);
    EXPECT_EQ(GetJsonDouble(r, L"fiveText", -1.0), -1.0);

    EXPECT_TRUE(GetJsonBool(r, L"flag"));
    EXPECT_FALSE(GetJsonBool(r, L"trueText"));
    EXPECT_FALSE(GetJsonBool(r, L"one"));
    EXPECT_FALSE(GetJsonBool(r, L"missing"));

    // A null member counts as present and wins over the default 9; the missing name below gets the
    // 9.
    EXPECT_TRUE(GetJsonMember(r, L"nothing", Value(9)).isNull());
    EXPECT_EQ(GetJsonMember(r, L"missing", Value(9)), Value(9));
    EXPECT_EQ(GetJsonMember(r, L"seven", Value(9)), Value(7));
    // The name's full text is looked up.
    Value withNul;
    // The length 3 is given explicitly because a string made from the bare literal would end at
    // the NUL and name the member "a".
    withNul[std::wstring(L"a\0b", 3)] = 3;
    EXPECT_EQ(GetJsonInt(withNul, std::wstring(L"a\0b", 3), 0), 3);
    EXPECT_EQ(GetJsonInt(withNul, L"a", 0), 0);
}

TEST(JsonMemberAccess, EveryGetterGivesItsDefaultForNonObjects) {
    Value array;
    array.append(5);
    // The array does have an element at index 0, yet the name "0" must not reach it: names apply
    // to objects alone.
    for (const Value& v : {array, Value(L"five"), Value(), Value(5), Value(true)}) {
        EXPECT_EQ(GetJsonString(v, L"0", L"d"), L"d");
        EXPECT_EQ(GetJsonInt(v, L"0", -1), -1);
        EXPECT_EQ(GetJsonDouble(v, L"0", -1.5), -1.5);
        EXPECT_FALSE(GetJsonBool(v, L"0"));
        EXPECT_EQ(GetJsonMember(v, L"0", Value(L"d")), Value(L"d"));
        EXPECT_FALSE(HasJsonMember(v, Value(L"0")));
    }
}

TEST(JsonMemberAccess, HasJsonMemberNamesByText) {
    Value r;
    r[L"54"] = L"SHFE";
    r[L"true"] = 1;
    EXPECT_TRUE(HasJsonMember(r, Value(54)));
    EXPECT_TRUE(HasJsonMember(r, Value(L"54")));
    EXPECT_TRUE(HasJsonMember(r, Value(true)));
    EXPECT_FALSE(HasJsonMember(r, Value(63)));
}

TEST(JsonMemberAccess, TextForms) {
    EXPECT_EQ(JsonToString(Value(L"say \"hi\"")), L"say \"hi\"");
    Value array;
    array.append(L"say \"hi\"");
    // Inside a container the string is quoted and escaped, unlike the bare string above, which
    // comes back as its own text.
    EXPECT_EQ(JsonToString(array), L"[\"say \\\"hi\\\"\"]");
    EXPECT_EQ(JsonToString(Value(12)), L"12");
    EXPECT_EQ(JsonToString(Value(true)), L"true");
    EXPECT_EQ(JsonToString(Value()), L"null");
    EXPECT_EQ(JsonToString(Value(Json::objectValue)), L"{}");
    EXPECT_EQ(JsonToFastString(Value(L"x")), L"\"x\"");
    // Ending in the brace shows that no line feed follows the compact text.
    EXPECT_EQ(JsonToFastString(record()).back(), L'}');
}

TEST(JsonMemberAccess, ParseJsonText) {
    EXPECT_TRUE(ParseJsonText(L"").isNull());
    EXPECT_TRUE(ParseJsonText(L"x").isNull());
    EXPECT_EQ(ParseJsonText(L"{\"a\":[1,2]}")[L"a"][1], Value(2));
    // A syntax error after a complete first member keeps that member.
    const Value partial = ParseJsonText(L"{\"a\":1, \"b\" 2}");
    EXPECT_EQ(partial[L"a"], Value(1));
    // The parse stops at the 2, where a colon is due, before "b" has become a member.
    EXPECT_EQ(partial.size(), 1u);
    // Too deep a text returns like a syntax error instead of throwing.
    std::wstring deep = L"{\"ok\":1,\"deep\":" + std::wstring(1001, L'[') + std::wstring(1001, L']') + L"}";
    // The 1001 brackets inside an object go past the limit of 1000 that the reader allows. "ok"
    // comes first in the text, so it is complete by then, and "deep" is already an array.
    Value cut;
    EXPECT_NO_THROW(cut = ParseJsonText(deep));
    EXPECT_EQ(cut[L"ok"], Value(1));
    EXPECT_TRUE(cut[L"deep"].isArray());
}

// The views of an object's members: in name order, as many as there is room for, the count of all, and
// the text of a string member only (a string without text has none, an empty text has its empty one).
TEST(JsonMemberAccess, JsonMemberViewsOfSmallObjects) {
    Value object;
    object[L"b"] = L"text";
    object[L"a"] = 5;
    // A string value made from a null pointer has no text at all, which the views must tell apart
    // from the empty text of "d".
    object[L"c"] = Value(static_cast<const wchar_t*>(nullptr));
    object[L"d"] = L"";
    JsonMemberView views[3];
    ASSERT_EQ(JsonMemberViews(object, views, 3), 4u);
    EXPECT_EQ(views[0].name, L"a");
    // The view points at the member itself, not at a copy. Looking up an existing name adds
    // nothing, so the views stay valid.
    EXPECT_EQ(views[0].value, &object[L"a"]);
    EXPECT_EQ(views[0].text, nullptr);
    EXPECT_EQ(views[1].name, L"b");
    ASSERT_NE(views[1].text, nullptr);
    EXPECT_EQ(std::wstring(views[1].text, views[1].textLength), L"text");
    EXPECT_EQ(views[2].name, L"c");
    EXPECT_EQ(views[2].text, nullptr);
    JsonMemberView all[4];
    ASSERT_EQ(JsonMemberViews(object, all, 4), 4u);
    ASSERT_NE(all[3].text, nullptr);
    EXPECT_EQ(all[3].textLength, 0u);

    JsonMemberView untouched{L"x", nullptr, nullptr, 0};
    // Capacity 0 asks just for the count: 4 comes back and the view keeps its name "x".
    EXPECT_EQ(JsonMemberViews(object, &untouched, 0), 4u);
    EXPECT_EQ(untouched.name, L"x");
    // The empty object gives 0 because it has no members, the other three because they are not
    // objects.
    for (const Value& notObject : {Value(), Value(L"a"), Value(Json::arrayValue), Value(Json::objectValue)})
        EXPECT_EQ(JsonMemberViews(notObject, views, 3), 0u);
}

// The walk over member names stops at the first name accepted, at any depth, in objects inside arrays
// too, and sees no names in values that hold no object.
TEST(JsonMemberAccess, AnyJsonMemberNameWalksEveryDepth) {
    // Static, so that the lambda can use it without a capture; a capturing lambda would not
    // convert to the plain function pointer the walk takes.
    static std::vector<std::wstring> seen;
    const auto isSecret = [](const wchar_t* begin, const wchar_t* end) {
        seen.emplace_back(begin, end);
        return std::wstring(begin, end) == L"secret";
    };
    struct Case {
        const wchar_t* text;
        bool found;
        std::vector<std::wstring> seen;
    };
    // The third column lists the names in the order visited. In the first two rows "z" is absent
    // because the walk ended at "secret"; in the fifth, "secret" is an element's text, not a name,
    // and is never tested.
    const Case cases[] = {
        {LR"({"a": 1, "secret": 2, "z": 3})", true, {L"a", L"secret"}},
        {LR"({"a": {"b": [1, {"secret": 0}]}, "z": 3})", true, {L"a", L"b", L"secret"}},
        {LR"([[], [[{"c": null}]], {"secret": {}}])", true, {L"c", L"secret"}},
        {LR"({"a": {"b": {}}, "c": [[]]})", false, {L"a", L"b", L"c"}},
        {LR"(["secret", 1, "x"])", false, {}},
        {LR"("secret")", false, {}},
        {LR"({})", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // The list outlives a case, so names left from the previous one would spoil the
        // comparison.
        seen.clear();
        EXPECT_EQ(AnyJsonMemberName(ParseJsonText(c.text), isSecret), c.found);
        EXPECT_EQ(seen, c.seen);
    }
}

}  // namespace
