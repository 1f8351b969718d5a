// Message boxes handed to the host's presenter.
#include "platform/KZCtrls/MsgBox.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "OlvexUtility/StringUtil.h"
#include "port/Window.h"
#include "port/Wnd.h"

namespace {

// Turns each message-box call into a request and passes it to one shared presenter, whose answer
// becomes the return value. The CWnd overloads reduce their parent to a window handle and call the
// HWND ones, which meet in Present. A call that can't be presented answers IDCANCEL and writes a
// line to stderr. The mutex covers only reading and replacing the presenter pointer, not the time
// a box is open.
std::mutex g_presenterMutex;
std::shared_ptr<const MsgBoxPresenter> g_presenter;  // guarded by g_presenterMutex

// Returns a shared copy so that the lock is released before the presenter runs. If it were held
// during a box, a presenter that opened another box or installed a new presenter would deadlock.
std::shared_ptr<const MsgBoxPresenter> Presenter() {
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    return g_presenter;
}

void Complain(const char* function, const std::wstring& caption, const std::wstring& text, const char* why) {
    std::fprintf(stderr, "%s: %s; answering IDCANCEL to \"%s\": %s\n", function, why,
                 Olvex::Utility::WideToUtf8(caption).c_str(), Olvex::Utility::WideToUtf8(text).c_str());
}

int Present(const char* function, MsgBoxRequest& box) {
    // Held for the whole box, so that a presenter removed meanwhile still answers this one.
    std::shared_ptr<const MsgBoxPresenter> presenter = Presenter();
    if (!presenter || !*presenter) {
        Complain(function, box.caption, box.text, "no presenter installed");
        return IDCANCEL;
    }
    HWND owner = box.owner;
    // Only an owner that is enabled now gets disabled and later enabled again. With nested boxes
    // on one owner, the inner one finds it disabled and leaves it so, and the outer one enables it
    // at its end.
    const bool disable = owner && Olvex::Port::IsWindowEnabled(owner);
    if (disable)
        Olvex::Port::EnableWindow(owner, false);
    int answer = (*presenter)(box);
    if (disable)
        Olvex::Port::EnableWindow(owner, true);
    return answer;
}

// A null or destroyed parent becomes no owner: the box is still presented, and Present has no
// window to disable.
HWND Owner(HWND parent) {
    return Olvex::Port::IsWindow(parent) ? parent : nullptr;
}

HWND Owner(Olvex::Port::CWnd* parent) {
    return parent ? Owner(parent->m_hWnd) : nullptr;
}

}  // namespace

void QXUI_SetMsgBoxPresenter(MsgBoxPresenter presenter) {
    // An empty function is stored as a null pointer, so passing one removes the presenter. The
    // allocation happens before the lock is taken.
    auto installed = presenter ? std::make_shared<const MsgBoxPresenter>(std::move(presenter)) : nullptr;
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    g_presenter = std::move(installed);
}

int QXUI_MsgBox(HWND parent, const std::wstring& text, const std::wstring& caption, int /*reserved*/,
                UINT flags) {
    MsgBoxRequest box;
    box.owner = Owner(parent);
    box.caption = caption;
    box.flags = flags;
    box.text = text;
    return Present("QXUI_MsgBox", box);
}

int QXUI_MsgBox(Olvex::Port::CWnd* parent, const std::wstring& text, const std::wstring& caption,
                int reserved, UINT flags) {
    return QXUI_MsgBox(Owner(parent), text, caption, reserved, flags);
}

int QXUI_MsgBoxEx(HWND parent, const Json::Value& lines, const std::wstring& caption, UINT flags,
                  std::vector<std::wstring>* texts) {
    // Anything but an array is refused before a request is built. An empty array passes and gives
    // a box with empty text.
    if (!lines.isArray()) {
        Complain("QXUI_MsgBoxEx", caption, L"", "the styled lines are not an array");
        return IDCANCEL;
    }
    MsgBoxRequest box;
    box.owner = Owner(parent);
    box.caption = caption;
    box.flags = flags;
    box.styled = true;
    box.lines = lines;
    // Passed on as the caller's own pointer, null included, so the vector must outlive the call.
    box.texts = texts;
    // Builds the plain text beside the styled lines, joined without a separator: texts "a" and "b"
    // give "ab". An element without a string "text" adds nothing here but stays in box.lines.
    for (Json::ArrayIndex i = 0; i < lines.size(); ++i) {
        const Json::Value& line = lines[i];
        if (line.isObject() && line.isMember(L"text") && line[L"text"].isString())
            box.text += line[L"text"].asString();
    }
    return Present("QXUI_MsgBoxEx", box);
}

int QXUI_MsgBoxEx(Olvex::Port::CWnd* parent, const Json::Value& lines, const std::wstring& caption,
                  UINT flags, std::vector<std::wstring>* texts) {
    return QXUI_MsgBoxEx(Owner(parent), lines, caption, flags, texts);
}
