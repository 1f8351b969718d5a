// The hot-key order monitor dialog: its template, start-up over the panel, layout, the state log, abort
// and end.
#include "ui/DlgHotKeyOrderMonitor.h"

#include <cmath>
#include <mutex>

#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/ServiceGetters.h"
#include "platform/KZCtrls/MsgBox.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Controls.h"
#include "port/Gdi.h"
#include "port/LocalTime.h"
#include "port/Window.h"
#include "ui/internal/DialogUnits.h"

using Olvex::Utility::Handle;
using Olvex::Utility::ScaleX;
using Olvex::Utility::ScaleY;
namespace Interface = Olvex::Interface;
namespace Port = Olvex::Port;

namespace {

constexpr wchar_t kComboTradePanel[] = L"CWComboTradePanel";
// The height of the money bar and caption strip at 96 DPI.
constexpr int kStripHeight = 28;

// The template is written in dialog units of "MS Shell Dlg" 8 pt, whose base units are 6 by 13 pixels
// at 96 DPI.
constexpr Olvex::Ui::internal::DialogUnits kUnits{6, 13};

// Called while the constructor sets up its base, so the template is registered before the dialog
// can look it up by id. The once flag is process-wide: later dialogs only get the id back.
UINT RegisteredTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        Port::DialogTemplate dialog;
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of the
        // base height: the button's 50 units across come to 50 * 6 / 4 = 75 pixels at 96 DPI.
        dialog.rect = kUnits.Rect(0, 0, 779, 221);
        // Without WS_VISIBLE, creating the dialog does not show it; whoever creates it does that.
        dialog.style = WS_CHILD;
        dialog.controls = {
            {.id = CDlgHotKeyOrderMonitor::kAbortButtonId,
             .className = Port::kButtonClass,
             .text = L"中止",
             .rect = kUnits.Rect(365, 203, 50, 14),
             .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
            {.id = CDlgHotKeyOrderMonitor::kLogId,
             .className = Port::kRichEditClass,
             .rect = kUnits.Rect(7, 7, 765, 189),
             .style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                      ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL},
        };
        Port::RegisterDialogTemplate(CDlgHotKeyOrderMonitor::kTemplateId, dialog);
    });
    return CDlgHotKeyOrderMonitor::kTemplateId;
}

// Halves away from zero.
int RoundScaled(double scale, int value) {
    // At a scale of 1.25, 10 becomes 12.5 and then 13, while 5 becomes 6.25 and then 6.
    return static_cast<int>(std::lround(scale * value));
}

// Gives an empty handle when there is no frame or the frame finds no such panel, so callers test
// the result. The panel is looked up at each use and not kept.
Handle<Interface::ContentWindowI> FindComboTradePanel() {
    Handle<Interface::ContentWindowI> panel;
    if (Handle<Interface::UIFrameI> frame = Olvex::Kernel::GetUIFrameService())
        frame->FindContentWindow(panel, kComboTradePanel);
    return panel;
}

}  // namespace

// Keeps the control's id, not a pointer, because the control may die first; 0 stands for one that
// was already dead. The abort handler resolves the id again before using it.
CDlgHotKeyOrderMonitor::CDlgHotKeyOrderMonitor(std::uint64_t orderControl)
    : CCustomCaption2Dlg(RegisteredTemplate()),
      orderControl_(COrderUniformControl::IsLive(orderControl) ? orderControl : 0) {}

CDlgHotKeyOrderMonitor::~CDlgHotKeyOrderMonitor() {
    // Without the frame the panel cannot be found; its children are still restored below.
    if (Handle<Interface::ContentWindowI> panel = FindComboTradePanel())
        panel->Show(true);
    // Works from the stored window handles alone, so it needs no panel object.
    RestorePanelChildren();
    // Dropped here, before the base destructor destroys a window that is still bound.
    caption_ = Handle<Interface::ContentWindowI>();
    moneyBar_ = Handle<Interface::ContentWindowI>();
}

OLVEX_BEGIN_MESSAGE_MAP(CDlgHotKeyOrderMonitor, CCustomCaption2Dlg)
Port::OnPaint<&CCustomCaptionDlg::OnPaint>(), Port::OnEraseBkgnd<&CCustomCaptionDlg::OnEraseBkgnd>(),
    Port::OnSize<&CCustomCaption2Dlg::OnSize>(),
    Port::OnBnClicked<&CDlgHotKeyOrderMonitor::OnBnClickedAbort>(kAbortButtonId),
    Port::OnMessage<&CDlgHotKeyOrderMonitor::OnEndMonitor>(kEndMonitorMessage),
    OLVEX_END_MESSAGE_MAP()

        void CDlgHotKeyOrderMonitor::DoDataExchange() {
    // The base's OnInitDialog calls this. Until then both members have a null window, which OnSize
    // checks for.
    log_.SubclassDlgItem(kLogId, this);
    abortButton_.SubclassDlgItem(kAbortButtonId, this);
}

