// The window and dialog classes: binding objects to windows, message-map dispatch, the dialog manager's
// keys and the modal loop.
#include "port/Wnd.h"

#include <mutex>
#include <unordered_map>

#include "port/Gdi.h"

namespace Olvex::Port {

// What the window's procedure holds: the object (null once unbound) and the procedure it replaced.
struct CWnd::Link {
    // The link is shared by the object and the window's procedure. Clearing this pointer is how
    // the object takes itself out of a window that may live longer than it does.
    CWnd* wnd = nullptr;
    // Filled by SubclassWindow with the previous procedure. It stays empty for windows that were
    // created with the binding procedure in the first place.
    Port::WindowProc super;
};

namespace {

// One mutex guards both maps. It is held just for a lookup or a change and not while window
// procedures or handlers run, so they are free to call back into these functions.
struct Bindings {
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> objects;
    std::unordered_map<UINT, DialogTemplate> templates;
};

// Allocated once and not deleted, so objects with static storage can still unregister themselves
// while the program shuts down.
Bindings& B() {
    static auto* bindings = new Bindings;
    return *bindings;
}

void Register(HWND hwnd, CWnd* wnd) {
    std::lock_guard<std::mutex> lock(B().mutex);
    B().objects[hwnd] = wnd;
}

// Erases the entry only if it still names this object, so a late call cannot remove another
// object's binding to the same handle.
void Unregister(HWND hwnd, CWnd* wnd) {
    std::lock_guard<std::mutex> lock(B().mutex);
    auto it = B().objects.find(hwnd);
    if (it != B().objects.end() && it->second == wnd)
        B().objects.erase(it);
}

}  // namespace

// ---- CWnd ----------------------------------------------------------------------------------------------

CWnd::CWnd() = default;

// An object that merely attached to a handle has no link, so its window is left alone. By this
// point the derived parts are gone, so messages sent during the destruction reach CWnd's own
// virtual functions and not the overrides.
CWnd::~CWnd() {
    if (link_ && link_->wnd == this) {
        // Copied because a successful destruction runs FinishNcDestroy, which clears both m_hWnd
        // and link_. That is also why link_ is tested a second time below.
        HWND hwnd = m_hWnd;
        if (Port::IsWindow(hwnd) && GetWindowThreadId(hwnd) == GetCurrentThreadId())
            Port::DestroyWindow(hwnd);
        // Destroyed or not, the window no longer reaches this object.
        if (link_) {
            // Reached when the window belongs to another thread or was not destroyed. Its
            // procedure still holds the link and from now on passes messages to the replaced
            // procedure.
            link_->wnd = nullptr;
            Unregister(hwnd, this);
        }
    }
}

// Finds objects bound by creating or subclassing. Attach does not register, so a handle that is
// merely attached gives null here.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard<std::mutex> lock(B().mutex);
    auto it = B().objects.find(hwnd);
    return it == B().objects.end() ? nullptr : it->second;
}

bool CWnd::WalkPreTranslateTree(MSG* msg) {
    if (!msg)
        return false;
    // Starts at the message's own window and climbs through the parents. Windows without a bound
    // object are passed over, and the first object that takes the message ends the walk.
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = Port::GetParent(hwnd)) {
        if (CWnd* wnd = FromHandlePermanent(hwnd)) {
            if (wnd->PreTranslateMessage(msg))
                return true;
        }
    }
    return false;
}

// Must be followed by installing the returned procedure and calling Bound. The procedure holds its
// own share of the link, so it stays usable after the object has gone.
Port::WindowProc CWnd::BindingProc() {
    link_ = std::make_shared<Link>();
    link_->wnd = this;
    std::shared_ptr<Link> link = link_;
    return [link](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        CWnd* self = link->wnd;
        if (!self)
            return CallWindowProcW(link->super, hwnd, message, wParam, lParam);
        LRESULT result = self->WindowProc(message, wParam, lParam);
        // The link is read again instead of using `self`, because the handler may have unbound or
        // deleted the object. The object's handlers see WM_NCDESTROY first, while m_hWnd is still
        // set.
        if (message == WM_NCDESTROY && link->wnd)
            link->wnd->FinishNcDestroy();
        // The result was kept in a local variable because FinishNcDestroy may have deleted the
        // object by now.
        return result;
    };
}

