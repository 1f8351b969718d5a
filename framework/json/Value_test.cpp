// Tests of Json::Value: conversions and their messages, member order, ordering across kinds, sparse
// arrays, NUL handling, comments, copies and the stability of references into containers.
#include "framework/json/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Json::Value;

// Runs f and returns the LogicError's message, or "<none>" when nothing was thrown.
std::wstring logicMessage(const std::function<void()>& f) {
    try {
        // An exception of any type other than LogicError passes straight through and fails the
        // calling test, so a wrong exception type can't be taken for a wrong message.
        f();
    } catch (const Json::LogicError& e) {
        return e.message();
    }
    // The marker differs from an empty text, so a LogicError with an empty message still shows up
    // as a throw.
    return L"<none>";
}

// The parameter type turns a plain literal into a UInt64 before the Value is built, so uintOf(1)
// is of unsigned kind while Value(1) is signed. OrderAcrossKinds depends on the difference: the
// two compare unequal.
Value uintOf(Json::UInt64 v) {
    return Value(v);
}

// Walks the iterators instead of calling getMemberNames(), so a test can check that iteration
// follows the same order.
std::vector<std::wstring> names(const Value& v) {
    std::vector<std::wstring> out;
    for (auto it = v.begin(); it != v.end(); ++it)
        out.push_back(it.name());
    return out;
}

TEST(JsonValue, DefaultValuesOfEachKind) {
    EXPECT_TRUE(Value().isNull());
    EXPECT_EQ(Value(Json::intValue).asInt(), 0);
    EXPECT_EQ(Value(Json::uintValue).type(), Json::uintValue);
    EXPECT_EQ(Value(Json::realValue).asDouble(), 0.0);
    EXPECT_EQ(Value(Json::booleanValue).asBool(), false);
    Value s(Json::stringValue);
    EXPECT_EQ(s.asString(), L"");
    const wchar_t *b, *e;
    // A string value built from its kind alone reads back as L"" yet has no text range to hand
    // out, so getString reports false. OrderAcrossKinds also keeps it apart from Value(L""),
    // placing it just before.
    EXPECT_FALSE(s.getString(&b, &e));
    EXPECT_TRUE(Value(Json::arrayValue).isArray());
    EXPECT_TRUE(Value(Json::objectValue).empty());
}

// One row of the table below: convert is run on value, and message is the full text the LogicError
// must carry.
struct ConversionCase {
    const char* name;
    Value value;
    std::function<void(const Value&)> convert;
    std::wstring message;  // empty: succeeds
};

TEST(JsonValue, ConversionFailuresCarryExactMessages) {
    // These wrappers throw the result away, which gives conversions of different return types the
    // one signature that ConversionCase::convert needs.
    auto asString = [](const Value& v) { v.asString(); };
    auto asInt = [](const Value& v) { v.asInt(); };
    auto asInt64 = [](const Value& v) { v.asInt64(); };
    auto asUInt64 = [](const Value& v) { v.asUInt64(); };
    auto asDouble = [](const Value& v) { v.asDouble(); };
    auto asBool = [](const Value& v) { v.asBool(); };
    // The text is a digit on purpose: the numeric and bool conversions refuse a string even when
    // it spells a number, so no parsing happens behind them.
    const Value array(Json::arrayValue), object(Json::objectValue), text(L"5");
    // The rows sit at the edges of each range. The signed edge 2^31 fails asInt, while -2^31 as a
    // real passes. 2^63 fails asInt64, and 2^63-1 passes. -0.5 fails asUInt64 although cutting off
    // its fraction would give 0, so the sign is judged before truncation. Out-of-range messages
    // name the kind held (LargestInt, LargestUInt or double) as well as the target.
    const std::vector<ConversionCase> cases = {
        {.name = "array asString",
         .value = array,
         .convert = asString,
         .message = L"Type is not convertible to string"},
        {.name = "object asString",
         .value = object,
         .convert = asString,
         .message = L"Type is not convertible to string"},
        {.name = "int64 asInt",
         .value = Value(Json::Int64(1) << 31),
         .convert = asInt,
         .message = L"LargestInt out of Int range"},
        {.name = "negative int64 asInt",
         .value = Value(-(Json::Int64(1) << 31) - 1),
         .convert = asInt,
         .message = L"LargestInt out of Int range"},
        {.name = "uint 2^31 asInt",
         .value = uintOf(Json::UInt64(1) << 31),
         .convert = asInt,
         .message = L"LargestUInt out of Int range"},
        {.name = "3e9 asInt", .value = Value(3e9), .convert = asInt, .message = L"double out of Int range"},
        {.name = "nan asInt",
         .value = Value(std::nan("")),
         .convert = asInt,
         .message = L"double out of Int range"},
        {.name = "string asInt",
         .value = text,
         .convert = asInt,
         .message = L"Value is not convertible to Int."},
        {.name = "array asInt",
         .value = array,
         .convert = asInt,
         .message = L"Value is not convertible to Int."},
        {.name = "uint 2^63 asInt64",
         .value = uintOf(Json::UInt64(1) << 63),
         .convert = asInt64,
         .message = L"LargestUInt out of Int64 range"},
        {.name = "2^63 asInt64",
         .value = Value(9223372036854775808.0),
         .convert = asInt64,
         .message = L"double out of Int64 range"},
        {.name = "string asInt64",
         .value = text,
         .convert = asInt64,
         .message = L"Value is not convertible to Int64."},
        {.name = "object asInt64",
         .value = object,
         .convert = asInt64,
         .message = L"Value is not convertible to Int64."},
        {.name = "-1 asUInt64",
         .value = Value(-1),
         .convert = asUInt64,
         .message = L"LargestInt out of UInt64 range"},
        {.name = "2^64 asUInt64",
         .value = Value(18446744073709551616.0),
         .convert = asUInt64,
         .message = L"double out of UInt64 range"},
        {.name = "-0.5 asUInt64",
         .value = Value(-0.5),
         .convert = asUInt64,
         .message = L"double out of UInt64 range"},
        {.name = "string asUInt64",
         .value = text,
         .convert = asUInt64,
         .message = L"Value is not convertible to UInt64."},
        {.name = "string asDouble",
         .value = text,
         .convert = asDouble,
         .message = L"Value is not convertible to double."},
        {.name = "array asDouble",
         .value = array,
         .convert = asDouble,
         .message = L"Value is not convertible to double."},
        {.name = "string asBool",
         .value = text,
         .convert = asBool,
         .message = L"Value is not convertible to bool."},
        {.name = "object asBool",
         .value = object,
         .convert = asBool,
         .message = L"Value is not convertible to bool."},
        {.name = "-2^31 real asInt", .value = Value(-2147483648.0), .convert = asInt, .message = L""},
        {.name = "2^63-1 uint asInt64",
         .value = uintOf((Json::UInt64(1) << 63) - 1),
         .convert = asInt64,
         .message = L""},
        {.name = "-2^63 real asInt64",
         .value = Value(-9223372036854775808.0),
         .convert = asInt64,
         .message = L""},
    };
    for (const auto& c : cases) {
        std::wstring got = logicMessage([&] { c.convert(c.value); });
        EXPECT_EQ(got, c.message.empty() ? L"<none>" : c.message) << c.name;
    }
}