BOOL CDlgHotKeyOrderMonitor::OnInitDialog() {
    // Must come first: it binds log_ and abortButton_, which the steps below use.
    CCustomCaption2Dlg::OnInitDialog();

    LOGFONTW font{};
    if (Olvex::Kernel::GetThemeFont(font, L"通用文字字体")) {
        // The 3 is added before scaling, so it grows with the DPI. A negative height, which asks
        // for a character height, gets smaller: -15 becomes -12 before ScaleY.
        font.lfHeight = ScaleY(font.lfHeight + 3);
        // The rich edit keeps its own copy of the description.
        HFONT made = Port::CreateFontIndirectW(&font);
        log_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
        Port::DeleteObject(made);
    }

    QXUI_InitBtnWithImage2(abortButton_, L"系统公共", L"直角按钮", 1);

    if (Handle<Interface::ContentWindowSvcI> windows = Olvex::Kernel::GetContentWindowSvc()) {
        windows->CreateContentWindow(caption_, L"TradePanelCaption", Olvex::Utility::OptionMap());
        windows->CreateContentWindow(moneyBar_, L"MoneyBar", Olvex::Utility::OptionMap());
        // Copies: a platform call may re-enter and release the members.
        for (Handle<Interface::ContentWindowI> embedded : {moneyBar_, caption_}) {
            if (embedded) {
                // The parent is set before showing, so that the window first appears inside the
                // dialog.
                embedded->SetParent(m_hWnd);
                embedded->Show(true);
            }
        }
    }

    HidePanelChildren();

    log_.SetFocus();
    // FALSE tells the dialog manager that the focus has been set already, so it leaves it on the
    // log.
    return FALSE;
}

// Hides the panel's direct children so that the dialog can stand in their place, and notes which
// ones to bring back. Without a live panel window nothing is hidden or noted.
void CDlgHotKeyOrderMonitor::HidePanelChildren() {
    Handle<Interface::ContentWindowI> panel = FindComboTradePanel();
    if (!panel)
        return;
    HWND panelWindow = panel->GetHwnd();
    if (!Port::IsWindow(panelWindow))
        return;
    panelWindow_ = panelWindow;
    // The children are collected first, so that the walk does not depend on what hiding does to the tree.
    std::vector<HWND> children;
    for (HWND child = Port::GetWindow(panelWindow, GW_CHILD); child;
         child = Port::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        // The dialog may itself be a child of the panel, so it is skipped. ShowWindow returns
        // nonzero only for a window that was visible, so children hidden beforehand are not
        // recorded and stay hidden after the restore.
        if (child != m_hWnd && Port::ShowWindow(child, SW_HIDE))
            hiddenChildren_.push_back(child);
    }
}

void CDlgHotKeyOrderMonitor::RestorePanelChildren() {
    for (HWND child : hiddenChildren_) {
        // A child may have been destroyed or moved to another parent meanwhile; only those still
        // under the same panel window are shown.
        if (Port::IsWindow(child) && Port::GetParent(child) == panelWindow_)
            Port::ShowWindow(child, SW_SHOW);
    }
    // With the list emptied, a second call does nothing.
    hiddenChildren_.clear();
}

