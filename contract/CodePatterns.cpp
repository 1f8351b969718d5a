// Matchers for the contract-code patterns. Each pattern is a run of 1-3 letters, a run of 3-4 digits and
// a tail; letters, digits and the tail's characters are disjoint classes, so the backtracking matcher can
// only ever succeed with the whole runs, and a single forward scan gives its answer.
#include "contract/CodePatterns.h"

namespace Olvex::Contract {

namespace {

bool IsLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The length of the run of `pred` characters starting at `pos`, counted up to `cap`.
template <class Pred>
std::size_t Run(std::wstring_view s, std::size_t pos, std::size_t cap, Pred pred) {
    std::size_t n = 0;
    while (pos + n < s.size() && n < cap && pred(s[pos + n]))
        ++n;
    return n;
}

// The product letters and the year digits at `pos`: 1-3 letters (the whole run from `pos`) followed by
// digits. On success `pos` moves past the digits and the digit run's full length (up to 5) is returned in
// `digits`.
bool LettersAndDigits(std::wstring_view s, std::size_t& pos, std::size_t& digits) {
    const std::size_t letters = Run(s, pos, 4, IsLetter);
    if (letters < 1 || letters > 3)
        return false;
    digits = Run(s, pos + letters, 5, IsDigit);
    if (digits < 3)
        return false;
    pos += letters;
    return true;
}

// "-*(MS)*(-)*" from `pos`, as far as it goes.
std::size_t SkipSeriesMiddle(std::wstring_view s, std::size_t pos) {
    while (pos < s.size() && s[pos] == L'-')
        ++pos;
    while (pos + 1 < s.size() && s[pos] == L'M' && s[pos + 1] == L'S')
        pos += 2;
    while (pos < s.size() && s[pos] == L'-')
        ++pos;
    return pos;
}

bool IsOptionType(wchar_t c, OptionType type) {
    switch (type) {
        case OptionType::kCall:
            return c == L'C';
        case OptionType::kPut:
            return c == L'P';
        case OptionType::kAny:
            break;
    }
    return c == L'C' || c == L'P';
}

// The end of the option-series pattern matched at `start`, or npos.
std::size_t SeriesEndAt(std::wstring_view s, std::size_t start, OptionType type) {
    std::size_t pos = start;
    std::size_t digits = 0;
    if (!LettersAndDigits(s, pos, digits) || digits > 4)
        return std::wstring_view::npos;
    pos = SkipSeriesMiddle(s, pos + digits);
    if (pos >= s.size() || !IsOptionType(s[pos], type))
        return std::wstring_view::npos;
    return pos + 1;
}

}  // namespace

bool MatchFuturesCode(std::wstring_view code) {
    if (code.size() > kMaxCodeLength)
        return false;
    std::size_t pos = 0;
    std::size_t digits = 0;
    if (!LettersAndDigits(code, pos, digits) || digits > 4)
        return false;
    pos += digits;
    return pos == code.size() || (pos + 1 == code.size() && IsLetter(code[pos]));
}

bool MatchOptionCode(std::wstring_view code, OptionType type) {
    if (code.size() > kMaxCodeLength)
        return false;
    std::size_t pos = SeriesEndAt(code, 0, type);
    if (pos == std::wstring_view::npos)
        return false;
    while (pos < code.size() && code[pos] == L'-')
        ++pos;
    while (pos < code.size() && (IsDigit(code[pos]) || code[pos] == L'.'))
        ++pos;
    return pos == code.size();
}

bool SearchComboCode(std::wstring_view code) {
    if (code.size() > kMaxCodeLength)
        return false;
    for (std::size_t amp = code.find(L'&'); amp != std::wstring_view::npos; amp = code.find(L'&', amp + 1)) {
        // The first leg ends right before '&': 3-4 digits that follow a letter, then at most one letter.
        std::size_t end = amp;
        if (end > 0 && IsLetter(code[end - 1]))
            --end;
        std::size_t digits = 0;
        while (digits < end && digits < 5 && IsDigit(code[end - 1 - digits]))
            ++digits;
        if (digits < 3 || digits > 4 || digits == end || !IsLetter(code[end - 1 - digits]))
            continue;
        // The second leg starts right after it; what follows its digits does not matter to a search.
        std::size_t pos = amp + 1;
        std::size_t secondDigits = 0;
        if (LettersAndDigits(code, pos, secondDigits))
            return true;
    }
    return false;
}

std::wstring_view SearchOptionSeries(std::wstring_view code) {
    if (code.size() > kMaxCodeLength)
        return {};
    for (std::size_t start = 0; start < code.size(); ++start) {
        const std::size_t end = SeriesEndAt(code, start, OptionType::kAny);
        if (end != std::wstring_view::npos)
            return code.substr(start, end - start);
    }
    return {};
}

std::vector<std::wstring> FindFuturesCodes(std::wstring_view text) {
    std::vector<std::wstring> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t pos = start;
        std::size_t digits = 0;
        if (!LettersAndDigits(text, pos, digits)) {
            ++start;
            continue;
        }
        // A longer digit run still gives a match: its first four digits, with no final letter.
        pos += digits > 4 ? 4 : digits;
        if (digits <= 4 && pos < text.size() && IsLetter(text[pos]))
            ++pos;
        found.emplace_back(text.substr(start, pos - start));
        start = pos;
    }
    return found;
}

}  // namespace Olvex::Contract
