// Conversions between UTF-16 wide text and the narrow encodings: our own UTF-8 coder, UTF-16LE bytes, and
// iconv for the other code pages.
#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <cwchar>

#include "OlvexUtility/StringUtil.h"
#include "port/CodePage.h"
#include "port/Thread.h"

namespace Olvex::Utility {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes one UTF-8 character at text[0..length). Sets `used` to the bytes it spans; an invalid sequence
// yields kReplacement and spans its longest valid-looking start (at least one byte), so that the next
// character is read from the first byte that cannot belong to this one. With `surrogates`, the 3-byte form
// of a surrogate code unit is read as that unit.
char32_t DecodeUtf8(const unsigned char* text, size_t length, size_t& used, bool surrogates) {
    unsigned char lead = text[0];
    used = 1;
    if (lead < 0x80)
        return lead;
    size_t need;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED && !surrogates)
            high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (size_t i = 1; i <= need; ++i) {
        if (i >= length)
            return kReplacement;
        unsigned char b = text[i];
        if (i == 1 ? (b < low || b > high) : !IsContinuation(b))
            return kReplacement;
        value = (value << 6) | (b & 0x3F);
        used = i + 1;
    }
    return value;
}

void AppendUtf16(std::wstring& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(c));
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Reads the UTF-16 unit at text[i] (and its partner); advances i. A wchar_t above 0xFFFF is not a UTF-16
// unit and reads as the replacement character; so does a lone surrogate, unless `surrogates` keeps it.
char32_t NextUtf16(const wchar_t* text, size_t length, size_t& i, bool surrogates) {
    char32_t c = static_cast<char32_t>(text[i++]);
    if (c > 0xFFFF)
        return kReplacement;
    if (IsLowSurrogate(c))
        return surrogates ? c : kReplacement;
    if (!IsHighSurrogate(c))
        return c;
    if (i < length && IsLowSurrogate(static_cast<char32_t>(text[i]))) {
        char32_t low = static_cast<char32_t>(text[i++]);
        return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    return surrogates ? c : kReplacement;
}

std::wstring DecodeUtf8Text(const char* text, size_t length, bool surrogates) {
    std::wstring out;
    if (text == nullptr)
        return out;
    out.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            out.push_back(static_cast<wchar_t>(bytes[i++]));
            continue;
        }
        size_t used;
        AppendUtf16(out, DecodeUtf8(bytes + i, length - i, used, surrogates));
        i += used;
    }
    return out;
}

std::string EncodeUtf8Text(const wchar_t* text, size_t length, bool surrogates) {
    std::string out;
    if (text == nullptr)
        return out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        if (static_cast<std::uint32_t>(text[i]) < 0x80) {
            out.push_back(static_cast<char>(text[i++]));
            continue;
        }
        AppendUtf8(out, NextUtf16(text, length, i, surrogates));
    }
    return out;
}

size_t NarrowLength(const char* text, int length) {
    if (text == nullptr)
        return 0;
    return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

size_t WideLength(const wchar_t* text, int length) {
    if (text == nullptr)
        return 0;
    return length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
}

// The bytes to drop at an input sequence that iconv refuses: one byte of a code page, or one UTF-16LE
// character (a surrogate pair counts as one, so that it gets one replacement).
size_t SkipCount(const char* in, size_t inLeft, bool utf16Input) {
    if (!utf16Input)
        return 1;
    if (inLeft < 2)
        return inLeft;
    auto unit = [in](size_t at) {
        return static_cast<char32_t>(static_cast<unsigned char>(in[at]) |
                                     (static_cast<unsigned char>(in[at + 1]) << 8));
    };
    if (inLeft >= 4 && IsHighSurrogate(unit(0)) && IsLowSurrogate(unit(2)))
        return 4;
    return 2;
}

// Runs iconv over the whole input. An input sequence that cannot be converted is skipped and
// `replacement` is written in its place; an incomplete sequence at the end is replaced the same way.
// False when the converter cannot be opened.
bool Iconv(const char* to, const char* from, const char* input, size_t inLength, bool utf16Input,
           const std::string& replacement, std::string& out) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char buffer[1024];
    char* in = const_cast<char*>(input);
    size_t inLeft = inLength;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ, EINVAL: drop the offending unit and go on.
        size_t drop = SkipCount(in, inLeft, utf16Input);
        in += drop;
        inLeft -= drop;
        out += replacement;
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // the final shift state, if any
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    iconv_close(cd);
    return true;
}

