// The built-in control classes (push button, static, rich edit) and dialog templates. Controls keep what a
// user would see (text, default flag, selection, skin, icon, coloured text runs, font, scrolling) and
// tests read it here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OlvexUtility/Api.h"
#include "port/Window.h"

namespace Olvex::Port {

inline constexpr wchar_t kButtonClass[] = L"Button";
inline constexpr wchar_t kStaticClass[] = L"Static";
inline constexpr wchar_t kRichEditClass[] = L"RichEdit20W";
inline constexpr wchar_t kDialogClass[] = L"#32770";

// One control of a dialog template. The rectangle is in pixels of the dialog's client area.
struct DialogControl {
    int id = 0;
    std::wstring className{};
    std::wstring text{};
    RECT rect{0, 0, 0, 0};
    DWORD style = WS_CHILD | WS_VISIBLE;
    bool isDefault = false;  // a default push button (BS_DEFPUSHBUTTON)
};

struct DialogTemplate {
    std::wstring title{};
    RECT rect{0, 0, 0, 0};   // in pixels, in the parent's client coordinates
    DWORD style = WS_POPUP;  // WS_VISIBLE shows a modeless dialog at once
    std::vector<DialogControl> controls{};
};

// Makes a child window of the built-in class named by control.className (Button, Static, RichEdit20W);
// any other class gives a plain window with DefWindowProcW. Null when the parent is not a window.
OLVEX_API HWND CreateControl(HWND parent, const DialogControl& control);

// Makes the dialog window (class "#32770", the template's title, style and rectangle) with `proc`, then
// its controls in template order (so the first control is the top child). No WM_INITDIALOG: the dialog
// classes send it. Null when the parent is neither null nor a window.
OLVEX_API HWND CreateDialogWindow(const DialogTemplate& dialog, HWND parent, WindowProc proc);

// The dialog's default push button (the first child button with BS_DEFPUSHBUTTON), null when none.
OLVEX_API HWND GetDefaultButton(HWND dialog);

// ---- Push button -------------------------------------------------------------------------------------
// BM_CLICK on an enabled button sends WM_COMMAND (MAKEWPARAM(id, BN_CLICKED), the button) to its parent.

struct ButtonInfo {
    std::wstring text{};
    bool isDefault = false;
    bool enabled = true;
    bool selected = false;
    bool skinned = false;
    std::wstring skinGroup;
    std::wstring skinName;
    int skinMode = 0;
    std::uint64_t clicks = 0;  // BM_CLICKs that sent BN_CLICKED
};

OLVEX_API bool GetButtonInfo(HWND button, ButtonInfo* info);
OLVEX_API bool SetButtonSelected(HWND button, bool selected);
OLVEX_API bool SetButtonSkin(HWND button, const std::wstring& group, const std::wstring& name, int mode);

// ---- Static ------------------------------------------------------------------------------------------
// STM_SETICON (wParam = the icon) keeps the icon and returns the previous one; STM_GETICON returns it.

// ---- Rich edit ---------------------------------------------------------------------------------------
// WM_SETTEXT replaces the whole text with one run in the default colour (black); WM_SETFONT keeps a copy
// of the font's description (the font object may be deleted afterwards); WM_VSCROLL with SB_BOTTOM
// scrolls to the end, which is counted.

struct TextRun {
    std::wstring text{};
    COLORREF colour = 0;
};

struct RichEditInfo {
    std::wstring text{};
    std::vector<TextRun> runs;
    bool hasFont = false;
    LOGFONTW font{};
    std::uint64_t scrolledToBottom = 0;
    bool readOnly = false;
    bool multiLine = false;
};

OLVEX_API bool GetRichEditInfo(HWND edit, RichEditInfo* info);
// Appends a run in its colour (a run of the same colour as the last one is merged with it).
OLVEX_API bool RichEditAppend(HWND edit, const std::wstring& text, COLORREF colour);

}  // namespace Olvex::Port