TEST(JsonValue, ConversionResults) {
    EXPECT_EQ(Value(-2147483648.0).asInt(), std::numeric_limits<int>::min());
    // Reals lose their fraction toward zero, not downward: 2.9 gives 2 and -2.9 gives -2, where
    // rounding down would give -3.
    EXPECT_EQ(Value(2.9).asInt(), 2);
    EXPECT_EQ(Value(-2.9).asInt(), -2);
    // 2^31 doesn't fit Int, and asInt refuses it in the table above, but it is well inside Int64.
    EXPECT_EQ(uintOf(Json::UInt64(1) << 31).asInt64(), 2147483648LL);
    EXPECT_EQ(Value(true).asInt(), 1);
    // Null converts as zero, and in the same way as false and the empty text further down, instead
    // of throwing.
    EXPECT_EQ(Value().asInt64(), 0);
    EXPECT_EQ(Value(false).asUInt64(), 0u);
    EXPECT_EQ(Value(7).asDouble(), 7.0);
    EXPECT_EQ(Value(true).asDouble(), 1.0);
    // NaN counts as true because it is not equal to zero; 0.0 is the false real.
    EXPECT_TRUE(Value(std::nan("")).asBool());
    EXPECT_FALSE(Value(0.0).asBool());
    EXPECT_TRUE(uintOf(3).asBool());
    EXPECT_FALSE(Value().asBool());

    EXPECT_EQ(Value().asString(), L"");
    EXPECT_EQ(Value(true).asString(), L"true");
    EXPECT_EQ(Value(false).asString(), L"false");
    // Reals are written with 17 significant digits, enough to read the same double back, so 0.1
    // shows its stored neighbour. Trailing zeros and the point are dropped, as 1.0 becomes "1".
    EXPECT_EQ(Value(0.1).asString(), L"0.10000000000000001");
    EXPECT_EQ(Value(1.0).asString(), L"1");
    EXPECT_EQ(Value(-12).asString(), L"-12");
    // The lowest Int64 has no positive counterpart in Int64, so code that formats by negating
    // first would overflow here.
    EXPECT_EQ(Value(std::numeric_limits<Json::Int64>::min()).asString(), L"-9223372036854775808");
    EXPECT_EQ(uintOf(std::numeric_limits<Json::UInt64>::max()).asString(), L"18446744073709551615");
    EXPECT_EQ(Value(L"x").asString(), L"x");
}

