// Tests of Json::Reader: accepted and rejected texts with their messages, number kinds and edges,
// escapes and surrogates, comment placement, repeated names, the nesting limit and offsets.
#include "framework/json/Reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/json/MemberMap.h"
#include "framework/json/Writer.h"

namespace {

using Json::Value;

struct Parsed {
    bool ok;
    Value root;
    std::vector<Json::Reader::ErrorInfo> errors;
};

Parsed parse(const std::wstring& text) {
    Json::Reader reader;
    Parsed p;
    p.ok = reader.parse(text.data(), text.data() + text.size(), p.root);
    p.errors = reader.errors();
    return p;
}

std::wstring firstError(const std::wstring& text) {
    Parsed p = parse(text);
    if (p.ok)
        return L"<ok>";
    return p.errors.empty() ? L"<no record>" : p.errors.front().message;
}

TEST(JsonReader, RejectedTextsAndTheirMessages) {
    const std::wstring valueExpected = L"Syntax error: value, object or array expected.";
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"", valueExpected},
        {L"  \t\r\n ", valueExpected},
        {L"[1,]", valueExpected},
        {L"]", valueExpected},
        {L"x", valueExpected},
        {L"\ufeff{}", valueExpected},
        {L"tru", valueExpected},
        {L"[1 2]", L"Missing ',' or ']' in array declaration"},
        {L"[1}", L"Missing ',' or ']' in array declaration"},
        {L"{\"a\":1,}", L"Missing '}' or object member name"},
        {L"{1:2}", L"Missing '}' or object member name"},
        {L"{\"a\" 1}", L"Missing ':' after object member name"},
        {L"{\"a\" /*c*/ : 1}", L"Missing ':' after object member name"},
        {L"{\"a\":1 \"b\":2}", L"Missing ',' or '}' in object declaration"},
        {L"{\"a\":1 /*c*/ \"b\":2}", L"Missing '}' or object member name"},
        {L"{\"a\":1", L"Missing ',' or '}' in object declaration"},
        {L"\"abc", valueExpected},
        {L"/* open", valueExpected},
        {L"-e5", L"'-e5' is not a number."},
        {L"1e", L"'1e' is not a number."},
        {L"1e400", L"'1e400' is not a number."},
        {L"\"\\x\"", L"Bad escape sequence in string"},
        {L"\"\\u12\"", L"Bad unicode escape sequence in string: four digits expected."},
        {L"\"\\u12G4\"", L"Bad unicode escape sequence in string: hexadecimal digit expected."},
        {L"\"\\uD83D\"", L"additional six characters expected to parse unicode surrogate pair."},
        {L"\"\\uD83Dx23456\"",
         L"expecting another \\u token to begin the second half of a unicode surrogate pair"},
        {L"\"\\uD83D\\uZZZZ\"", L"Bad unicode escape sequence in string: hexadecimal digit expected."},
        {L"{\"\\q\":1}", L"Bad escape sequence in string"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(firstError(text), message) << "text: " << testing::PrintToString(text);
}

TEST(JsonReader, AcceptedTexts) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        // text, compact form of what is read
        {L"5", L"5"},
        {L"{} x", L"{}"},
        {L"{}}", L"{}"},
        {L" [ ] ", L"[]"},
        {L"[1,[2,{\"a\":null}],true,false]", L"[1,[2,{\"a\":null}],true,false]"},
        {L"{\"a\":1,\"a\":2}", L"{\"a\":2}"},
        {L"{\"\":1,}", L"{\"\":1}"},
        {L"{\"a\":1 /*c*/ , \"b\":2}", L"{\"a\":1,\"b\":2}"},
        // After a comment any token but '}' is taken as the separator.
        {L"{\"a\":1 /*c*/ x \"b\":2}", L"{\"a\":1,\"b\":2}"},
        {L"007", L"7"},
        {L"-", L"0"},
        {L"-0", L"0"},
        {L"1.5e3", L"1500"},
        {L"1.", L"1"},
        {L"trueX", L"true"},
        {L"\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", L"\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\""},
        {L"\"\\u00e9\\u00C9\"", L"\"\u00e9\u00c9\""},
        {std::wstring(L"[1]\0[", 5), L"[1]"},
        {std::wstring(L"\0{", 2), L"null"},
        {L"\"tab\there\"", L"\"tab\\there\""},
    };
    for (const auto& [text, compact] : cases) {
        Parsed p = parse(text);
        SCOPED_TRACE(testing::PrintToString(text));
        if (text.empty() || text[0] == L'\0') {
            EXPECT_FALSE(p.ok);
        } else {
            EXPECT_TRUE(p.ok) << (p.errors.empty() ? L"" : p.errors[0].message);
        }
        EXPECT_EQ(p.root.toFastString(), compact);
    }
}

