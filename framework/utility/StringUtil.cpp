// The small text jobs: bounded copies, case and number texts, printf-style formatting, option maps,
// quote-aware tokens, delimited fields and GUID texts.
#include "OlvexUtility/StringUtil.h"

#include <errno.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cwchar>

#include "port/Guid.h"

namespace Olvex::Utility {
namespace {

// Turns text into other text, numbers and pieces, recognising only ASCII letters, blanks and
// digits, so the case and number rules do not follow the locale. The option lookups build on the
// parsers: a flag goes through the caseless comparison and a number through WStringToInt, so a
// missing or unreadable value ends as false or 0. SplitQuoted honours quotes and drops empty
// tokens, while GetField counts every delimiter and knows no quotes. Apart from constants, nothing
// is kept between calls.
wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

// The range from tab to carriage return is 9 to 13, so line feeds count as blanks too.
bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Beyond this many characters a failing vswprintf is taken to fail for another reason than space.
constexpr size_t kFormatLimit = size_t{1} << 24;

}  // namespace

// The size includes the NUL and the result does not: size 4 with "abcdef" writes "abc" and returns
// 3. A null source acts as an empty text.
int CopyWString(wchar_t* out, int size, const wchar_t* source) {
    if (out == nullptr || size <= 0)
        return 0;
    int count = 0;
    if (source != nullptr) {
        while (count < size - 1 && source[count] != L'\0') {
            out[count] = source[count];
            ++count;
        }
    }
    out[count] = L'\0';
    return count;
}

std::wstring ToUpperAscii(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 32);
    }
    return out;
}

std::wstring IntToWString(int value) {
    // The text of "%d", without a formatted print: every logged trade action writes its function id.
    char digits[16];
    // The longest int text, "-2147483648", has 11 characters, so 16 suffice and the error code
    // needs no check. No NUL is written, which is why the end pointer sets the length.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return std::wstring(digits, end.ptr);
}