// The range tests ask whether the number fits, not which kind holds it: 5.0 passes all four and
// 5.5 none. Bool and null answer false to all of them even though asInt accepts both, so a false
// isInt() doesn't mean that asInt() throws.
TEST(JsonValue, RangeTestsLookAtTheNumber) {
    struct Case {
        Value v;
        bool isInt, isUInt, isInt64, isUInt64;
    };
    // The rows step over each limit. 4294967295 fits UInt but not Int, both as a signed integer
    // and as a real. 2^63 fits UInt64 alone, and 2^64 fits nothing, which guards against a limit
    // that was rounded up to 2^64 as a double and then compared as inclusive.
    const Case cases[] = {
        {.v = Value(-1), .isInt = true, .isUInt = false, .isInt64 = true, .isUInt64 = false},
        {.v = Value(Json::Int64(4294967295LL)),
         .isInt = false,
         .isUInt = true,
         .isInt64 = true,
         .isUInt64 = true},
        {.v = uintOf(2147483647u), .isInt = true, .isUInt = true, .isInt64 = true, .isUInt64 = true},
        {.v = uintOf(2147483648u), .isInt = false, .isUInt = true, .isInt64 = true, .isUInt64 = true},
        {.v = uintOf(Json::UInt64(1) << 63),
         .isInt = false,
         .isUInt = false,
         .isInt64 = false,
         .isUInt64 = true},
        {.v = Value(5.0), .isInt = true, .isUInt = true, .isInt64 = true, .isUInt64 = true},
        {.v = Value(5.5), .isInt = false, .isUInt = false, .isInt64 = false, .isUInt64 = false},
        {.v = Value(-2147483648.0), .isInt = true, .isUInt = false, .isInt64 = true, .isUInt64 = false},
        {.v = Value(4294967295.0), .isInt = false, .isUInt = true, .isInt64 = true, .isUInt64 = true},
        {.v = Value(9223372036854775808.0),
         .isInt = false,
         .isUInt = false,
         .isInt64 = false,
         .isUInt64 = true},
        {.v = Value(18446744073709551616.0),
         .isInt = false,
         .isUInt = false,
         .isInt64 = false,
         .isUInt64 = false},
        {.v = Value(std::numeric_limits<double>::infinity()),
         .isInt = false,
         .isUInt = false,
         .isInt64 = false,
         .isUInt64 = false},
        {.v = Value(L"5"), .isInt = false, .isUInt = false, .isInt64 = false, .isUInt64 = false},
        {.v = Value(true), .isInt = false, .isUInt = false, .isInt64 = false, .isUInt64 = false},
        {.v = Value(), .isInt = false, .isUInt = false, .isInt64 = false, .isUInt64 = false},
    };
    for (const auto& c : cases) {
        // The pointer difference is the row's index in the table, so a failure names its row.
        SCOPED_TRACE(testing::Message() << &c - cases);
        EXPECT_EQ(c.v.isInt(), c.isInt);
        EXPECT_EQ(c.v.isUInt(), c.isUInt);
        EXPECT_EQ(c.v.isInt64(), c.isInt64);
        EXPECT_EQ(c.v.isUInt64(), c.isUInt64);
        // isIntegral has no column of its own: it must hold exactly when the number fits one of
        // the two 64-bit ranges.
        EXPECT_EQ(c.v.isIntegral(), c.isInt64 || c.isUInt64);
    }
}

// Members are ordered by the bytes of their UTF-16LE form, low byte first, which differs from the
// order of the character codes. Code that walks or prints objects sees this order, so a change of
// comparison would change it as well.
TEST(JsonValue, MembersOrderByUtf16LeBytes) {
    Value v;
    v[L"b"] = 1;
    v[L"a"] = 2;
    v[L"ab"] = 3;
    EXPECT_EQ(v.getMemberNames(), (std::vector<std::wstring>{L"a", L"ab", L"b"}));

    // U+0041 has the bytes 41 00 and U+0100 has 00 01, so the character with the larger code comes
    // first.
    Value w;
    w[L"\u0041"] = 1;
    w[L"\u0100"] = 2;
    EXPECT_EQ(names(w), (std::vector<std::wstring>{L"\u0100", L"\u0041"}));

    // The first is U+4EA4, bytes A4 4E, and the second U+6210, bytes 10 62. Since 10 is below A4,
    // the second name leads although its code is larger.
    Value cjk;
    cjk[L"交"] = 1;
    cjk[L"成"] = 2;
    EXPECT_EQ(cjk.getMemberNames(), (std::vector<std::wstring>{L"成", L"交"}));

    // Long names differing at any one place, in the first or the second character of a pair: ordered
    // by their UTF-16LE bytes, as the names themselves and as string values.
    const auto bytesLess = [](const std::wstring& a, const std::wstring& b) {
        // Spells both texts out byte by byte, low byte before high, as a slow reference that
        // shares nothing with the comparison under test.
        std::string x, y;
        for (wchar_t c : a)
            x += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
        for (wchar_t c : b)
            y += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
        // The bytes are compared as unsigned. Where char is signed, A4 would be negative and sort
        // before 10, which would reverse the last pair below.
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    };
    // The first pair differs in the low byte alone, so both orders agree on it; in the other two
    // the byte order contradicts the order of the codes.
    const std::pair<wchar_t, wchar_t> pairs[] = {{L'a', L'b'}, {L'\u0041', L'\u0100'}, {L'交', L'成'}};
    // The names have 11 characters, an odd length, so the difference also falls on a last
    // character that has no partner when characters are taken two at a time.
    for (std::size_t at = 0; at < 11; ++at) {
        for (const auto& [x, y] : pairs) {
            std::wstring first(11, L'k');
            std::wstring second(11, L'k');
            first[at] = x;
            second[at] = y;
            const bool firstLess = bytesLess(first, second);
            Value both;
            // The insertion order stays the same whichever name is smaller, so the expected list
            // can come from the comparison alone.
            both[first] = 1;
            both[second] = 2;
            EXPECT_EQ(both.getMemberNames(), firstLess ? (std::vector<std::wstring>{first, second})
                                                       : (std::vector<std::wstring>{second, first}));
            // Both directions are checked, because a comparison that misjudged one position could
            // still be right one way round.
            EXPECT_EQ(Value(first).compare(Value(second)) < 0, firstLess);
            EXPECT_EQ(Value(second).compare(Value(first)) < 0, !firstLess);
            // A text that is a prefix of another comes before it, and the result is exactly -1,
            // not just some negative number.
            EXPECT_EQ(Value(first).compare(Value(first + L"k")), -1);
        }
    }

    // Longer keys sharing a prefix come after it; the empty name comes first.
    Value prefix;
    // Added out of order, so that keeping the insertion order would fail the check.
    prefix[L"abc"] = 1;
    prefix[L""] = 2;
    prefix[L"ab"] = 3;
    EXPECT_EQ(prefix.getMemberNames(), (std::vector<std::wstring>{L"", L"ab", L"abc"}));
}