TEST(JsonReader, NumberKinds) {
    struct Case {
        std::wstring text;
        Json::ValueType kind;
        std::wstring asText;
    };
    const std::vector<Case> cases = {
        {.text = L"5", .kind = Json::intValue, .asText = L"5"},
        {.text = L"2147483647", .kind = Json::intValue, .asText = L"2147483647"},
        {.text = L"2147483648", .kind = Json::uintValue, .asText = L"2147483648"},
        {.text = L"-2147483649", .kind = Json::intValue, .asText = L"-2147483649"},
        {.text = L"-9223372036854775808", .kind = Json::intValue, .asText = L"-9223372036854775808"},
        {.text = L"-9223372036854775809", .kind = Json::realValue, .asText = L"-9.2233720368547758e+18"},
        {.text = L"18446744073709551615", .kind = Json::uintValue, .asText = L"18446744073709551615"},
        {.text = L"18446744073709551616", .kind = Json::realValue, .asText = L"1.8446744073709552e+19"},
        {.text = L"184467440737095516150", .kind = Json::realValue, .asText = L"1.8446744073709552e+20"},
        {.text = L"1.5e3", .kind = Json::realValue, .asText = L"1500"},
        {.text = L"0.1", .kind = Json::realValue, .asText = L"0.10000000000000001"},
        {.text = L"-0.0", .kind = Json::realValue, .asText = L"-0.0"},
        {.text = L"1e-400", .kind = Json::realValue, .asText = L"0"},
        {.text = L"4.9406564584124654e-324", .kind = Json::realValue, .asText = L"4.9406564584124654e-324"},
        {.text = L"1E+2", .kind = Json::realValue, .asText = L"100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Parsed p = parse(c.text);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.root.type(), c.kind);
        EXPECT_EQ(p.root.asString(), c.asText);
        // The same with text after the number, where digits are read several at a time.
        Parsed inArray = parse(L"[" + c.text + L",                 0]");
        ASSERT_TRUE(inArray.ok);
        EXPECT_EQ(inArray.root[0].type(), c.kind);
        EXPECT_EQ(inArray.root[0].asString(), c.asText);
    }
    EXPECT_EQ(parse(L"-9223372036854775808").root.asInt64(), INT64_MIN);
}

// Every real reads as the double nearest to its text, the one the C library's strtod gives in the
// classic locale: short texts that take the quick way and long or extreme ones alike.
TEST(JsonReader, RealsReadAsTheNearestDouble) {
    std::vector<std::string> texts = {
        "0.0",
        "-0.0",
        "0e5",
        "-0.000e-99",
        "1e22",
        "1e23",
        "-1e-22",
        "1e-23",
        "9007199254740992.0",
        "9007199254740993.0",
        "9007199254740993e0",
        "1234567890123456789.5",
        "12345678901234567890.5",
        "0.30000000000000004",
        "4.9e-324",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "0.1",
        "73.123456",
        "-135.999999999",
        "123.456e-5",
        "1.5E+22",
        "1.5e-22",
        "5e-22",
        "1.0000000000000002",
        "0.00000000000000000001",
        "100000000000000000000000.0",
        "3.14159265358979323846264338327950288",
    };
    std::uint64_t state = 20240601;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 33;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string t = next() % 2 ? "-" : "";
        const int intDigits = 1 + static_cast<int>(next() % 12);
        for (int d = 0; d < intDigits; ++d)
            t += static_cast<char>('0' + next() % 10);
        if (next() % 4 != 0) {
            t += '.';
            const int fractionDigits = 1 + static_cast<int>(next() % 14);
            for (int d = 0; d < fractionDigits; ++d)
                t += static_cast<char>('0' + next() % 10);
        }
        if (next() % 3 == 0)
            t += (next() % 2 ? "e" : "E") + std::string(next() % 2 ? "-" : "+") + std::to_string(next() % 40);
        texts.push_back(t);
    }
    for (const std::string& text : texts) {
        const std::wstring wide(text.begin(), text.end());
        SCOPED_TRACE(text);
        Parsed p = parse(wide);
        ASSERT_TRUE(p.ok);
        if (p.root.type() != Json::realValue)
            continue;
        const double expected = std::strtod(text.c_str(), nullptr);
        const double got = p.root.asDouble();
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << got << " != " << expected;
        // With text after it, where digits are read several at a time.
        Parsed inArray = parse(L"[" + wide + L"                ]");
        ASSERT_TRUE(inArray.ok);
        const double gotInArray = inArray.root[0].asDouble();
        EXPECT_EQ(std::memcmp(&expected, &gotInArray, sizeof got), 0) << gotInArray << " != " << expected;
    }
}