// Called once the window exists. The procedure is active before this, so a message arriving during
// creation would find m_hWnd still null.
void CWnd::Bound(HWND hwnd) {
    m_hWnd = hwnd;
    handleOnly_ = false;
    Register(hwnd, this);
}

bool CWnd::CreateEx(const WindowSpec& spec) {
    if (m_hWnd)
        return false;
    Port::WindowProc proc = BindingProc();
    HWND hwnd = CreateHeadlessWindow(std::move(proc), nullptr, spec);
    if (!hwnd) {
        // Cuts the link as well as dropping it, so that a remaining copy of the procedure cannot
        // reach this object.
        link_->wnd = nullptr;
        link_.reset();
        return false;
    }
    Bound(hwnd);
    return true;
}

bool CWnd::SubclassWindow(HWND hwnd) {
    // Refuses an object that already has a window, a dead handle, a window of another thread and a
    // window that another object is bound to.
    if (m_hWnd || !Port::IsWindow(hwnd) || GetWindowThreadId(hwnd) != GetCurrentThreadId() ||
        FromHandlePermanent(hwnd)) {
        return false;
    }
    Port::WindowProc proc = BindingProc();
    // The new procedure is in place a moment before `super` is filled. The thread check above
    // covers that gap: procedures run on the window's own thread, which is busy here.
    link_->super = SetWindowProc(hwnd, std::move(proc));
    Bound(hwnd);
    return true;
}

bool CWnd::SubclassDlgItem(int id, CWnd* parent) {
    // An id without a control gives a null handle, which SubclassWindow refuses.
    return parent && SubclassWindow(Port::GetDlgItem(parent->m_hWnd, id));
}

// Stores the handle without replacing the procedure or registering, so no messages pass through
// this object and its destructor leaves the window alone.
bool CWnd::Attach(HWND hwnd) {
    if (m_hWnd || !Port::IsWindow(hwnd))
        return false;
    m_hWnd = hwnd;
    handleOnly_ = true;
    return true;
}

// Gives back a handle taken by Attach. For a bound window it returns null and changes nothing,
// since the window's procedure still refers to this object.
HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (handleOnly_)
        m_hWnd = nullptr;
    return handleOnly_ ? hwnd : nullptr;
}

void CWnd::FinishNcDestroy() {
    // Needs m_hWnd, so it comes before the handle is cleared. With the link and the handle gone,
    // the object can be bound to a new window, even from PostNcDestroy.
    Unregister(m_hWnd, this);
    link_->wnd = nullptr;
    link_.reset();
    m_hWnd = nullptr;
    // Pointers that GetDlgItem returned for unbound children end here.
    wrappers_.clear();
    PostNcDestroy();  // may delete the object
}

