// Drawing without pixels: fonts made from a font description, device contexts that keep what is drawn
// into them, a deterministic text measure, and the system icons.
//
// Text extent: a font of height h (|lfHeight|, 16 when 0) gives each character of the CJK and full-width
// ranges (U+2E80 and above) a width of h and every other character a width of (h + 1) / 2; a positive
// lfWidth replaces the narrow width and doubles for the wide one. The extent's height is h. A device
// context without a selected font measures with the system font (height 16).
//
// Every drawing call on a device context of a window (GetDC) or on a memory context made from one
// (CreateCompatibleDC) is appended to that window's drawing record, which tests read and clear.
// Handles are never reused within a run; all calls are safe on any thread.
#pragma once

#include <string>
#include <vector>

#include "OlvexUtility/Api.h"
#include "port/WinTypes.h"
#include "port/WinUser.h"

namespace Olvex::Port {

// ---- Fonts -------------------------------------------------------------------------------------------

// A font object of the description; null for a null description.
OLVEX_API HFONT CreateFontIndirectW(const LOGFONTW* description);
// Fills *description with the font's; false when it is not a font.
OLVEX_API bool GetFontDescription(HFONT font, LOGFONTW* description);
// Deletes a font object; false when it is not one (or already deleted). Contexts that still have it
// selected keep measuring with its description.
OLVEX_API bool DeleteObject(HGDIOBJ object);
inline bool DeleteObject(HFONT font) {
    return DeleteObject(reinterpret_cast<HGDIOBJ>(font));
}

// The extent of `text` drawn in the font description.
OLVEX_API SIZE MeasureText(const LOGFONTW& font, const std::wstring& text);

// ---- Device contexts -----------------------------------------------------------------------------------

// A context that draws into the window's record; null when it is not a window. Release it with ReleaseDC.
OLVEX_API HDC GetDC(HWND hwnd);
OLVEX_API bool ReleaseDC(HWND hwnd, HDC dc);
// A memory context that draws into the same window's record as `dc`; delete it with DeleteDC.
OLVEX_API HDC CreateCompatibleDC(HDC dc);
OLVEX_API bool DeleteDC(HDC dc);

// Selects the font into the context and returns the one it had (null for the system font); null and no
// change when the context or the font is not there.
OLVEX_API HFONT SelectObject(HDC dc, HFONT font);
// Returns the previous colour; CLR_INVALID for a context that is not there.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
OLVEX_API COLORREF SetTextColor(HDC dc, COLORREF colour);

// The extent of the first `length` characters (all of them when length is -1) in the selected font.
OLVEX_API bool GetTextExtentPoint32W(HDC dc, const wchar_t* text, int length, SIZE* size);

// Records the text with its rectangle, format, the selected font's description and the text colour;
// returns the text's height.
OLVEX_API int DrawTextW(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format);

struct DrawnText {
    std::wstring text;
    RECT rect;
    UINT format;
    LOGFONTW font;
    COLORREF colour;
};

// What was drawn for the window since its record was last cleared.
OLVEX_API std::vector<DrawnText> GetWindowDrawing(HWND hwnd);
OLVEX_API void ClearWindowDrawing(HWND hwnd);

// ---- Icons -------------------------------------------------------------------------------------------

// The system icons by id (IDI_*); a fixed handle for each id. `instance` must be null (there are no
// resources); null otherwise or for an unknown id.
constexpr int IDI_APPLICATION = 32512;
constexpr int IDI_ERROR = 32513;
constexpr int IDI_QUESTION = 32514;
constexpr int IDI_WARNING = 32515;
constexpr int IDI_INFORMATION = 32516;
OLVEX_API HICON LoadIconW(void* instance, int id);
// The id of a system icon handle, 0 for anything else.
OLVEX_API int GetSystemIconId(HICON icon);

}  // namespace Olvex::Port