// Lays out the strip on top (money bar 70 percent, caption the rest), the log below it and the
// button centred at the bottom. Each part is tested first, because a size message can come before
// the parts exist or after they are released. A width of 1000 gives 700 and 300.
void CDlgHotKeyOrderMonitor::OnSize(UINT type, int cx, int cy) {
    CCustomCaption2Dlg::OnSize(type, cx, cy);
    const RECT content = GetContentRect();
    const int width = content.right - content.left;
    const double scale = GetScale();
    const int strip = ScaleY(kStripHeight);
    const double moneyWidth = width * 0.7;

    // Copies: Move is a platform call.
    if (Handle<Interface::ContentWindowI> moneyBar = moneyBar_)
        moneyBar->Move(0, 0, static_cast<int>(moneyWidth), strip);
    if (Handle<Interface::ContentWindowI> caption = caption_)
        caption->Move(static_cast<int>(moneyWidth), 0, static_cast<int>(width - moneyWidth), strip);

    // Without a button its height stays 0, and the log reaches down to the scaled margin of 10.
    int buttonWidth = 0;
    int buttonHeight = 0;
    const bool hasButton = Port::IsWindow(abortButton_.m_hWnd);
    if (hasButton) {
        RECT button{};
        abortButton_.GetWindowRect(&button);
        buttonWidth = button.right - button.left;
        buttonHeight = button.bottom - button.top;
    }
    if (Port::IsWindow(log_.m_hWnd)) {
        const int top = content.top + strip;
        // At scale 1, with content from 0 to 400, a strip of 28 and a button 23 high, the log runs
        // from 28 to 367 and the button from 372 to 395, leaving 5 pixels above and below it. In a
        // very low window the height would go negative, so it is held at 0.
        const int height = content.bottom - (RoundScaled(scale, 10) + buttonHeight) - top;
        log_.MoveWindow(content.left, top, width, height < 0 ? 0 : height, true);
    }
    if (hasButton) {
        const int x = (content.left + content.right) / 2 - buttonWidth / 2;
        const int y = content.bottom - buttonHeight - RoundScaled(scale, 5);
        abortButton_.MoveWindow(x, y, buttonWidth, buttonHeight, true);
    }
}

// Groups the lines by reorderId, in the order the ids first appear, not by time. Lines for A, B
// and A again show as both A lines, a blank line, then B. An empty text adds neither a line nor a
// group.
void CDlgHotKeyOrderMonitor::AppendStateMsg(const std::wstring& reorderId, const std::wstring& text) {
    if (text.empty())
        return;
    const Port::LocalTime now = Port::GetLocalTime();
    std::wstring line =
        Olvex::Utility::FormatString(L"<%04d-%02d-%02d %02d:%02d:%02d.%03d> ", now.year, now.month, now.day,
                                     now.hour, now.minute, now.second, now.milliseconds);
    line += text;
    line += L"\r\n";

    // The index offered is the one a new record would get; for a known id try_emplace ignores it
    // and returns the stored one. Records are only appended, so stored indexes stay valid.
    auto [found, added] = recordIndex_.try_emplace(reorderId, records_.size());
    if (added)
        records_.push_back(Record{reorderId, {}});
    records_[found->second].lines.push_back(std::move(line));

    // A new line may belong in the middle of the log, so the whole text is built again.
    std::wstring log;
    for (const Record& record : records_) {
        for (const std::wstring& each : record.lines)
            log += each;
        log += L"\r\n";
    }
    // Lines that come while there is no log window are still recorded and show with the next
    // append that finds one.
    if (Port::IsWindow(log_.m_hWnd)) {
        log_.SetWindowText(log);
        // Setting the text loses the scroll position, so the log is sent back to its end.
        log_.PostMessage(WM_VSCROLL, SB_BOTTOM, 0);
    }
}

// After this OnSize finds both handles empty and no longer moves them.
void CDlgHotKeyOrderMonitor::ReleaseContentWindows() {
    moneyBar_ = Handle<Interface::ContentWindowI>();
    caption_ = Handle<Interface::ContentWindowI>();
}

void CDlgHotKeyOrderMonitor::OnBnClickedAbort() {
    // Once the monitor has ended, the button only confirms, so no question is asked.
    if (!ended_) {
        // The box pumps messages: the dialog may be gone when it returns. Only a local is read then.
        HWND self = m_hWnd;
        const int answer = QXUI_MsgBox(this, L"中止所有的任务吗？", L"提示", 0, MB_OKCANCEL);
        if (!Port::IsWindow(self) || answer != IDOK)
            return;
    }
    // For a modeless dialog EndDialog only hides the window, so orderControl_ can still be read
    // below.
    if (Port::IsWindow(m_hWnd))
        EndDialog(IDCANCEL);
    // Looked up again: the control may have died since the monitor was made.
    if (COrderUniformControl* control = COrderUniformControl::FindLive(orderControl_))
        control->EndSmartOrder();
}

// Turns the abort button into a confirm button. The dialog stays open, so the log can be read
// until the user clicks.
LRESULT CDlgHotKeyOrderMonitor::OnEndMonitor(WPARAM, LPARAM) {
    ended_ = true;
    abortButton_.SetWindowText(L"确认");
    return 1;
}
