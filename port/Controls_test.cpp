// The built-in controls and the drawing layer: what a user would see of a button, an icon static and a
// rich edit, fonts, the text measure and the drawing record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/Controls.h"
#include "port/Gdi.h"
#include "port/Wnd.h"

namespace Olvex::Port {
namespace {

// Checks text measuring against a table, follows a drawing context from font selection to release,
// and drives controls through messages and their wrappers. The control tests share the Parent
// fixture, whose window procedure keeps the wParam of each WM_COMMAND, so a button's notification
// can be compared exactly. State is then read back through the info functions, which shows that
// messages, wrappers and direct calls all reach the same control.
LOGFONTW Font(LONG height, LONG width = 0) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = width;
    // Three characters are copied: the two of the name and the terminator.
    std::memcpy(font.lfFaceName, L"宋体", 3 * sizeof(wchar_t));
    return font;
}

TEST(TextMeasure, NarrowAndWideCharactersByTheFontsHeight) {
    struct Case {
        const char* label;
        LONG height;
        LONG width;
        std::wstring text;
        LONG cx;
        LONG cy;
    };
    // A narrow character takes half the height, rounded up, and a wide one the full height: at 15,
    // "ab" is 8 + 8 = 16. The sign of the height does not matter, so -14 gives 14 + 14 + 7 = 35.
    // An explicit width of 6 counts once for a narrow and twice for a wide character, 6 + 12 = 18.
    // Height 0 falls back to 16, even for empty text.
    const Case cases[] = {
        {.label = "latin", .height = 14, .width = 0, .text = L"abc", .cx = 21, .cy = 14},
        {.label = "odd height rounds up", .height = 15, .width = 0, .text = L"ab", .cx = 16, .cy = 15},
        {.label = "CJK is full width", .height = -14, .width = 0, .text = L"提示a", .cx = 35, .cy = 14},
        {.label = "explicit width", .height = 20, .width = 6, .text = L"a提", .cx = 18, .cy = 20},
        {.label = "system height", .height = 0, .width = 0, .text = L"", .cx = 0, .cy = 16},
    };
    for (const Case& c : cases) {
        SIZE size = MeasureText(Font(c.height, c.width), c.text);
        EXPECT_EQ(size.cx, c.cx) << c.label;
        EXPECT_EQ(size.cy, c.cy) << c.label;
    }
}

TEST(Drawing, ContextsMeasureWithTheSelectedFontAndRecordDrawnText) {
    HWND hwnd = CreateHeadlessWindow(nullptr);
    LOGFONTW description = Font(-12);
    HFONT font = CreateFontIndirectW(&description);
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(dc);
    ASSERT_NE(memory, nullptr);
    SIZE size{};
    // A count of -1 measures up to the terminator: two narrow characters at 8 each.
    ASSERT_TRUE(GetTextExtentPoint32W(memory, L"ab", -1, &size));
    EXPECT_EQ(size.cx, 16) << "the system font before a selection";
    // Null is returned because no font had been selected into this context before.
    EXPECT_EQ(SelectObject(memory, font), nullptr);
    // The count of 2 stops after two of the four characters: 2 * 12 = 24.
    ASSERT_TRUE(GetTextExtentPoint32W(memory, L"提示信息", 2, &size));
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(size.cy, 12);
    EXPECT_EQ(SetTextColor(memory, 0x0000FF), 0u);
    RECT rect{60, 20, 84, 32};
    // The return value is the height of the text, 12, which is also the height of the rectangle.
    EXPECT_EQ(DrawTextW(memory, L"提示", -1, &rect, DT_EDITCONTROL | DT_NOPREFIX | DT_VCENTER), 12);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font)) << "deleted once";
    EXPECT_TRUE(GetTextExtentPoint32W(memory, L"a", 1, &size));
    EXPECT_EQ(size.cy, 12) << "a selected font's description outlives the object";

    // The text was drawn into the memory context, yet it is recorded under the window whose
    // context that one was made from.
    std::vector<DrawnText> drawn = GetWindowDrawing(hwnd);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, L"提示");
    EXPECT_EQ(drawn[0].rect.left, 60);
    EXPECT_EQ(drawn[0].rect.bottom, 32);
    EXPECT_EQ(drawn[0].colour, 0x0000FFu);
    EXPECT_EQ(drawn[0].font.lfHeight, -12);
    EXPECT_EQ(drawn[0].format, DT_EDITCONTROL | DT_NOPREFIX | DT_VCENTER);
    ClearWindowDrawing(hwnd);
    EXPECT_TRUE(GetWindowDrawing(hwnd).empty());

    // The refused release must leave the memory context intact, since DeleteDC has to succeed on
    // it next.
    EXPECT_FALSE(ReleaseDC(hwnd, memory)) << "a memory context is deleted, not released";
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(ReleaseDC(hwnd, dc));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, L"a", 1, &size)) << "released";
    DestroyWindow(hwnd);
    EXPECT_EQ(GetDC(hwnd), nullptr);
}

TEST(Icons, SystemIconsHaveFixedHandles) {
    HICON info = LoadIconW(nullptr, IDI_INFORMATION);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_INFORMATION), info);
    EXPECT_EQ(GetSystemIconId(info), IDI_INFORMATION);
    // An id that is no system icon gives null, and so does a system id asked of a module rather
    // than of null.
    EXPECT_EQ(LoadIconW(nullptr, 1), nullptr);
    int resource = 0;
    EXPECT_EQ(LoadIconW(&resource, IDI_INFORMATION), nullptr);
}