bool CWnd::DestroyWindow() {
    return m_hWnd && Port::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG* /*msg*/) {
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The message maps get the message first. DefWindowProc is virtual, so what they leave can
    // still be caught by a derived class, as CDialog does with WM_CLOSE.
    if (OnWndMsg(message, wParam, lParam, &result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // There is no link for an attached handle or after unbinding, so an empty procedure is passed
    // in its place.
    return CallWindowProcW(link_ ? link_->super : Port::WindowProc{}, m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

const MessageMap* CWnd::GetThisMessageMap() {
    // The root of the chain: its null base is what ends the search in OnWndMsg.
    static const MessageMap map{nullptr, nullptr, 0};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Searches the most derived map first and then its bases, and the first match wins. An entry
    // in a derived class thus replaces the one its base has for the same message.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageEntry& entry = map->entries[i];
            if (entry.message != message || !entry.handler)
                continue;
            // For WM_COMMAND the high word of wParam is the notification code and the low word the
            // control's id. The id range includes both ends: an entry for ids 3 to 7 takes 7 and
            // passes over 8.
            if (message == WM_COMMAND && (HIWORD(wParam) != entry.code || LOWORD(wParam) < entry.firstId ||
                                          LOWORD(wParam) > entry.lastId)) {
                continue;
            }
            *result = entry.handler(*this, wParam, lParam);
            // Touches nothing of the object, as the handler may have destroyed it. The result went
            // into the caller's variable.
            return true;
        }
    }
    return false;
}

bool CWnd::ShowWindow(int command) {
    return Port::ShowWindow(m_hWnd, command);
}
bool CWnd::IsWindowVisible() const {
    return Port::IsWindowVisible(m_hWnd);
}
bool CWnd::EnableWindow(bool enable) {
    return Port::EnableWindow(m_hWnd, enable);
}
bool CWnd::IsWindowEnabled() const {
    return Port::IsWindowEnabled(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
    Port::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& rect, bool repaint) {
    // A RECT's right and bottom lie just outside it, so the plain difference is the size: {10, 20,
    // 110, 70} gives 100 by 50.
    Port::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
void CWnd::GetClientRect(RECT* rect) const {
    Port::GetClientRect(m_hWnd, rect);
}
void CWnd::GetWindowRect(RECT* rect) const {
    Port::GetWindowRect(m_hWnd, rect);
}
void CWnd::SetWindowText(const std::wstring& text) {
    Port::SetWindowTextW(m_hWnd, text);
}
std::wstring CWnd::GetWindowText() const {
    return Port::GetWindowTextW(m_hWnd);
}
void CWnd::SetFont(HFONT font, bool redraw) {
    Port::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? 1 : 0);
    if (redraw)
        Port::InvalidateRect(m_hWnd, nullptr, true);
}
void CWnd::Invalidate(bool erase) {
    Port::InvalidateRect(m_hWnd, nullptr, erase);
}
HWND CWnd::SetFocus() {
    return Port::SetFocus(m_hWnd);
}
bool CWnd::BringWindowToTop() {
    return Port::BringWindowToTop(m_hWnd);
}
HWND CWnd::GetParentHwnd() const {
    return Port::GetParent(m_hWnd);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Port::SendMessageW(m_hWnd, message, wParam, lParam);
}
bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Port::PostMessageW(m_hWnd, message, wParam, lParam);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
    return Port::SetTimer(m_hWnd, id, elapseMs);
}
bool CWnd::KillTimer(UINT_PTR id) {
    return Port::KillTimer(m_hWnd, id);
}
int CWnd::GetDlgCtrlID() const {
    return Port::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int id) {
    HWND child = Port::GetDlgItem(m_hWnd, id);
    if (!child)
        return nullptr;
    // A bound object is preferred, so callers get the derived class they subclassed the control
    // with rather than a plain wrapper.
    if (CWnd* bound = FromHandlePermanent(child))
        return bound;
    std::unique_ptr<CWnd>& wrapper = wrappers_[id];
    // A wrapper is reused as long as the id names the same window. When the control has been
    // recreated the old wrapper is replaced, which ends pointers to it.
    if (!wrapper || wrapper->m_hWnd != child) {
        wrapper = std::make_unique<CWnd>();
        wrapper->Attach(child);
    }
    return wrapper.get();
}

// ---- Dialogs -------------------------------------------------------------------------------------------

void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog) {
    std::lock_guard<std::mutex> lock(B().mutex);
    B().templates[id] = dialog;
}

// With a null `dialog` this just tells whether the id is registered. Otherwise the template is
// copied under the lock, so later registrations do not change the caller's copy.
bool FindDialogTemplate(UINT id, DialogTemplate* dialog) {
    std::lock_guard<std::mutex> lock(B().mutex);
    auto it = B().templates.find(id);
    if (it == B().templates.end())
        return false;
    if (dialog)
        *dialog = it->second;
    return true;
}

namespace {

std::mutex g_modalObserverMutex;
std::shared_ptr<ModalDialogObserver> g_modalObserver;

// Returns a share, so a modal loop can go on using its observer after another one has been set.
std::shared_ptr<ModalDialogObserver> CurrentModalDialogObserver() {
    std::lock_guard<std::mutex> lock(g_modalObserverMutex);
    return g_modalObserver;
}

}  // namespace

ModalDialogObserver::~ModalDialogObserver() = default;

void SetModalDialogObserver(std::shared_ptr<ModalDialogObserver> observer) {
    // Declared outside the locked block so that the former observer is released after the mutex.
    // Its destructor could otherwise call back in here and deadlock.
    std::shared_ptr<ModalDialogObserver> old;
    {
        std::lock_guard<std::mutex> lock(g_modalObserverMutex);
        old.swap(g_modalObserver);
        g_modalObserver = std::move(observer);
    }
}

CDialog::CDialog(UINT templateId, CWnd* parent) : parent_(parent), templateId_(templateId) {
    // The template is copied now. If the id is not registered yet, DoModal gives -1 and
    // Create(parent) fails, even if it is registered later; Create with an id looks it up afresh.
    hasTemplate_ = FindDialogTemplate(templateId, &template_);
}

CDialog::CDialog(DialogTemplate dialog, CWnd* parent)
    : parent_(parent), template_(std::move(dialog)), hasTemplate_(true) {}

CDialog::~CDialog() = default;

const MessageMap* CDialog::GetThisMessageMap() {
    static const MessageEntry entries[] = {
        OnMessage<&CDialog::OnInitDialogMessage>(WM_INITDIALOG),
        OnCommand<&CDialog::OnOKCommand>(IDOK),
        OnCommand<&CDialog::OnCancelCommand>(IDCANCEL),
    };
    // Continues with CWnd's map. A derived dialog that chains to this map gets the OK and Cancel
    // handling unless its own entries match first.
    static const MessageMap map{&CWnd::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

LRESULT CDialog::OnInitDialogMessage(WPARAM, LPARAM) {
    return OnInitDialog();
}

bool CDialog::MakeWindow(CWnd* parent) {
    if (m_hWnd || !hasTemplate_)
        return false;
    // A null parent means that the one from the constructor is kept.
    if (parent)
        parent_ = parent;
    DialogTemplate hidden = template_;
    // Keeps the window hidden until OnInitDialog has filled it. template_ keeps the original
    // style, which Create reads later to decide whether to show the dialog.
    hidden.style &= ~WS_VISIBLE;
    HWND hwnd = CreateDialogWindow(hidden, parent_ ? parent_->m_hWnd : parentHwnd_, BindingProc());
    if (!hwnd)
        return false;
    Bound(hwnd);
    // Clears what an earlier run left behind. With ended_ still set, a second DoModal on the same
    // object would skip its loop and return the old result.
    ended_ = false;
    result_ = -1;
    return true;
}

BOOL CDialog::InitDialogMessage() {
    // Kept in a local variable because the handler may destroy the window, which clears m_hWnd.
    HWND self = m_hWnd;
    // A false answer means that the handler has placed the focus itself, so it is left where it
    // is.
    const BOOL focusDefault = static_cast<BOOL>(SendMessage(WM_INITDIALOG, 0, 0));
    if (focusDefault && Port::IsWindow(self)) {
        // As the dialog manager does: the focus goes to the first visible, enabled control.
        for (HWND child = GetWindow(self, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            // Tests the control's own style bit, since the dialog around it is still hidden at
            // this point.
            if ((GetWindowStyle(child) & WS_VISIBLE) && Port::IsWindowEnabled(child)) {
                Port::SetFocus(child);
                break;
            }
        }
    }
    return focusDefault;
}

bool CDialog::Create(CWnd* parent) {
    if (!MakeWindow(parent))
        return false;
    modal_ = false;
    HWND self = m_hWnd;
    InitDialogMessage();
    // OnInitDialog may have destroyed or ended the dialog, in which case it is not shown. Create
    // returns true even then, because the window was made.
    if (Port::IsWindow(self) && !ended_ && (template_.style & WS_VISIBLE))
        Port::ShowWindow(self, SW_SHOW);
    return true;
}

bool CDialog::Create(UINT templateId, CWnd* parent) {
    // Checked before the template is replaced, so a dialog that is already open keeps its own.
    if (m_hWnd)
        return false;
    templateId_ = templateId;
    hasTemplate_ = FindDialogTemplate(templateId, &template_);
    return Create(parent);
}

bool CDialog::CreateInWindow(UINT templateId, HWND parent) {
    if (m_hWnd)
        return false;
    templateId_ = templateId;
    hasTemplate_ = FindDialogTemplate(templateId, &template_);
    // MakeWindow prefers parent_, so it has to be null for the bare handle to be used.
    parent_ = nullptr;
    parentHwnd_ = parent;
    return Create(static_cast<CWnd*>(nullptr));
}

INT_PTR CDialog::DoModal() {
    if (!MakeWindow(nullptr))
        return -1;
    modal_ = true;
    HWND self = m_hWnd;
    HWND owner = Port::GetParent(self);
    // Remembers whether this call is the one that disables the owner. With nested dialogs the
    // owner may be disabled already, and then it must stay so when this one ends.
    const bool disabledOwner = owner && Port::IsWindowEnabled(owner);
    if (disabledOwner)
        Port::EnableWindow(owner, false);

    // Stays -1 when the loop ends without EndDialog: on WM_QUIT, on a failed retrieval or because
    // the window was destroyed.
    int result = -1;
    InitDialogMessage();
    const std::shared_ptr<ModalDialogObserver> observer = CurrentModalDialogObserver();
    // False if OnInitDialog already ended the dialog. It is then not shown, the observer hears
    // nothing, and the loop is skipped with the result still returned.
    const bool shown = Port::IsWindow(self) && !ended_;
    if (shown) {
        Port::ShowWindow(self, SW_SHOW);
        if (observer)
            observer->OnModalShown(*this);
    }
    while (!ended_) {
        // A handler may have destroyed the window without calling EndDialog. Without this test the
        // loop would go on waiting for a dialog that no longer exists.
        if (!Port::IsWindow(self))
            break;
        MSG msg;
        // Takes messages for the whole thread, so its other windows and their timers keep working
        // while the dialog is open.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // GetMessageW used up the quit request, so it is made again with the same code for the
            // loop outside this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        // This dialog sees every message first; others' keys still reach their own dialogs.
        if (PreTranslateMessage(&msg))
            continue;
        // Messages for this dialog and its children were offered to it just above, so the walk is
        // for windows outside it, such as a modeless dialog on the same thread.
        if (msg.hwnd && msg.hwnd != self && !Port::IsChild(self, msg.hwnd) && WalkPreTranslateTree(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (ended_)
        result = result_;
    modal_ = false;
    // The observer is told while the window still exists, so it can still read the dialog's
    // controls.
    if (shown && observer)
        observer->OnModalEnded(*this, result);
    if (disabledOwner)
        Port::EnableWindow(owner, true);
    // EndDialog merely hides the window, so it is destroyed here. It may be gone already if a
    // handler destroyed it.
    if (Port::IsWindow(self))
        Port::DestroyWindow(self);
    return result;
}

// Records the result and hides the window without destroying it. DoModal destroys it after its
// loop, while a modeless dialog stays hidden until its window is destroyed separately. If called
// twice, the later result counts.
void CDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    Port::ShowWindow(m_hWnd, SW_HIDE);
    // The modal loop may be waiting inside GetMessageW (EndDialog from a message sent by another thread):
    // a null message wakes it to see the end.
    if (modal_)
        Port::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::OnInitDialog() {
    // An override that leaves out this base call has to run the data exchange itself. Returning
    // TRUE lets InitDialogMessage place the focus.
    DoDataExchange();
    return TRUE;
}

void CDialog::DoDataExchange() {}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::PressCommand(int id) {
    HWND button = Port::GetDlgItem(m_hWnd, id);
    // A disabled button blocks its command, also when it comes from the keyboard. A missing one
    // does not: the command is sent with a null handle, so Escape cancels a dialog without a
    // Cancel button.
    if (button && !Port::IsWindowEnabled(button))
        return;
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!msg || !m_hWnd || msg->message != WM_KEYDOWN)
        return FALSE;
    // Keys for windows outside this dialog are left alone, as the modal loop offers messages for
    // the whole thread.
    if (msg->hwnd != m_hWnd && !Port::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    if (msg->wParam == VK_ESCAPE) {
        PressCommand(IDCANCEL);
        return TRUE;
    }
    if (msg->wParam == VK_RETURN) {
        // The default button decides what Enter does, and IDOK is used if there is none. If the
        // default button is disabled, the key is still taken but does nothing.
        HWND button = GetDefaultButton(m_hWnd);
        if (!button) {
            PressCommand(IDOK);
        } else if (Port::IsWindowEnabled(button)) {
            // Clicks the button itself rather than sending its command, so a button with its own
            // handling of clicks behaves as it does with the mouse.
            Port::SendMessageW(button, BM_CLICK, 0, 0);
        }
        return TRUE;
    }
    return FALSE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // The dialog manager closes by cancelling, never by destroying.
        PressCommand(IDCANCEL);
        // Returns without the base handling, which would destroy the window and leave DoModal with
        // -1 instead of the cancel result. A disabled Cancel button therefore also keeps the
        // dialog from being closed.
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---- Controls ----------------------------------------------------------------------------------------

HICON CStatic::SetIcon(HICON icon) {
    // The message answers with the icon that was set before, or null if there was none.
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}

HICON CStatic::GetIcon() {
    return reinterpret_cast<HICON>(SendMessage(STM_GETICON, 0, 0));
}

bool CRichEditCtrl::AppendText(const std::wstring& text, COLORREF colour) {
    return RichEditAppend(m_hWnd, text, colour);
}

}  // namespace Olvex::Port
