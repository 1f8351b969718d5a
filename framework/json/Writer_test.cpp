// Tests of the writers: the styled layout byte for byte, its margin rule, comments, the compact form,
// escapes, reals, and the round trip of both through the reader.
#include "framework/json/Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/json/Reader.h"

namespace {

using Json::Value;

Value parse(const std::wstring& text) {
    Json::Reader reader;
    Value root;
    EXPECT_TRUE(reader.parse(text.data(), text.data() + text.size(), root)) << testing::PrintToString(text);
    return root;
}

Value digits(int count) {
    Value array(Json::arrayValue);
    for (int i = 0; i < count; ++i)
        array.append(i % 10);
    return array;
}

TEST(JsonStyledWriter, TheExampleByteForByte) {
    Value root;
    root[L"Empty"] = Value(Json::objectValue);
    root[L"Group"][0][L"a"] = 1;
    root[L"Group"][1][L"b"] = 2;
    root[L"List"].append(1);
    root[L"List"].append(2);
    root[L"List"].append(3);
    root[L"Name"] = L"abc";
    root[L"Sub"][L"x"] = 1;
    root[L"Sub"][L"y"] = Value(Json::arrayValue);
    const std::wstring expected =
        L"{\n"
        L"\t\"Empty\" : {},\n"
        L"\t\"Group\" : \n"
        L"\t[\n"
        L"\t\t{\n"
        L"\t\t\t\"a\" : 1\n"
        L"\t\t},\n"
        L"\t\t{\n"
        L"\t\t\t\"b\" : 2\n"
        L"\t\t}\n"
        L"\t],\n"
        L"\t\"List\" : [ 1, 2, 3 ],\n"
        L"\t\"Name\" : \"abc\",\n"
        L"\t\"Sub\" : \n"
        L"\t{\n"
        L"\t\t\"x\" : 1,\n"
        L"\t\t\"y\" : []\n"
        L"\t}\n"
        L"}\n";
    EXPECT_EQ(root.toStyledString(), expected);
    Json::StyledWriter writer;
    EXPECT_EQ(writer.write(root), expected);
    EXPECT_EQ(writer.write(root), expected);  // a writer is used again from scratch
}

TEST(JsonStyledWriter, SmallValues) {
    Value mixed;
    mixed.append(1);
    mixed.append(L"a");
    mixed.append(Value());
    Value empties;
    empties.append(Value(Json::objectValue));
    empties.append(Value(Json::arrayValue));
    const std::vector<std::pair<Value, std::wstring>> cases = {
        {Value(5), L"5\n"},
        {Value(), L"null\n"},
        {Value(Json::objectValue), L"{}\n"},
        {Value(Json::arrayValue), L"[]\n"},
        {mixed, L"[ 1, \"a\", null ]\n"},
        {empties, L"[ {}, [] ]\n"},
        {Value(Json::stringValue), L"\"\"\n"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(value.toStyledString(), text);
}

TEST(JsonStyledWriter, MarginRule) {
    // 23 one-digit elements: 4 + 44 + 23 = 71, one line; 24: 4 + 46 + 24 = 74, several lines from the
    // measured texts; 25 or more: several lines without measuring.
    std::wstring one = L"[ ";
    for (int i = 0; i < 23; ++i)
        one += (i ? L", " : L"") + std::to_wstring(i % 10);
    one += L" ]\n";
    EXPECT_EQ(digits(23).toStyledString(), one);
    for (int count : {24, 25, 40}) {
        std::wstring lines = L"[\n";
        for (int i = 0; i < count; ++i)
            lines += L"\t" + std::to_wstring(i % 10) + (i + 1 < count ? L",\n" : L"\n");
        lines += L"]\n";
        EXPECT_EQ(digits(count).toStyledString(), lines) << count;
    }
    // An element with a comment puts a short array on several lines.
    Value commented = digits(2);
    commented[1].setComment(std::wstring(L"// one"), Json::commentSameLine);
    EXPECT_EQ(commented.toStyledString(), L"[\n\t0,\n\t1 // one\n]\n");
    // A long text measured over the margin.
    Value longText;
    longText.append(std::wstring(70, L'x'));
    longText.append(1);
    EXPECT_EQ(longText.toStyledString(), L"[\n\t\"" + std::wstring(70, L'x') + L"\",\n\t1\n]\n");
}

// Reals in an array take the writers' quickest path; the one-line form is written in place and taken
// back when the line reaches the margin, also inside an object.
TEST(JsonStyledWriter, ArraysOfRealsAtTheMargin) {
    const std::wstring tenth = L"0.10000000000000001";
    struct Case {
        double last;
        const wchar_t* lastText;
        bool oneLine;
    };
    const Case cases[] = {
        {.last = 123.25, .lastText = L"123.25", .oneLine = true},     // a line of 73
        {.last = 1234.25, .lastText = L"1234.25", .oneLine = false},  // 74
        {.last = std::nan(""), .lastText = L"null", .oneLine = true},
    };
    for (const Case& c : cases) {
        Value root;
        for (int i = 0; i < 3; ++i)
            root[L"r"].append(0.1);
        root[L"r"].append(c.last);
        const std::wstring line = L"[ " + tenth + L", " + tenth + L", " + tenth + L", " + c.lastText + L" ]";
        const std::wstring lines = L"\n\t[\n\t\t" + tenth + L",\n\t\t" + tenth + L",\n\t\t" + tenth +
                                   L",\n\t\t" + c.lastText + L"\n\t]";
        EXPECT_EQ(root.toStyledString(), L"{\n\t\"r\" : " + (c.oneLine ? line : lines) + L"\n}\n")
            << c.lastText;
        EXPECT_EQ(root.toFastString(),
                  L"{\"r\":[" + tenth + L"," + tenth + L"," + tenth + L"," + c.lastText + L"]}");
    }
    EXPECT_EQ(
        std::wstring(L"[ 0.10000000000000001, 0.10000000000000001, 0.10000000000000001, 123.25 ]").size(),
        73u);
}

TEST(JsonStyledWriter, NestedArraysAndObjectsInArrays) {
    Value root;
    root[L"m"][0].append(1);
    root[L"m"][1][L"k"] = Value(Json::arrayValue);
    EXPECT_EQ(root.toStyledString(),
              L"{\n"
              L"\t\"m\" : \n"
              L"\t[\n"
              L"\t\t[ 1 ],\n"
              L"\t\t{\n"
              L"\t\t\t\"k\" : []\n"
              L"\t\t}\n"
              L"\t]\n"
              L"}\n");
}

TEST(JsonStyledWriter, Comments) {
    Value root = parse(
        L"// top\n"
        L"// second line\n"
        L"{\n"
        L"  // about a\n"
        L"  \"a\" : 1, // same line\n"
        L"  \"b\" : [ 1, 2 ]\n"
        L"}\n"
        L"/* end */");
    EXPECT_EQ(root.toStyledString(),
              L"\n"
              L"// top\n"
              L"// second line\n"
              L"{\n"
              L"\t// about a\n"
              L"\t\"a\" : 1, // same line\n"
              L"\t\"b\" : [ 1, 2 ]\n"
              L"}\n"
              L"/* end */\n"
              L"\n");
    // The compact text has no comments.
    EXPECT_EQ(root.toFastString(), L"{\"a\":1,\"b\":[1,2]}");
}

TEST(JsonStyledWriter, CommentHoldingANulReadsBack) {
    const std::wstring text(L"/* a\0b */ 1", 11);
    Value root = parse(text);
    EXPECT_EQ(root.getComment(Json::commentBefore), std::wstring(L"/* a\0b */", 9));
    const Value again = parse(root.toStyledString());
    EXPECT_EQ(again.getComment(Json::commentBefore), root.getComment(Json::commentBefore));
}

// A line comment that ends in a TAB would make the next line look indented already, so the next member
// would land inside the comment.
TEST(JsonStyledWriter, SameLineCommentEndingInATabStillEndsItsLine) {
    Value root = parse(L"{ \"a\" : 0, // note\t\n \"b\" : [ 1 /* x */, 2 ] }");
    const std::wstring styled = root.toStyledString();
    EXPECT_EQ(styled,
              L"{\n"
              L"\t\"a\" : 0, // note\t\n"
              L"\t\"b\" : \n"
              L"\t[\n"
              L"\t\t1, /* x */\n"
              L"\t\t2\n"
              L"\t]\n"
              L"}\n");
    const Value again = parse(styled);
    EXPECT_EQ(again, root);
    EXPECT_EQ(again[L"a"].getComment(Json::commentSameLine), L"// note\t");
}

TEST(JsonFastWriter, CompactForms) {
    Value example;
    example[L"Name"] = L"abc";
    example[L"List"].append(1);
    example[L"List"].append(2);
    EXPECT_EQ(example.toFastString(), L"{\"List\":[1,2],\"Name\":\"abc\"}");
    Json::FastWriter withLineFeed;
    EXPECT_EQ(withLineFeed.write(example), L"{\"List\":[1,2],\"Name\":\"abc\"}\n");
    Json::FastWriter yaml;
    yaml.enableYAMLCompatibility();
    yaml.omitEndingLineFeed();
    EXPECT_EQ(yaml.write(example), L"{\"List\": [1,2],\"Name\": \"abc\"}");
    Json::FastWriter dropping;
    dropping.dropNullPlaceholders();
    dropping.omitEndingLineFeed();
    Value withNull;
    withNull[L"n"] = Value();
    EXPECT_EQ(dropping.write(withNull), L"{\"n\":}");

    EXPECT_EQ(Value().toFastString(), L"null");
    EXPECT_EQ(Value(Json::objectValue).toFastString(), L"{}");
    EXPECT_EQ(Value(Json::arrayValue).toFastString(), L"[]");
    Value sparse;
    sparse[3] = 1;
    EXPECT_EQ(sparse.toFastString(), L"[null,null,null,1]");
    EXPECT_EQ(sparse.toStyledString(), L"[ null, null, null, 1 ]\n");
}

TEST(JsonWriters, StringEscapes) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"plain", L"\"plain\""},
        {L"\t\u0001", L"\"\\t\\u0001\""},
        {L"\u4e2d/", L"\"\u4e2d/\""},
        {L"q\"b\\", L"\"q\\\"b\\\\\""},
        {L"\b\f\n\r\u001f\u007f", L"\"\\b\\f\\n\\r\\u001F\u007f\""},
        {L"", L"\"\""},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(Value(text).toFastString(), written);
        EXPECT_EQ(Value(text).toStyledString(), written + L"\n");
    }
    // As member names and member texts, of every short length and long, the escape anywhere in them: the
    // same text as the string alone.
    for (const auto& [text, written] : cases) {
        for (std::size_t pad : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 40}) {
            for (bool padFirst : {true, false}) {
                const std::wstring padded =
                    padFirst ? std::wstring(pad, L'x') + text : text + std::wstring(pad, L'x');
                const std::wstring quoted = Value(padded).toFastString();
                Value member;
                member[padded] = padded;
                EXPECT_EQ(member.toFastString(), L"{" + quoted + L":" + quoted + L"}");
                if (padded.empty())
                    continue;
                // After a first member (a NUL name sorts before any other but the empty one), so the
                // name follows a comma.
                Value two;
                two[std::wstring(1, L'\0')] = 7;
                two[padded] = padded;
                EXPECT_EQ(two.toFastString(), L"{\"\\u0000\":7," + quoted + L":" + quoted + L"}");
            }
        }
    }
    Value integers;
    integers[L"i"] = Json::Int64(std::numeric_limits<std::int64_t>::min());
    integers[L"j"] = Json::UInt64(std::numeric_limits<std::uint64_t>::max());
    integers[L"k"] = 0;
    integers[L"s"] = Value(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(integers.toFastString(),
              L"{\"i\":-9223372036854775808,\"j\":18446744073709551615,\"k\":0,\"s\":\"\"}");

    // A NUL inside a member name: the compact text keeps the whole name, the styled text stops at it.
    Value named;
    named[std::wstring(L"a\0b", 3)] = 1;
    EXPECT_EQ(named.toFastString(), L"{\"a\\u0000b\":1}");
    EXPECT_EQ(named.toStyledString(), L"{\n\t\"a\" : 1\n}\n");
}

