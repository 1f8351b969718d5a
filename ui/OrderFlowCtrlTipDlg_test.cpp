// The flow-control prompt on a virtual message clock: the poll that ends it by itself, the button and the
// platform's cancel message that end it with IDCANCEL, Esc that does not, and its layout.
#include "ui/OrderFlowCtrlTipDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/testing/FakeServices.h"
#include "host/testing/FakeServices.h"
#include "port/Controls.h"
#include "port/Gdi.h"
#include "port/Screen.h"
#include "port/Window.h"
#include "ui/testing/FakeFrame.h"

namespace Olvex::Ui {
namespace {

using Json::testing::J;
using Utility::Handle;
using Utility::ScaleX;
using Utility::ScaleY;

// Time stands still until a test moves it, so the 500 ms timer fires when the test decides and no
// real waiting is needed. Atomic, because it may be read while another thread runs.
class VirtualClock final : public Port::MessageClock {
public:
    std::uint64_t NowMs() const override { return now_.load(); }
    // The new time is stored before the notification, so a message loop that wakes up because of
    // it already sees the later time.
    void Advance(std::uint64_t ms) {
        now_ += ms;
        Port::NotifyMessageClockChanged();
    }

private:
    // An arbitrary start; the tests work with differences from it.
    std::atomic<std::uint64_t> now_{1'000'000};
};

// The prompt with a test script at each poll: the script runs as the poll's timer message comes up,
// before the dialog handles it, and says whether the clock moves on to the next poll.
class ScriptedDlg : public COrderFlowCtrlTipDlg {
public:
    using COrderFlowCtrlTipDlg::COrderFlowCtrlTipDlg;

    // Runs for poll 1, 2, ...; true: the clock moves on to the next poll's time.
    std::function<bool(ScriptedDlg&, int poll)> onPoll;
    // Must be set before DoModal, because OnInitDialog uses it without a check. The same holds for
    // `onPoll` before the first poll.
    std::shared_ptr<VirtualClock> clock;
    int polls = 0;

    // The clock moves after the base has started its timer. The period then counts from that
    // start, and poll 1 is due as soon as the message loop runs.
    BOOL OnInitDialog() override {
        const BOOL result = COrderFlowCtrlTipDlg::OnInitDialog();
        clock->Advance(kPollPeriodMs);
        return result;
    }
    // Matches window and timer id, so timers of other windows don't count as polls. The script
    // runs before the message is dispatched, so an engine answer set in it already applies to this
    // very poll.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_TIMER && msg->hwnd == m_hWnd && msg->wParam == kPollTimerId) {
            ++polls;
            if (onPoll(*this, polls))
                clock->Advance(kPollPeriodMs);
        }
        return COrderFlowCtrlTipDlg::PreTranslateMessage(msg);
    }
};

class FlowPromptTest : public ::testing::Test {
protected:
    // The clock has to be in place before a prompt starts its timer. By default the engine reports
    // flow control, so a test that changes nothing never sees the poll end the prompt.
    FlowPromptTest() {
        Port::SetMessageClock(clock);
        platform.scope.platform.registry->SetService(Interface::kQXTEngineServiceId,
                                                     Handle<Interface::ServiceInterfaceI>(engine.get()));
        engine->SetAnswer(L"IsInOrderFlowControl", true);
    }
    // This body runs before the members are destroyed, so the engine leaves the registry and the
    // clock is uninstalled while all of them still exist.
    ~FlowPromptTest() override {
        platform.scope.platform.registry->RemoveService(Interface::kQXTEngineServiceId);
        Port::SetMessageClock(nullptr);
    }

    // Keeps the order in which the calls were made, so index 0 is the earliest.
    std::vector<Host::testing::FakeCall> CallsOf(const std::wstring& name) const {
        std::vector<Host::testing::FakeCall> found;
        for (const Host::testing::FakeCall& call : engine->Calls()) {
            if (call.name == name)
                found.push_back(call);
        }
        return found;
    }

    const Json::Value account = J(LR"({"EAccountID": "88001234", "Name": "A"})");
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    testing::UiTestPlatform platform;
    Handle<Host::testing::FakeEngine> engine = Host::testing::FakeEngine::Make();
};

