// Text, time and screen utilities: code-page and UTF-8 conversions, bounded copies, option maps,
// formatting, tokens and fields, dates, GUID texts, folders and the executable's name, DPI scaling and
// font descriptions. Every wchar_t holds one UTF-16 code unit; text from outside enters and leaves the
// system only through the conversions here.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "OlvexUtility/Api.h"
#include "port/WinTypes.h"

namespace Olvex::Utility {

// ---- Conversions -------------------------------------------------------------------------------------
// The system code page is a setting of the portable layer (UTF-8 unless configured). Invalid input is
// replaced rather than dropped: by U+FFFD in wide text, by '?' in a code page other than UTF-8 that cannot
// hold the character; a conversion that gives nothing gives the empty text.

// length -1: the text is NUL-terminated.
OLVEX_API std::wstring AnsiToWide(const char* text, int length = -1);
OLVEX_API std::string WideToAnsi(const wchar_t* text, int length = -1);
OLVEX_API std::wstring AnsiToWideString(const std::string& text);
OLVEX_API std::string WideToAnsiString(const std::wstring& text);

// Empties `out` (when size > 0); false when the converted text with its NUL does not fit `size`
// characters or the code page is unknown. Code page 0 is the system code page.
OLVEX_API bool CodePageToWide(const char* text, wchar_t* out, int size, unsigned codePage);

// UTF-8 <-> UTF-16 units; characters beyond U+FFFF become (and are read from) surrogate pairs. A lone
// surrogate is written as U+FFFD.
OLVEX_API std::wstring Utf8ToWide(const char* text, size_t length);
OLVEX_API std::wstring Utf8ToWide(const std::string& text);
OLVEX_API std::string WideToUtf8(const wchar_t* text, size_t length);
OLVEX_API std::string WideToUtf8(const std::wstring& text);

// The UTF-8 of stored documents, which must give back every UTF-16 text unchanged. Files written by the
// platform hold each UTF-16 unit as one character, so a character beyond U+FFFF is two 3-byte
// sequences there: reading takes the 3-byte form of a surrogate as that unit and a 4-byte sequence as a
// pair. Writing gives a pair its 4-byte sequence and a lone surrogate its 3-byte form. Other invalid
// input reads as U+FFFD, as above.
OLVEX_API std::wstring StoredUtf8ToWide(const std::string& text);
OLVEX_API std::string WideToStoredUtf8(const std::wstring& text);

// UTF-16LE bytes <-> UTF-16 units. An odd final byte is ignored.
OLVEX_API std::string WideToUtf16LE(const std::wstring& text);
OLVEX_API std::wstring Utf16LEToWide(const void* bytes, size_t byteCount);

// ---- Small text jobs ---------------------------------------------------------------------------------

// Copies min(length of source, size - 1) characters and a NUL; size 0 writes nothing. Returns the count.
OLVEX_API int CopyWString(wchar_t* out, int size, const wchar_t* source);
// Characters below 128 in upper case; all others unchanged.
OLVEX_API std::wstring ToUpperAscii(const std::wstring& text);
OLVEX_API std::wstring IntToWString(int value);
// Like _wtoi: leading blanks and a sign accepted, clamped to the int range, 0 when no number starts it.
OLVEX_API int WStringToInt(const std::wstring& text);
OLVEX_API int WStringToInt(const wchar_t* text);
// Case-insensitive compare of ASCII letters, like _wcsicmp: <0, 0 or >0.
OLVEX_API int CompareNoCaseAscii(const std::wstring& a, const std::wstring& b);
// printf-style; use %ls for wide text arguments. Grows its buffer until the text fits; a null format or
// an empty print gives the empty text.
OLVEX_API std::wstring FormatString(const wchar_t* format, ...);
OLVEX_API std::wstring FormatStringV(const wchar_t* format, va_list args);

// ---- Option maps -------------------------------------------------------------------------------------
using OptionMap = std::map<std::wstring, std::wstring>;

// A reference to the value, or to a process-wide empty text when the key is missing.
OLVEX_API const std::wstring& GetMapString(const OptionMap& map, const std::wstring& key);
OLVEX_API int GetMapInt(const OptionMap& map, const std::wstring& key);
// True when the value is "true" in any letter case.
OLVEX_API bool GetMapBool(const OptionMap& map, const std::wstring& key);

// ---- Tokens and fields -------------------------------------------------------------------------------

// Appends the tokens of `text` split at any character of `separators`, honouring '...' and "..."
// quotations and backslash-escaped quotes. True when no quotation was left open.
OLVEX_API bool SplitQuoted(const std::wstring& text, const std::wstring& separators,
                           std::vector<std::wstring>& out);
// Field `n` (from 1) of `source`, at most size - 1 characters and a NUL; size 0 writes nothing.
OLVEX_API void GetField(const wchar_t* source, wchar_t* out, std::uint16_t size, int n, wchar_t delimiter);
OLVEX_API int CountFields(const wchar_t* source, wchar_t delimiter);

// ---- Date and time -----------------------------------------------------------------------------------
struct DateTimeRecord {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int milliseconds;
};

OLVEX_API DateTimeRecord GetLocalDateTime();
// 0 Sunday ... 6 Saturday, from year, month and day.
OLVEX_API int DayOfWeek(const DateTimeRecord& record);
// wcsftime into 400 characters; the empty text when it does not fit.
OLVEX_API std::wstring FormatDateTime(const DateTimeRecord& record, const std::wstring& format);

// ---- Other -------------------------------------------------------------------------------------------

// 36 lower-case hexadecimal characters 8-4-4-4-12; empty when no random bytes could be had.
OLVEX_API std::wstring NewGuidText();
// Makes every missing folder of the path; true only when the path exists at the end.
OLVEX_API bool CreateDirectories(const std::wstring& path);
// The text before the last '/' or '\\'; the whole path when it has neither.
OLVEX_API std::wstring GetParentDir(const std::wstring& path);
// A wide path as a UTF-8 file name, backslashes turned into '/'.
OLVEX_API std::string ToFileName(const std::wstring& path);
// The folder of the host executable (without a final separator).
OLVEX_API std::wstring GetModuleDir();
// The host executable's file name without folder and extension.
OLVEX_API std::wstring GetModuleName();

// InitDpiScale reads the screen's DPI; ScaleX/ScaleY call it while their axis is still unread, then
// multiply by dpi/96 and truncate toward zero (clamped to the int range).
OLVEX_API void InitDpiScale();
OLVEX_API int ScaleX(int value);
OLVEX_API int ScaleY(int value);
OLVEX_API void ScaleXInPlace(int& value);

// Fills `out` from the attributes "大小", "加粗", "斜体", "下划线", "删除线" and "字体".
OLVEX_API void LogFontFromAttributes(const OptionMap& attributes, LOGFONTW& out);

// ---- Thread names ------------------------------------------------------------------------------------

// The longest prefix of a UTF-8 text that has at most `maxBytes` bytes and ends at a character boundary.
OLVEX_API std::string CutUtf8(const std::string& text, size_t maxBytes);

}  // namespace Olvex::Utility