TEST(JsonValue, OrderAcrossKinds) {
    // Strictly ascending, so a value's place in the list is its expected rank. Kind decides first:
    // null, signed, unsigned, real, string, bool, array. That is why unsigned 0 stands after
    // signed 1, and -1.5 after unsigned 1. Within a kind the value decides, strings by their
    // UTF-16LE bytes. A new entry must go in its exact place.
    const std::vector<Value> ascending = {
        Value(),
        Value(-5),
        Value(1),
        uintOf(0),
        uintOf(1),
        Value(-1.5),
        Value(2.5),
        Value(Json::stringValue),
        Value(L""),
        Value(L"\u0100"),
        Value(L"\u0041"),
        Value(L"a"),
        Value(false),
        Value(true),
        Value(Json::arrayValue),
    };
    // Every entry meets every other in both directions and also itself, so the operators and
    // compare() are checked for agreement as well as for order.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] > ascending[j], i > j);
            EXPECT_EQ(ascending[i].compare(ascending[j]), i < j ? -1 : (i > j ? 1 : 0));
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
        }
    }
    // The same number in two integer kinds is neither equal nor interchangeable as a sort key:
    // signed 1 comes before unsigned 1.
    EXPECT_NE(Value(1), uintOf(1));
    EXPECT_TRUE(Value(1) < uintOf(1));
    // NaN is unequal even to itself, so it could not stand in the list above, where an entry must
    // equal itself.
    double nan = std::nan("");
    EXPECT_FALSE(Value(nan) == Value(nan));
}

// Containers of one kind compare by their number of elements first: [9] is less than [1,1]
// although 9 is greater than 1.
TEST(JsonValue, ContainersOrderByCountThenPairs) {
    Value shortArray, longArray;
    shortArray.append(9);
    longArray.append(1);
    longArray.append(1);
    EXPECT_TRUE(shortArray < longArray);

    Value a, b;
    a[L"x"] = 1;
    b[L"y"] = 0;
    EXPECT_TRUE(a < b);  // keys decide before values
    // With equal keys the values decide: {x:1} comes before {x:2}.
    Value c;
    c[L"x"] = 2;
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(c < a);
    Value d = a;
    EXPECT_EQ(a, d);
    EXPECT_EQ(a.compare(d), 0);

    // An array of two elements still comes before an object with one member, so the count is not
    // looked at across kinds.
    Value objectWithOne(Json::objectValue);
    objectWithOne[L"k"] = 1;
    EXPECT_TRUE(longArray < objectWithOne);  // kind first
}

TEST(JsonValue, SparseArrays) {
    Value v;
    // Writing to an index of a null value turns it into an array. The size is the highest index
    // plus one, here 5 + 1 = 6, and not the number of stored elements.
    v[5] = L"five";
    EXPECT_TRUE(v.isArray());
    EXPECT_EQ(v.size(), 6u);
    // Reading through a const reference adds nothing: the holes read as null, and the iteration
    // that follows still finds index 5 alone.
    const Value& cv = v;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(cv[i].isNull());
    std::vector<Json::ArrayIndex> present;
    for (auto it = v.begin(); it != v.end(); ++it)
        present.push_back(it.index());
    EXPECT_EQ(present, std::vector<Json::ArrayIndex>{5});
    // An index past the end reads as null as well, without an error.
    EXPECT_EQ(cv[100].type(), Json::nullValue);

    // A far element doesn't allocate everything before it.
    Value far;
    far[4000000000u] = 1;
    EXPECT_EQ(far.size(), 4000000001u);
    // Storing below the highest index leaves the size alone. The append after it goes to index
    // 4000000001, the old size, and not into the first hole.
    far[2] = 2;
    far.append(3);
    EXPECT_EQ(far.size(), 4000000002u);
    // Iteration visits the stored elements in index order and skips the holes, so three steps
    // cover an array with a size of over four billion.
    present.clear();
    for (auto it = far.begin(); it != far.end(); ++it)
        present.push_back(it.index());
    EXPECT_EQ(present, (std::vector<Json::ArrayIndex>{2, 4000000000u, 4000000001u}));
    Value copy = far;
    EXPECT_EQ(copy, far);
    // The highest element left is 4000000000, so the size falls by one to 4000000001. The null
    // pointer says that the removed value is not wanted.
    EXPECT_TRUE(far.removeIndex(4000000001u, nullptr));
    EXPECT_EQ(far.size(), 4000000001u);
    EXPECT_NE(copy, far);
}

TEST(JsonValue, RemoveIndexMovesLaterElementsDown) {
    Value v;
    v.append(10);
    v.append(20);
    v.append(30);
    Value removed;
    // From 10, 20, 30 the 20 goes to removed, and 30 moves from index 2 to index 1.
    EXPECT_TRUE(v.removeIndex(1, &removed));
    EXPECT_EQ(removed, Value(20));
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], Value(10));
    EXPECT_EQ(v[1], Value(30));
    // An index past the end, or a value that is no array, gives false instead of an exception,
    // unlike the misuse cases in the next test.
    EXPECT_FALSE(v.removeIndex(7, nullptr));
    EXPECT_FALSE(Value(Json::objectValue).removeIndex(0, nullptr));

    // A hole before the end stays a hole; removing the last element shrinks to the highest one left.
    Value sparse;
    // Size is 4 with elements at 0 and 3. Once 3 is removed, 0 is the highest left, so the size
    // drops to 1 and the holes at 1 and 2 go with it.
    sparse[0] = 1;
    sparse[3] = 4;
    EXPECT_TRUE(sparse.removeIndex(3, nullptr));
    EXPECT_EQ(sparse.size(), 1u);
}