// The polls see 500, 1000 and 1500 ms since opening. The first two are below 1200 and keep the
// prompt open; the third ends it.
TEST_F(FlowPromptTest, EndsWithOkOnThePollAfterTheFlowControlEndsAndLogsTheEndOnce) {
    const std::uint64_t opened = clock->NowMs();
    ScriptedDlg dlg(account, nullptr);
    dlg.clock = clock;
    dlg.onPoll = [&](ScriptedDlg&, int) {
        // Held back for the first 1.2 s.
        engine->SetAnswer(L"IsInOrderFlowControl", clock->NowMs() - opened < 1200);
        // True at the ending poll as well: the clock then stands at 2.0 s with one more period
        // gone by, which is what puts the single log entry to the test.
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.polls, 3) << "polls at 0.5, 1.0 and 1.5 s";
    const auto tests = CallsOf(L"IsInOrderFlowControl");
    ASSERT_EQ(tests.size(), 3u);
    for (const auto& call : tests)
        EXPECT_EQ(call.args[0u], account);
    const auto logs = CallsOf(L"WriteAccountLog");
    ASSERT_EQ(logs.size(), 1u);
    // The account must be logged exactly as it was handed to the constructor, between the code and
    // the text.
    EXPECT_EQ(logs[0].args, J(LR"([14, {"EAccountID": "88001234", "Name": "A"}, "流控已结束", "", ""])"));
    EXPECT_EQ(platform.scope.platform.normal->SubscriberCount(), 0) << "unsubscribed when destroyed";
}