TEST(JsonReader, EscapesAndSurrogates) {
    EXPECT_EQ(parse(L"\"\\u00E9\"").root.asString(), L"\u00e9");
    EXPECT_EQ(parse(L"\"\\uD83D\\uDE00\"").root.asString(), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
    // The second escape's low ten bits make the pair whatever it is.
    EXPECT_EQ(parse(L"\"\\uD83D\\u0041\"").root.asString(), (std::wstring{wchar_t(0xD83D), wchar_t(0xDC41)}));
    // A lone low surrogate stays one unit.
    EXPECT_EQ(parse(L"\"\\uDE00\"").root.asString(), std::wstring(1, wchar_t(0xDE00)));
    // Raw characters, control characters and line breaks included, are copied.
    EXPECT_EQ(parse(L"\"a\nb\u0001\u4e2d\"").root.asString(), L"a\nb\u0001\u4e2d");
    // A \u0000 cuts a string value but not a member name.
    EXPECT_EQ(parse(L"\"ab\\u0000cd\"").root.asString(), L"ab");
    Parsed named = parse(L"{\"ab\\u0000cd\":1}");
    ASSERT_TRUE(named.ok);
    EXPECT_EQ(named.root.getMemberNames()[0], std::wstring(L"ab\0cd", 5));
    // So does a raw NUL inside a string, at any place among the characters read four at a time.
    for (std::size_t at = 0; at < 9; ++at) {
        std::wstring text = L"abcdefghi";
        text[at] = L'\0';
        EXPECT_EQ(parse(L"[\"" + text + L"\"]").root[0].asString(), text.substr(0, at)) << at;
        Parsed member = parse(L"{\"" + text + L"\":1}");
        ASSERT_TRUE(member.ok);
        EXPECT_EQ(member.root.getMemberNames()[0], text) << at;
    }
}

// Strings, digit runs and blank runs of every length around the widths the scanners step by, each
// with the character that ends it at every place, and each at the end of the text or before more.
TEST(JsonReader, RunsOfEveryLength) {
    for (std::size_t length = 0; length < 26; ++length) {
        SCOPED_TRACE(length);
        const std::wstring plain(length, L'\u4e2d');
        for (const std::wstring tail : {L"]", L"]                "}) {
            Parsed p = parse(L"[\"" + plain + L"\"" + tail);
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.root[0].asString(), plain);
            EXPECT_EQ(p.root.getOffsetLimit(), static_cast<std::ptrdiff_t>(length + 4));
            // An escape at each place; a raw NUL at each place cuts the value there.
            for (std::size_t at = 0; at < length; ++at) {
                std::wstring escaped = plain;
                escaped.replace(at, 1, L"\\\"");
                std::wstring expected = plain;
                expected[at] = L'"';
                EXPECT_EQ(parse(L"[\"" + escaped + L"\"" + tail).root[0].asString(), expected) << at;
                std::wstring withNul = plain;
                withNul[at] = L'\0';
                EXPECT_EQ(parse(L"[\"" + withNul + L"\"" + tail).root[0].asString(), plain.substr(0, at))
                    << at;
            }
            // Unclosed, the string runs to the end of the text.
            Parsed open = parse(L"[\"" + plain + (tail.size() > 1 ? tail.substr(1) : L""));
            EXPECT_FALSE(open.ok);
            ASSERT_FALSE(open.errors.empty());
            EXPECT_EQ(open.errors.front().tokenStart, 1);
        }
        // Digits: the integer's value, whatever the run's length.
        if (length > 0 && length < 19) {
            const std::wstring digits = std::wstring(L"1234567891234567891").substr(0, length);
            for (const std::wstring tail : {L"]", L"]                "}) {
                Parsed p = parse(L"[" + digits + tail);
                ASSERT_TRUE(p.ok);
                EXPECT_EQ(p.root[0].asUInt64(), std::stoull(digits));
                EXPECT_EQ(p.root[0].getOffsetLimit(), static_cast<std::ptrdiff_t>(length + 1));
            }
        }
        // Blanks of every kind in runs of every length between two values.
        std::wstring blanks;
        for (std::size_t i = 0; i < length; ++i)
            blanks += L" \t\r\n "[i % 5];
        Parsed p = parse(L"[1" + blanks + L"," + blanks + L"2" + blanks + L"]");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.root[1].getOffsetStart(), static_cast<std::ptrdiff_t>(2 * length + 3));
        EXPECT_EQ(p.root.getOffsetLimit(), static_cast<std::ptrdiff_t>(3 * length + 5));
    }
}

