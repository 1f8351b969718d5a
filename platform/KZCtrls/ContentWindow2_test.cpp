// The content-window class: parameters, the frame's calls and the attached window.
#include "platform/KZCtrls/ContentWindow2.h"

#include <gtest/gtest.h>

#include "port/Window.h"

namespace {

// Walks one content window through the frame's calls in sequence, with two headless windows as the
// frame and the dialog. The steps build on each other: Show is tried with nothing attached, with a
// live window and with a destroyed one, and the stored flag has to follow in each case.
TEST(ContentWindow2, KeepsWhatTheFrameGivesAndShowsItsWindow) {
    QXTContentWindow2 window({{L"Type", L"CWHotKeyOrderMonitor"}, {L"OrderControl", L"0"}});
    EXPECT_EQ(window.GetCreateParams().at(L"Type"), L"CWHotKeyOrderMonitor");
    EXPECT_FALSE(window.GetShownFlag());

    HWND frame = Olvex::Port::CreateHeadlessWindow(nullptr);
    HWND dialog = Olvex::Port::CreateHeadlessWindow(nullptr);
    window.SetParent(frame);
    EXPECT_EQ(window.GetStoredParent(), frame);
    EXPECT_EQ(Olvex::Port::GetParent(dialog), nullptr) << "the caller re-parents its window";

    window.Show(true);
    EXPECT_TRUE(window.GetShownFlag());
    EXPECT_FALSE(Olvex::Port::IsWindowVisible(dialog)) << "nothing attached yet";
    window.AttachHwnd(dialog);
    EXPECT_EQ(window.GetAttachedHwnd(), dialog);
    // The repeated call is needed because attaching a window doesn't apply the flag stored
    // earlier.
    window.Show(true);
    EXPECT_TRUE(Olvex::Port::IsWindowVisible(dialog));
    window.Show(false);
    EXPECT_FALSE(Olvex::Port::IsWindowVisible(dialog));

    window.Move(10, 20, 300, 200);
    // Move takes a width and a height, while the stored place holds edges: 10 + 300 = 310 and 20 +
    // 200 = 220.
    EXPECT_EQ(window.GetPlace().right, 310);
    EXPECT_EQ(window.GetPlace().bottom, 220);
    window.Redraw();
    window.Redraw();
    EXPECT_EQ(window.GetRedrawCount(), 2u);
    EXPECT_EQ(window.BuildMenu(nullptr, 0, 0, 0, {}), nullptr);
    window.OnOlvexNotify(58007101, Json::Value(), Json::Value());
    EXPECT_EQ(window.GetNotifyCount(), 1u);
    EXPECT_EQ(window.GetLastNotifyId(), 58007101);

    // The content window still holds this handle afterwards. The flag was last set to false, so
    // finding it true below shows that Show stores it even when it skips the window.
    Olvex::Port::DestroyWindow(dialog);
    window.Show(true);  // a window that went is left alone
    EXPECT_TRUE(window.GetShownFlag());
    Olvex::Port::DestroyWindow(frame);
}

}  // namespace
