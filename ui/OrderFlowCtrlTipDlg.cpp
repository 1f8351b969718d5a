// The flow-control prompt: its template, layout from the measured tip text, the 500 ms poll, and the end
// by button or by the platform's cancel message.
#include "ui/OrderFlowCtrlTipDlg.h"

#include <algorithm>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/QXTEngine.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/ServiceGetters.h"
#include "port/Controls.h"
#include "port/Gdi.h"
#include "port/Window.h"
#include "ui/internal/DialogUnits.h"

using Olvex::Utility::Handle;
using Olvex::Utility::ScaleX;
using Olvex::Utility::ScaleY;
namespace Interface = Olvex::Interface;
namespace Port = Olvex::Port;

namespace {

// The line break is the separator that TipLines splits at; measuring and painting both go through
// that split, so a further line needs no other change to the layout code.
constexpr wchar_t kTipText[] =
    L"您当前处于报撤单频率受限状态，暂时无法立即执行报撤单操作。\n"
    L"流控解除后，系统将自动按您设置的参数执行本次报撤单指令。";
constexpr wchar_t kTipFont[] = L"通用文字字体";
// Buffer size in characters for one line of the tip. A longer line would need a larger value here.
constexpr std::uint16_t kMaxLine = 800;

// The template is written in dialog units of "宋体" 11 pt, whose base units are 8 by 15 pixels at 96 DPI.
constexpr Olvex::Ui::internal::DialogUnits kUnits{8, 15};

// Registered at every construction, so that the template follows the screen's DPI as it is now.
UINT RegisteredTemplate() {
    Port::DialogTemplate dialog;
    dialog.rect = kUnits.Rect(0, 0, 292, 71);
    dialog.style = WS_POPUP;
    // OnInitDialog moves the button but keeps its size, so this width and height are final: 62 * 8
    // / 4 = 124 and 14 * 15 / 8 = 26 pixels at 96 DPI. The dialog's own size above is replaced
    // there.
    dialog.controls = {
        {.id = IDCANCEL,
         .className = Port::kButtonClass,
         .text = L"取消本次报撤单",
         .rect = kUnits.Rect(115, 48, 62, 14),
         .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
         .isDefault = true},
        {.id = COrderFlowCtrlTipDlg::kIconId,
         .className = Port::kStaticClass,
         .rect = kUnits.Rect(12, 22, 20, 20),
         .style = WS_CHILD | WS_VISIBLE | SS_ICON},
    };
    Port::RegisterDialogTemplate(COrderFlowCtrlTipDlg::kTemplateId, dialog);
    return COrderFlowCtrlTipDlg::kTemplateId;
}

// Fields are numbered from 1, hence the loop's bounds. The buffer is zeroed for each line, so a
// field that writes nothing gives an empty line and not the text of the one before.
std::vector<std::wstring> TipLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    const int count = Olvex::Utility::CountFields(text.c_str(), L'\n');
    for (int n = 1; n <= count; ++n) {
        wchar_t line[kMaxLine] = {};
        Olvex::Utility::GetField(text.c_str(), line, kMaxLine, n, L'\n');
        lines.emplace_back(line);
    }
    return lines;
}

// The theme's text font, its height scaled to the screen; the caller deletes it.
HFONT CreateTipFont() {
    // Zeroed first: without a theme font the height stays 0, scaling leaves it 0, and
    // CreateFontIndirectW then picks its default height. A theme height of 12 becomes 18 at 144
    // DPI.
    LOGFONTW font{};
    Olvex::Kernel::GetThemeFont(font, kTipFont);
    Olvex::Utility::ScaleXInPlace(font.lfHeight);
    return Port::CreateFontIndirectW(&font);
}

}  // namespace

// The template is registered while the base's argument is evaluated, so it exists before the base
// constructor receives its id.
COrderFlowCtrlTipDlg::COrderFlowCtrlTipDlg(const Json::Value& account, Olvex::Port::CWnd* parent)
    : CCustomCaptionDlg(RegisteredTemplate(), parent), account_(account) {}