TEST(JsonReader, CommentPlacement) {
    Parsed p = parse(
        L"// before root\n"
        L"{\n"
        L"  \"a\" : 1, // after a\n"
        L"  // before b\n"
        L"  /* and more */\n"
        L"  \"b\" : [ 2 /* after 2 */, 3 ],\r\n"
        L"  \"c\" : 4 /* two\n lines */\n"
        L"}\n"
        L"// after root\r\n");
    ASSERT_TRUE(p.ok);
    const Value& root = p.root;
    EXPECT_EQ(root.getComment(Json::commentBefore), L"// before root");
    EXPECT_EQ(root[L"a"].getComment(Json::commentSameLine), L"// after a");
    EXPECT_EQ(root[L"b"].getComment(Json::commentBefore), L"// before b\n/* and more */");
    EXPECT_EQ(root[L"b"][0].getComment(Json::commentSameLine), L"/* after 2 */");
    EXPECT_EQ(root[L"c"].getComment(Json::commentSameLine), L"");
    EXPECT_EQ(root.getComment(Json::commentAfter), L"/* two\n lines */// after root");
    EXPECT_FALSE(root[L"c"].hasComment(Json::commentBefore));
}

TEST(JsonReader, CommentsAfterAValueOnItsLine) {
    // A comment is the last value's same-line comment only while no line break, in the blanks or in an
    // earlier comment, lies between that value and it.
    struct Row {
        const wchar_t* text;
        const wchar_t* firstSameLine;
        const wchar_t* secondBefore;
        const wchar_t* secondSameLine;
        const wchar_t* rootSameLine;
        const wchar_t* rootAfter;
    };
    const Row rows[] = {
        {.text = L"[1 /*a*/ /*b*/ /*c*/, 2]",
         .firstSameLine = L"/*c*/",
         .secondBefore = L"",
         .secondSameLine = L"",
         .rootSameLine = L"",
         .rootAfter = L""},
        {.text = L"[1 /*a*/ // b\n /*c*/, 2]",
         .firstSameLine = L"// b",
         .secondBefore = L"/*c*/",
         .secondSameLine = L"",
         .rootSameLine = L"",
         .rootAfter = L""},
        {.text = L"[1 /*a\nb*/ /*c*/, 2]",
         .firstSameLine = L"",
         .secondBefore = L"/*a\nb*//*c*/",
         .secondSameLine = L"",
         .rootSameLine = L"",
         .rootAfter = L""},
        {.text = L"[1\r/*a*/ /*b*/, 2]",
         .firstSameLine = L"",
         .secondBefore = L"/*a*//*b*/",
         .secondSameLine = L"",
         .rootSameLine = L"",
         .rootAfter = L""},
        {.text = L"[1, /*a*/ 2 /*b*/ /*c*/\n]",
         .firstSameLine = L"/*a*/",
         .secondBefore = L"",
         .secondSameLine = L"/*c*/",
         .rootSameLine = L"",
         .rootAfter = L""},
        {.text = L"[1,\n/*a*/ /*b*/ 2 /*c*/]",
         .firstSameLine = L"",
         .secondBefore = L"/*a*//*b*/",
         .secondSameLine = L"/*c*/",
         .rootSameLine = L"",
         .rootAfter = L""},
        {.text = L"[1, 2] /*a*/ /*b*/\n/*c*/ /*d*/",
         .firstSameLine = L"",
         .secondBefore = L"",
         .secondSameLine = L"",
         .rootSameLine = L"/*b*/",
         .rootAfter = L"/*c*//*d*/"},
        {.text = L"[1, 2] // a\r\n/*b*/",
         .firstSameLine = L"",
         .secondBefore = L"",
         .secondSameLine = L"",
         .rootSameLine = L"// a",
         .rootAfter = L"/*b*/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(row.text)));
        Parsed p = parse(row.text);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.root[0].getComment(Json::commentSameLine), row.firstSameLine);
        EXPECT_FALSE(p.root[0].hasComment(Json::commentBefore));
        EXPECT_EQ(p.root[1].getComment(Json::commentBefore), row.secondBefore);
        EXPECT_EQ(p.root[1].getComment(Json::commentSameLine), row.secondSameLine);
        EXPECT_EQ(p.root.getComment(Json::commentSameLine), row.rootSameLine);
        EXPECT_EQ(p.root.getComment(Json::commentAfter), row.rootAfter);
    }
    // A long line of comments after one value: the last one is its comment.
    std::wstring text = L"[1";
    for (int i = 0; i < 5000; ++i)
        text += L" /*" + std::to_wstring(i) + L"*/";
    text += L"]";
    Parsed many = parse(text);
    ASSERT_TRUE(many.ok);
    EXPECT_EQ(many.root[0].getComment(Json::commentSameLine), L"/*4999*/");
}

