// The contract-code patterns of the contract service (futures, two-leg combination, option, call, put and
// option series) and matchers that give the answers std::wregex gives for them in the ECMAScript grammar,
// without building an automaton per call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Olvex::Contract {

// The patterns. Letters and digits are ASCII only, as the standard library's ranges make them. The
// option-type class is [CP]: no contract code uses ',' or '|' as an option type.
inline constexpr wchar_t kFuturesPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})([a-zA-Z]{0,1})";
inline constexpr wchar_t kComboPattern[] =
    L"(([a-zA-Z]{1,3})([0-9]{3,4})([a-zA-Z]{0,1}))&(([a-zA-Z]{1,3})([0-9]{3,4})([a-zA-Z]{0,1}))";
inline constexpr wchar_t kOptionPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[CP]-*([0-9.])*";
inline constexpr wchar_t kCallOptionPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[C]-*([0-9.])*";
inline constexpr wchar_t kPutOptionPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[P]-*([0-9.])*";
inline constexpr wchar_t kOptionSeriesPattern[] = L"([a-zA-Z]{1,3})([0-9]{3,4})-*(MS)*(-)*[CP]";

// A contract code is at most this long; longer texts match none of the code tests (the standard library's
// matcher recurses once per character, so it could not be trusted with them).
inline constexpr std::size_t kMaxCodeLength = 64;

enum class OptionType { kAny, kCall, kPut };

// The whole code matches the futures pattern.
bool MatchFuturesCode(std::wstring_view code);
// The whole code matches the option pattern (kAny), the call pattern or the put pattern.
bool MatchOptionCode(std::wstring_view code, OptionType type);
// The two-leg pattern occurs somewhere in the code.
bool SearchComboCode(std::wstring_view code);
// The first occurrence of the option-series pattern (leftmost, as the ECMAScript search takes it); empty
// when there is none.
std::wstring_view SearchOptionSeries(std::wstring_view code);
// Every successive occurrence of the futures pattern in a free text, each search starting where the
// previous match ended. Texts of any length.
std::vector<std::wstring> FindFuturesCodes(std::wstring_view text);

}  // namespace Olvex::Contract
