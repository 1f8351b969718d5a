// The built-in control classes and the creation of dialogs from templates.
#include "port/Controls.h"

#include <map>
#include <memory>
#include <mutex>

#include "port/Gdi.h"

namespace Olvex::Port {
namespace {

// Creates controls as headless windows whose extra state lives in a shared ControlState.
// CreateControl makes the state, captures it in the window procedure and, once the window exists,
// enters it in a registry keyed by handle. ControlProc changes the state as messages arrive, while
// the getters and setters find it through StateOf. The registry's mutex guards the shared state,
// and calls that query windows or send messages are made outside it, because their handlers may
// need the same mutex. WM_NCDESTROY takes the entry out again.
enum class Kind { kButton, kStatic, kRichEdit };

// One struct serves all three kinds. StateOf compares the kind, so a caller asking for a button is
// not handed a static's state.
struct ControlState {
    explicit ControlState(Kind k) : kind(k) {}
    Kind kind;
    // Button.
    bool selected = false;
    bool skinned = false;
    std::wstring skinGroup;
    std::wstring skinName;
    int skinMode = 0;
    std::uint64_t clicks = 0;
    // Static.
    HICON icon = nullptr;
    // Rich edit.
    std::vector<TextRun> runs;
    // Follows the result of GetFontDescription, so a later WM_SETFONT with a handle it does not
    // know turns this back to false.
    bool hasFont = false;
    // A copy of the description, which stays readable after the font object behind fontHandle has
    // been deleted.
    LOGFONTW font{};
    std::uint64_t scrolledToBottom = 0;
    // Any.
    HFONT fontHandle = nullptr;
};

struct Registry {
    std::mutex mutex;  // guards the map and every state's fields
    std::map<HWND, std::shared_ptr<ControlState>> states;
};

Registry& R() {
    // Allocated once and not deleted, so windows destroyed during static destruction still find a
    // live mutex and map.
    static auto* registry = new Registry;
    return *registry;
}

// Returns shared ownership, so the state outlives a window destroyed after the lock here is
// released. The caller must lock the mutex again before touching the fields, and must not hold it
// when calling, since std::mutex is not recursive. The result is null for a dead window, an
// unregistered one or another kind.
std::shared_ptr<ControlState> StateOf(HWND hwnd, Kind kind) {
    if (!IsWindow(hwnd))
        return nullptr;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.states.find(hwnd);
    if (it == r.states.end() || it->second->kind != kind)
        return nullptr;
    return it->second;
}

std::wstring Joined(const std::vector<TextRun>& runs) {
    std::wstring text;
    for (const TextRun& run : runs)
        text += run.text;
    return text;
}

LRESULT ControlProc(const std::shared_ptr<ControlState>& state, HWND hwnd, UINT message, WPARAM wParam,
                    LPARAM lParam) {
    Registry& r = R();
    switch (message) {
        case WM_NCDESTROY: {
            std::lock_guard<std::mutex> lock(r.mutex);
            // This drops only the registry's reference. The procedure's closure still holds the
            // state, so it stays valid for the rest of this call.
            r.states.erase(hwnd);
            return 0;
        }
        case WM_SETFONT: {
            LOGFONTW font{};
            // The description is read now, while the handle is current, and before the lock is
            // taken.
            const bool known = GetFontDescription(reinterpret_cast<HFONT>(wParam), &font);
            std::lock_guard<std::mutex> lock(r.mutex);
            state->fontHandle = reinterpret_cast<HFONT>(wParam);
            state->hasFont = known;
            state->font = font;
            return 0;
        }
        case WM_GETFONT: {
            std::lock_guard<std::mutex> lock(r.mutex);
            return reinterpret_cast<LRESULT>(state->fontHandle);
        }
        default:
            break;
    }
    if (state->kind == Kind::kButton && message == BM_CLICK) {
        if (!IsWindowEnabled(hwnd))
            return 0;
        {
            // The lock must end before the send below: a parent that calls GetButtonInfo from its
            // WM_COMMAND handler would otherwise deadlock on the same mutex.
            std::lock_guard<std::mutex> lock(r.mutex);
            ++state->clicks;
        }
        if (HWND parent = GetParent(hwnd)) {
            // The low word carries the control's id and the high word the notification, so the id
            // is cut to 16 bits. A button without a parent still counts its click.
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    }
    // Both messages return the icon held before the call, so the first STM_SETICON returns null. A
    // null wParam clears the icon.
    if (state->kind == Kind::kStatic && (message == STM_SETICON || message == STM_GETICON)) {
        std::lock_guard<std::mutex> lock(r.mutex);
        HICON old = state->icon;
        if (message == STM_SETICON)
            state->icon = reinterpret_cast<HICON>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    if (state->kind == Kind::kRichEdit) {
        if (message == WM_SETTEXT) {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            {
                std::lock_guard<std::mutex> lock(r.mutex);
                // New text replaces all runs with one of colour 0; null or empty text leaves no
                // run at all. The default procedure then stores the window's own text, outside the
                // lock.
                state->runs.clear();
                if (text && *text)
                    state->runs.push_back(TextRun{text, 0});
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_BOTTOM) {
            std::lock_guard<std::mutex> lock(r.mutex);
            ++state->scrolledToBottom;
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// A class name other than the three known ones still gives a window, but with an empty procedure
// and no registry entry, so the info functions return false for it.
HWND CreateControl(HWND parent, const DialogControl& control) {
    if (!IsWindow(parent))
        return nullptr;
    DWORD style = control.style | WS_CHILD;
    std::shared_ptr<ControlState> state;
    if (control.className == kButtonClass) {
        state = std::make_shared<ControlState>(Kind::kButton);
        if (control.isDefault)
            style |= BS_DEFPUSHBUTTON;
    } else if (control.className == kStaticClass) {
        state = std::make_shared<ControlState>(Kind::kStatic);
    } else if (control.className == kRichEditClass) {
        state = std::make_shared<ControlState>(Kind::kRichEdit);
        // Seeds the runs with the initial text, so that they agree with the window text from the
        // start.
        if (!control.text.empty())
            state->runs.push_back(TextRun{control.text, 0});
    }
    WindowSpec spec{control.className, control.text, style, control.rect, parent, control.id};
    WindowProc proc;
    if (state) {
        proc = [state](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            return ControlProc(state, hwnd, message, wParam, lParam);
        };
    }
    HWND hwnd = CreateHeadlessWindow(std::move(proc), nullptr, spec);
    if (hwnd && state) {
        // The handle is the key, so registration has to wait for creation. Messages that arrive
        // earlier reach the state through the closure.
        std::lock_guard<std::mutex> lock(R().mutex);
        R().states[hwnd] = state;
    }
    return hwnd;
}

// A null parent is allowed, but a non-null one must be a live window. Controls are created in
// template order, and one that cannot be created does not make the dialog fail.
HWND CreateDialogWindow(const DialogTemplate& dialog, HWND parent, WindowProc proc) {
    if (parent && !IsWindow(parent))
        return nullptr;
    WindowSpec spec{kDialogClass, dialog.title, dialog.style, dialog.rect, parent, 0};
    HWND hwnd = CreateHeadlessWindow(std::move(proc), nullptr, spec);
    if (!hwnd)
        return nullptr;
    for (const DialogControl& control : dialog.controls)
        CreateControl(hwnd, control);
    return hwnd;
}

// Looks at direct children only and returns the first match in sibling order, whether or not it is
// enabled.
HWND GetDefaultButton(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The low four bits of a button's style hold its type, so they are compared as a number
        // and not tested as a flag.
        if (GetWindowClassW(child) == kButtonClass && (GetWindowStyle(child) & 0x0F) == BS_DEFPUSHBUTTON)
            return child;
    }
    return nullptr;
}

// The result is built in a local and assigned at the end, so *info is unchanged on failure. Text,
// style and enabled state come from the window, the rest from the state.
bool GetButtonInfo(HWND button, ButtonInfo* info) {
    std::shared_ptr<ControlState> state = StateOf(button, Kind::kButton);
    if (!state || !info)
        return false;
    ButtonInfo out;
    out.text = GetWindowTextW(button);
    out.isDefault = (GetWindowStyle(button) & 0x0F) == BS_DEFPUSHBUTTON;
    out.enabled = IsWindowEnabled(button);
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        out.selected = state->selected;
        out.skinned = state->skinned;
        out.skinGroup = state->skinGroup;
        out.skinName = state->skinName;
        out.skinMode = state->skinMode;
        out.clicks = state->clicks;
    }
    *info = std::move(out);
    return true;
}

bool SetButtonSelected(HWND button, bool selected) {
    std::shared_ptr<ControlState> state = StateOf(button, Kind::kButton);
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(R().mutex);
    state->selected = selected;
    return true;
}

// All four fields change under one lock, so GetButtonInfo cannot see a half-changed skin.
bool SetButtonSkin(HWND button, const std::wstring& group, const std::wstring& name, int mode) {
    std::shared_ptr<ControlState> state = StateOf(button, Kind::kButton);
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(R().mutex);
    state->skinned = true;
    state->skinGroup = group;
    state->skinName = name;
    state->skinMode = mode;
    return true;
}

bool GetRichEditInfo(HWND edit, RichEditInfo* info) {
    std::shared_ptr<ControlState> state = StateOf(edit, Kind::kRichEdit);
    if (!state || !info)
        return false;
    const DWORD style = GetWindowStyle(edit);
    RichEditInfo out;
    out.readOnly = (style & ES_READONLY) != 0;
    out.multiLine = (style & ES_MULTILINE) != 0;
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        out.runs = state->runs;
        out.hasFont = state->hasFont;
        out.font = state->font;
        out.scrolledToBottom = state->scrolledToBottom;
    }
    // The text is joined from the copied runs, so it matches them even if another thread appends
    // meanwhile.
    out.text = Joined(out.runs);
    *info = std::move(out);
    return true;
}

bool RichEditAppend(HWND edit, const std::wstring& text, COLORREF colour) {
    std::shared_ptr<ControlState> state = StateOf(edit, Kind::kRichEdit);
    if (!state)
        return false;
    std::wstring whole;
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        if (!text.empty()) {
            // Only the last run is compared. Appending "red " and then "still red" in one colour
            // gives one run; returning to an earlier colour after another starts a new one.
            if (!state->runs.empty() && state->runs.back().colour == colour)
                state->runs.back().text += text;
            else
                state->runs.push_back(TextRun{text, colour});
        }
        // Joined while the runs are locked. Empty input adds no run but still stores the text
        // again and returns true.
        whole = Joined(state->runs);
    }
    // The window's own text follows the runs; DefWindowProcW stores it without calling the procedure.
    DefWindowProcW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(whole.c_str()));
    return true;
}

}  // namespace Olvex::Port