TEST(JsonReader, RepeatedNamesKeepTheLastValue) {
    EXPECT_EQ(parse(L"{\"a\":1,\"a\":2}").root[L"a"], Value(2));
    // Large objects out of order are sorted at their end; repeats fold the same way, and a comment of the
    // first occurrence stays when the last one has none in that slot.
    std::wstring text = L"{";
    for (int i = 99; i >= 0; --i)
        text += L"\"k" + std::to_wstring(i) + L"\":" + std::to_wstring(i) + L",";
    text += L"\"k5\":{\"x\":1} // later\n, \"k7\":\"seven\", \"k50\":[1] /* first */, \"k50\":[2]}";
    Parsed p = parse(text);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.root.size(), 100u);
    EXPECT_EQ(p.root[L"k5"][L"x"], Value(1));
    EXPECT_EQ(p.root[L"k5"].getComment(Json::commentSameLine), L"// later");
    EXPECT_EQ(p.root[L"k7"], Value(L"seven"));
    EXPECT_EQ(p.root[L"k50"][0], Value(2));
    EXPECT_EQ(p.root[L"k50"].getComment(Json::commentSameLine), L"/* first */");
    std::vector<std::wstring> names = p.root.getMemberNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return Value(a) < Value(b);
    }));
}

// Records read one after another in one document come out as each does when read alone: the same
// names in the same or another order, repeats among them, other member counts, nested records.
TEST(JsonReader, RecordsInARowReadAsAlone) {
    const std::vector<std::wstring> records = {
        L"{\"b\":1,\"a\":2,\"c\":3}",
        L"{\"b\":4,\"a\":5,\"c\":6}",
        L"{\"b\":7,\"b\":8,\"a\":9}",
        L"{\"b\":10 /* b */,\"a\":11,\"b\":12}",
        L"{\"b\":13,\"a\":14,\"c\":15}",
        L"{\"c\":16,\"a\":17,\"b\":18}",
        L"{\"b\":19,\"a\":20,\"d\":21}",
        L"{\"bb\":22,\"a\":23,\"c\":24}",
        L"{\"b\":25,\"a\":{\"y\":1,\"x\":2},\"c\":{\"y\":3,\"x\":4,\"z\":5,\"w\":6,\"v\":7}}",
        L"{\"b\":26,\"a\":{\"y\":8,\"x\":9},\"c\":{\"y\":10,\"x\":11,\"z\":12,\"w\":13,\"v\":14}}",
        L"{\"b\":27,\"a\":28,\"c\":29}",
    };
    std::wstring all = L"[";
    for (std::size_t i = 0; i < records.size(); ++i)
        all += (i ? L"," : L"") + records[i];
    all += L"]";
    Parsed together = parse(all);
    ASSERT_TRUE(together.ok);
    ASSERT_EQ(together.root.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        Parsed alone = parse(records[i]);
        ASSERT_TRUE(alone.ok);
        EXPECT_EQ(together.root[static_cast<Json::ArrayIndex>(i)], alone.root) << i;
        EXPECT_EQ(together.root[static_cast<Json::ArrayIndex>(i)].toStyledString(),
                  alone.root.toStyledString())
            << i;
    }
    EXPECT_EQ(together.root[3][L"b"], Value(12));
    EXPECT_EQ(together.root[3][L"b"].getComment(Json::commentSameLine), L"/* b */");
    EXPECT_EQ(together.root[5].getMemberNames(), (Value::Members{L"a", L"b", L"c"}));
}

