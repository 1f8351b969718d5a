// The caption dialogs and the image button: the first own control, drawing, the content rectangle and
// scale factor, skins and selection, and the close button.
#include "platform/KZCtrls/CaptionDlg.h"

#include <gtest/gtest.h>

#include "OlvexUtility/StringUtil.h"
#include "port/Controls.h"
#include "port/Gdi.h"

namespace {

using Olvex::Port::ButtonInfo;
using Olvex::Port::DialogTemplate;

// Creates caption dialogs from one registered template and reads the results back through the port
// layer: child order, button state, drawn texts and window rectangles. Each test registers the
// template before it creates a dialog. Small derived dialogs hook initialisation, painting and
// sizing to show that the base classes' work and a derived class's additions combine in the
// expected order. Expected positions go through the same scaling functions as the code under test,
// so they don't assume 96 DPI.
constexpr UINT kTemplate = 31003;
constexpr int kButtonId = 17365;

void RegisterTemplate() {
    DialogTemplate dialog;
    dialog.title = L"Dialog";
    dialog.rect = {0, 0, 400, 200};
    // This button gives the close button a rival for the place of first child.
    dialog.controls = {{.id = kButtonId,
                        .className = Olvex::Port::kButtonClass,
                        .text = L"中止",
                        .rect = {100, 150, 150, 170},
                        .isDefault = true}};
    Olvex::Port::RegisterDialogTemplate(kTemplate, dialog);
}

// Uses an image button on both sides of its binding: the skin is set while it has no window, the
// selection once it has one. The first test expects both to arrive at the window.
class TipDlg : public CCustomCaptionDlg {
public:
    TipDlg() : CCustomCaptionDlg(kTemplate) {}
    CQxImageButton2 button;
    // Called in the course of the base's OnInitDialog, which is why the skin set ahead of that
    // call has no window yet.
    void DoDataExchange() override { button.SubclassDlgItem(kButtonId, this); }
    BOOL OnInitDialog() override {
        QXUI_InitBtnWithImage2(button, L"系统公共", L"直角按钮", 1);  // before binding: kept, applied then
        CCustomCaptionDlg::OnInitDialog();
        // Only possible after the base's OnInitDialog, which creates and binds the close button.
        GetCloseButton().ShowWindow(SW_HIDE);
        SetWindowText(L"提示");
        button.Select(true);
        return TRUE;
    }
    void PaintMem(HDC dc) override {
        // Calling the base first fixes the order of the record: the title is entry 0 and this
        // dialog's own text entry 1.
        CCustomCaptionDlg::PaintMem(dc);
        RECT line{GetContentLeft() + 60, GetContentTop() + 20, GetContentLeft() + 90, GetContentTop() + 32};
        Olvex::Port::DrawTextW(dc, L"流控", -1, &line, DT_EDITCONTROL | DT_NOPREFIX | DT_VCENTER);
    }
};

TEST(CaptionDlg, OwnsTheCloseButtonAsItsFirstControlAndDrawsCaptionAndContent) {
    RegisterTemplate();
    TipDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // GW_CHILD returns the topmost child. The close button is created after the template's button
    // and comes first only because it is brought to the top.
    HWND first = Olvex::Port::GetWindow(dlg.m_hWnd, GW_CHILD);
    EXPECT_EQ(first, dlg.GetCloseButton().m_hWnd);
    EXPECT_EQ(Olvex::Port::GetDlgCtrlID(first), CCustomCaptionDlg::kCloseButtonId);
    EXPECT_FALSE(Olvex::Port::IsWindowVisible(first)) << "hidden by the derived dialog";
    EXPECT_EQ(dlg.GetContentLeft(), Olvex::Utility::ScaleX(CCustomCaptionDlg::kBorder));
    EXPECT_EQ(dlg.GetContentTop(), Olvex::Utility::ScaleY(CCustomCaptionDlg::kCaptionHeight));

    ButtonInfo info;
    ASSERT_TRUE(Olvex::Port::GetButtonInfo(dlg.button.m_hWnd, &info));
    EXPECT_TRUE(info.selected);
    EXPECT_TRUE(info.skinned);
    EXPECT_EQ(info.skinGroup, L"系统公共");
    EXPECT_EQ(info.skinName, L"直角按钮");
    EXPECT_EQ(info.skinMode, 1);
    EXPECT_TRUE(dlg.button.IsSelected());

    // Two paints of two texts each would leave four entries if the record were not cleared in
    // between.
    dlg.SendMessage(WM_PAINT);
    dlg.SendMessage(WM_PAINT);
    std::vector<Olvex::Port::DrawnText> drawn = Olvex::Port::GetWindowDrawing(dlg.m_hWnd);
    ASSERT_EQ(drawn.size(), 2u) << "each paint replaces the record";
    EXPECT_EQ(drawn[0].text, L"提示");
    EXPECT_EQ(drawn[0].rect.bottom, dlg.GetContentTop());
    EXPECT_EQ(drawn[1].text, L"流控");
    EXPECT_EQ(drawn[1].rect.left, dlg.GetContentLeft() + 60);
    EXPECT_EQ(dlg.SendMessage(WM_ERASEBKGND), TRUE);
    dlg.DestroyWindow();
}

TEST(CaptionDlg, TheCloseButtonCancels) {
    RegisterTemplate();
    CCustomCaptionDlg dlg(kTemplate);
    struct Clicker : CCustomCaptionDlg {
        using CCustomCaptionDlg::CCustomCaptionDlg;
        BOOL OnInitDialog() override {
            CCustomCaptionDlg::OnInitDialog();
            // Posted, not sent, so that the click waits in the queue until initialisation is over
            // and the modal loop handles it.
            GetCloseButton().PostMessage(BM_CLICK);
            return TRUE;
        }
    } clicker(kTemplate);
    EXPECT_EQ(clicker.DoModal(), IDCANCEL);
}

TEST(Caption2Dlg, SizingKeepsTheContentRectangleAndTheCloseButtonInPlace) {
    RegisterTemplate();
    struct Monitor : CCustomCaption2Dlg {
        Monitor() : CCustomCaption2Dlg(kTemplate) {}
        std::vector<RECT> seen;
        void OnSize(UINT type, int cx, int cy) override {
            CCustomCaption2Dlg::OnSize(type, cx, cy);
            // Taken after the base call, so it holds the rectangle already updated for this size.
            seen.push_back(GetContentRect());
        }
    } dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_DOUBLE_EQ(dlg.GetScale(), Olvex::Utility::ScaleX(96000) / 96000.0);
    // No size message has been seen yet, so this value comes from OnInitDialog: 399 at 96 DPI.
    EXPECT_EQ(dlg.GetContentRect().right, 400 - Olvex::Utility::ScaleX(1));
    dlg.MoveWindow(0, 0, 800, 500);
    ASSERT_EQ(dlg.seen.size(), 1u) << "the derived OnSize runs through the base's map entry";
    const RECT& content = dlg.seen[0];
    EXPECT_EQ(content.left, dlg.GetContentLeft());
    EXPECT_EQ(content.top, dlg.GetContentTop());
    // At 96 DPI the content is now x 1 to 799 and y 30 to 499, and the close button has moved to x
    // 775 to 799.
    EXPECT_EQ(content.right, 800 - Olvex::Utility::ScaleX(1));
    EXPECT_EQ(content.bottom, 500 - Olvex::Utility::ScaleY(1));
    RECT close{};
    // This rectangle is in screen coordinates; it can be compared with client positions because
    // the dialog was moved to 0, 0.
    Olvex::Port::GetWindowRect(dlg.GetCloseButton().m_hWnd, &close);
    EXPECT_EQ(close.right, 800 - Olvex::Utility::ScaleX(1));
    dlg.DestroyWindow();
}

}  // namespace
