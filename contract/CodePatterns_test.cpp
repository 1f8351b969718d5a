// The code matchers against std::wregex compiled afresh for every call with the same patterns: the same
// answers over real code forms, tricky edges and a few thousand generated codes.
#include "contract/CodePatterns.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"

namespace Olvex::Contract {
namespace {

// The option patterns with the wider classes [C,P] and [C|P], which also take ',' and '|'.
constexpr wchar_t kWideOptionPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[C,P]-*([0-9.])*";
// Inside brackets the bar is a plain character, not an alternation, so this class takes 'C', '|'
// or 'P'.
constexpr wchar_t kWideSeriesPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[C|P]";

// The whole text must match, so "cu2305 " with its trailing space is refused. The regex is built
// on each call, which keeps the reference free of state shared between calls.
bool RefMatch(const wchar_t* pattern, const std::wstring& text) {
    const std::wregex re(pattern, std::regex_constants::ECMAScript);
    return std::regex_match(text, re);
}

// One occurrence anywhere is enough, so a prefix such as "SPD " before the first leg doesn't
// prevent a match.
bool RefSearch(const wchar_t* pattern, const std::wstring& text) {
    const std::wregex re(pattern, std::regex_constants::ECMAScript);
    return std::regex_search(text, re);
}

// An empty result means no match without ambiguity, because the series patterns need at least a
// letter, three digits and a type character. The match only refers to the text, while str(0)
// returns an owned copy that outlives it.
std::wstring RefFirst(const wchar_t* pattern, const std::wstring& text) {
    const std::wregex re(pattern, std::regex_constants::ECMAScript);
    std::wsmatch match;
    return std::regex_search(text, match, re) ? match.str(0) : std::wstring();
}

// The iterator keeps a pointer to the regex, so the regex has to be a named object that outlives
// the loop. The default-constructed iterator marks the end.
std::vector<std::wstring> RefAll(const wchar_t* pattern, const std::wstring& text) {
    const std::wregex re(pattern, std::regex_constants::ECMAScript);
    std::vector<std::wstring> all;
    for (std::wsregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        all.push_back(it->str(0));
    return all;
}

std::string Narrow(const std::wstring& text) {
    return Utility::WideToUtf8(text);
}

// Every matcher gives the reference's answer for the text.
void ExpectSameAnswers(const std::wstring& code) {
    // Adds the code to the message of any failure below, which would otherwise not tell which of
    // the thousands of inputs caused it.
    SCOPED_TRACE(Narrow(code));
    EXPECT_EQ(MatchFuturesCode(code), RefMatch(kFuturesPattern, code));
    EXPECT_EQ(MatchOptionCode(code, OptionType::kAny), RefMatch(kOptionPattern, code));
    EXPECT_EQ(MatchOptionCode(code, OptionType::kCall), RefMatch(kCallOptionPattern, code));
    EXPECT_EQ(MatchOptionCode(code, OptionType::kPut), RefMatch(kPutOptionPattern, code));
    EXPECT_EQ(SearchComboCode(code), RefSearch(kComboPattern, code));
    // The view is copied into a string for the comparison, and an empty view equals the empty
    // string that RefFirst gives for no match.
    EXPECT_EQ(std::wstring(SearchOptionSeries(code)), RefFirst(kOptionSeriesPattern, code));
    EXPECT_EQ(FindFuturesCodes(code), RefAll(kFuturesPattern, code));
}

const std::vector<std::wstring>& TableCodes() {
    // Built on the first call and then shared by the tests that loop over it, so the returned
    // reference stays valid.
    static const std::vector<std::wstring> codes = {
        // Futures of the six exchanges, CZCE with three-digit years.
        L"cu2305",
        L"IF2306",
        L"SR305",
        L"ZC2305a",
        L"rb2501",
        L"sc2410",
        L"lu2411",
        L"m2409",
        L"i2409",
        L"TA409",
        L"CF501",
        L"T2412",
        L"si2409",
        L"lc2411",
        L"CU2305",
        L"ab12345",
        L"cu23",
        L"abcd2305",
        L"2305",
        L"cu",
        L"",
        L"a",
        L"a123",
        L"a12",
        L"cu2305ab",
        // Options with and without "-MS-".
        L"m2305-C-3000",
        L"m2305-P-3000",
        L"SR305C5000",
        L"IO2306-C-4000",
        L"cu2305C72000",
        L"sc2410P550",
        L"m2305-MS-C-3000",
        L"m2305-MS-P-3000",
        L"i2409-MS-C-800",
        L"cu2305--MSMS--C--3.0",
        L"cu2305MSC",
        L"cu2305M",
        L"cu2305MSMSP",
        L"cu2305-MS-MS-C",
        L"cu2305-C-",
        L"cu2305C-3000-",
        L"cu2305C3.0.0",
        L"cu2305,3000",
        L"cu2305|3000",
        L"cu2305X3000",
        L"m2305-c-3000",
        L"lc2411-P-100000",
        // Combinations.
        L"SP a2305&a2309",
        L"a2305&a2309",
        L"SPD SR409&SR501",
        L"SPC a2409&m2409",
        L"IPS SR409&CF409",
        L"a1234&b",
        L"a123&&b123",
        L"a123x&bcd456",
        L"a123xy&b456",
        L"ab12345&c123",
        L"a123&b12",
        L"a123&bcde123",
        L"&a123",
        L"a123&",
        L"x+y+z",
        L"SP m2409&m2501-C-3000",
        // Texts and characters outside the classes.
        L"buy cu2305 and al2306",
        L"铜2305",
        L"cu２３０５",
        L"cu2305 ",
        L" cu2305",
        L"cu2305\t",
        L"cu2305-C-3000 m2309-P-2800",
    };
    return codes;
}

TEST(CodePatternsTest, TableGivesTheReferenceAnswers) {
    for (const std::wstring& code : TableCodes())
        ExpectSameAnswers(code);
}

TEST(CodePatternsTest, GeneratedCodesGiveTheReferenceAnswers) {
    // The fixed seed makes the engine give the same numbers in each run, so a failing code can be
    // reproduced with the same standard library.
    std::mt19937 random(20240603);
    const std::wstring letters = L"abcmxSMCPDZ";
    const std::wstring digits = L"0123456789";
    const std::wstring tails = L"-.&,|+ MSCP0123456789abc铜";
    // The distribution includes both bounds, hence the size minus one; the string picked from must
    // not be empty.
    auto pick = [&](const std::wstring& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    auto count = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Product letters, a digit run, and a tail; sometimes a second leg after '&'.
    auto structured = [&]() {
        // Zero to four letters and zero to five digits reach one past the patterns' upper limits
        // of three and four, so runs that are too short and too long both occur. The tail can add
        // more digits or letters to them.
        std::wstring code;
        for (int i = count(0, 4); i > 0; --i)
            code += pick(letters);
        for (int i = count(0, 5); i > 0; --i)
            code += pick(digits);
        for (int i = count(0, 8); i > 0; --i)
            code += pick(tails);
        return code;
    };
    for (int round = 0; round < 3000; ++round) {
        std::wstring code = structured();
        // Two parts of at most 17 characters and the '&' make 35, or 36 with the prefix below.
        // That stays under kMaxCodeLength, beyond which the matchers refuse a code that the
        // reference may still accept.
        if (round % 3 == 0)
            code = structured() + L"&" + structured();
        // A leading character can lengthen the letter run or push the first possible match past
        // position 0, which exercises the searches.
        if (round % 5 == 0)
            code = pick(tails) + code;
        ExpectSameAnswers(code);
    }
    for (int round = 0; round < 1000; ++round) {
        std::wstring code;
        // Characters found in more than one of the three strings, such as the digits, are drawn
        // more often, which makes digit runs likelier in these unstructured codes.
        for (int i = count(0, 20); i > 0; --i)
            code += pick(letters + digits + tails);
        ExpectSameAnswers(code);
    }
}

TEST(CodePatternsTest, CodesLongerThanTheLimitAreNoCodes) {
    // "cu2305C" has 7 characters, so 57 ones bring the code to exactly 64, the longest length
    // still accepted.
    const std::wstring option = L"cu2305C" + std::wstring(kMaxCodeLength - 7, L'1');
    // Stops the test if the prefix and the 7 above no longer agree, since the checks below depend
    // on sitting exactly at the limit.
    ASSERT_EQ(option.size(), kMaxCodeLength);
    EXPECT_TRUE(MatchOptionCode(option, OptionType::kAny));
    EXPECT_TRUE(MatchOptionCode(option, OptionType::kCall));
    EXPECT_EQ(SearchOptionSeries(option), L"cu2305C");

    const std::wstring longer = option + L"1";
    EXPECT_TRUE(RefMatch(kOptionPattern, longer));  // the pattern alone would take it
    EXPECT_FALSE(MatchOptionCode(longer, OptionType::kAny));
    EXPECT_FALSE(MatchOptionCode(longer, OptionType::kCall));
    EXPECT_TRUE(SearchOptionSeries(longer).empty());
    // 14 characters and 64 spaces make 78. The combination is complete at the front, so the length
    // alone causes the refusal.
    const std::wstring combo = L"SP a2305&a2309" + std::wstring(kMaxCodeLength, L' ');
    EXPECT_FALSE(SearchComboCode(combo));
    EXPECT_FALSE(MatchFuturesCode(std::wstring(kMaxCodeLength + 1, L'a')));
}

TEST(CodePatternsTest, FreeTextOfAnyLengthIsSearched) {
    std::wstring text;
    std::vector<std::wstring> expected;
    for (int i = 0; i < 2000; ++i) {
        // Each round adds 12 characters, 24000 in all, far past the limit for single codes. The
        // comma matters: a letter straight after the four digits would become part of the match.
        text += L"buy cu" + std::to_wstring(2300 + i % 12) + L", ";
        expected.push_back(L"cu" + std::to_wstring(2300 + i % 12));
    }
    EXPECT_EQ(FindFuturesCodes(text), expected);
    EXPECT_EQ(FindFuturesCodes(text), RefAll(kFuturesPattern, text));
}

// The wider classes differ from ours only for codes that use ',' or '|' as the option type.
TEST(CodePatternsTest, WiderOptionClassesDifferOnlyForCommaAndBar) {
    for (const std::wstring& code : TableCodes()) {
        SCOPED_TRACE(Narrow(code));
        // The check runs one way: a differing answer requires a comma in the code, but a comma
        // need not make the answers differ.
        if (RefMatch(kWideOptionPattern, code) != MatchOptionCode(code, OptionType::kAny)) {
            EXPECT_NE(code.find(L','), std::wstring::npos);
        }
        if (RefFirst(kWideSeriesPattern, code) != std::wstring(SearchOptionSeries(code))) {
            EXPECT_NE(code.find_first_of(L",|"), std::wstring::npos);
        }
    }
    // The loop would also pass if the classes never differed, so these four checks pin one real
    // difference for each added character.
    EXPECT_TRUE(RefMatch(kWideOptionPattern, L"cu2305,3000"));
    EXPECT_FALSE(MatchOptionCode(L"cu2305,3000", OptionType::kAny));
    EXPECT_EQ(RefFirst(kWideSeriesPattern, L"cu2305|3000"), L"cu2305|");
    EXPECT_TRUE(SearchOptionSeries(L"cu2305|3000").empty());
}

}  // namespace
}  // namespace Olvex::Contract
