// Window and dialog classes with message maps (handler tables), in the shape the windows of the system
// are written in: a window object (CWnd) bound to a window of the window system, dialogs (CDialog) made
// from templates and run modeless or modal, and thin classes for the built-in controls.
//
// Threads: a window object is used on its window's thread only, and is destroyed there.
//
// A message map lists the messages a class handles; a message no entry of the class or of its bases
// takes goes to DefWindowProc (for a bound control: the control's own procedure). Example:
//
//   class CMyDlg : public Olvex::Port::CDialog {
//       ...
//       void OnTimer(UINT_PTR id);
//       LRESULT OnPosted(WPARAM wParam, LPARAM lParam);
//       OLVEX_DECLARE_MESSAGE_MAP()
//   };
//   OLVEX_BEGIN_MESSAGE_MAP(CMyDlg, Olvex::Port::CDialog)
//       Olvex::Port::OnTimer<&CMyDlg::OnTimer>(),
//       Olvex::Port::OnMessage<&CMyDlg::OnPosted>(40001),
//   OLVEX_END_MESSAGE_MAP()
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "OlvexUtility/Api.h"
#include "port/Controls.h"
#include "port/Window.h"

namespace Olvex::Port {

class CWnd;

// One handler: for WM_COMMAND the notification code and the id range must match too.
struct MessageEntry {
    UINT message;
    UINT code;
    UINT firstId;
    UINT lastId;
    LRESULT (*handler)(CWnd& self, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* (*base)();  // null for the root
    const MessageEntry* entries;
    std::size_t count;
};

namespace internal {
template <class T>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
    using type = C;
};
template <auto F>
using ClassOf = typename MemberOf<decltype(F)>::type;
template <auto F>
ClassOf<F>& As(CWnd& self) {
    return static_cast<ClassOf<F>&>(self);
}
}  // namespace internal

// void OnDestroy()
template <auto F>
MessageEntry OnDestroy() {
    return {WM_DESTROY, 0, 0, 0, [](CWnd& w, WPARAM, LPARAM) -> LRESULT {
                (internal::As<F>(w).*F)();
                return 0;
            }};
}
// void OnTimer(UINT_PTR id)
template <auto F>
MessageEntry OnTimer() {
    return {WM_TIMER, 0, 0, 0, [](CWnd& w, WPARAM wParam, LPARAM) -> LRESULT {
                (internal::As<F>(w).*F)(static_cast<UINT_PTR>(wParam));
                return 0;
            }};
}
// void OnSize(UINT type, int cx, int cy)
template <auto F>
MessageEntry OnSize() {
    return {WM_SIZE, 0, 0, 0, [](CWnd& w, WPARAM wParam, LPARAM lParam) -> LRESULT {
                (internal::As<F>(w).*F)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
                return 0;
            }};
}
// void OnPaint()
template <auto F>
MessageEntry OnPaint() {
    return {WM_PAINT, 0, 0, 0, [](CWnd& w, WPARAM, LPARAM) -> LRESULT {
                (internal::As<F>(w).*F)();
                return 0;
            }};
}
// BOOL OnEraseBkgnd(HDC dc)
template <auto F>
MessageEntry OnEraseBkgnd() {
    return {WM_ERASEBKGND, 0, 0, 0, [](CWnd& w, WPARAM wParam, LPARAM) -> LRESULT {
                return (internal::As<F>(w).*F)(reinterpret_cast<HDC>(wParam));
            }};
}
// LRESULT OnMessage(WPARAM, LPARAM), for any message (a window's own ones above WM_USER)
template <auto F>
MessageEntry OnMessage(UINT message) {
    return {message, 0, 0, 0, [](CWnd& w, WPARAM wParam, LPARAM lParam) -> LRESULT {
                return (internal::As<F>(w).*F)(wParam, lParam);
            }};
}
// void OnCommand(): WM_COMMAND of the id with the notification code (BN_CLICKED is 0, like a command)
template <auto F>
MessageEntry OnCommand(UINT id, UINT code = 0) {
    return {WM_COMMAND, code, id, id, [](CWnd& w, WPARAM, LPARAM) -> LRESULT {
                (internal::As<F>(w).*F)();
                return 0;
            }};
}
template <auto F>
MessageEntry OnBnClicked(UINT id) {
    return OnCommand<F>(id, BN_CLICKED);
}

#define OLVEX_DECLARE_MESSAGE_MAP()                                   \
protected:                                                            \
    static const ::Olvex::Port::MessageMap* GetThisMessageMap();      \
    const ::Olvex::Port::MessageMap* GetMessageMap() const override { \
        return GetThisMessageMap();                                   \
    }                                                                 \
                                                                      \
private:

#define OLVEX_BEGIN_MESSAGE_MAP(theClass, baseClass)                 \
    const ::Olvex::Port::MessageMap* theClass::GetThisMessageMap() { \
        using ThisBase = baseClass;                                  \
        static const ::Olvex::Port::MessageEntry entries[] = {
#define OLVEX_END_MESSAGE_MAP()                                                           \
    ::Olvex::Port::MessageEntry {                                                         \
        0, 0, 0, 0, nullptr                                                               \
    }                                                                                     \
    }                                                                                     \
    ;                                                                                     \
    static const ::Olvex::Port::MessageMap map{&ThisBase::GetThisMessageMap, entries,     \
                                               sizeof(entries) / sizeof(entries[0]) - 1}; \
    return &map;                                                                          \
    }

// ---- CWnd ----------------------------------------------------------------------------------------------

class OLVEX_API CWnd {
public:
    CWnd();
    // A window still bound is destroyed with the object (on its thread).
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object bound to the window (made by CreateEx, a dialog, or bound by SubclassWindow), or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Offers the message to the PreTranslateMessage of the bound objects of its window and the window's
    // ancestors, nearest first; true when one of them took it. A message pump calls it before dispatch.
    static bool WalkPreTranslateTree(MSG* msg);