TEST(JsonWriters, Reals) {
    const std::vector<std::pair<double, std::wstring>> cases = {
        {2.5, L"2.5"},
        {100.0, L"100"},
        {1.0, L"1"},
        {0.1, L"0.10000000000000001"},
        {-2.5e300, L"-2.5000000000000001e+300"},
        {1e17, L"1e+17"},
        {-0.0, L"-0.0"},
        {std::numeric_limits<double>::quiet_NaN(), L"null"},
        {std::numeric_limits<double>::infinity(), L"null"},
        {-std::numeric_limits<double>::infinity(), L"null"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(Value(number).toFastString(), text);
        EXPECT_EQ(Value(number).toStyledString(), text + L"\n");
    }
    // The writers' text is "%.17g"; check a spread of values against it.
    for (double d : {3.14159, 1e-7, 123456789.125, 6.02214076e23, 5e-324, 1.7976931348623157e308}) {
        char expected[40];
        std::snprintf(expected, sizeof expected, "%.17g", d);
        EXPECT_EQ(Value(d).toFastString(), std::wstring(expected, expected + std::strlen(expected)));
    }
}

// Every real's text is what "%.17g" prints: powers of ten and their neighbours, integers held as reals,
// short decimals, values with every exponent, subnormals and random bit patterns.
TEST(JsonWriters, RealsMatchPrintf) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1e16,
                                  1e17,
                                  9007199254740993.0,
                                  99999999999999999.0,
                                  1e-5,
                                  1e-6,
                                  1e-7,
                                  1e22,
                                  1e23,
                                  9.9999999999999995e-5,
                                  1e38,
                                  1e39,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  2.2250738585072009e-308,
                                  1.7976931348623157e308};
    for (int k = -325; k <= 308; ++k) {
        const double p = std::pow(10.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), 5 * p, 2.5 * p});
    }
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 40000; ++i) {
        std::uint64_t bits = next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
        values.push_back(std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 300) - 200));
        values.push_back(static_cast<double>(next() % 100000000) /
                         std::pow(10.0, static_cast<int>(next() % 12)));
        values.push_back(static_cast<double>(static_cast<Json::Int64>(next() >> (next() % 64))));
        bits = next() % 0x0010000000000000u;  // subnormal
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    int mismatches = 0;
    for (double d : values) {
        if (!std::isfinite(d))
            continue;  // written as null, tested above
        for (double v : {d, -d}) {
            char expected[40];
            std::snprintf(expected, sizeof expected, "%.17g", v);
            std::wstring want(expected, expected + std::strlen(expected));
            if (v == 0.0 && std::signbit(v))
                want = L"-0.0";  // negative zero keeps its point, so it reads back as a real
            const std::wstring got = Value(v).toFastString();
            if (got != want && ++mismatches <= 10)
                ADD_FAILURE() << "for " << expected << " the writer gives " << testing::PrintToString(got);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Arrays of reals written whole: each element as "%.17g", non-finite ones as null.
TEST(JsonWriters, RealArraysMatchPrintf) {
    std::uint64_t state = 0x853C49E6748FEA9Bu;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    Value array(Json::arrayValue);
    std::wstring compact = L"[";
    for (int i = 0; i < 20000; ++i) {
        double d;
        if (i % 3 == 0) {
            const std::uint64_t bits = next();
            std::memcpy(&d, &bits, sizeof d);
        } else {
            d = static_cast<double>(next() % 1000000000u) / std::pow(10.0, static_cast<int>(next() % 9));
        }
        if (i % 1000 == 7)
            d = std::numeric_limits<double>::infinity();
        array.append(d);
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        compact +=
            (i ? L"," : L"") + (std::isfinite(d) ? std::wstring(text, text + std::strlen(text)) : L"null");
    }
    compact += L"]";
    EXPECT_EQ(array.toFastString(), compact);
    Value pair(Json::arrayValue);
    pair.append(array[0]);
    pair.append(array[1]);
    const std::wstring first = array[0].toFastString();
    const std::wstring second = array[1].toFastString();
    EXPECT_EQ(pair.toStyledString(), L"[ " + first + L", " + second + L" ]\n");
}

// One writer used again: a long text is handed over, a short one copied, and neither is affected by
// what the writer writes next.
TEST(JsonWriters, OneWriterForLongAndShortTexts) {
    Value big(Json::arrayValue);
    for (int i = 0; i < 3000; ++i)
        big.append(std::wstring(L"element ") + std::to_wstring(i));
    Value small = digits(3);
    Json::FastWriter fast;
    Json::StyledWriter styled;
    const std::wstring bigCompact = fast.write(big);
    const std::wstring bigStyled = styled.write(big);
    EXPECT_GT(bigCompact.size(), 30000u);
    EXPECT_EQ(fast.write(small), L"[0,1,2]\n");
    EXPECT_EQ(styled.write(small), L"[ 0, 1, 2 ]\n");
    EXPECT_EQ(fast.write(big), bigCompact);
    EXPECT_EQ(styled.write(big), bigStyled);
    EXPECT_EQ(bigCompact, big.toFastString() + L"\n");
    EXPECT_EQ(bigStyled, big.toStyledString());
    EXPECT_EQ(bigCompact.substr(0, 24), L"[\"element 0\",\"element 1\"");
    EXPECT_EQ(fast.write(small), L"[0,1,2]\n");
}

// A joined text that stops at a member name: the text of joinFastStrings when no name at any depth passes
// the test, and false with the caller's text untouched when one does, wherever it stands (either value,
// inside arrays, behind a name written with escapes). A stopped text leaves nothing behind for the next.
TEST(JsonWriters, JoinedUnlessName) {
    const Json::NameTest isKey = [](const wchar_t* begin, const wchar_t* end) {
        return std::wstring_view(begin, static_cast<std::size_t>(end - begin)) == L"key";
    };
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        bool stops;
    } cases[] = {
        {LR"({"a":1,"b":[{"c":"x"}],"d":2.5})", L"null", false},
        {LR"({"a":1})", LR"([1,{"d":{"key":2}}])", true},
        {LR"({"key":1})", L"0", true},
        {LR"([[[{"z":{"key":null}}]]])", L"1", true},
        // Names that hold the text, and the text as a value or an element, are not the name.
        {LR"({"keys":1,"ke
y":"key","akey":["key"]})",
         LR"("key")", false},
        {LR"({"":{"key":1}})", L"{}", true},
        {LR"({"a":[0.5,{"b":1}],"c":{}})", LR"([{"key":[]}])", true},
    };
    for (const Case& c : cases) {
        const Value first = parse(c.first);
        const Value second = parse(c.second);
        std::wstring text = L"untouched";
        EXPECT_EQ(Json::joinFastStringsUnlessName({&first, &second}, L"\r\n", isKey, text), !c.stops)
            << c.first;
        EXPECT_EQ(text, c.stops ? L"untouched" : Json::joinFastStrings({&first, &second}, L"\r\n"))
            << c.first;
        EXPECT_EQ(Json::joinFastStrings({&second}, L""), second.toFastString()) << c.second;
    }

    // Its own writer, with its settings, and without a test: the plain joined text.
    const Value nested = parse(LR"({"a":{"key":1}})");
    Json::FastWriter yaml;
    yaml.enableYAMLCompatibility();
    std::wstring text = L"untouched";
    EXPECT_FALSE(yaml.writeJoinedUnlessName({&nested}, L"", isKey, text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_TRUE(yaml.writeJoinedUnlessName({&nested, &nested}, L"|", nullptr, text));
    EXPECT_EQ(text, yaml.writeJoined({&nested, &nested}, L"|"));
    EXPECT_EQ(text, L"{\"a\": {\"key\": 1}}\n|{\"a\": {\"key\": 1}}\n");
}

// The thread's own writer behind toFastString and joinFastStrings: texts long and short one after the
// other, joined texts equal to the parts, and a text asked for while the thread's objects are destroyed,
// after its writer is gone.
TEST(JsonWriters, ThreadWriterTexts) {
    Value big(Json::arrayValue);
    for (int i = 0; i < 3000; ++i)
        big.append(std::wstring(L"element ") + std::to_wstring(i));
    const Value small = digits(3);
    Json::FastWriter reference;
    reference.omitEndingLineFeed();
    const std::wstring bigText = reference.write(big);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(big.toFastString(), bigText);
        EXPECT_EQ(small.toFastString(), L"[0,1,2]");
        EXPECT_EQ(Json::joinFastStrings({&small, &big, &small}, L"\r\n"),
                  L"[0,1,2]\r\n" + bigText + L"\r\n[0,1,2]");
        EXPECT_EQ(Json::joinFastStrings({&small}, L"--"), L"[0,1,2]");
        EXPECT_EQ(Json::joinFastStrings({}, L"--"), L"");
        EXPECT_EQ(Json::joinFastStrings({&Value::null, &small}, L""), L"null[0,1,2]");
    }

    struct WritesWhenDestroyed {
        std::wstring* out;
        ~WritesWhenDestroyed() {
            *out = digits(4).toFastString() + Json::joinFastStrings({&Value::null}, L"");
        }
    };
    std::wstring written;
    std::thread([&written] {
        // Made before the thread's writer, so destroyed after it.
        thread_local WritesWhenDestroyed last{&written};
        EXPECT_EQ(digits(2).toFastString(), L"[0,1]");
    }).join();
    EXPECT_EQ(written, L"[0,1,2,3]null");
}

Value varied() {
    Value v;
    v[L"int"] = -42;
    v[L"big"] = Json::UInt64(18446744073709551615u);
    v[L"low"] = std::numeric_limits<Json::Int64>::min();
    v[L"real"] = 0.1;
    v[L"tiny"] = 5e-324;
    v[L"negzero"] = -0.0;
    v[L"text"] = L"\u6210\u4ea4 \"quoted\" \\ / \t\n\u0001 \xD83D\xDE00";
    v[L"empty"] = L"";
    v[L"yes"] = true;
    v[L"no"] = false;
    v[L"nothing"] = Value();
    v[L"list"].append(1);
    v[L"list"].append(Value(Json::objectValue));
    v[L"list"].append(Value(Json::arrayValue));
    v[L"list"].append(digits(30));
    v[L"\u4ea4\u6613"][L"54"] = L"SHFE";
    v[L"\u4ea4\u6613"][L"63"] = L"cu2501";
    v[L"\u4ea4\u6613"][L"nested"][0][0][L"deep"] = 1.25;
    v[L""] = L"empty name";
    return v;
}

TEST(JsonWriters, RoundTripThroughTheReader) {
    const Value value = varied();
    EXPECT_EQ(parse(value.toFastString()), value);
    EXPECT_EQ(parse(value.toStyledString()), value);
    Value array;
    array.append(value);
    array.append(L"x");
    array.append(2.75);
    EXPECT_EQ(parse(array.toFastString()), array);
    EXPECT_EQ(parse(array.toStyledString()), array);
    // Styled text with comments reads back with the same comments.
    Value commented = parse(L"{\n\"a\" : 1, // one\n// before b\n\"b\" : [ 1 /* x */, 2 ]\n}\n// after\n");
    const Value again = parse(commented.toStyledString());
    EXPECT_EQ(again, commented);
    EXPECT_EQ(again.toStyledString(), commented.toStyledString());
}

}  // namespace
