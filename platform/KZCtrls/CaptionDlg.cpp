// The caption dialogs: the caption strip, its close button, the content origin and rectangle, painting.
#include "platform/KZCtrls/CaptionDlg.h"

#include <algorithm>

#include "OlvexUtility/StringUtil.h"
#include "port/Controls.h"
#include "port/Gdi.h"

using Olvex::Utility::ScaleX;
using Olvex::Utility::ScaleY;

// Creates the close button at run time in OnInitDialog, then keeps it at the caption's right end
// whenever the dialog is sized. OnInitDialog also stores the scaled content origin, which painting
// and sizing read later, so both depend on it having run. A paint goes from OnPaint through the
// virtual PaintMem into a memory context, where derived dialogs can add their text. The second
// class builds its content rectangle from the same origin and refreshes it in its own size
// handler.
CCustomCaptionDlg::CCustomCaptionDlg(UINT templateId, Olvex::Port::CWnd* parent)
    : CDialog(templateId, parent) {}

CCustomCaptionDlg::~CCustomCaptionDlg() = default;

OLVEX_BEGIN_MESSAGE_MAP(CCustomCaptionDlg, Olvex::Port::CDialog)
Olvex::Port::OnPaint<&CCustomCaptionDlg::OnPaint>(),
    Olvex::Port::OnEraseBkgnd<&CCustomCaptionDlg::OnEraseBkgnd>(),
    Olvex::Port::OnDestroy<&CCustomCaptionDlg::OnDestroy>(),
    Olvex::Port::OnSize<&CCustomCaptionDlg::OnCaptionSize>(),
    Olvex::Port::OnBnClicked<&CCustomCaptionDlg::OnCloseButton>(kCloseButtonId),
    OLVEX_END_MESSAGE_MAP()

        BOOL CCustomCaptionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    contentLeft_ = ScaleX(kBorder);
    contentTop_ = ScaleY(kCaptionHeight);
    RECT client{};
    GetClientRect(&client);
    const int size = ScaleX(kCloseButtonSize);
    // Centres the button vertically in the caption strip. At 96 DPI the top is (30 - 24) / 2 = 3,
    // and in a client area 400 wide the button spans x 375 to 399.
    const int top = (ScaleY(kCaptionHeight) - size) / 2;
    Olvex::Port::DialogControl close{
        .id = kCloseButtonId,
        .className = Olvex::Port::kButtonClass,
        .text = L"",
        .rect = {client.right - ScaleX(kBorder) - size, top, client.right - ScaleX(kBorder), top + size},
        .style = WS_CHILD | WS_VISIBLE};
    HWND button = Olvex::Port::CreateControl(m_hWnd, close);
    // The caption's button stands above the content's controls.
    Olvex::Port::BringWindowToTop(button);
    // Binding finds the control by its id, so it must follow the creation. A skin or selection
    // given to closeButton_ earlier reaches the window here.
    closeButton_.SubclassDlgItem(kCloseButtonId, this);
    return TRUE;
}

BOOL CCustomCaptionDlg::PreTranslateMessage(MSG* msg) {
    return CDialog::PreTranslateMessage(msg);
}

void CCustomCaptionDlg::PaintMem(HDC dc) {
    RECT client{};
    GetClientRect(&client);
    // The title stops where the close button starts: at 96 DPI and a width of 400 it gets x 9 to
    // 375. DT_NOPREFIX below keeps an ampersand in the title literal.
    RECT caption{contentLeft_ + ScaleX(8), 0, client.right - ScaleX(kBorder + kCloseButtonSize), contentTop_};
    const std::wstring title = GetWindowText();
    Olvex::Port::DrawTextW(dc, title.c_str(), -1, &caption,
                           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CCustomCaptionDlg::OnPaint() {
    HDC windowDc = Olvex::Port::GetDC(m_hWnd);
    if (!windowDc)
        return;
    HDC memory = Olvex::Port::CreateCompatibleDC(windowDc);
    // Must come before PaintMem; otherwise the texts of this paint would be added to those of the
    // last one.
    Olvex::Port::ClearWindowDrawing(m_hWnd);
    PaintMem(memory);
    Olvex::Port::DeleteDC(memory);
    Olvex::Port::ReleaseDC(m_hWnd, windowDc);
}

BOOL CCustomCaptionDlg::OnEraseBkgnd(HDC /*dc*/) {
    // PaintMem covers the whole window.
    return TRUE;
}

void CCustomCaptionDlg::OnDestroy() {}

void CCustomCaptionDlg::OnCaptionSize(UINT /*type*/, int cx, int /*cy*/) {
    const int size = ScaleX(kCloseButtonSize);
    const int top = (contentTop_ - size) / 2;
    // If a size message comes before OnInitDialog has bound the button, there is nothing to move.
    // contentTop_ is still 0 then, which would put the top at -12 at 96 DPI.
    if (closeButton_.m_hWnd)
        closeButton_.MoveWindow(cx - ScaleX(kBorder) - size, top, size, size, true);
    Invalidate();
}

void CCustomCaptionDlg::OnCloseButton() {
    OnCancel();
}

CCustomCaption2Dlg::CCustomCaption2Dlg(UINT templateId, Olvex::Port::CWnd* parent)
    : CCustomCaptionDlg(templateId, parent) {}

CCustomCaption2Dlg::~CCustomCaption2Dlg() = default;

OLVEX_BEGIN_MESSAGE_MAP(CCustomCaption2Dlg, CCustomCaptionDlg)
Olvex::Port::OnSize<&CCustomCaption2Dlg::OnSize>(), OLVEX_END_MESSAGE_MAP()

                                                        BOOL CCustomCaption2Dlg::OnInitDialog() {
    CCustomCaptionDlg::OnInitDialog();
    // Scaling a large number keeps integer rounding out of the factor: at 120 DPI, 120000 / 96000
    // gives 1.25.
    scale_ = static_cast<double>(ScaleX(96000)) / 96000.0;
    RECT client{};
    GetClientRect(&client);
    // Computed here as well as in OnSize, so that the rectangle is valid before the first size
    // message.
    contentRect_ =
        RECT{contentLeft_, contentTop_, client.right - ScaleX(kBorder), client.bottom - ScaleY(kBorder)};
    return TRUE;
}

void CCustomCaption2Dlg::OnSize(UINT type, int cx, int cy) {
    // This class's map entry takes the size message, so the base's work, moving the close button
    // and invalidating, has to be called explicitly.
    OnCaptionSize(type, cx, cy);
    // The right and bottom edges are held at the origin or beyond, so a tiny window gives an empty
    // rectangle, not an inverted one. With cx = 0 at 96 DPI the right edge would be -1 and becomes
    // 1.
    contentRect_ = RECT{contentLeft_, contentTop_, std::max<LONG>(contentLeft_, cx - ScaleX(kBorder)),
                        std::max<LONG>(contentTop_, cy - ScaleY(kBorder))};
}
