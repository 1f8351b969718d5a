// The hot-key order monitor dialog over a panel of the fake frame: the state log on an injected clock,
// abort with and without the question, the layout figures, the panel's children hidden and restored, the
// embedded money bar and caption, the skin and the font.
#include "ui/DlgHotKeyOrderMonitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/kernel/testing/FakeServices.h"
#include "platform/KZCtrls/MsgBox.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Controls.h"
#include "port/SystemClock.h"
#include "port/Window.h"
#include "ui/HotKeyOrderMonitor.h"
#include "ui/testing/FakeFrame.h"

namespace Olvex::Ui::testing {
namespace {

// Empties this thread's message queue and returns as soon as no message is left, so a test never
// blocks. The end message reaches the dialog by a post, so without this call the dialog still
// counts as running when the test looks at it.
void PumpMessages() {
    MSG msg{};
    while (Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        Port::DispatchMessageW(&msg);
}

// A manual system clock for the log's time stamps.
class ManualClock {
public:
    // The clock source gets this object's own address, so the object must stay where it is while
    // it is registered. The destructor clears the source, after which nothing can read through the
    // dead pointer.
    explicit ManualClock(std::int64_t ms) : ms_(ms) { Port::SetSystemClockSource(&Read, this); }
    ~ManualClock() { Port::SetSystemClockSource(nullptr, nullptr); }
    void Set(std::int64_t ms) { ms_ = ms; }

private:
    static std::int64_t Read(void* self) { return static_cast<ManualClock*>(self)->ms_; }
    std::int64_t ms_;
};

// Answers every box with `answer` and keeps the boxes.
class Presenter {
public:
    // The lambda keeps a pointer to this object, so a presenter must not be copied or moved while
    // installed, and the destructor has to take the lambda out again. Boxes are stored as copies
    // and can be examined after the click that raised them has returned.
    explicit Presenter(int answer) {
        QXUI_SetMsgBoxPresenter([this, answer](const MsgBoxRequest& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    ~Presenter() { QXUI_SetMsgBoxPresenter(nullptr); }
    std::vector<MsgBoxRequest> boxes;
};

// The monitor window made through the provider over a panel of `width` by `height` with `children`.
struct Monitor {
    // The panel has to be in the frame before the provider runs, because the window's constructor
    // looks the panel up there and makes no dialog without one. The provider is a local object,
    // hence the SetNoDelete call before it is used.
    Monitor(UiTestPlatform& platform, int width, int height, int children, std::wstring orderControl = L"") {
        platform.frame->panel = Handle<FakePanel>(new FakePanel(width, height, children));
        panel = platform.frame->panel;
        CWHotKeyOrderMonitorProvider provider;
        provider.SetNoDelete(true);
        Handle<Interface::ContentWindowI> made;
        provider.CreateContentWindow(made, L"CWHotKeyOrderMonitor", {{L"OrderControl", orderControl}});
        window = Handle<CWHotKeyOrderMonitor>(made);
    }
    // Dereferences the dialog pointer without a check, so it may be called only when the window
    // really got a dialog.
    CDlgHotKeyOrderMonitor& Dialog() const { return *window->GetDialog(); }

    // Members are destroyed in reverse order, so the window and its dialog go first and the panel
    // handle is still held while the dialog shows the hidden children again.
    Handle<FakePanel> panel;
    Handle<CWHotKeyOrderMonitor> window;
};

// A failed query marks the test as failed but does not stop it; the text of the untouched info is
// returned then.
std::wstring LogText(CDlgHotKeyOrderMonitor& dialog) {
    Port::RichEditInfo info;
    EXPECT_TRUE(Port::GetRichEditInfo(dialog.GetLog().m_hWnd, &info));
    return info.text;
}

// The click is sent, not posted, so the question, its answer and the end of the dialog are all
// done when this returns and can be checked at once.
void ClickAbort(CDlgHotKeyOrderMonitor& dialog) {
    Port::SendMessageW(dialog.GetAbortButton().m_hWnd, BM_CLICK, 0, 0);
}

// Lines are grouped by task, not by time: the last message belongs to A and is stamped
// 09:31:04.000, yet it stands before B's line of 09:30:05.000. A blank line closes each group.
TEST(DlgHotKeyOrderMonitor, GroupsLinesByReorderIdInOrderOfFirstAppearance) {
    UiTestPlatform platform;
    Monitor monitor(platform, 640, 300, 0);
    ASSERT_NE(monitor.window->GetDialog(), nullptr);
    // 2024-03-05 09:30:01.042 China Standard Time.
    const std::int64_t start = 1709602201042;
    // The stamps come from start plus offset: 1.042 s plus 1001 ms gives 02.043, plus 3958 ms
    // gives 05.000, and plus 62958 ms gives 64.000 s, which carries into the minute as
    // 09:31:04.000.
    ManualClock clock(start);
    CDlgHotKeyOrderMonitor& dialog = monitor.Dialog();

    struct Message {
        std::int64_t offsetMs;
        std::wstring reorderId;
        std::wstring text;
    };
    const std::vector<Message> messages = {
        {.offsetMs = 0, .reorderId = L"A", .text = L"开始追单"},
        {.offsetMs = 1001, .reorderId = L"A", .text = L"撤单"},
        {.offsetMs = 2500, .reorderId = L"", .text = L"ignored: empty text below"},
        {.offsetMs = 3958, .reorderId = L"B", .text = L"下单"},
        {.offsetMs = 59 * 1000 + 3958, .reorderId = L"A", .text = L"完成"},
    };
    // The message at offset 2500 is sent with an empty text instead of its own. It has an empty id
    // as well, so if the dialog kept it, a third group would show up in the expected text.
    for (const Message& m : messages) {
        clock.Set(start + m.offsetMs);
        dialog.AppendStateMsg(m.reorderId, m.offsetMs == 2500 ? L"" : m.text);
    }
    PumpMessages();

    EXPECT_EQ(LogText(dialog),
              L"<2024-03-05 09:30:01.042> 开始追单\r\n"
              L"<2024-03-05 09:30:02.043> 撤单\r\n"
              L"<2024-03-05 09:31:04.000> 完成\r\n"
              L"\r\n"
              L"<2024-03-05 09:30:05.000> 下单\r\n"
              L"\r\n");
    Port::RichEditInfo info;
    ASSERT_TRUE(Port::GetRichEditInfo(dialog.GetLog().m_hWnd, &info));
    // Five messages were passed and one was dropped. A count of 4 therefore also shows that the
    // dropped message did not refresh the log.
    EXPECT_EQ(info.scrolledToBottom, 4u) << "one scroll per line kept";
    EXPECT_TRUE(info.readOnly);
    EXPECT_TRUE(info.multiLine);
}

// One press of the button. A dialog that ends does so with IDCANCEL even when the question was
// answered with IDOK, so answer and endResult are separate fields. The count in endSmartOrders is
// compared only while the control still exists.
struct AbortCase {
    const char* name;
    bool ended;        // the end message arrived first
    int answer;        // the presenter's answer
    bool withControl;  // a live order control was named
    bool controlDies;  // it is destroyed before the press
    size_t questions;
    int endResult;  // -1: the dialog goes on
    std::uint64_t endSmartOrders;
};

class DlgHotKeyOrderMonitorAbort : public ::testing::TestWithParam<AbortCase> {};

TEST_P(DlgHotKeyOrderMonitorAbort, AsksOnlyWhileRunningAndEndsTheControlsTasks) {
    const AbortCase& c = GetParam();
    UiTestPlatform platform;
    // Made before the monitor, because an address is accepted only if it names a live control at
    // that moment. It is also declared first, so it outlives the monitor unless the case destroys
    // it on purpose.
    auto control = std::make_unique<COrderUniformControl>(Json::Value());
    // The address travels as decimal text, the one form the window's parser accepts. An empty text
    // stands for no control.
    const std::wstring address = c.withControl ? std::to_wstring(control->GetAddress()) : L"";
    Monitor monitor(platform, 640, 300, 0, address);
    CDlgHotKeyOrderMonitor& dialog = monitor.Dialog();
    EXPECT_EQ(dialog.GetOrderControl(), c.withControl ? control->GetAddress() : 0u);
    EXPECT_EQ(dialog.GetAbortButton().GetWindowText(), L"中止");
    if (c.ended) {
        Json::Value result(1);
        Json::Value end(Json::objectValue);
        end[L"Function"] = L"EndMonitor";
        // Do only posts the end message, so the flag and the button text change in the pump that
        // follows. Do also replaces the result with a null value, whatever it held before.
        monitor.window->Do(result, end);
        PumpMessages();
        EXPECT_TRUE(dialog.IsEnded());
        EXPECT_EQ(dialog.GetAbortButton().GetWindowText(), L"确认");
    }
    // The dialog keeps just the number it was given, so it has to look the control up again at the
    // press. This case makes that number stale between the two.
    if (c.controlDies)
        control.reset();

    // Installed only now, so the boxes counted are those of the click alone. It is declared after
    // the monitor and is therefore removed before the dialog is destroyed.
    Presenter presenter(c.answer);
    ClickAbort(dialog);

    // This has to stop the test on a mismatch, since the block below reads the first box and would
    // index an empty vector.
    ASSERT_EQ(presenter.boxes.size(), c.questions);
    if (c.questions) {
        EXPECT_EQ(presenter.boxes[0].text, L"中止所有的任务吗？");
        EXPECT_EQ(presenter.boxes[0].caption, L"提示");
        EXPECT_EQ(presenter.boxes[0].flags, MB_OKCANCEL);
        EXPECT_EQ(presenter.boxes[0].owner, dialog.m_hWnd);
    }
    EXPECT_EQ(dialog.GetEndResult(), c.endResult);
    EXPECT_EQ(Port::IsWindowVisible(dialog.m_hWnd), c.endResult == -1);
    // In the case where the control dies there is no object left to ask, so passing means that the
    // press got through without touching it.
    if (control) {
        EXPECT_EQ(control->GetEndSmartOrderCount(), c.endSmartOrders);
    }
}

// The answers are picked to expose a wrong path. AfterTheEndNoQuestion answers IDCANCEL, which
// would keep the dialog open if the question were still asked, yet the dialog must end and the
// control must be told once. WithoutControlOnlyEndsTheDialog makes a control but does not name it,
// so its count has to stay 0.
INSTANTIATE_TEST_SUITE_P(Cases, DlgHotKeyOrderMonitorAbort,
                         ::testing::Values(AbortCase{.name = "CancelledQuestionChangesNothing",
                                                     .ended = false,
                                                     .answer = IDCANCEL,
                                                     .withControl = true,
                                                     .controlDies = false,
                                                     .questions = 1,
                                                     .endResult = -1,
                                                     .endSmartOrders = 0},
                                           AbortCase{.name = "ConfirmedAbortEndsDialogAndTasks",
                                                     .ended = false,
                                                     .answer = IDOK,
                                                     .withControl = true,
                                                     .controlDies = false,
                                                     .questions = 1,
                                                     .endResult = IDCANCEL,
                                                     .endSmartOrders = 1},
                                           AbortCase{.name = "AfterTheEndNoQuestion",
                                                     .ended = true,
                                                     .answer = IDCANCEL,
                                                     .withControl = true,
                                                     .controlDies = false,
                                                     .questions = 0,
                                                     .endResult = IDCANCEL,
                                                     .endSmartOrders = 1},
                                           AbortCase{.name = "WithoutControlOnlyEndsTheDialog",
                                                     .ended = false,
                                                     .answer = IDOK,
                                                     .withControl = false,
                                                     .controlDies = false,
                                                     .questions = 1,
                                                     .endResult = IDCANCEL,
                                                     .endSmartOrders = 0},
                                           AbortCase{.name = "ControlGoneMeanwhile",
                                                     .ended = true,
                                                     .answer = IDOK,
                                                     .withControl = true,
                                                     .controlDies = true,
                                                     .questions = 0,
                                                     .endResult = IDCANCEL,
                                                     .endSmartOrders = 0}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) {
                             // The test framework allows only letters, digits and underscores in
                             // these names and needs them to be unique, so a new case has to
                             // follow that.
                             return std::string(info.param.name);
                         });

// The two strip rectangles are the places recorded by the fake content windows and count from 0,
// 0. Log and button are real window rectangles and include the content origin of 1, 30, which is
// why the log starts at 58, that is 30 plus the strip's 28.
struct LayoutCase {
    const char* name;
    int cx, cy;
    RECT moneyBar, caption, log, button;  // as left, top, right, bottom
};

class DlgHotKeyOrderMonitorLayout : public ::testing::TestWithParam<LayoutCase> {};

// Starts from a zero rectangle, so a failed query yields zeros instead of stray values.
RECT WindowRect(HWND hwnd) {
    RECT rect{};
    Port::GetWindowRect(hwnd, &rect);
    return rect;
}

// Compares side by side, so that a failure tells which edge of which window is off; the text in
// what names the window.
void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// At 96 DPI: content {1, 30, cx - 1, cy - 1} (never narrower than its origin); money bar 70 % of the width
// and caption the rest, 28 high; log below them down to the button's top less 10; the button (75 by 23)
// centred, 5 above the content's bottom.
TEST_P(DlgHotKeyOrderMonitorLayout, PlacesStripLogAndButtonInTheContentRectangle) {
    const LayoutCase& c = GetParam();
    // A large number is scaled so that even a small deviation from 96 DPI shows and is not lost in
    // rounding. The test stops here, as every figure below would be wrong.
    ASSERT_EQ(Utility::ScaleX(1000), 1000) << "the figures are for 96 DPI";
    UiTestPlatform platform;
    Monitor monitor(platform, 640, 300, 0);
    CDlgHotKeyOrderMonitor& dialog = monitor.Dialog();
    // Moving the dialog makes it lay itself out again for the case's size. The position 0, 0 keeps
    // the window rectangles comparable with the figures in the table.
    dialog.MoveWindow(0, 0, c.cx, c.cy, true);

    ExpectRect(platform.windows->Made(L"MoneyBar")->place, c.moneyBar, "money bar");
    ExpectRect(platform.windows->Made(L"TradePanelCaption")->place, c.caption, "caption");
    ExpectRect(WindowRect(dialog.GetLog().m_hWnd), c.log, "log");
    ExpectRect(WindowRect(dialog.GetAbortButton().m_hWnd), c.button, "button");
}

// Wide, traced: the content is 1 to 799, so 798 wide; 70 % of that is 558.6, cut to 558, and the
// caption ends at 797. The button starts at the middle less half its width, 400 - 37 = 363, and at
// 399 - 5 - 23 = 371. The log ends at 399 - 23 - 10 = 366. In the narrow case the same sum gives
// 26, above the log's top, so its bottom is held at 58. Collapsed, the content shrinks to the
// point 1, 30 and the button reaches out to -36.
INSTANTIATE_TEST_SUITE_P(Sizes, DlgHotKeyOrderMonitorLayout,
                         ::testing::Values(LayoutCase{.name = "Wide",
                                                      .cx = 800,
                                                      .cy = 400,
                                                      .moneyBar = {0, 0, 558, 28},
                                                      .caption = {558, 0, 797, 28},
                                                      .log = {1, 58, 799, 366},
                                                      .button = {363, 371, 438, 394}},
                                           LayoutCase{.name = "NarrowAndLowLogClampedToZero",
                                                      .cx = 100,
                                                      .cy = 60,
                                                      .moneyBar = {0, 0, 68, 28},
                                                      .caption = {68, 0, 97, 28},
                                                      .log = {1, 58, 99, 58},
                                                      .button = {13, 31, 88, 54}},
                                           LayoutCase{.name = "Collapsed",
                                                      .cx = 1,
                                                      .cy = 1,
                                                      .moneyBar = {0, 0, 0, 28},
                                                      .caption = {0, 0, 0, 28},
                                                      .log = {1, 58, 1, 58},
                                                      .button = {-36, 2, 39, 25}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// Each child plays one part: the first was hidden before the dialog came, the second is the plain
// case, the third is destroyed and the fourth gets another parent while the dialog is up.
TEST(DlgHotKeyOrderMonitor, HidesThePanelsVisibleChildrenAndRestoresThoseStillThere) {
    UiTestPlatform platform;
    platform.frame->panel = Handle<FakePanel>(new FakePanel(640, 300, 4));
    Handle<FakePanel> panel = platform.frame->panel;
    const std::vector<HWND> children = panel->Children();
    // This must come before the dialog is created, because the dialog notes at its start which
    // children are visible.
    Port::ShowWindow(children[0], SW_HIDE);  // hidden by the panel itself
    HWND elsewhere = Port::CreateHeadlessWindow(nullptr, nullptr);

    auto dialog = std::make_unique<CDlgHotKeyOrderMonitor>(0);
    ASSERT_TRUE(dialog->CreateInWindow(CDlgHotKeyOrderMonitor::kTemplateId, panel->GetHwnd()));
    for (HWND child : children)
        EXPECT_FALSE(Port::IsWindowVisible(child));
    EXPECT_TRUE(Port::IsWindow(dialog->m_hWnd));
    EXPECT_EQ(Port::GetFocus(), dialog->GetLog().m_hWnd);

    Port::DestroyWindow(children[2]);         // gone meanwhile
    Port::SetParent(children[3], elsewhere);  // no longer the panel's
    // The window and then the object are destroyed, as the monitor window does it. The panel must
    // still be shown exactly once, so the restore may not run a second time in the destructor.
    dialog->DestroyWindow();
    dialog.reset();

    EXPECT_EQ(panel->ShowTrueCalls(), 1);
    EXPECT_FALSE(Port::IsWindowVisible(children[0])) << "it was not hidden by the dialog";
    EXPECT_TRUE(Port::IsWindowVisible(children[1]));
    EXPECT_FALSE(Port::IsWindow(children[2]));
    // The style bit is read here because IsWindowVisible also depends on the parent windows and
    // could be false merely because the new parent is not visible.
    EXPECT_FALSE(Port::GetWindowStyle(children[3]) & WS_VISIBLE) << "it belongs to another window now";
    Port::DestroyWindow(elsewhere);
}

// The panel is shown again through the frame, so with the frame gone its show count stays 0. The
// children are restored from the stored window handles, which need no frame. Only the object is
// destroyed here, so the destructor alone has to do the restoring.
TEST(DlgHotKeyOrderMonitor, WithoutTheFrameAtTheEndTheChildrenAreStillRestored) {
    UiTestPlatform platform;
    platform.frame->panel = Handle<FakePanel>(new FakePanel(640, 300, 2));
    Handle<FakePanel> panel = platform.frame->panel;
    auto dialog = std::make_unique<CDlgHotKeyOrderMonitor>(0);
    ASSERT_TRUE(dialog->CreateInWindow(CDlgHotKeyOrderMonitor::kTemplateId, panel->GetHwnd()));
    platform.RemoveFrame();
    dialog.reset();
    EXPECT_EQ(panel->ShowTrueCalls(), 0);
    for (HWND child : panel->Children())
        EXPECT_TRUE(Port::IsWindowVisible(child));
}

TEST(DlgHotKeyOrderMonitor, WithoutFrameOrContentWindowsItStillStarts) {
    UiTestPlatform platform;
    platform.RemoveFrame();
    platform.RemoveContentWindows();
    // A plain visible window takes the panel's place, since without the frame there is no panel to
    // look up.
    HWND host = Port::CreateHeadlessWindow(
        nullptr, nullptr, Port::WindowSpec{.style = WS_VISIBLE, .rect = RECT{0, 0, 640, 300}});
    auto dialog = std::make_unique<CDlgHotKeyOrderMonitor>(0);
    ASSERT_TRUE(dialog->CreateInWindow(CDlgHotKeyOrderMonitor::kTemplateId, host));
    EXPECT_FALSE(dialog->GetMoneyBar());
    EXPECT_FALSE(dialog->GetCaption());
    dialog->MoveWindow(0, 0, 500, 200, true);
    // The height of 200 puts the content's bottom at 199, so the log ends at 166, the same as with
    // the strip windows present.
    EXPECT_EQ(WindowRect(dialog->GetLog().m_hWnd).bottom, 199 - 23 - 10);
    dialog.reset();
    // The host goes last: destroying a parent window destroys its child windows too, and the
    // dialog should end by its own path.
    Port::DestroyWindow(host);
}

TEST(DlgHotKeyOrderMonitor, EmbedsMoneyBarAndCaptionAndReleasesThemOnRequest) {
    UiTestPlatform platform;
    Monitor monitor(platform, 640, 300, 0);
    CDlgHotKeyOrderMonitor& dialog = monitor.Dialog();
    for (const wchar_t* type : {L"MoneyBar", L"TradePanelCaption"}) {
        Handle<RecordingContentWindow> embedded = platform.windows->Made(type);
        ASSERT_TRUE(embedded);
        EXPECT_EQ(embedded->parent, dialog.m_hWnd);
        EXPECT_TRUE(embedded->IsShown());
    }
    EXPECT_TRUE(dialog.GetMoneyBar() == platform.windows->Made(L"MoneyBar"));
    EXPECT_TRUE(dialog.GetCaption() == platform.windows->Made(L"TradePanelCaption"));

    // Close gives up the embedded windows but leaves the dialog and its window alive, so the
    // reference taken above stays valid for the checks below.
    monitor.window->Close(0);
    EXPECT_FALSE(dialog.GetMoneyBar());
    EXPECT_FALSE(dialog.GetCaption());
    // A reference still held by the dialog would make this 3.
    EXPECT_EQ(platform.windows->Made(L"MoneyBar")->GetRef(), 2) << "the service's list and this handle";
    dialog.MoveWindow(0, 0, 700, 320, true);  // lays out without them
    EXPECT_EQ(WindowRect(dialog.GetLog().m_hWnd).right, 699);
}

TEST(DlgHotKeyOrderMonitor, SkinsTheButtonAndSetsTheThemeFontOnTheLog) {
    UiTestPlatform platform;
    Handle<Kernel::testing::FakeTheme> theme(new Kernel::testing::FakeTheme);
    theme->fonts[L"通用文字字体"] = {{L"大小", L"-12"}, {L"字体", L"宋体"}};
    // The theme has to be registered before the monitor is made, because the dialog picks its font
    // while it starts.
    platform.scope.platform.registry->SetService(Interface::kThemeSvcId,
                                                 Handle<Interface::ServiceInterfaceI>(theme.get()));
    Monitor monitor(platform, 640, 300, 0);
    CDlgHotKeyOrderMonitor& dialog = monitor.Dialog();

    Port::ButtonInfo button;
    ASSERT_TRUE(Port::GetButtonInfo(dialog.GetAbortButton().m_hWnd, &button));
    EXPECT_TRUE(button.skinned);
    EXPECT_EQ(button.skinGroup, L"系统公共");
    EXPECT_EQ(button.skinName, L"直角按钮");
    EXPECT_EQ(button.skinMode, 1);

    Port::RichEditInfo log;
    ASSERT_TRUE(Port::GetRichEditInfo(dialog.GetLog().m_hWnd, &log));
    ASSERT_TRUE(log.hasFont);
    // Negative font heights give the character height, so adding 3 to -12 yields -9, a smaller
    // font than the theme's, before scaling to the screen.
    EXPECT_EQ(log.font.lfHeight, Utility::ScaleY(-12 + 3));
    platform.scope.platform.registry->RemoveService(Interface::kThemeSvcId);
}

}  // namespace
}  // namespace Olvex::Ui::testing