// Converts from a code page to wide text; false when the code page is unknown.
bool FromCodePage(const char* text, size_t length, unsigned codePage, std::wstring& out) {
    out.clear();
    if (codePage == 0)
        codePage = Port::GetSystemCodePage();
    if (codePage == Port::kCodePageUtf8) {
        out = Utf8ToWide(text, length);
        return true;
    }
    const char* charset = Port::CodePageCharset(codePage);
    if (charset == nullptr)
        return false;
    if (length == 0)
        return true;
    static const std::string replacement("\xFD\xFF", 2);  // U+FFFD in UTF-16LE
    std::string bytes;
    if (!Iconv("UTF-16LE", charset, text, length, false, replacement, bytes))
        return false;
    out = Utf16LEToWide(bytes.data(), bytes.size());
    return true;
}

std::string ToCodePage(const wchar_t* text, size_t length, unsigned codePage) {
    if (codePage == Port::kCodePageUtf8)
        return WideToUtf8(text, length);
    const char* charset = Port::CodePageCharset(codePage);
    if (charset == nullptr || length == 0)
        return std::string();
    std::string units = WideToUtf16LE(std::wstring(text, length));
    std::string out;
    // The code page cannot hold U+FFFD; like the platform, write '?' for what it cannot hold.
    if (!Iconv(charset, "UTF-16LE", units.data(), units.size(), true, "?", out))
        return std::string();
    return out;
}

}  // namespace

std::wstring Utf8ToWide(const char* text, size_t length) {
    return DecodeUtf8Text(text, length, false);
}

std::wstring Utf8ToWide(const std::string& text) {
    return Utf8ToWide(text.data(), text.size());
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
    return EncodeUtf8Text(text, length, false);
}

std::string WideToUtf8(const std::wstring& text) {
    return WideToUtf8(text.data(), text.size());
}

std::wstring StoredUtf8ToWide(const std::string& text) {
    return DecodeUtf8Text(text.data(), text.size(), true);
}

std::string WideToStoredUtf8(const std::wstring& text) {
    return EncodeUtf8Text(text.data(), text.size(), true);
}

std::string WideToUtf16LE(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t w : text) {
        auto unit = static_cast<std::uint32_t>(w);
        if (unit > 0xFFFF)
            unit = kReplacement;
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

std::wstring Utf16LEToWide(const void* bytes, size_t byteCount) {
    std::wstring out;
    if (bytes == nullptr)
        return out;
    const auto* p = static_cast<const unsigned char*>(bytes);
    out.reserve(byteCount / 2);
    for (size_t i = 0; i + 1 < byteCount; i += 2)
        out.push_back(static_cast<wchar_t>(p[i] | (p[i + 1] << 8)));
    return out;
}

std::wstring AnsiToWide(const char* text, int length) {
    std::wstring out;
    FromCodePage(text, NarrowLength(text, length), 0, out);
    return out;
}

std::string WideToAnsi(const wchar_t* text, int length) {
    if (text == nullptr)
        return std::string();
    return ToCodePage(text, WideLength(text, length), Port::GetSystemCodePage());
}

std::wstring AnsiToWideString(const std::string& text) {
    std::wstring out;
    FromCodePage(text.data(), text.size(), 0, out);
    return out;
}

std::string WideToAnsiString(const std::wstring& text) {
    return ToCodePage(text.data(), text.size(), Port::GetSystemCodePage());
}

bool CodePageToWide(const char* text, wchar_t* out, int size, unsigned codePage) {
    if (out == nullptr || size <= 0)
        return false;
    out[0] = L'\0';
    std::wstring wide;
    if (!FromCodePage(text, NarrowLength(text, -1), codePage, wide))
        return false;
    if (wide.size() + 1 > static_cast<size_t>(size))
        return false;
    std::wmemcpy(out, wide.data(), wide.size());
    out[wide.size()] = L'\0';
    return true;
}

// The port cuts thread names itself (it cannot depend on this library); one rule for both.
std::string CutUtf8(const std::string& text, size_t maxBytes) {
    return Port::CutUtf8(text, maxBytes);
}

}  // namespace Olvex::Utility