// Repeats the end of OnDestroy for a prompt whose window was never created or destroyed in the
// usual way. Detaching here, before the members go, keeps the centre's thread from calling into a
// half-destroyed object.
COrderFlowCtrlTipDlg::~COrderFlowCtrlTipDlg() {
    target_ = nullptr;
    MsgReceiver::Detach();
}

OLVEX_BEGIN_MESSAGE_MAP(COrderFlowCtrlTipDlg, CCustomCaptionDlg)
Port::OnMessage<&COrderFlowCtrlTipDlg::OnNotifyMsg>(kNotifyMessage),
    Port::OnDestroy<&COrderFlowCtrlTipDlg::OnDestroy>(), Port::OnTimer<&COrderFlowCtrlTipDlg::OnTimer>(),
    OLVEX_END_MESSAGE_MAP()

        void COrderFlowCtrlTipDlg::DoDataExchange() {
    // Binds the members to the template's controls. OnInitDialog styles the button and sends the
    // icon its image, so the binding has to be in place by then.
    icon_.SubclassDlgItem(kIconId, this);
    cancelButton_.SubclassDlgItem(IDCANCEL, this);
}

BOOL COrderFlowCtrlTipDlg::OnInitDialog() {
    CCustomCaptionDlg::OnInitDialog();

    MsgReceiver::Attach();
    // Set before subscribing, so that the first message that arrives already finds a window to be
    // posted to. Without a handler nothing is subscribed, and the poll and the button remain to
    // end the prompt.
    target_ = m_hWnd;
    if (Handle<MyMsgHandler> handler = GetHandler())
        handler->SubscribeMsg(Interface::MSG_FLOW_CONTROL_CANCEL);

    GetCloseButton().ShowWindow(SW_HIDE);
    QXUI_InitBtnWithImage2(cancelButton_, L"系统公共", L"直角按钮", 1);

    SetWindowText(L"提示");
    icon_.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(Port::LoadIconW(nullptr, Port::IDI_INFORMATION)));

    // Has to be set before MeasureTip, which reads it, as PaintMem does later.
    tipText_ = kTipText;
    const SIZE tip = MeasureTip();

    // Left and top stay where they are, in the parent's coordinates.
    RECT place{};
    GetWindowRect(&place);
    if (HWND parent = Port::GetParent(m_hWnd)) {
        RECT origin{};
        Port::GetWindowRect(parent, &origin);
        place.left -= origin.left;
        place.top -= origin.top;
    }
    // With 16-pixel characters at 96 DPI the longer line has 29 * 16 = 464 pixels, so the width is
    // 464 + 110 = 574. The 180 is a lower limit for small fonts.
    const int width = std::max(static_cast<int>(tip.cx), ScaleX(180)) + ScaleX(110);
    const int height = tip.cy + ScaleY(50);
    MoveWindow(place.left, place.top, width, height, true);

    if (cancelButton_.m_hWnd) {
        RECT button{};
        cancelButton_.GetWindowRect(&button);
        const int buttonWidth = button.right - button.left;
        const int buttonHeight = button.bottom - button.top;
        // Centred, directly below the measured text: in a window 574 wide, a button of 124 starts
        // at 287 - 62 = 225. Its top is tip.cy, so the 50 added to the height has to hold the
        // button and the margin below it.
        cancelButton_.MoveWindow(width / 2 - buttonWidth / 2, tip.cy, buttonWidth, buttonHeight, true);
    }
    cancelButton_.Select(true);

    // The first test of the account comes one full period after opening, so the prompt stays up
    // that long even if flow control has already ended.
    SetTimer(kPollTimerId, kPollPeriodMs);
    return TRUE;
}

