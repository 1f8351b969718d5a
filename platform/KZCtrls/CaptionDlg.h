// The control library's dialogs with a drawn caption. The caption strip across the top shows the window's
// title and holds the dialog's own close button, the first control the dialog owns; the content lies
// below it, inside a border.
//
// Painting: WM_PAINT draws into a memory device context through the virtual PaintMem, so a derived
// dialog adds its own drawing after the base's; what is drawn is the window's drawing record
// (Olvex::Port::GetWindowDrawing), replaced at every paint.
#pragma once

#include "OlvexUtility/Api.h"
#include "platform/KZCtrls/ImageButton.h"
#include "port/Wnd.h"

class OLVEX_API CCustomCaptionDlg : public Olvex::Port::CDialog {
public:
    // The id of the caption's close button; a click cancels the dialog.
    static constexpr int kCloseButtonId = 0x7F01;
    // At 96 DPI; scaled with ScaleX / ScaleY.
    static constexpr int kCaptionHeight = 30;
    static constexpr int kBorder = 1;
    static constexpr int kCloseButtonSize = 24;

    explicit CCustomCaptionDlg(UINT templateId, Olvex::Port::CWnd* parent = nullptr);
    ~CCustomCaptionDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Draws the caption: the title in the caption strip.
    virtual void PaintMem(HDC dc);

    // Where the content begins, in client coordinates.
    int GetContentLeft() const { return contentLeft_; }
    int GetContentTop() const { return contentTop_; }
    // The first control the dialog owns: the caption's close button.
    CQxImageButton2& GetCloseButton() { return closeButton_; }

    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);

protected:
    void OnDestroy();
    void OnCloseButton();
    // Keeps the close button at the caption's right end.
    void OnCaptionSize(UINT type, int cx, int cy);

    CQxImageButton2 closeButton_;
    int contentLeft_ = 0;
    int contentTop_ = 0;

    OLVEX_DECLARE_MESSAGE_MAP()
};

// A caption dialog that keeps its content rectangle and the screen's scale factor up to date when it is
// sized; derived dialogs lay themselves out in OnSize after calling the base.
class OLVEX_API CCustomCaption2Dlg : public CCustomCaptionDlg {
public:
    explicit CCustomCaption2Dlg(UINT templateId, Olvex::Port::CWnd* parent = nullptr);
    ~CCustomCaption2Dlg() override;

    BOOL OnInitDialog() override;
    virtual void OnSize(UINT type, int cx, int cy);

    const RECT& GetContentRect() const { return contentRect_; }
    double GetScale() const { return scale_; }

protected:
    RECT contentRect_{0, 0, 0, 0};
    // The horizontal screen factor (DPI / 96).
    double scale_ = 1.0;

    OLVEX_DECLARE_MESSAGE_MAP()
};