TEST(JsonValue, ElementAndMemberMisuseMessages) {
    Value text(L"t");
    // The same value seen as const, which picks the const overloads; they have messages of their
    // own.
    const Value& ctext = text;
    Value array(Json::arrayValue);
    // The messages name the inner check that failed, not always the method called: isMember and
    // get report find, and append reports operator[](ArrayIndex). The literals 0u and -1 choose
    // between the ArrayIndex and the int overload, and the int one rejects a negative index before
    // any conversion to unsigned could turn it into a huge one.
    const std::vector<std::pair<std::function<void()>, std::wstring>> cases = {
        {[&] { text[0u]; }, L"in Json::Value::operator[](ArrayIndex): requires arrayValue"},
        {[&] { array[-1]; }, L"in Json::Value::operator[](int index): index cannot be negative"},
        {[&] { ctext[0u]; }, L"in Json::Value::operator[](ArrayIndex)const: requires arrayValue"},
        {[&] { static_cast<const Value&>(array)[-1]; },
         L"in Json::Value::operator[](int index) const: index cannot be negative"},
        {[&] { text[L"k"]; }, L"in Json::Value::resolveReference(key, end): requires objectValue"},
        {[&] { array[std::wstring(L"k")]; },
         L"in Json::Value::resolveReference(key, end): requires objectValue"},
        {[&] { ctext[L"k"]; }, L"in Json::Value::find(key, end, found): requires objectValue or nullValue"},
        {[&] { text.isMember(L"k"); },
         L"in Json::Value::find(key, end, found): requires objectValue or nullValue"},
        {[&] { array.get(L"k", Value()); },
         L"in Json::Value::find(key, end, found): requires objectValue or nullValue"},
        {[&] { text.clear(); }, L"in Json::Value::clear(): requires complex value"},
        {[&] { text.removeMember(L"k"); }, L"in Json::Value::removeMember(): requires objectValue"},
        {[&] { array.getMemberNames(); }, L"in Json::Value::getMemberNames(), value must be objectValue"},
        {[&] { text.append(1); }, L"in Json::Value::operator[](ArrayIndex): requires arrayValue"},
    };
    for (const auto& [f, message] : cases)
        EXPECT_EQ(logicMessage(f), message);
    EXPECT_EQ(text.asString(), L"t");  // unchanged by the failed calls
}

TEST(JsonValue, LookupsOnNullAndObjects) {
    // Null behaves as an empty object and an empty array for lookups: nothing is found and nothing
    // is thrown.
    const Value null;
    EXPECT_FALSE(null.isMember(L"a"));
    EXPECT_EQ(null.find(nullptr, nullptr), nullptr);
    EXPECT_TRUE(null[L"a"].isNull());
    EXPECT_TRUE(null[3].isNull());
    EXPECT_TRUE(Value().getMemberNames().empty());
    Value mutableNull;
    // Removing from null is no error and returns null, so a null result can't tell a missing
    // member from one that held null.
    EXPECT_TRUE(mutableNull.removeMember(L"a").isNull());

    Value v;
    v[L"a"] = 1;
    EXPECT_TRUE(v.isMember(L"a"));
    // The default is returned when the name is absent; a member that is there wins over it.
    EXPECT_EQ(v.get(L"a", Value(9)), Value(1));
    EXPECT_EQ(v.get(L"b", Value(9)), Value(9));
    EXPECT_EQ(v.removeMember(L"a"), Value(1));
    EXPECT_TRUE(v.removeMember(L"a").isNull());
    // Losing its last member leaves an empty object, not null.
    EXPECT_TRUE(v.isObject());
    // This overload reports the wrong kind with false, where removeMember(key) on a string throws
    // in ElementAndMemberMisuseMessages.
    EXPECT_FALSE(Value(Json::arrayValue).removeMember(L"a", &L"a"[1], nullptr));
}

TEST(JsonValue, NulCutsStringValuesButNotMemberNames) {
    // The explicit length keeps all five characters; built from the literal alone, the string
    // would end at the NUL and test nothing.
    const std::wstring withNul(L"ab\0cd", 5);
    // A string value ends at the first NUL, so "ab", NUL, "cd" is stored as "ab" and equals a
    // value made from "ab".
    Value s(withNul);
    EXPECT_EQ(s.asString(), L"ab");
    Value copy = s;
    EXPECT_EQ(copy.asString(), L"ab");
    EXPECT_EQ(s, Value(L"ab"));

    Value object;
    // Names keep their full length, so this one and plain "ab" are two members. The shorter is a
    // prefix of the longer and comes first, which puts withNul at index 1.
    object[withNul] = 1;
    object[L"ab"] = 2;
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(object.getMemberNames()[1], withNul);
    EXPECT_EQ(object[withNul], Value(1));
    EXPECT_EQ(static_cast<const Value&>(object)[L"ab"], Value(2));
}

