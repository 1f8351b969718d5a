// The conversions: UTF-8 with surrogate pairs and invalid input, UTF-16LE bytes, the system code page
// through iconv (GBK, GB18030), bounded code-page conversion and cutting UTF-8 at character boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "port/CodePage.h"

namespace Olvex::Utility {
namespace {

// Builds wide text from UTF-16 units, so that tests never depend on how the compiler stores literals.
std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    // The cast is plain, so a value above 0xFFFF such as 0x1F600 stays one element only where
    // wchar_t is wider than 16 bits. The "not a UTF-16 unit" cases need that; a 16-bit wchar_t
    // would hold 0xF600 instead.
    for (unsigned u : units)
        text.push_back(static_cast<wchar_t>(u));
    return text;
}

// Sets the system code page for one test and restores UTF-8 afterwards.
class CodePageScope {
public:
    // AnsiToWide, WideToAnsi and their string forms ask for the system code page on each call, so
    // a scope takes effect at once, without any other setup.
    explicit CodePageScope(unsigned codePage) { Port::SetSystemCodePage(codePage); }
    // Restores UTF-8, not the value found on entry, so scopes do not nest: after an inner scope
    // ends, the outer one runs under UTF-8. Being a destructor, it also runs when a failed ASSERT
    // returns from the test early.
    ~CodePageScope() { Port::SetSystemCodePage(Port::kCodePageUtf8); }
};

// One text in both forms, so the same row type serves decoding and encoding tests. The StoredUtf8
// tests initialize it by position, so the field order matters there.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

TEST(Utf8ToWide, DecodesAndReplacesInvalidInput) {
    // The number of U+FFFD follows from how far DecodeUtf8 gets before a byte fails. In F0 9F 98
    // 'A' three bytes fit and 'A' does not, giving one replacement and then 'A'. In E0 80 AF the
    // second byte is below the A0 minimum, so E0 is replaced alone, and 80 and AF then fail as
    // lead bytes: three replacements. ED A0 80 goes the same way because A0 exceeds the 9F
    // maximum.
    const std::vector<Utf8Case> cases = {
        {.name = "empty", .utf8 = "", .wide = L""},
        {.name = "ascii", .utf8 = "abc", .wide = L"abc"},
        {.name = "two bytes", .utf8 = "\xC3\xA9", .wide = Units({0xE9})},
        {.name = "three bytes", .utf8 = "\xE4\xB8\xAD\xE6\x96\x87", .wide = Units({0x4E2D, 0x6587})},
        {.name = "four bytes make a pair", .utf8 = "\xF0\x9F\x98\x80", .wide = Units({0xD83D, 0xDE00})},
        {.name = "highest code point", .utf8 = "\xF4\x8F\xBF\xBF", .wide = Units({0xDBFF, 0xDFFF})},
        {.name = "embedded NUL", .utf8 = std::string("a\0b", 3), .wide = Units({'a', 0, 'b'})},
        {.name = "stray continuation", .utf8 = "a\x80z", .wide = Units({'a', 0xFFFD, 'z'})},
        {.name = "invalid lead", .utf8 = "\xFF\xFE", .wide = Units({0xFFFD, 0xFFFD})},
        {.name = "truncated two", .utf8 = "\xC3", .wide = Units({0xFFFD})},
        {.name = "truncated three", .utf8 = "\xE4\xB8", .wide = Units({0xFFFD})},
        {.name = "truncated four then ascii",
         .utf8 = "\xF0\x9F\x98"
                 "A",
         .wide = Units({0xFFFD, 'A'})},
        {.name = "broken three then ascii",
         .utf8 = "\xE4\xB8"
                 "A",
         .wide = Units({0xFFFD, 'A'})},
        {.name = "overlong two", .utf8 = "\xC0\xAF", .wide = Units({0xFFFD, 0xFFFD})},
        {.name = "overlong three", .utf8 = "\xE0\x80\xAF", .wide = Units({0xFFFD, 0xFFFD, 0xFFFD})},
        {.name = "encoded surrogate", .utf8 = "\xED\xA0\x80", .wide = Units({0xFFFD, 0xFFFD, 0xFFFD})},
        {.name = "above U+10FFFF",
         .utf8 = "\xF4\x90\x80\x80",
         .wide = Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
        // Both overloads must agree. They take an explicit length, which is why the embedded NUL
        // row keeps its 'b'.
        EXPECT_EQ(Utf8ToWide(c.utf8.data(), c.utf8.size()), c.wide) << c.name;
    }
    // A null pointer gives empty text even with a non-zero length, because the pointer is tested
    // before any byte is read.
    EXPECT_EQ(Utf8ToWide(nullptr, 5), L"");
}

TEST(WideToUtf8, EncodesPairsAndReplacesLoneSurrogates) {
    // NextUtf16 consumes a following unit only if it is a low surrogate. With D83D D83D DE00 the
    // first high sees another high and is replaced alone, leaving the second to pair: 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
    const std::vector<Utf8Case> cases = {
        {.name = "empty", .utf8 = "", .wide = L""},
        {.name = "ascii", .utf8 = "abc", .wide = L"abc"},
        {.name = "two bytes", .utf8 = "\xC3\xA9", .wide = Units({0xE9})},
        {.name = "three bytes", .utf8 = "\xE4\xB8\xAD", .wide = Units({0x4E2D})},
        {.name = "pair", .utf8 = "\xF0\x9F\x98\x80", .wide = Units({0xD83D, 0xDE00})},
        {.name = "lone high before ascii",
         .utf8 = "\xEF\xBF\xBD"
                 "a",
         .wide = Units({0xD83D, 'a'})},
        {.name = "lone high at end", .utf8 = "a\xEF\xBF\xBD", .wide = Units({'a', 0xD83D})},
        {.name = "lone low", .utf8 = "\xEF\xBF\xBD", .wide = Units({0xDE00})},
        {.name = "two highs then low",
         .utf8 = "\xEF\xBF\xBD\xF0\x9F\x98\x80",
         .wide = Units({0xD83D, 0xD83D, 0xDE00})},
        {.name = "not a UTF-16 unit", .utf8 = "\xEF\xBF\xBD", .wide = Units({0x1F600})},
        {.name = "embedded NUL", .utf8 = std::string("a\0b", 3), .wide = Units({'a', 0, 'b'})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
        EXPECT_EQ(WideToUtf8(c.wide.data(), c.wide.size()), c.utf8) << c.name;
    }
    EXPECT_EQ(WideToUtf8(nullptr, 3), "");
}

TEST(Utf8RoundTrip, EveryCodePointSurvives) {
    std::wstring all;
    size_t expectedBytes = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters, and WideToUtf8 would turn them into U+FFFD, so they
        // cannot survive this round trip. Leaving them out also means the sole surrogates in the
        // text are the pairs built below.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c >= 0x10000) {
            all.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            all.push_back(static_cast<wchar_t>(c));
        }
        // Counts the shortest form by range: 127 code points of one byte, 1920 of two, 61440 of
        // three and 1048576 of four, 4382591 bytes in total. A longer encoding that still decoded
        // correctly would show up in the size check.
        expectedBytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    std::string utf8 = WideToUtf8(all);
    EXPECT_EQ(utf8.size(), expectedBytes);
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both texts on failure,
    // each over two million units long.
    EXPECT_TRUE(Utf8ToWide(utf8) == all);
}

TEST(StoredUtf8, ReadsBothFormsOfCharactersBeyondTheBasicPlane) {
    // Here the decoder lets ED be followed by bytes up to BF, so ED A0 BD reads as D000 + 0x800 +
    // 0x3D = D83D and ED B8 80 as DE00. Nothing joins them explicitly; standing side by side in
    // the wide text they already form the pair. Overlong and out-of-range input is still replaced,
    // and the cut ED A0 gives one replacement because both bytes were accepted before the input
    // ended.
    const std::vector<Utf8Case> cases = {
        {"pair as one 4-byte sequence", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"pair as two 3-byte sequences", "\xED\xA0\xBD\xED\xB8\x80", Units({0xD83D, 0xDE00})},
        {"lone high",
         "a\xED\xA0\xBD"
         "b",
         Units({'a', 0xD83D, 'b'})},
        {"lone low", "\xED\xB8\x80", Units({0xDE00})},
        {"low then high", "\xED\xB8\x80\xED\xA0\xBD", Units({0xDE00, 0xD83D})},
        {"three bytes", "\xE4\xB8\xAD", Units({0x4E2D})},
        {"cut surrogate", "\xED\xA0", Units({0xFFFD})},
        {"overlong", "\xC0\xAF", Units({0xFFFD, 0xFFFD})},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredUtf8ToWide(c.utf8), c.wide) << c.name;
    // Everything else reads as the general conversion reads it.
    EXPECT_EQ(Utf8ToWide("\xED\xA0\xBD"), Units({0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(StoredUtf8, WritesPairsAsFourBytesAndKeepsLoneSurrogates) {
    // A high followed by a low is written as one 4-byte sequence, so text stored as two 3-byte
    // sequences comes back in the shorter form when it is read and rewritten. A low followed by a
    // high is no pair and keeps two 3-byte sequences. Keeping surrogates does not extend to values
    // above 0xFFFF, which NextUtf16 rejects first.
    const std::vector<Utf8Case> cases = {
        {"pair", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"lone high before ascii",
         "\xED\xA0\xBD"
         "a",
         Units({0xD83D, 'a'})},
        {"lone high at end", "a\xED\xA0\xBD", Units({'a', 0xD83D})},
        {"lone low", "\xED\xB8\x80", Units({0xDE00})},
        {"two highs then low", "\xED\xA0\xBD\xF0\x9F\x98\x80", Units({0xD83D, 0xD83D, 0xDE00})},
        {"low then high", "\xED\xB8\x80\xED\xA0\xBD", Units({0xDE00, 0xD83D})},
        {"not a UTF-16 unit", "\xEF\xBF\xBD", Units({0x1F600})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToStoredUtf8(c.wide), c.utf8) << c.name;
}

TEST(StoredUtf8, EveryTextOfUnitsRoundTrips) {
    // Every unit alone and after every kind of neighbour, then a long run of random units.
    std::wstring all;
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        all.push_back(static_cast<wchar_t>(u));
        // The unit after u depends on u % 4, and it also stands before u + 1. For example, D83D is
        // followed by DC00 and forms a pair, while DC01 comes right after the D800 chosen for DC00
        // and pairs with that.
        all.push_back(static_cast<wchar_t>(u % 4 == 0   ? 0xD800
                                           : u % 4 == 1 ? 0xDC00
                                           : u % 4 == 2 ? 'x'
                                                        : 0xFFFF));
    }
    // This holds because the encoder merges each adjacent high and low it meets, and the decoder
    // splits the 4-byte form into the same two units. Other surrogates pass through alone as three
    // bytes.
    EXPECT_TRUE(StoredUtf8ToWide(WideToStoredUtf8(all)) == all);
    std::wstring random;
    unsigned state = 12345;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps by definition and the seed is fixed, so each run builds the
        // same text and a failure can be repeated.
        state = state * 1103515245u + 12345u;
        // Three of the eight values select a unit from D800..DFFF, so pairs, reversed pairs and
        // runs of surrogates are frequent. The other five select from 1..FFFF, which leaves out
        // NUL but may also hit a surrogate.
        const unsigned pick = (state >> 8) % 8;
        random.push_back(
            static_cast<wchar_t>(pick < 3 ? 0xD800 + (state >> 12) % 0x800 : 1 + (state >> 12) % 0xFFFF));
    }
    EXPECT_TRUE(StoredUtf8ToWide(WideToStoredUtf8(random)) == random);
}

TEST(Utf16LE, BytesAreLittleEndianUnits) {
    struct Case {
        std::wstring wide;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {.wide = L"", .bytes = ""},
        {.wide = L"A", .bytes = std::string("A\0", 2)},
        {.wide = Units({0x4E2D}), .bytes = "\x2D\x4E"},
        {.wide = Units({0xD83D, 0xDE00}), .bytes = std::string("\x3D\xD8\x00\xDE", 4)},
        {.wide = Units({0xFFFF, 0}), .bytes = std::string("\xFF\xFF\0\0", 4)},
    };
    // Both directions move single units without looking at pairs, so each row must hold forwards
    // and backwards.
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf16LE(c.wide), c.bytes);
        EXPECT_EQ(Utf16LEToWide(c.bytes.data(), c.bytes.size()), c.wide);
    }
    EXPECT_EQ(WideToUtf16LE(Units({0x1F600})), "\xFD\xFF") << "not a UTF-16 unit";
    // The loop needs two bytes per unit: with three bytes it reads the unit at offset 0 and stops
    // at offset 2, where no second byte remains.
    EXPECT_EQ(Utf16LEToWide("A\0B", 3), L"A") << "the odd final byte is ignored";
    EXPECT_EQ(Utf16LEToWide(nullptr, 4), L"");
    // Lone surrogates are units like any other here.
    EXPECT_EQ(Utf16LEToWide("\x00\xDC", 2), Units({0xDC00}));
}

TEST(AnsiConversion, Utf8SystemCodePage) {
    // The tests below expect UTF-8 as the system code page, which takes the built-in coder and
    // bypasses iconv. A setting left behind by another test would stop here instead of failing in
    // confusing ways.
    ASSERT_EQ(Port::GetSystemCodePage(), Port::kCodePageUtf8);
    EXPECT_EQ(AnsiToWide("\xE4\xB8\xAD"
                         "a"),
              Units({0x4E2D, 'a'}));
    // The length counts bytes, not characters: three bytes cover the one Chinese character and
    // leave the 'a' out.
    EXPECT_EQ(AnsiToWide("\xE4\xB8\xAD"
                         "a",
                         3),
              Units({0x4E2D}));
    // Zero is a real length and gives empty text; a negative length is what asks for measuring up
    // to the NUL.
    EXPECT_EQ(AnsiToWide("abc", 0), L"");
    EXPECT_EQ(AnsiToWide(nullptr), L"");
    EXPECT_EQ(AnsiToWideString(std::string("a\0b", 3)), Units({'a', 0, 'b'}));
    EXPECT_EQ(WideToAnsi(Units({0xD83D, 0xDE00, 0}).c_str()), "\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToAnsi(L"abc", 2), "ab");
    EXPECT_EQ(WideToAnsi(nullptr), "");
    EXPECT_EQ(WideToAnsiString(Units({0x6587})), "\xE6\x96\x87");
}

TEST(AnsiConversion, GbkThroughTheCodePagePath) {
    // Checked before the scope is set, since an unknown code page would make the conversions
    // return empty text and hide the cause.
    ASSERT_NE(Port::CodePageCharset(936), nullptr);
    CodePageScope scope(936);
    ASSERT_EQ(Port::GetSystemCodePage(), 936u);
    struct Case {
        const char* name;
        std::string gbk;
        std::wstring wide;
    };
    const std::vector<Case> cases = {
        {.name = "ascii", .gbk = "abc", .wide = L"abc"},
        {.name = "two characters", .gbk = "\xD6\xD0\xCE\xC4", .wide = Units({0x4E2D, 0x6587})},
        {.name = "mixed",
         .gbk = "a\xD6\xD0"
                "b",
         .wide = Units({'a', 0x4E2D, 'b'})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiToWideString(c.gbk), c.wide) << c.name;
        EXPECT_EQ(AnsiToWide(c.gbk.c_str()), c.wide) << c.name;
        EXPECT_EQ(WideToAnsiString(c.wide), c.gbk) << c.name;
    }
    // iconv stops at the lone D6 because its second byte is absent. Iconv drops that byte, writes
    // one U+FFFD, and the loop ends with no input left.
    EXPECT_EQ(AnsiToWide("a\xD6"), Units({'a', 0xFFFD})) << "an incomplete character at the end";
    EXPECT_EQ(AnsiToWide("a\xFF"
                         "b"),
              Units({'a', 0xFFFD, 'b'}))
        << "a byte GBK does not have";
    // What GBK cannot hold becomes '?': one per character, a surrogate pair included.
    EXPECT_EQ(WideToAnsiString(Units({'a', 0xD83D, 0xDE00, 'b'})), "a?b");
    // SkipCount drops four bytes only for a high followed by a low. Here 'b' follows, so two bytes
    // go and 'b' is kept.
    EXPECT_EQ(WideToAnsiString(Units({'a', 0xD83D, 'b'})), "a?b");
    EXPECT_EQ(WideToAnsiString(Units({'a', 0xDE00})), "a?");
}

TEST(AnsiConversion, Gb18030CharactersBeyondTheBmpBecomePairs) {
    ASSERT_NE(Port::CodePageCharset(54936), nullptr);
    CodePageScope scope(54936);
    // The four GB18030 bytes become UTF-16LE 40 D8 00 DC in iconv, and Utf16LEToWide copies these
    // as two units. The pair follows from 0x20000 - 0x10000 = 0x10000, whose upper ten bits are
    // 0x40, giving D840 and DC00.
    EXPECT_EQ(AnsiToWide("\x95\x32\x82\x36"), Units({0xD840, 0xDC00}));  // U+20000
    EXPECT_EQ(WideToAnsiString(Units({0xD840, 0xDC00})), "\x95\x32\x82\x36");
}

TEST(CodePageToWide, FitsOrEmpties) {
    struct Case {
        const char* name;
        const char* text;
        int size;
        unsigned codePage;
        bool ok;
        std::wstring out;
    };
    // The size counts wide units including the terminator, so "abc" needs 4 and the pair needs 3.
    // Text that does not fit is not cut: the call fails and leaves the empty string it wrote at
    // the start. Null text counts as empty text and succeeds.
    const std::vector<Case> cases = {
        {.name = "fits with its NUL", .text = "abc", .size = 4, .codePage = 65001, .ok = true, .out = L"abc"},
        {.name = "one short", .text = "abc", .size = 3, .codePage = 65001, .ok = false, .out = L""},
        {.name = "empty text", .text = "", .size = 1, .codePage = 65001, .ok = true, .out = L""},
        {.name = "null text", .text = nullptr, .size = 1, .codePage = 65001, .ok = true, .out = L""},
        {.name = "system code page",
         .text = "\xE4\xB8\xAD",
         .size = 2,
         .codePage = 0,
         .ok = true,
         .out = Units({0x4E2D})},
        {.name = "GBK",
         .text = "\xD6\xD0\xCE\xC4",
         .size = 3,
         .codePage = 936,
         .ok = true,
         .out = Units({0x4E2D, 0x6587})},
        {.name = "GBK too long",
         .text = "\xD6\xD0\xCE\xC4",
         .size = 2,
         .codePage = 936,
         .ok = false,
         .out = L""},
        {.name = "unknown code page", .text = "abc", .size = 10, .codePage = 12345, .ok = false, .out = L""},
        {.name = "pair needs two units",
         .text = "\xF0\x9F\x98\x80",
         .size = 2,
         .codePage = 65001,
         .ok = false,
         .out = L""},
    };
    for (const auto& c : cases) {
        // The '#' filling makes a result that is empty or ends in the right place evidence of a
        // NUL written by the call, which a zeroed buffer would not show.
        std::vector<wchar_t> buffer(16, L'#');
        EXPECT_EQ(CodePageToWide(c.text, buffer.data(), c.size, c.codePage), c.ok) << c.name;
        EXPECT_EQ(std::wstring(buffer.data()), c.out) << c.name;
    }
    wchar_t untouched = L'#';
    // The size is tested before the first write, since even the empty string needs room for one
    // unit.
    EXPECT_FALSE(CodePageToWide("a", &untouched, 0, 65001));
    EXPECT_EQ(untouched, L'#') << "a size of 0 writes nothing";
    EXPECT_FALSE(CodePageToWide("a", nullptr, 4, 65001));
}

TEST(CodePageToWide, ZeroMeansTheSystemCodePage) {
    CodePageScope scope(936);
    wchar_t buffer[8];
    // The bytes tell the code pages apart: under GBK D6 D0 is one character, while as UTF-8 it
    // would give two U+FFFD. ASSERT stops the test before the uninitialized buffer could be read
    // after a failure.
    ASSERT_TRUE(CodePageToWide("\xD6\xD0", buffer, 8, 0));
    EXPECT_EQ(std::wstring(buffer), Units({0x4E2D}));
}

TEST(CutUtf8, EndsOnACharacterBoundary) {
    // A prefix of n letters puts the first byte of the next character at offset n. With a limit of
    // 15, offsets 0 to 14 remain, so a character survives if its last byte is at 14 or before.
    const std::string x13(13, 'x'), x12(12, 'x'), x11(11, 'x'), x14(14, 'x');
    const std::string two = "\xC3\xA9", three = "\xE4\xB8\xAD", four = "\xF0\x9F\x98\x80";
    struct Case {
        const char* name;
        std::string text;
        size_t max;
        std::string expected;
    };
    // A character crossing the limit is dropped whole: the 3-byte one at 13..15 leaves 13 bytes,
    // not 15. In the thread name, 7 ASCII bytes and two 3-byte characters make 13, and a third
    // would reach 16.
    const std::vector<Case> cases = {
        {.name = "short text unchanged", .text = "abc", .max = 15, .expected = "abc"},
        {.name = "exactly the limit",
         .text = std::string(15, 'a'),
         .max = 15,
         .expected = std::string(15, 'a')},
        {.name = "ascii cut", .text = std::string(20, 'a'), .max = 15, .expected = std::string(15, 'a')},
        {.name = "limit 0", .text = "abc", .max = 0, .expected = ""},
        {.name = "2-byte at 14..15", .text = x14 + two + "z", .max = 15, .expected = x14},
        {.name = "2-byte at 13..14 fits", .text = x13 + two + "z", .max = 15, .expected = x13 + two},
        {.name = "3-byte at 13..15", .text = x13 + three, .max = 15, .expected = x13},
        {.name = "3-byte at 12..14 fits", .text = x12 + three + "z", .max = 15, .expected = x12 + three},
        {.name = "3-byte at 14..16", .text = x14 + three, .max = 15, .expected = x14},
        {.name = "4-byte at 12..15", .text = x12 + four, .max = 15, .expected = x12},
        {.name = "4-byte at 11..14 fits", .text = x11 + four + "z", .max = 15, .expected = x11 + four},
        {.name = "4-byte at 14..17", .text = x14 + four, .max = 15, .expected = x14},
        {.name = "thread name",
         .text = "KZCtrl-\xE6\x92\xA4\xE5\x8D\x95\xE5\xA4\x84\xE7\x90\x86",
         .max = 15,
         .expected = "KZCtrl-\xE6\x92\xA4\xE5\x8D\x95"},
        {.name = "invalid bytes count one each",
         .text = std::string(20, '\xFF'),
         .max = 15,
         .expected = std::string(15, '\xFF')},
        {.name = "truncated character at the cut", .text = x14 + "\xE4\xB8", .max = 15, .expected = x14},
    };
    for (const auto& c : cases) {
        std::string cut = CutUtf8(c.text, c.max);
        EXPECT_EQ(cut, c.expected) << c.name;
        EXPECT_LE(cut.size(), c.max) << c.name;
    }
}

}  // namespace
}  // namespace Olvex::Utility