// Flow control stays on throughout, so the poll can't be what ends this prompt.
TEST_F(FlowPromptTest, EscKeepsItOpenAndTheButtonEndsItWithCancel) {
    ScriptedDlg dlg(account, nullptr);
    dlg.clock = clock;
    bool openAfterEsc = false;
    dlg.onPoll = [&](ScriptedDlg& self, int poll) {
        if (poll == 1) {
            // Three ways for Esc to arrive: at the dialog, at its button as the child window, and
            // as a system key.
            self.PostMessage(WM_KEYDOWN, VK_ESCAPE);
            self.GetCancelButton().PostMessage(WM_KEYDOWN, VK_ESCAPE);
            self.PostMessage(WM_SYSKEYDOWN, VK_ESCAPE);
        } else if (poll == 2) {
            // Read one poll later, so that the keys posted at poll 1 have had their turn in the
            // loop. An end result of -1 means that nothing has ended the dialog yet.
            openAfterEsc = self.IsWindowVisible() && self.GetEndResult() == -1;
            self.GetCancelButton().PostMessage(BM_CLICK);
        }
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(dlg.polls, 2);
    EXPECT_TRUE(CallsOf(L"WriteAccountLog").empty()) << "the dialog logs only the end of flow control";
}

// Delivers from a second thread while the dialog's thread runs its modal loop, the situation in
// which OnOlvexNotify has to post and not end the dialog itself.
TEST_F(FlowPromptTest, TheCancelMessageFromAnotherThreadEndsItWithCancel) {
    ScriptedDlg dlg(account, nullptr);
    dlg.clock = clock;
    std::thread centre;
    // Starts at -1, which no delivery returns, so a thread that never got that far can't pass for
    // one that reached nobody.
    std::atomic<int> reached{-1};
    dlg.onPoll = [&](ScriptedDlg&, int poll) {
        if (poll == 1) {
            centre = std::thread([&] {
                auto& normal = *platform.scope.platform.normal;
                normal.Deliver(58007014, Json::Value(), Json::Value());  // not ours: ignored
                reached = normal.Deliver(Interface::MSG_FLOW_CONTROL_CANCEL, J(L"{}"), Json::Value());
            });
        }
        // The clock stands still: only the message can end it.
        return false;
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The prompt can close before Deliver has returned on the other thread, so `reached` is final
    // only after the join. The thread also has to be joined before its object is destroyed.
    centre.join();
    EXPECT_EQ(reached.load(), 1);
    EXPECT_EQ(dlg.polls, 1);
    EXPECT_TRUE(CallsOf(L"WriteAccountLog").empty());
    EXPECT_EQ(platform.scope.platform.normal->Deliver(Interface::MSG_FLOW_CONTROL_CANCEL, Json::Value(),
                                                      Json::Value()),
              0)
        << "a closed prompt is no longer subscribed";
}

// Two prompts for different accounts are open at once, and a single delivery has to end both,
// since the message isn't tied to an account.
TEST_F(FlowPromptTest, TheCancelMessageEndsEveryOpenPrompt) {
    ScriptedDlg outer(account, nullptr);
    outer.clock = clock;
    ScriptedDlg inner(J(LR"({"EAccountID": "88005678"})"), nullptr);
    inner.clock = clock;
    std::thread centre;
    std::atomic<int> reached{-1};
    // 0 is neither IDOK nor IDCANCEL, so an inner prompt that never ran would fail the check
    // below.
    INT_PTR innerResult = 0;
    inner.onPoll = [&](ScriptedDlg&, int poll) {
        if (poll == 1) {
            centre = std::thread([&] {
                reached = platform.scope.platform.normal->Deliver(Interface::MSG_FLOW_CONTROL_CANCEL,
                                                                  Json::Value(), Json::Value());
            });
        }
        return false;
    };
    // A second prompt opens over the first, as a second trading window's request would.
    outer.onPoll = [&](ScriptedDlg&, int poll) {
        // Opening the inner prompt moves the shared clock by 500 ms, which can make the outer
        // timer due again. The test for poll 1 keeps that from opening the inner prompt a second
        // time.
        if (poll == 1) {
            // Runs a modal loop inside the outer one. The message posted to the outer window may
            // be handled in either loop; the outer DoModal must return IDCANCEL in both cases.
            innerResult = inner.DoModal();
            centre.join();
        }
        return false;
    };
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(reached.load(), 2);
    EXPECT_TRUE(CallsOf(L"WriteAccountLog").empty());
}

TEST_F(FlowPromptTest, WithoutTheEngineThePollNeverEndsIt) {
    // The fixture's destructor removes the same service again, so removing one that isn't there
    // has to be allowed.
    platform.scope.platform.registry->RemoveService(Interface::kQXTEngineServiceId);
    ScriptedDlg dlg(account, nullptr);
    dlg.clock = clock;
    // Polls 1 to 3 pass without an engine and must leave the prompt open; the click at poll 4 is
    // there to end the test.
    dlg.onPoll = [&](ScriptedDlg& self, int poll) {
        if (poll == 4)
            self.GetCancelButton().PostMessage(BM_CLICK);
        return true;
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.polls, 4);
}

// Each expected size follows the layout's own sum. At 144 DPI the font is 18 high, so the text is
// 29 * 18 = 522 wide and 66 + 2 * (18 + 12) + 12 = 138 high, to which 165 and 75 are added. With a
// font of 4 the text is just 29 * 4 = 116 wide, so the least width of 180 applies.
TEST_F(FlowPromptTest, LaysItselfOutFromTheMeasuredTipText) {
    struct Case {
        const char* label;
        int dpi;
        const wchar_t* themeSize;  // null: no theme service
        RECT dialog;               // left, top, right, bottom in screen coordinates
        // Relative to the dialog's top left corner, unlike the dialog's own rectangle.
        RECT button;
        // From the caption dialog's content origin (the control library's choice).
        int textLeft, textTop, secondTop;
        LONG fontHeight;
    };
    // 29 wide characters on the first line, 28 on the second.
    const std::vector<Case> cases = {
        {.label = "96 DPI, system font (16)",
         .dpi = 96,
         .themeSize = nullptr,
         .dialog = {0, 0, 464 + 110, 100 + 50},
         .button = {287 - 62, 100, 287 - 62 + 124, 100 + 26},
         .textLeft = 60,
         .textTop = 20,
         .secondTop = 20 + 16 + 8,
         .fontHeight = 0},
        {.label = "144 DPI, theme font 12 scaled to 18",
         .dpi = 144,
         .themeSize = L"12",
         .dialog = {0, 0, 522 + 165, 138 + 75},
         .button = {343 - 93, 138, 343 - 93 + 186, 138 + 39},
         .textLeft = 90,
         .textTop = 30,
         .secondTop = 30 + 18 + 12,
         .fontHeight = 18},
        {.label = "96 DPI, a small theme font keeps the least width",
         .dpi = 96,
         .themeSize = L"4",
         .dialog = {0, 0, 180 + 110, 44 + 12 + 12 + 8 + 50},
         .button = {145 - 62, 76, 145 - 62 + 124, 76 + 26},
         .textLeft = 60,
         .textTop = 20,
         .secondTop = 20 + 4 + 8,
         .fontHeight = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both calls come before the dialog is constructed, because the constructor registers the
        // template for the scale in force at that moment.
        Port::SetScreenDpi(c.dpi, c.dpi);
        Utility::InitDpiScale();
        Handle<Kernel::testing::FakeTheme> theme(new Kernel::testing::FakeTheme);
        // Without a size the theme isn't registered at all, which is the case that leaves the font
        // height at 0.
        if (c.themeSize) {
            theme->fonts[L"通用文字字体"] = Utility::OptionMap{{L"大小", c.themeSize}};
            platform.scope.platform.registry->SetService(Interface::kThemeSvcId,
                                                         Handle<Interface::ServiceInterfaceI>(theme.get()));
        }
        // Created without a modal loop, so no poll is handled and the layout can be examined at
        // rest.
        COrderFlowCtrlTipDlg dlg(account, nullptr);
        ASSERT_TRUE(dlg.Create());
        RECT place{};
        dlg.GetWindowRect(&place);
        // The expected left and top are 0, so right and bottom can stand for width and height.
        EXPECT_EQ(place.right - place.left, c.dialog.right);
        EXPECT_EQ(place.bottom - place.top, c.dialog.bottom);
        RECT button{};
        dlg.GetCancelButton().GetWindowRect(&button);
        EXPECT_EQ(button.left - place.left, c.button.left);
        EXPECT_EQ(button.top - place.top, c.button.top);
        EXPECT_EQ(button.right - button.left, c.button.right - c.button.left);
        EXPECT_EQ(button.bottom - button.top, c.button.bottom - c.button.top);
        EXPECT_TRUE(dlg.GetCancelButton().IsSelected());

        // Sent, so the painting is finished and recorded by the time the drawing is read on the
        // next line.
        dlg.SendMessage(WM_PAINT);
        const std::vector<Port::DrawnText> drawn = Port::GetWindowDrawing(dlg.m_hWnd);
        ASSERT_EQ(drawn.size(), 3u) << "the caption and two lines";
        EXPECT_EQ(drawn[0].text, L"提示");
        EXPECT_EQ(drawn[1].text, L"您当前处于报撤单频率受限状态，暂时无法立即执行报撤单操作。");
        EXPECT_EQ(drawn[2].text, L"流控解除后，系统将自动按您设置的参数执行本次报撤单指令。");
        EXPECT_EQ(drawn[1].rect.left - dlg.GetContentLeft(), c.textLeft);
        EXPECT_EQ(drawn[1].rect.top - dlg.GetContentTop(), c.textTop);
        EXPECT_EQ(drawn[2].rect.top - dlg.GetContentTop(), c.secondTop);
        EXPECT_EQ(drawn[1].font.lfHeight, c.fontHeight);
        EXPECT_EQ(drawn[1].format, DT_EDITCONTROL | DT_NOPREFIX | DT_VCENTER);
        EXPECT_EQ(drawn[1].colour, COLORREF{0});
        dlg.DestroyWindow();
        // Done in every pass, so that a theme from one case can't reach the next one.
        platform.scope.platform.registry->RemoveService(Interface::kThemeSvcId);
    }
    // Screen DPI and scale are shared by the whole process, so they are put back to 96 for the
    // tests that follow.
    Port::SetScreenDpi(96, 96);
    Utility::InitDpiScale();
}

// Create and DestroyWindow are enough to check the subscription: one subscriber while the window
// exists and none after it, with no modal loop involved.
TEST_F(FlowPromptTest, OpensWithItsTitleIconSkinAndTheCaptionCloseButtonHidden) {
    COrderFlowCtrlTipDlg dlg(account, nullptr);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetWindowText(), L"提示");
    EXPECT_EQ(Port::GetSystemIconId(dlg.GetIcon().GetIcon()), Port::IDI_INFORMATION);
    EXPECT_FALSE(dlg.GetCloseButton().IsWindowVisible());
    EXPECT_EQ(dlg.GetCancelButton().GetWindowText(), L"取消本次报撤单");
    EXPECT_EQ(dlg.GetCancelButton().GetSkinGroup(), L"系统公共");
    EXPECT_EQ(dlg.GetCancelButton().GetSkinName(), L"直角按钮");
    EXPECT_EQ(dlg.GetCancelButton().GetSkinMode(), 1);
    // 29 characters, the line break and 28 more: 29 + 1 + 28 = 58.
    EXPECT_EQ(dlg.GetTipText().size(), 58u);
    EXPECT_EQ(platform.scope.platform.normal->SubscriberCount(), 1);
    dlg.DestroyWindow();
    EXPECT_EQ(platform.scope.platform.normal->SubscriberCount(), 0);
}

}  // namespace
}  // namespace Olvex::Ui