TEST(JsonReader, FailureKeepsWhatWasRead) {
    Parsed p = parse(L"{\"a\":1,\"b\":x,\"c\":3}");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.root.toFastString(), L"{\"a\":1,\"b\":null}");
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0].tokenStart, 11);
    EXPECT_EQ(p.errors[0].tokenEnd, 12);
    // Only the first error of each container is recorded.
    Parsed nested = parse(L"[{\"a\" 1}, 2 3]");
    EXPECT_EQ(nested.errors.size(), 1u);
    EXPECT_EQ(nested.errors[0].message, L"Missing ':' after object member name");
    // The strings read before the error are kept at every level.
    Parsed strings = parse(L"{\"a\":\"s\",\"b\":[\"t\",{\"c\":\"u\\n\"},x]}");
    EXPECT_FALSE(strings.ok);
    EXPECT_EQ(strings.root.toFastString(), L"{\"a\":\"s\",\"b\":[\"t\",{\"c\":\"u\\n\"},null]}");
}

std::wstring nested(int depth, const wchar_t* open, const wchar_t* close) {
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// The strings of a container are kept with it: they read the same after the reader has gone on to other
// documents, after the values leave their containers, and when they are many or long.
TEST(JsonReader, StringsStayWithTheirContainers) {
    std::wstring text = L"{\"list\": [";
    std::vector<std::wstring> expected;
    for (int i = 0; i < 3000; ++i) {
        expected.push_back(L"element " + std::to_wstring(i) + L" \u94dc");
        text += (i ? L"," : L"") + std::wstring(L"\"element ") + std::to_wstring(i) + L" \\u94dc\"";
    }
    const std::wstring longText(100000, L'x');
    text += L"], \"long\": \"" + longText +
            L"\", \"nul\": \"a\\u0000b\", \"r\": {\"k\": \"first\", \"k\": \"last\"}";
    text += L", \"nested\": [{\"a\": [\"deep\"], \"b\": \"after deep\"}]}";

    Json::Reader reader;
    Value root;
    ASSERT_TRUE(reader.parse(text.data(), text.data() + text.size(), root));
    // The same reader reads another document over the texts it kept before.
    const std::wstring other = L"[\"other\", {\"x\": \"y\"}]";
    Value second;
    ASSERT_TRUE(reader.parse(other.data(), other.data() + other.size(), second));

    ASSERT_EQ(root[L"list"].size(), expected.size());
    for (Json::ArrayIndex i = 0; i < expected.size(); ++i)
        ASSERT_EQ(root[L"list"][i].asString(), expected[i]) << i;
    EXPECT_EQ(root[L"long"].asString(), longText);
    EXPECT_EQ(root[L"nul"].asString(), L"a");
    EXPECT_EQ(root[L"r"][L"k"].asString(), L"last");
    EXPECT_EQ(root[L"nested"][0][L"a"][0].asString(), L"deep");
    EXPECT_EQ(root[L"nested"][0][L"b"].asString(), L"after deep");
    EXPECT_EQ(second[0].asString(), L"other");
    EXPECT_EQ(second[1][L"x"].asString(), L"y");

    Value moved = std::move(root[L"list"][7]);
    Value swapped;
    swapped.swap(root[L"nested"][0][L"b"]);
    Value copy(root);
    root = Value();
    EXPECT_EQ(moved.asString(), expected[7]);
    EXPECT_EQ(swapped.asString(), L"after deep");
    EXPECT_EQ(copy[L"list"][8].asString(), expected[8]);
    EXPECT_EQ(copy[L"long"].asString(), longText);
}

// The containers of a long document come from shared slabs: each must stay whole while any part of the
// document lives, whatever became of the rest, and a reader reused on the next document must not disturb
// the last one.
TEST(JsonReader, PartsOfALongDocumentOutliveIt) {
    // Records of several sizes: tiny arrays, records of a few hundred bytes, and lists too long to share.
    auto document = [](int seed) {
        std::wstring text = L"[";
        for (int i = 0; i < 600; ++i) {
            text += i ? L"," : L"";
            text += L"{\"id\":" + std::to_wstring(seed + i) + L",\"pair\":[" + std::to_wstring(i) + L"," +
                    std::to_wstring(-i) + L"],\"name\":\"record " + std::to_wstring(seed + i) +
                    L"\",\"list\":[";
            for (int k = 0; k < (i % 7 == 0 ? 90 : 3); ++k)
                text += (k ? L",\"" : L"\"") + std::to_wstring(k) + L"\"";
            text += L"]}";
        }
        return text + L"]";
    };
    auto expectRecord = [](const Value& record, int id) {
        const int i = id % 1000;
        ASSERT_EQ(record[L"id"].asInt(), id);
        EXPECT_EQ(record[L"pair"][0].asInt(), i);
        EXPECT_EQ(record[L"pair"][1].asInt(), -i);
        EXPECT_EQ(record[L"name"].asString(), L"record " + std::to_wstring(id));
        const Json::ArrayIndex n = i % 7 == 0 ? 90 : 3;
        ASSERT_EQ(record[L"list"].size(), n);
        EXPECT_EQ(record[L"list"][n - 1].asString(), std::to_wstring(n - 1));
    };
    const std::wstring first = document(1000);
    const std::wstring second = document(2000);
    ASSERT_GT(first.size(), 30000u);

    Json::Reader reader;
    Value a;
    Value b;
    ASSERT_TRUE(reader.parse(first.data(), first.data() + first.size(), a));
    ASSERT_TRUE(reader.parse(second.data(), second.data() + second.size(), b));

    // Parts taken out of the first document, one of them changed in every way a container grows.
    std::vector<Value> kept;
    for (Json::ArrayIndex i : {0u, 1u, 299u, 598u, 599u})
        kept.push_back(std::move(a[i]));
    Value pair = a[5u][L"pair"];
    Value& grown = kept[1];
    for (int k = 0; k < 100; ++k)
        grown[L"list"].append(k);
    for (int k = 0; k < 20; ++k)
        grown[L"extra" + std::to_wstring(k)] = std::wstring(40, L'e');
    grown.removeMember(L"pair");
    a = Value();

    expectRecord(kept[0], 1000);
    expectRecord(kept[2], 1299);
    expectRecord(kept[3], 1598);
    expectRecord(kept[4], 1599);
    EXPECT_EQ(grown[L"id"].asInt(), 1001);
    EXPECT_FALSE(grown.isMember(L"pair"));
    ASSERT_EQ(grown[L"list"].size(), 103u);
    EXPECT_EQ(grown[L"list"][2].asString(), L"2");
    EXPECT_EQ(grown[L"list"][102].asInt(), 99);
    EXPECT_EQ(grown[L"extra19"].asString(), std::wstring(40, L'e'));
    EXPECT_EQ(pair[1].asInt(), -5);

    // The second document, read by the same reader, is whole after the first is gone.
    ASSERT_EQ(b.size(), 600u);
    for (Json::ArrayIndex i = 0; i < b.size(); ++i)
        expectRecord(b[i], 2000 + static_cast<int>(i));
    Value copy = b;
    b = Value();
    kept.clear();
    expectRecord(copy[599u], 2599);
}

// The memory of a long document's containers is kept for the next one, up to a bound, and handed to it.
TEST(JsonReader, MemoryKeptForTheNextLongDocumentIsBounded) {
    // 200,000 pairs: some 22 MiB of containers, more than is kept.
    std::wstring text = L"[";
    for (int i = 0; i < 200000; ++i)
        text += i ? L",[1,2]" : L"[1,2]";
    text += L"]";
    constexpr std::size_t kBound = std::size_t(16) << 20;
    Json::Reader reader;
    {
        Value root;
        ASSERT_TRUE(reader.parse(text.data(), text.data() + text.size(), root));
        ASSERT_EQ(root.size(), 200000u);
    }
    const std::size_t kept = Json::detail::keptSlabBytes();
    EXPECT_EQ(kept, kBound);
    Value again;
    ASSERT_TRUE(reader.parse(text.data(), text.data() + text.size(), again));
    // The second document took what was kept.
    EXPECT_EQ(Json::detail::keptSlabBytes(), 0u);
    EXPECT_EQ(again[199999u][1].asInt(), 2);
}

TEST(JsonReader, NestingLimit) {
    EXPECT_TRUE(parse(nested(1000, L"[", L"]")).ok);
    std::wstring objects;
    for (int i = 0; i < 999; ++i)
        objects += L"{\"a\":";
    EXPECT_TRUE(parse(objects + L"1" + std::wstring(999, L'}')).ok);
    EXPECT_THROW(parse(objects + L"[1]" + std::wstring(999, L'}')), Json::RuntimeError);
    try {
        parse(nested(1001, L"[", L"]"));
        FAIL() << "no exception";
    } catch (const Json::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Exceeded stackLimit in readValue().");
    }
    EXPECT_THROW(parse(L"[" + nested(1000, L"[", L"]") + L"]"), Json::RuntimeError);
    // A reader is used again from scratch after the exception.
    Json::Reader reader;
    Value root;
    std::wstring deep = nested(1001, L"[", L"]");
    EXPECT_THROW(reader.parse(deep.data(), deep.data() + deep.size(), root), Json::RuntimeError);
    std::wstring fine = nested(1000, L"[", L"]");
    EXPECT_TRUE(reader.parse(fine.data(), fine.data() + fine.size(), root));
}

TEST(JsonReader, OffsetsOfValues) {
    Parsed p = parse(L" {\"a\": [1, \"x\"], \"b\": true}");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.root.getOffsetStart(), 1);
    EXPECT_EQ(p.root.getOffsetLimit(), 27);
    EXPECT_EQ(p.root[L"a"].getOffsetStart(), 7);
    EXPECT_EQ(p.root[L"a"].getOffsetLimit(), 15);
    EXPECT_EQ(p.root[L"a"][1].getOffsetStart(), 11);
    EXPECT_EQ(p.root[L"a"][1].getOffsetLimit(), 14);
    EXPECT_EQ(p.root[L"b"].getOffsetStart(), 22);
}

TEST(JsonReader, StreamStopsAtEndOrUffff) {
    std::wistringstream in(L"{\"a\":[1,2]}");
    Json::Reader reader;
    Value root;
    EXPECT_TRUE(reader.parse(in, root));
    EXPECT_EQ(root.toFastString(), L"{\"a\":[1,2]}");
    std::wstring text = L"[1]";
    text += wchar_t(0xFFFF);
    text += L"garbage";
    std::wistringstream cut(text);
    EXPECT_TRUE(reader.parse(cut, root));
    EXPECT_EQ(root.toFastString(), L"[1]");
}

}  // namespace