// Each test gets a fresh parent window and an empty list of commands.
class Parent : public ::testing::Test {
protected:
    void SetUp() override {
        // The procedure captures this, so the window must be destroyed in TearDown, while
        // commands_ still exists.
        parent_ =
            CreateHeadlessWindow([this](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message == WM_COMMAND)
                    commands_.push_back(wParam);
                return DefWindowProcW(self, message, wParam, lParam);
            });
    }
    // The controls a test created are children of this window and go with it.
    void TearDown() override { DestroyWindow(parent_); }

    HWND parent_ = nullptr;
    std::vector<WPARAM> commands_;
};

TEST_F(Parent, AButtonClickSendsBnClickedUnlessDisabled) {
    HWND button = CreateControl(
        parent_,
        {.id = 17365, .className = kButtonClass, .text = L"中止", .rect = {0, 0, 50, 14}, .isDefault = true});
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
    // BM_CLICK and the WM_COMMAND it causes are both sent, so the command is recorded before
    // SendMessageW returns and no message loop is needed.
    EXPECT_EQ(commands_, std::vector<WPARAM>{MAKEWPARAM(17365, BN_CLICKED)});
    EnableWindow(button, false);
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(commands_.size(), 1u) << "a disabled button does not click";

    EXPECT_TRUE(SetButtonSelected(button, true));
    EXPECT_TRUE(SetButtonSkin(button, L"系统公共", L"直角按钮", 1));
    // The new title goes to the window, not to the control's state; GetButtonInfo must read it
    // from there.
    SetWindowTextW(button, L"确认");
    ButtonInfo info;
    ASSERT_TRUE(GetButtonInfo(button, &info));
    EXPECT_EQ(info.text, L"确认");
    EXPECT_TRUE(info.isDefault);
    EXPECT_FALSE(info.enabled);
    EXPECT_TRUE(info.selected);
    EXPECT_TRUE(info.skinned);
    EXPECT_EQ(info.skinGroup, L"系统公共");
    EXPECT_EQ(info.skinName, L"直角按钮");
    EXPECT_EQ(info.skinMode, 1);
    // The click on the disabled button returned before the counter was raised.
    EXPECT_EQ(info.clicks, 1u);
    // The button is found although it is disabled, because only its class and style are looked at.
    EXPECT_EQ(GetDefaultButton(parent_), button);

    HWND label = CreateControl(parent_, {.id = 1002, .className = kStaticClass});
    // The handle is a live control of another kind, which the lookup must refuse.
    EXPECT_FALSE(GetButtonInfo(label, &info)) << "not a button";
    EXPECT_FALSE(SetButtonSelected(label, true));
}

TEST_F(Parent, AnIconStaticKeepsItsIcon) {
    CStatic icon;
    // After the wrapper is bound, the control's own procedure must still receive the icon
    // messages.
    ASSERT_TRUE(icon.SubclassWindow(CreateControl(
        parent_, {.id = 1002, .className = kStaticClass, .style = WS_CHILD | WS_VISIBLE | SS_ICON})));
    HICON info = LoadIconW(nullptr, IDI_INFORMATION);
    EXPECT_EQ(icon.SetIcon(info), nullptr);
    EXPECT_EQ(icon.GetIcon(), info);
    // Setting null returns the icon that was there, which shows that the reads before did not
    // clear it.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon.m_hWnd, STM_SETICON, 0, 0)), info);
}

TEST_F(Parent, ARichEditKeepsColouredRunsAFontCopyAndItsScrolling) {
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.SubclassWindow(CreateControl(
        parent_, {.id = 1209,
                  .className = kRichEditClass,
                  .style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL})));
    // Setting text leaves one run of colour 0. The two red pieces then merge into a second, and
    // the final line break starts a third, because only the last run is compared: three runs in
    // all.
    edit.SetWindowText(L"first\r\n");
    ASSERT_TRUE(edit.AppendText(L"red ", 0x0000FF));
    ASSERT_TRUE(edit.AppendText(L"still red", 0x0000FF));
    ASSERT_TRUE(edit.AppendText(L"\r\n", 0));

    LOGFONTW description = Font(-17);
    HFONT font = CreateFontIndirectW(&description);
    edit.SetFont(font, true);
    DeleteObject(font);  // the control keeps its own copy
    // This message is posted, so it is counted only when the loop below dispatches it.
    PostMessageW(edit.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);

    RichEditInfo info;
    ASSERT_TRUE(GetRichEditInfo(edit.m_hWnd, &info));
    EXPECT_EQ(info.text, L"first\r\nred still red\r\n");
    // The window's own text must equal the joined runs after every append.
    EXPECT_EQ(edit.GetWindowText(), info.text);
    ASSERT_EQ(info.runs.size(), 3u);
    EXPECT_EQ(info.runs[1].text, L"red still red") << "runs of one colour merge";
    EXPECT_EQ(info.runs[1].colour, 0x0000FFu);
    EXPECT_TRUE(info.hasFont);
    EXPECT_EQ(info.font.lfHeight, -17);
    EXPECT_EQ(info.scrolledToBottom, 1u);
    EXPECT_TRUE(info.readOnly);
    EXPECT_TRUE(info.multiLine);

    // Empty text removes the runs as well as the window text.
    edit.SetWindowText(L"");
    ASSERT_TRUE(GetRichEditInfo(edit.m_hWnd, &info));
    EXPECT_TRUE(info.runs.empty());
    EXPECT_EQ(edit.GetWindowText(), L"");
}

}  // namespace
}  // namespace Olvex::Port