TEST(JsonValue, Comments) {
    Value v(1);
    EXPECT_FALSE(v.hasComment(Json::commentBefore));
    // The newline at the end is dropped on storing, so getComment gives back "// x".
    v.setComment(std::wstring(L"// x\n"), Json::commentBefore);
    EXPECT_EQ(v.getComment(Json::commentBefore), L"// x");
    EXPECT_EQ(logicMessage([&] { v.setComment(std::wstring(L"x"), Json::commentBefore); }),
              L"in Json::Value::setComment(): Comments must start with /");
    // The slot is emptied before the check.
    EXPECT_EQ(v.getComment(Json::commentBefore), L"");
    // A null text fails an earlier check with a different message, still as a LogicError.
    EXPECT_EQ(logicMessage([&] { v.setComment(nullptr, 0, Json::commentAfter); }), L"assert json failed");
    v.setComment(std::wstring(L"/* y */"), Json::commentSameLine);
    Value copy = v;
    EXPECT_EQ(copy.getComment(Json::commentSameLine), L"/* y */");
    // Assignment takes the comments along; swapContent leaves them.
    Value other(2);
    // The numbers change places, so v becomes 2, while the comment set on v stays with v. Use
    // swap() to take comments along.
    other.swapContent(v);
    EXPECT_EQ(v, Value(2));
    EXPECT_TRUE(v.hasComment(Json::commentSameLine));
    EXPECT_FALSE(other.hasComment(Json::commentSameLine));
    Value moved(std::move(copy));
    EXPECT_TRUE(moved.hasComment(Json::commentSameLine));
    // The source of a move is left null and without comments, not merely unspecified.
    EXPECT_TRUE(copy.isNull());
    EXPECT_FALSE(copy.hasComment(Json::commentSameLine));
}

TEST(JsonValue, ReferencesStayValidWhileMembersAreAdded) {
    Value object;
    // Looking up a missing name creates the member as null and returns a reference to it. The
    // reference must survive the thousand insertions below, so members may not be relocated when
    // the container grows.
    Value& first = object[L"m"];
    Value& viaResolve = object.resolveReference(L"n", &L"n"[1]);
    for (int i = 0; i < 1000; ++i)
        object[std::to_wstring(i)] = i;
    // Written after the growth and read back by name, which shows that the references still point
    // into the object and not at an abandoned place.
    first = L"still here";
    viaResolve = 5;
    EXPECT_EQ(object[L"m"].asString(), L"still here");
    EXPECT_EQ(object[L"n"].asInt(), 5);

    Value array;
    // append returns a reference to the stored element, not to the temporary passed in, so the
    // later write through it shows up in array[0].
    Value& element = array.append(Value(Json::objectValue));
    for (int i = 0; i < 1000; ++i)
        array.append(i);
    element[L"k"] = 1;
    EXPECT_EQ(array[0][L"k"].asInt(), 1);
    // Appending an element of the same array copies it before storing.
    array.append(array[0]);
    // Index 0 holds the object and 1 to 1000 the numbers, so the appended copy lands at 1001.
    EXPECT_EQ(array[1001], array[0]);
}

TEST(JsonValue, CopySwapAndOffsets) {
    Value v;
    v[L"list"].append(1);
    v[L"list"].append(L"two");
    v[L"sub"][L"x"] = 1.5;
    v.setOffsetStart(3);
    v.setOffsetLimit(9);
    Value copy(v);
    EXPECT_EQ(copy, v);
    EXPECT_EQ(copy.getOffsetStart(), 3);
    // A nested change in the copy must not reach v, even though both began with the same contents.
    copy[L"sub"][L"x"] = 2.5;
    EXPECT_NE(copy, v);
    Value a(1), b(L"b");
    a.swap(b);
    EXPECT_EQ(a, Value(L"b"));
    EXPECT_EQ(b, Value(1));
    // clear() empties the object and sets its offsets back to 0 but keeps its kind.
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.getOffsetLimit(), 0);
    EXPECT_TRUE(v.isObject());
}