    // Makes a window whose messages go to this object.
    bool CreateEx(const WindowSpec& spec);
    // Binds an existing window of this thread: this object's handlers see its messages first, what they
    // leave goes to the window's previous procedure. Stands in for data exchange: a dialog binds its
    // control members to the template's controls by id.
    bool SubclassWindow(HWND hwnd);
    bool SubclassDlgItem(int id, CWnd* parent);
    // A handle-only wrapper: no messages, the operations below act on the handle.
    bool Attach(HWND hwnd);
    HWND Detach();

    virtual bool DestroyWindow();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs after WM_NCDESTROY, once the object is no longer bound.
    virtual void PostNcDestroy();

    bool ShowWindow(int command);
    bool IsWindowVisible() const;
    bool EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    void MoveWindow(const RECT& rect, bool repaint = true);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void SetWindowText(const std::wstring& text);
    std::wstring GetWindowText() const;
    void SetFont(HFONT font, bool redraw = true);
    void Invalidate(bool erase = true);
    HWND SetFocus();
    bool BringWindowToTop();
    HWND GetParentHwnd() const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    bool KillTimer(UINT_PTR id);
    int GetDlgCtrlID() const;
    // The object bound to the child of that id, else a handle-only wrapper that this object keeps; null
    // when there is no such child.
    CWnd* GetDlgItem(int id);

protected:
    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();
    // Looks the message up in the message maps; true (with *result) when a handler took it.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The procedure that routes a window's messages to this object, for windows made elsewhere (dialogs).
    Port::WindowProc BindingProc();
    // Completes BindingProc once the window exists.
    void Bound(HWND hwnd);

private:
    struct Link;
    void FinishNcDestroy();

    std::shared_ptr<Link> link_;
    bool handleOnly_ = false;
    std::map<int, std::unique_ptr<CWnd>> wrappers_;
};

// ---- Dialogs -------------------------------------------------------------------------------------------

// Dialog templates by id, process-wide, as a module's resources would be. Registering an id again
// replaces the template.
OLVEX_API void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog);
OLVEX_API bool FindDialogTemplate(UINT id, DialogTemplate* dialog);