int WStringToInt(const wchar_t* text) {
    if (text == nullptr)
        return 0;
    const wchar_t* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    // Accumulate past the int range only as far as needed to know the result is clamped.
    long long value = 0;
    constexpr long long kCap = static_cast<long long>(INT_MAX) + 1;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        // Capping after each digit keeps value * 10 well inside long long, however many digits
        // follow. The cap is INT_MAX + 1 so that -2147483648 stays exact, while +2147483648 is
        // still seen as too large.
        if (value > kCap)
            value = kCap;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int WStringToInt(const std::wstring& text) {
    return WStringToInt(text.c_str());
}

int CompareNoCaseAscii(const std::wstring& a, const std::wstring& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compares as unsigned values, so the order does not depend on whether wchar_t is signed.
        auto x = static_cast<std::uint32_t>(LowerAscii(a[i]));
        auto y = static_cast<std::uint32_t>(LowerAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// An empty result stands for an empty text as well as for a failed conversion; the caller cannot
// tell them apart.
std::wstring FormatStringV(const wchar_t* format, va_list args) {
    if (format == nullptr)
        return std::wstring();
    // vswprintf cannot measure: it fails (-1) when the buffer is too small, so grow until the text fits.
    std::array<wchar_t, 512> small;
    std::wstring big;
    size_t capacity = small.size();
    wchar_t* buffer = small.data();
    for (;;) {
        // An attempt uses up its argument list, so each one gets a fresh copy and args stays
        // unread for the next.
        va_list copy;
        va_copy(copy, args);
        // A stale EILSEQ from an earlier call would otherwise end the loop at the first buffer
        // that is too small.
        errno = 0;
        int n = std::vswprintf(buffer, capacity, format, copy);
        va_end(copy);
        if (n >= 0)
            return std::wstring(buffer, static_cast<size_t>(n));
        // An argument that cannot be converted fails at any size.
        if (errno == EILSEQ || capacity >= kFormatLimit)
            return std::wstring();
        // Doubling from 512 reaches the limit of 2^24 after 15 steps; a failure at that size gives
        // up.
        capacity *= 2;
        big.assign(capacity, L'\0');
        buffer = big.data();
    }
}

std::wstring FormatString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatStringV(format, args);
    va_end(args);
    return text;
}

// For a key that is found, the reference points into the map and lives only as long as that entry.
const std::wstring& GetMapString(const OptionMap& map, const std::wstring& key) {
    static const std::wstring* const empty = new std::wstring;  // never destroyed: references outlive exit
    auto it = map.find(key);
    return it == map.end() ? *empty : it->second;
}

int GetMapInt(const OptionMap& map, const std::wstring& key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : WStringToInt(it->second);
}

bool GetMapBool(const OptionMap& map, const std::wstring& key) {
    auto it = map.find(key);
    return it != map.end() && CompareNoCaseAscii(it->second, L"true") == 0;
}

// Appends to out without clearing it, and returns false when a quotation is left open, with the
// tokens still delivered. Quotes do not split: ab'c d'e is the one token "abc de". A quoted empty
// text yields no token.
bool SplitQuoted(const std::wstring& text, const std::wstring& separators, std::vector<std::wstring>& out) {
    std::wstring token;
    wchar_t quote = 0;  // the mark that opened the current quotation, or 0
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        wchar_t c = text[i];
        if (quote != 0) {
            // Inside quotes a backslash escapes only the mark that opened them. Before any other
            // character it is plain text and stays in the token.
            if (c == L'\\' && i + 1 < n && text[i + 1] == quote) {
                token.push_back(quote);
                ++i;
            } else if (c == quote) {
                quote = 0;
            } else {
                token.push_back(c);
            }
        } else if (c == L'\'' || c == L'"') {
            quote = c;
        } else if (c == L'\\' && i + 1 < n && (text[i + 1] == L'\'' || text[i + 1] == L'"')) {
            token.push_back(text[i + 1]);
            ++i;
        } else if (separators.find(c) != std::wstring::npos) {
            if (!token.empty())
                out.push_back(token);
            token.clear();
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty())
        out.push_back(token);
    return quote == 0;
}

void GetField(const wchar_t* source, wchar_t* out, std::uint16_t size, int n, wchar_t delimiter) {
    if (out == nullptr || size == 0)
        return;
    // Emptied first, so that each early return below leaves a terminated text.
    out[0] = L'\0';
    if (source == nullptr || n < 1)
        return;
    const wchar_t* p = source;
    // Fields count from 1, so n - 1 delimiters are passed and p stops just behind the last. For
    // "a,b,c" and n = 3 it passes both commas and stands on c.
    for (int passed = 0; passed < n - 1; ++p) {
        if (*p == L'\0')
            return;
        if (*p == delimiter)
            ++passed;
    }
    int count = 0;
    while (count < size - 1 && p[count] != L'\0' && p[count] != delimiter) {
        out[count] = p[count];
        ++count;
    }
    out[count] = L'\0';
}

int CountFields(const wchar_t* source, wchar_t delimiter) {
    if (source == nullptr || source[0] == L'\0')
        return 0;
    int count = 0;
    size_t i = 1;  // a delimiter at the start opens no field
    for (; source[i] != L'\0'; ++i) {
        if (source[i] == delimiter)
            ++count;
    }
    // Text after the last delimiter is one more field: "a,b" has one delimiter and gives 2, "a,b,"
    // has two and also gives 2. Here i is at least 1, so i - 1 is in range.
    if (source[i - 1] != delimiter)
        ++count;
    return count;
}

std::wstring NewGuidText() {
    std::array<std::uint8_t, 16> guid{};
    if (!Port::NewGuid(guid))
        return std::wstring();
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(36);
    for (size_t i = 0; i < guid.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits
        // and 4 dashes fill the 36 reserved characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(L'-');
        text.push_back(kHex[guid[i] >> 4]);
        text.push_back(kHex[guid[i] & 0x0F]);
    }
    return text;
}

}  // namespace Olvex::Utility