// Starts from a least size, which is also the answer without a device context. Two lines of 16
// pixels at 96 DPI give a height of 44 + 2 * (16 + 8) + 8 = 100. The font and the gap of 8 must
// match PaintMem, or the window no longer fits its text.
SIZE COrderFlowCtrlTipDlg::MeasureTip() {
    SIZE total{ScaleX(60), ScaleY(44)};
    HDC dc = Port::GetDC(m_hWnd);
    if (!dc)
        return total;
    HFONT font = CreateTipFont();
    HFONT previous = Port::SelectObject(dc, font);
    for (const std::wstring& line : TipLines(tipText_)) {
        SIZE extent{0, 0};
        Port::GetTextExtentPoint32W(dc, line.c_str(), -1, &extent);
        total.cx = std::max(total.cx, extent.cx);
        total.cy += extent.cy + ScaleY(8);
    }
    total.cy += ScaleY(8);
    // The old font goes back in first, because GDI must not delete a font that is still selected.
    Port::SelectObject(dc, previous);
    Port::DeleteObject(font);
    Port::ReleaseDC(m_hWnd, dc);
    return total;
}

void COrderFlowCtrlTipDlg::PaintMem(HDC dc) {
    // The base paints first, so that its drawing doesn't cover the tip.
    CCustomCaptionDlg::PaintMem(dc);
    const int left = GetContentLeft() + ScaleX(60);
    int top = GetContentTop() + ScaleX(20);
    HFONT font = CreateTipFont();
    HFONT previous = Port::SelectObject(dc, font);
    Port::SetTextColor(dc, COLORREF{0});  // black
    for (const std::wstring& line : TipLines(tipText_)) {
        SIZE extent{0, 0};
        Port::GetTextExtentPoint32W(dc, line.c_str(), -1, &extent);
        RECT rect{left, top, left + extent.cx, top + extent.cy};
        Port::DrawTextW(dc, line.c_str(), -1, &rect, DT_EDITCONTROL | DT_NOPREFIX | DT_VCENTER);
        // Same step as in MeasureTip: with 16-pixel lines the second one starts at 20 + 16 + 8 =
        // 44 below the content's top.
        top += extent.cy + ScaleY(8);
    }
    Port::SelectObject(dc, previous);
    Port::DeleteObject(font);
}

BOOL COrderFlowCtrlTipDlg::PreTranslateMessage(MSG* msg) {
    // The dialog manager would turn Esc into a cancel; giving up the request takes the button.
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_ESCAPE)
        return FALSE;
    return CCustomCaptionDlg::PreTranslateMessage(msg);
}

void COrderFlowCtrlTipDlg::OnTimer(UINT_PTR id) {
    if (id == kPollTimerId) {
        // Looked up anew at each poll, so a missing engine leaves the prompt open and one that
        // appears later is used.
        Handle<Interface::QXTEngineI> engine = Olvex::Kernel::GetQXTEngineService();
        if (engine && !engine->IsInOrderFlowControl(account_)) {
            // One poll ends it: a timer message already due must not log the end again.
            KillTimer(kPollTimerId);
            engine->WriteAccountLog(14, account_, L"流控已结束", L"", L"");
            OnOK();
        }
    }
    DefWindowProc(WM_TIMER, id, 0);
}

// Reads `target_` once, so the handle that is tested is the one posted to, even if the dialog's
// thread clears it in between.
void COrderFlowCtrlTipDlg::OnOlvexNotify(int msgId, const Json::Value&, const Json::Value&) {
    if (msgId != Interface::MSG_FLOW_CONTROL_CANCEL)
        return;
    // Posted, not sent: this runs under the receiver's lock, which the dialog's thread takes to detach.
    if (HWND window = target_.load())
        Port::PostMessageW(window, kNotifyMessage, static_cast<WPARAM>(msgId), 0);
}

// Runs on the dialog's own thread, where ending the dialog is allowed. Any other id in wParam is
// ignored.
LRESULT COrderFlowCtrlTipDlg::OnNotifyMsg(WPARAM wParam, LPARAM) {
    if (wParam == static_cast<WPARAM>(Interface::MSG_FLOW_CONTROL_CANCEL))
        EndDialog(IDCANCEL);
    return 0;
}

void COrderFlowCtrlTipDlg::OnDestroy() {
    KillTimer(kPollTimerId);
    // Cleared before detaching, so a message arriving in between finds no window and posts
    // nothing.
    target_ = nullptr;
    MsgReceiver::Detach();
    CCustomCaptionDlg::OnDestroy();
}
