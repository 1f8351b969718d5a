// The control library's message boxes. The library draws nothing: each box goes to the presenter that the
// host installs, and the presenter's answer is the pressed button. A box is modal: a presenter may pump the
// thread's messages before it answers, and the owner window is disabled while the box is up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OlvexUtility/Api.h"
#include "framework/json/Json.h"
#include "port/WinTypes.h"
#include "port/WinUser.h"

namespace Olvex::Port {
class CWnd;
}

// One box as the presenter sees it.
struct MsgBoxRequest {
    HWND owner = nullptr;
    std::wstring caption{};
    UINT flags = 0;       // message-box flags (MB_OKCANCEL, MB_YESNO, MB_ICONQUESTION, MB_TOPMOST ...)
    bool styled = false;  // from QXUI_MsgBoxEx
    std::wstring text{};  // the plain text; for styled lines their "text" members one after another
    Json::Value lines{};  // the styled lines {"Size", "Weight", "Fonts", "Color", "text", "URL"}, or null
    std::vector<std::wstring>* texts = nullptr;  // QXUI_MsgBoxEx's list, for the presenter to fill; or null
};

// Returns the pressed button: IDOK, IDCANCEL, IDYES or IDNO.
using MsgBoxPresenter = std::function<int(const MsgBoxRequest& box)>;

// Installs the presenter (an empty one removes it); any thread. A box already up keeps the presenter it
// was given.
OLVEX_API void QXUI_SetMsgBoxPresenter(MsgBoxPresenter presenter);

// Shows a box with `text` and returns the presenter's answer. `reserved` is not read. Without a
// presenter the box answers IDCANCEL and says so on stderr.
OLVEX_API int QXUI_MsgBox(HWND parent, const std::wstring& text, const std::wstring& caption, int reserved,
                          UINT flags);
OLVEX_API int QXUI_MsgBox(Olvex::Port::CWnd* parent, const std::wstring& text, const std::wstring& caption,
                          int reserved, UINT flags);

// Shows a box of styled lines (a JSON array of objects) and returns the presenter's answer. `texts`, when
// not null, goes to the presenter, which may add to it. Lines that are not an array are refused: IDCANCEL,
// with a line on stderr, and no box.
OLVEX_API int QXUI_MsgBoxEx(HWND parent, const Json::Value& lines, const std::wstring& caption, UINT flags,
                            std::vector<std::wstring>* texts);
OLVEX_API int QXUI_MsgBoxEx(Olvex::Port::CWnd* parent, const Json::Value& lines, const std::wstring& caption,
                            UINT flags, std::vector<std::wstring>* texts);