// The dialog manager's part lives in the base class: PreTranslateMessage turns Esc (WM_KEYDOWN of
// VK_ESCAPE for the dialog or one of its controls) into WM_COMMAND IDCANCEL and Enter into a press of the
// default button (WM_COMMAND IDOK without one); a disabled button takes no key. WM_CLOSE gives WM_COMMAND
// IDCANCEL too. IDOK and IDCANCEL reach OnOK and OnCancel, which end the dialog. A derived class that
// returns FALSE for a key without calling the base keeps it from the dialog manager.
class OLVEX_API CDialog : public CWnd {
public:
    CDialog(UINT templateId, CWnd* parent = nullptr);
    CDialog(DialogTemplate dialog, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless: makes the window and its controls, runs OnInitDialog, and shows the dialog when its
    // template says WS_VISIBLE. False when there is no template or the window exists already.
    bool Create(CWnd* parent = nullptr);
    bool Create(UINT templateId, CWnd* parent);
    // With a parent window that has no object of this thread (a frame's panel).
    bool CreateInWindow(UINT templateId, HWND parent);

    // Modal: makes the dialog, disables the parent, runs OnInitDialog and shows the dialog, then runs a
    // loop on the calling thread that dispatches every message of the thread (other windows' posts, sends
    // from other threads, timers), each offered to this dialog's PreTranslateMessage first, until
    // EndDialog. Then the parent is enabled again and the dialog destroyed. Returns the EndDialog result;
    // -1 when the dialog could not be made, was destroyed meanwhile, or the thread was asked to quit
    // (the quit request is posted again for the outer loop).
    INT_PTR DoModal();

    // Ends a modal loop with the result; a modeless dialog is only hidden. Either way the window stays
    // until it is destroyed.
    void EndDialog(int result);
    bool IsModal() const { return modal_; }
    // The result given to EndDialog, -1 before.
    int GetEndResult() const { return result_; }
    // The resource id of the template the dialog was made from; 0 for a template given whole.
    UINT GetTemplateId() const { return templateId_; }

    virtual BOOL OnInitDialog();
    // Binds control members by id (SubclassDlgItem); the base's OnInitDialog calls it.
    virtual void DoDataExchange();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CWnd* parent_ = nullptr;
    HWND parentHwnd_ = nullptr;  // used when parent_ is null

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    bool MakeWindow(CWnd* parent);
    // The dialog manager's answer to a command key: sends the command unless its button is disabled.
    void PressCommand(int id);
    BOOL InitDialogMessage();
    LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }

    DialogTemplate template_;
    UINT templateId_ = 0;
    bool hasTemplate_ = false;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = -1;
};

using CDialogEx = CDialog;

// Watches the modal loops of DoModal on every thread, as a user in front of the screen sees dialogs come
// and go (the reference host's scripted user). OnModalShown runs on the dialog's thread once the dialog is
// shown, before its loop takes its first message; OnModalEnded once its loop is over (with DoModal's
// result), before the window is destroyed. DoModal keeps the observer it started with until it returns.
class OLVEX_API ModalDialogObserver {
public:
    virtual ~ModalDialogObserver();
    virtual void OnModalShown(CDialog& dialog) = 0;
    virtual void OnModalEnded(CDialog& dialog, INT_PTR result) = 0;
};

// One observer at a time; null takes it away. Any thread.
OLVEX_API void SetModalDialogObserver(std::shared_ptr<ModalDialogObserver> observer);

// ---- Controls ----------------------------------------------------------------------------------------

class OLVEX_API CButton : public CWnd {};

class OLVEX_API CStatic : public CWnd {
public:
    HICON SetIcon(HICON icon);
    HICON GetIcon();
};

class OLVEX_API CRichEditCtrl : public CWnd {
public:
    // Appends a run of text in its colour.
    bool AppendText(const std::wstring& text, COLORREF colour);
};

}  // namespace Olvex::Port