// Offsets of any size are kept: small ones in the value, others beside its comments.
TEST(JsonValue, OffsetsOfEverySizeSurviveCopiesMovesAndSwaps) {
    struct Case {
        std::ptrdiff_t start;
        std::ptrdiff_t limit;
        bool comment;
    };
    const std::ptrdiff_t big = std::ptrdiff_t(1) << 40;
    // 4294967295 and 4294967296 lie on either side of the 32-bit limit. The other rows add a
    // negative offset, values far above the limit, and the extremes of ptrdiff_t, with and without
    // a comment sharing the value.
    const Case cases[] = {
        {.start = 0, .limit = 0, .comment = false},
        {.start = 7, .limit = 4294967295, .comment = false},
        {.start = 3, .limit = 4294967296, .comment = false},
        {.start = -1, .limit = 5, .comment = true},
        {.start = big, .limit = big + 9, .comment = true},
        {.start = std::numeric_limits<std::ptrdiff_t>::min(),
         .limit = std::numeric_limits<std::ptrdiff_t>::max(),
         .comment = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.limit);
        Value v(L"text");
        if (c.comment)
            v.setComment(L"// note", Json::commentBefore);
        // Start is set before limit, so in the row 3..4294967296 a small start has to survive when
        // the larger limit arrives.
        v.setOffsetStart(c.start);
        v.setOffsetLimit(c.limit);
        EXPECT_EQ(v.getOffsetStart(), c.start);
        EXPECT_EQ(v.getOffsetLimit(), c.limit);
        Value copy(v);
        EXPECT_EQ(copy.getOffsetStart(), c.start);
        EXPECT_EQ(copy.getOffsetLimit(), c.limit);
        EXPECT_EQ(copy.hasComment(Json::commentBefore), c.comment);
        Value moved(std::move(copy));
        EXPECT_EQ(moved.getOffsetLimit(), c.limit);
        // A moved-from value gives up its offsets too and reads 0 for both.
        EXPECT_EQ(copy.getOffsetStart(), 0);
        EXPECT_EQ(copy.getOffsetLimit(), 0);
        Value other(1);
        // The limit of other is left unset, so after the swap moved must show 11 and 0, and
        // nothing of the row's limit may remain there.
        other.setOffsetStart(11);
        other.swap(moved);
        EXPECT_EQ(other.getOffsetStart(), c.start);
        EXPECT_EQ(other.getOffsetLimit(), c.limit);
        EXPECT_EQ(moved.getOffsetStart(), 11);
        EXPECT_EQ(moved.getOffsetLimit(), 0);
        // swapContent leaves offsets and comments where they are.
        other.swapContent(moved);
        EXPECT_EQ(other.getOffsetStart(), c.start);
        // The swap gave other the text and moved the number 1; swapContent brings the 1 back while
        // the offsets stay. Equality looks at the content alone, so offsets and comments don't
        // disturb it.
        EXPECT_EQ(other, Value(1));
        // Setting one offset small again keeps the other as it was.
        other.setOffsetStart(2);
        EXPECT_EQ(other.getOffsetStart(), 2);
        EXPECT_EQ(other.getOffsetLimit(), c.limit);
        EXPECT_EQ(other.hasComment(Json::commentBefore), c.comment);
        Value container;
        // Offsets must also survive assignment into a member and then a copy of the whole
        // container.
        container[L"m"] = other;
        EXPECT_EQ(Value(container)[L"m"].getOffsetLimit(), c.limit);
        container.clear();
        // Set again after the first clear(), so the second clear() has an offset to reset on an
        // already empty container.
        container.setOffsetStart(c.start);
        container.clear();
        EXPECT_EQ(container.getOffsetStart(), 0);
    }
}

TEST(JsonValue, CopiesOutliveTheOriginalAndChangeAlone) {
    auto original = std::make_unique<Value>();
    (*original)[L"a"] = L"alpha";
    (*original)[L"b"] = L"\u94dc2501";
    (*original)[L"c"][L"d"] = L"nested";
    (*original)[L"e"].append(L"element");
    // The second value is copied from a copy, which checks that a copy can itself serve as a
    // source.
    Value copy(*original);
    Value second(copy);
    const wchar_t* begin = nullptr;
    const wchar_t* end = nullptr;
    // The pointers refer to the copy's text. They are read after the original is freed, so that
    // text must be kept alive by the copy itself.
    ASSERT_TRUE(copy[L"a"].getString(&begin, &end));
    original.reset();
    EXPECT_EQ(std::wstring(begin, end), L"alpha");
    EXPECT_EQ(copy[L"c"][L"d"].asString(), L"nested");
    EXPECT_EQ(copy[L"e"][0].asString(), L"element");

    // Replaces a text and a nested member in one copy; the other copy must keep both old values.
    second[L"a"] = L"changed";
    second[L"c"][L"d"] = 1;
    EXPECT_EQ(copy[L"a"].asString(), L"alpha");
    EXPECT_EQ(copy[L"c"][L"d"].asString(), L"nested");
    EXPECT_EQ(second[L"a"].asString(), L"changed");

    // The members of a copy keep their places while others come and go.
    Value& kept = copy[L"b"];
    for (int i = 0; i < 100; ++i)
        copy[std::to_wstring(i)] = i;
    EXPECT_EQ(copy.removeMember(L"a").asString(), L"alpha");
    EXPECT_EQ(kept.asString(), L"\u94dc2501");
    // The copy began with a, b, c and e; 4 + 100 added - 1 removed = 103.
    EXPECT_EQ(copy.size(), 103u);
    // Moving out of a member leaves the member in the object as null; it doesn't erase it.
    Value moved = std::move(kept);
    EXPECT_EQ(moved.asString(), L"\u94dc2501");
    EXPECT_TRUE(copy[L"b"].isNull());
}

