// The small text jobs: bounded copies, case, number texts, formatting, option maps, tokens, fields and
// GUID texts.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"

namespace Olvex::Utility {
namespace {

// Runs the text helpers over tables of cases; a loop feeds each row to the function and prints the
// row's name or text on a mismatch. Output buffers start full of # marks, so a write past the
// given size or a missing NUL becomes visible. Text outside ASCII is built here from numbers, one
// wchar_t for each, so it does not depend on the encoding of the source, and surrogate halves stay
// two separate characters. The tests share no state and can run in any order.
std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    for (unsigned u : units)
        text.push_back(static_cast<wchar_t>(u));
    return text;
}

TEST(CopyWString, CopiesAtMostSizeMinusOne) {
    struct Case {
        const char* name;
        int size;
        const wchar_t* source;
        int copied;
        std::wstring written;
    };
    // The three rows with size 4 or 10 and a text of three characters or more mark the border:
    // "abc" needs exactly 4 with its NUL, and "abcdef" is cut to the same result.
    const std::vector<Case> cases = {
        {.name = "cut to size - 1", .size = 4, .source = L"abcdef", .copied = 3, .written = L"abc"},
        {.name = "fits", .size = 10, .source = L"abc", .copied = 3, .written = L"abc"},
        {.name = "exactly fits", .size = 4, .source = L"abc", .copied = 3, .written = L"abc"},
        {.name = "size 1 writes only the NUL", .size = 1, .source = L"abc", .copied = 0, .written = L""},
        {.name = "empty source", .size = 5, .source = L"", .copied = 0, .written = L""},
        {.name = "null source", .size = 5, .source = nullptr, .copied = 0, .written = L""},
    };
    for (const auto& c : cases) {
        // Sixteen marks are more than the largest size in the table, 10, so the check of
        // buffer[c.size] stays inside the vector.
        std::vector<wchar_t> buffer(16, L'#');
        EXPECT_EQ(CopyWString(buffer.data(), c.size, c.source), c.copied) << c.name;
        EXPECT_EQ(std::wstring(buffer.data()), c.written) << c.name;
        EXPECT_EQ(buffer[c.size], L'#') << c.name << ": nothing written past the buffer";
    }
    wchar_t untouched[2] = {L'#', L'#'};
    // Without room for even the NUL, nothing may be written; a negative size counts as no room.
    EXPECT_EQ(CopyWString(untouched, 0, L"abc"), 0);
    EXPECT_EQ(untouched[0], L'#') << "size 0 writes nothing";
    EXPECT_EQ(CopyWString(untouched, -3, L"abc"), 0);
    EXPECT_EQ(untouched[0], L'#');
    EXPECT_EQ(CopyWString(nullptr, 4, L"abc"), 0);
}

TEST(ToUpperAscii, OnlyAsciiLettersChange) {
    EXPECT_EQ(ToUpperAscii(L"abc-XYZ_09z"), L"ABC-XYZ_09Z");
    // The accented letter, the Chinese character and the full-width a keep their values; only the
    // plain q changes.
    EXPECT_EQ(ToUpperAscii(Units({0xE9, 0x4E2D, 'q', 0xFF41})), Units({0xE9, 0x4E2D, 'Q', 0xFF41}));
    EXPECT_EQ(ToUpperAscii(L""), L"");
}

TEST(IntToWString, FullRange) {
    // INT_MIN gives the longest text and has no positive int to negate, which makes it the case
    // most easily broken.
    const std::vector<std::pair<int, std::wstring>> cases = {
        {0, L"0"}, {7, L"7"}, {-1, L"-1"}, {INT_MAX, L"2147483647"}, {INT_MIN, L"-2147483648"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntToWString(value), text);
}

TEST(WStringToInt, ParsesLikeWtoiAndClamps) {
    // A sign must stand directly before the digits, so "- 5" and "+-5" give 0, and "0x1A" stops at
    // the x after its zero. Around the limits, 2147483647 is exact and 2147483648 is clamped,
    // while -2147483648 is exact and -2147483649 is clamped. The long rows of nines would overflow
    // long long if the digits were simply added up.
    const std::vector<std::pair<std::wstring, int>> cases = {
        {L"42", 42},
        {L"  -17", -17},
        {L"\t\n+8", 8},
        {L"12abc", 12},
        {L" 007", 7},
        {L"abc", 0},
        {L"", 0},
        {L"- 5", 0},
        {L"+-5", 0},
        {L"0x1A", 0},
        {L"2147483647", INT_MAX},
        {L"2147483648", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"-2147483649", INT_MIN},
        {L"99999999999999999999999999", INT_MAX},
        {L"-99999999999999999999999999", INT_MIN},
        {Units({0xFF11, 0xFF12}), 0},  // full-width digits are not digits
    };
    for (const auto& [text, value] : cases) {
        // Both overloads are asked, so the std::wstring one cannot drift away from the pointer
        // one.
        EXPECT_EQ(WStringToInt(text), value) << WideToUtf8(text);
        EXPECT_EQ(WStringToInt(text.c_str()), value) << WideToUtf8(text);
    }
    EXPECT_EQ(WStringToInt(static_cast<const wchar_t*>(nullptr)), 0);
}

TEST(CompareNoCaseAscii, FoldsAsciiLettersToLowerCase) {
    struct Case {
        std::wstring a, b;
        int sign;
    };
    // 0xE9 and 0xC9 are the two cases of one accented letter. They compare as different because
    // only ASCII is folded, and the larger number comes last. The row of "ab" and "ABC" shows a
    // shorter text sorting before a longer one that begins alike.
    const std::vector<Case> cases = {
        {.a = L"abc", .b = L"ABC", .sign = 0},
        {.a = L"", .b = L"", .sign = 0},
        {.a = L"abc", .b = L"abd", .sign = -1},
        {.a = L"b", .b = L"A", .sign = 1},
        {.a = L"a", .b = L"", .sign = 1},
        {.a = L"ab", .b = L"ABC", .sign = -1},
        {.a = L"_", .b = L"A", .sign = -1},  // '_' lies below 'a': letters compare as lower case
        {.a = Units({0xE9}), .b = Units({0xC9}), .sign = 1},
        {.a = Units({0x4E2D}), .b = Units({0x4E2D}), .sign = 0},
    };
    for (const auto& c : cases) {
        int r = CompareNoCaseAscii(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test depends on the sign alone.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << WideToUtf8(c.a) << " vs " << WideToUtf8(c.b);
        // Swapping the arguments must flip the sign, or the comparison could not serve as an
        // ordering.
        int back = CompareNoCaseAscii(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

// FormatStringV needs a va_list, which only a variadic function can make from plain arguments.
std::wstring FormatThroughV(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatStringV(format, args);
    va_end(args);
    return text;
}

TEST(FormatString, PrintsNumbersAndWideText) {
    EXPECT_EQ(FormatString(L"%d-%ls", 5, L"x"), L"5-x");
    // The width 5 puts a blank before 3.14, the minus sign pads 7 on the right, and the 0 fills 9
    // with zeros.
    EXPECT_EQ(FormatString(L"%5.2f|%-3d|%03u", 3.14159, 7, 9u), L" 3.14|7  |009");
    EXPECT_EQ(FormatString(L"%%"), L"%");
    EXPECT_EQ(FormatString(nullptr), L"");
    EXPECT_EQ(FormatString(L""), L"");
    EXPECT_EQ(FormatString(L"%ls", L""), L"");
    EXPECT_EQ(FormatThroughV(L"%d/%d", 1, 2), L"1/2");
    // In this wide format %s takes narrow text, which must be converted. One argument that fails
    // costs the whole result, the x and y around it included.
    EXPECT_EQ(FormatString(L"x%sy", "\xFF"), L"") << "a narrow argument that cannot be converted";

    // The last two units form a surrogate pair. They must come out as the same two units, neither
    // joined nor rejected, both in the format itself and in an argument.
    const std::wstring nonAscii = Units({0x4EF7, 0x683C, 0xD83D, 0xDE00});
    EXPECT_EQ(FormatString((nonAscii + L"%d").c_str(), 5), nonAscii + L"5")
        << "literal text is kept as units";
    EXPECT_EQ(FormatString(L"<%ls>", nonAscii.c_str()), L"<" + nonAscii + L">") << "arguments too";
}

TEST(FormatString, GrowsPastTheFirstBuffer) {
    std::wstring piece = Units({0x4E2D, 'a', 0xD83D, 0xDE00});
    // Brackets, bar and 42 add 5 characters, so even 511 becomes 516 and no longer fits the first
    // buffer of 512. The length 200000 needs nine doublings, up to 262144.
    for (size_t length : {size_t{511}, size_t{512}, size_t{1500}, size_t{5000}, size_t{200000}}) {
        std::wstring arg;
        while (arg.size() < length)
            arg += piece;
        // Since 511 is not a multiple of the four units in piece, this cut leaves the first half
        // of a surrogate pair at the end, which must also pass through unchanged.
        arg.resize(length);
        std::wstring text = FormatString(L"[%ls|%d]", arg.c_str(), 42);
        EXPECT_EQ(text, L"[" + arg + L"|42]") << length;
    }
}

TEST(OptionMaps, Getters) {
    const OptionMap map = {{L"t1", L"true"},  {L"t2", L"TRUE"}, {L"t3", L"True"},
                           {L"f1", L"1"},     {L"f2", L"yes"},  {L"f3", L""},
                           {L"f4", L"true "}, {L"n", L" -12x"}, {L"s", L"text"}};
    for (const wchar_t* key : {L"t1", L"t2", L"t3"})
        EXPECT_TRUE(GetMapBool(map, key)) << WideToUtf8(key);
    // Only the word true counts, and the value is compared whole: f4 is false because of its
    // trailing blank.
    for (const wchar_t* key : {L"f1", L"f2", L"f3", L"f4", L"missing"}) {
        EXPECT_FALSE(GetMapBool(map, key)) << WideToUtf8(key);
    }
    // The value is " -12x": option numbers follow WStringToInt, which skips leading blanks and
    // stops at the x.
    EXPECT_EQ(GetMapInt(map, L"n"), -12);
    EXPECT_EQ(GetMapInt(map, L"s"), 0);
    EXPECT_EQ(GetMapInt(map, L"missing"), 0);
    EXPECT_EQ(GetMapString(map, L"s"), L"text");
    // Compares addresses, because a copy of the value would pass a comparison of the text.
    EXPECT_EQ(&GetMapString(map, L"s"), &map.at(L"s")) << "a reference to the value itself";
    const std::wstring& missing = GetMapString(map, L"missing");
    EXPECT_TRUE(missing.empty());
    // The temporary map is gone after this statement, but the reference does not point into it, so
    // the address can still be compared.
    EXPECT_EQ(&missing, &GetMapString(OptionMap{}, L"other")) << "one shared empty text";
}

TEST(SplitQuoted, TokensAndQuotations) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring separators;
        std::vector<std::wstring> tokens;
        // The expected return value; false means that the text ended inside a quotation.
        bool closed;
    };
    // The C++ literals double each backslash, so the row "escaped quote outside" passes the four
    // characters a\'b and expects a'b. Inside single quotes the pair \" is no escape, and both
    // characters stay. The rows "empty quotation" and "runs of separators" show that empty tokens
    // are dropped, with or without quotes.
    const std::vector<Case> cases = {
        {.name = "quoted token",
         .text = L"a b 'c d'",
         .separators = L" ",
         .tokens = {L"a", L"b", L"c d"},
         .closed = true},
        {.name = "unclosed quote",
         .text = L"a 'b c",
         .separators = L" ",
         .tokens = {L"a", L"b c"},
         .closed = false},
        {.name = "escaped quote outside",
         .text = L"a\\'b",
         .separators = L" ",
         .tokens = {L"a'b"},
         .closed = true},
        {.name = "escaped double outside",
         .text = L"\\\"x\\\"",
         .separators = L" ",
         .tokens = {L"\"x\""},
         .closed = true},
        {.name = "runs of separators",
         .text = L"  a   b  ",
         .separators = L" ",
         .tokens = {L"a", L"b"},
         .closed = true},
        {.name = "empty text", .text = L"", .separators = L" ", .tokens = {}, .closed = true},
        {.name = "several separators",
         .text = L"a,b;c",
         .separators = L",;",
         .tokens = {L"a", L"b", L"c"},
         .closed = true},
        {.name = "separators inside quotes",
         .text = L"'a,b',c",
         .separators = L",",
         .tokens = {L"a,b", L"c"},
         .closed = true},
        {.name = "escaped opening quote inside",
         .text = L"\"a \\\" b\"",
         .separators = L" ",
         .tokens = {L"a \" b"},
         .closed = true},
        {.name = "other escape inside is kept",
         .text = L"'a\\\"b'",
         .separators = L" ",
         .tokens = {L"a\\\"b"},
         .closed = true},
        {.name = "other quote inside is plain",
         .text = L"\"a'b\"",
         .separators = L" ",
         .tokens = {L"a'b"},
         .closed = true},
        {.name = "backslash before a letter",
         .text = L"a\\b",
         .separators = L" ",
         .tokens = {L"a\\b"},
         .closed = true},
        {.name = "backslash at the end",
         .text = L"a\\",
         .separators = L" ",
         .tokens = {L"a\\"},
         .closed = true},
        {.name = "empty quotation", .text = L"'' x", .separators = L" ", .tokens = {L"x"}, .closed = true},
        {.name = "quotation inside a token",
         .text = L"ab'c d'e",
         .separators = L" ",
         .tokens = {L"abc de"},
         .closed = true},
        {.name = "time setting",
         .text = L"15:00:00 1",
         .separators = L" ",
         .tokens = {L"15:00:00", L"1"},
         .closed = true},
        {.name = "no separators", .text = L"a b", .separators = L"", .tokens = {L"a b"}, .closed = true},
    };
    for (const auto& c : cases) {
        // A new vector for each row, because SplitQuoted adds to what it is given.
        std::vector<std::wstring> out;
        EXPECT_EQ(SplitQuoted(c.text, c.separators, out), c.closed) << c.name;
        EXPECT_EQ(out, c.tokens) << c.name;
    }
    // Starts with one entry to show that new tokens go behind the old ones.
    std::vector<std::wstring> appended = {L"x"};
    EXPECT_TRUE(SplitQuoted(L"y z", L" ", appended));
    // The extra parentheses keep the macro from reading the commas in the braces as its own
    // argument separators.
    EXPECT_EQ(appended, (std::vector<std::wstring>{L"x", L"y", L"z"}));
}

TEST(GetField, CopiesTheNthField) {
    struct Case {
        const char* name;
        const wchar_t* source;
        std::uint16_t size;
        int n;
        std::wstring field;
    };
    // Neighbouring delimiters enclose an empty field, so in "a,,b" field 2 is empty and b is field
    // 3. An empty result does not tell an empty field from a missing one: field 2 of "a," and
    // field 4 of "a,b,c" look the same.
    const std::vector<Case> cases = {
        {.name = "first", .source = L"a,b,c", .size = 10, .n = 1, .field = L"a"},
        {.name = "second", .source = L"a,b,c", .size = 10, .n = 2, .field = L"b"},
        {.name = "last", .source = L"a,b,c", .size = 10, .n = 3, .field = L"c"},
        {.name = "past the end", .source = L"a,b,c", .size = 10, .n = 4, .field = L""},
        {.name = "cut to size - 1", .source = L"abcdef", .size = 3, .n = 1, .field = L"ab"},
        {.name = "size 1", .source = L"abc", .size = 1, .n = 1, .field = L""},
        {.name = "leading delimiter makes field 1 empty", .source = L",a", .size = 10, .n = 1, .field = L""},
        {.name = "after a leading delimiter", .source = L",a", .size = 10, .n = 2, .field = L"a"},
        {.name = "empty middle field", .source = L"a,,b", .size = 10, .n = 2, .field = L""},
        {.name = "after an empty field", .source = L"a,,b", .size = 10, .n = 3, .field = L"b"},
        {.name = "empty final field", .source = L"a,", .size = 10, .n = 2, .field = L""},
        {.name = "empty source", .source = L"", .size = 10, .n = 1, .field = L""},
        {.name = "null source", .source = nullptr, .size = 10, .n = 1, .field = L""},
        {.name = "field 0", .source = L"a,b", .size = 10, .n = 0, .field = L""},
        {.name = "negative field", .source = L"a,b", .size = 10, .n = -2, .field = L""},
    };
    for (const auto& c : cases) {
        std::vector<wchar_t> buffer(16, L'#');
        GetField(c.source, buffer.data(), c.size, c.n, L',');
        // For the empty fields this also proves that a NUL was written, since the buffer held only
        // marks before.
        EXPECT_EQ(std::wstring(buffer.data()), c.field) << c.name;
        EXPECT_EQ(buffer[c.size], L'#') << c.name << ": nothing written past the buffer";
    }
    wchar_t untouched = L'#';
    GetField(L"a,b", &untouched, 0, 1, L',');
    EXPECT_EQ(untouched, L'#') << "size 0 writes nothing";
    // Has no expectation: it passes by returning without touching the null buffer.
    GetField(L"a,b", nullptr, 4, 1, L',');
}

TEST(CountFields, CountsAsTheFieldsAreCut) {
    // A delimiter closes the field before it, except at the very start. So "a,b," gives 2, ","
    // gives 0, and ",," gives 1 for its second comma. The empty field in "a,,b" counts, which
    // makes 3.
    const std::vector<std::pair<const wchar_t*, int>> cases = {
        {L"a,b,c", 3}, {L"a,b,", 2}, {L",a,b", 2}, {L"abc", 1}, {L",", 0},
        {L"a,,b", 3},  {L"", 0},     {L",,", 1},   {L"a", 1},   {nullptr, 0},
    };
    for (const auto& [source, count] : cases) {
        EXPECT_EQ(CountFields(source, L','), count) << (source ? WideToUtf8(source) : "null");
    }
    // The delimiter can be any character; with a line feed the function counts lines.
    EXPECT_EQ(CountFields(L"line1\nline2\nline3", L'\n'), 3);
}

TEST(NewGuidText, LowerCaseGroupsAndDistinct) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        std::wstring text = NewGuidText();
        // Ends the test on a wrong length, because NewGuidText returns an empty text on failure
        // and the check of text[14] below needs the full 36 characters.
        ASSERT_EQ(text.size(), 36u);
        for (size_t k = 0; k < text.size(); ++k) {
            // The places of the dashes between groups of 8, 4, 4, 4 and 12 digits.
            if (k == 8 || k == 13 || k == 18 || k == 23) {
                EXPECT_EQ(text[k], L'-') << k;
            } else {
                EXPECT_TRUE((text[k] >= L'0' && text[k] <= L'9') || (text[k] >= L'a' && text[k] <= L'f'))
                    << WideToUtf8(text);
            }
        }
        // Twelve digits and two dashes come before this character, so it is the first digit of the
        // third group, which holds the version.
        EXPECT_EQ(text[14], L'4') << "version 4";
        seen.insert(text);
    }
    // A set keeps equal texts once, so one repeat among the 200 would make it smaller.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace Olvex::Utility