// A copied container keeps its members' texts in its own allocation; every way a value can leave it
// takes its text along, so the value reads the same once the copy is gone.
TEST(JsonValue, ValuesLeavingACopiedContainerTakeTheirTexts) {
    Value original;
    original[L"s"] = L"\u94dc2501 text of some length";
    original[L"t"] = L"other";
    original[L"list"].append(L"first element");
    original[L"list"].append(L"second");
    const std::wstring s = L"\u94dc2501 text of some length";
    // takeOut receives a fresh copy it may change and returns a value that has to stay readable
    // after that copy is destroyed.
    struct Case {
        const char* name;
        std::function<Value(Value& copy)> takeOut;
        std::wstring expected;
    };
    const Case cases[] = {
        {.name = "move", .takeOut = [](Value& c) { return Value(std::move(c[L"s"])); }, .expected = s},
        {.name = "swap",
         .takeOut =
             [](Value& c) {
                 // The outside value brings its own text, so texts cross in both directions and
                 // the copy is later destroyed holding the foreign one.
                 Value outside(L"outside");
                 outside.swap(c[L"s"]);
                 return outside;
             },
         .expected = s},
        {.name = "swapContent",
         .takeOut =
             [](Value& c) {
                 Value outside;
                 outside.swapContent(c[L"s"]);
                 return outside;
             },
         .expected = s},
        {.name = "removeMember",
         .takeOut =
             [](Value& c) {
                 Value removed;
                 const wchar_t* name = L"s";
                 // Both ends come from one named pointer, so they are certain to bound the same
                 // literal.
                 c.removeMember(name, name + 1, &removed);
                 return removed;
             },
         .expected = s},
        {.name = "removeIndex",
         .takeOut =
             [](Value& c) {
                 Value removed;
                 c[L"list"].removeIndex(0, &removed);
                 return removed;
             },
         .expected = L"first element"},
        {.name = "element moved down by removeIndex",
         .takeOut =
             [](Value& c) {
                 // Removing index 0 moves "second" down into its place. The list is then copied
                 // and the text moved out of that inner copy, which dies on return, so the text
                 // crosses two containers.
                 c[L"list"].removeIndex(0, nullptr);
                 Value inner(c[L"list"]);
                 return Value(std::move(inner[0]));
             },
         .expected = L"second"},
        {.name = "assigned to a member of another container",
         .takeOut =
             [](Value& c) {
                 Value other;
                 // The target already holds a text, so the assignment has to replace it as well as
                 // take the new one over. The value returned is a copy, since other ends with this
                 // function.
                 other[L"x"] = L"before";
                 other[L"x"] = std::move(c[L"t"]);
                 return Value(other[L"x"]);
             },
         .expected = L"other"},
        {.name = "whole container moved out of its parent",
         .takeOut = [](Value& c) { return Value(std::move(c[L"list"]))[1]; },
         .expected = L"second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, because takeOut changes the one it gets.
        auto copy = std::make_unique<Value>(original);
        Value taken = c.takeOut(*copy);
        // The copy goes before the text is read; a value still pointing into its allocation would
        // read freed memory.
        copy.reset();
        EXPECT_EQ(taken.asString(), c.expected);
    }

    // Two copies exchange members, and each outlives the other.
    auto a = std::make_unique<Value>(original);
    Value b(original);
    (*a)[L"s"].swap(b[L"t"]);
    // Copied, not moved, out of the container that is freed next.
    Value fromA = (*a)[L"list"][1];
    a.reset();
    EXPECT_EQ(b[L"t"].asString(), s);
    EXPECT_EQ(fromA.asString(), L"second");

    // A member assigned over, erased or cleared in a copy leaves the original and the other members alone.
    Value copy(original);
    // An overwritten text, a removed element and a cleared list are all changes inside the copy,
    // and the checks below look at both the untouched member and the original.
    copy[L"s"] = L"new";
    copy[L"list"].removeIndex(1, nullptr);
    copy[L"list"].clear();
    EXPECT_EQ(copy[L"s"].asString(), L"new");
    EXPECT_EQ(copy[L"t"].asString(), L"other");
    EXPECT_EQ(original[L"s"].asString(), s);
    EXPECT_EQ(original[L"list"][1].asString(), L"second");
    // Copies a container that has already been changed, where some members were replaced after the
    // first copy was made.
    Value copyOfCopy(copy);
    EXPECT_EQ(copyOfCopy, copy);
}

TEST(JsonValue, SizeAndEmpty) {
    // The size counts elements or members, so a string has size 0 whatever its length. Nor does
    // empty() mean size 0: it is false for strings and numbers, even for L"" and 0, and true for
    // null.
    EXPECT_EQ(Value(L"abc").size(), 0u);
    EXPECT_FALSE(Value(L"").empty());
    EXPECT_FALSE(Value(0).empty());
    EXPECT_TRUE(Value().empty());
    Value v;
    // A member holding null is still a member and counts.
    v[L"a"] = Value();
    EXPECT_EQ(v.size(), 1u);
    EXPECT_FALSE(v.empty());
}

TEST(JsonValue, IteratorsGiveKeysAndValues) {
    Value v;
    v[L"b"] = 2;
    v[L"a"] = 1;
    std::vector<std::wstring> keys;
    int sum = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
        // key() gives the name as a Value, while name() gives the plain string.
        keys.push_back(it.key().asString());
        sum += it->asInt();
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(sum, 3);
    // The loop variable refers to the stored member, so the assignment changes the object itself.
    for (Value& member : v)
        member = 0;
    EXPECT_EQ(v[L"a"].asInt(), 0);
    Value scalar(3);
    // A scalar has an empty range, so a loop over it runs no steps and needs no check of the kind
    // first.
    EXPECT_TRUE(scalar.begin() == scalar.end());
    Value array;
    array.append(L"x");
    // In an array the key is the index as an unsigned value, and name() is empty, so key() is the
    // one to use when the kind of container is not known.
    EXPECT_EQ(array.begin().key().type(), Json::uintValue);
    EXPECT_EQ(array.begin().name(), L"");
}

TEST(JsonValue, ExceptionWhatIsTheAsciiMessage) {
    try {
        Value(L"x").asInt();
        // Reached when asInt() returns normally, which would otherwise let the test pass without
        // checking anything.
        FAIL();
    } catch (const Json::LogicError& e) {
        // The pointer is kept across a second what() call and compared again, so a repeated call
        // may not invalidate the text given out earlier.
        const char* text = e.what();
        EXPECT_STREQ(text, "Value is not convertible to Int.");
        EXPECT_STREQ(e.what(), text);
    }
    try {
        Json::throwRuntimeError(L"r");
    } catch (const Json::Exception& e) {
        // Caught through the base class, which shows that one handler for Json::Exception is
        // enough; the cast then confirms that the thrown type is RuntimeError.
        EXPECT_STREQ(e.what(), "r");
        EXPECT_NE(dynamic_cast<const Json::RuntimeError*>(&e), nullptr);
    }
}

}  // namespace
