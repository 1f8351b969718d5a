// Dialogs: templates, message maps, the modal loop (which must keep every message of the thread flowing),
// the dialog manager's keys, EndDialog, and senders released when their window goes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "port/Event.h"
#include "port/Wnd.h"

namespace Olvex::Port {
namespace {

// Runs dialogs on the test's own thread and steers them from OnInitDialog, because DoModal does
// not return until the dialog has ended. TestDlg supplies that hook, records what its handlers
// receive and ends itself on kEnd with wParam as the result. The usual path is that onInit posts a
// message, the modal loop passes it through PreTranslateMessage and the message map, EndDialog
// stores a result and DoModal returns it. The thread tests at the end depend on a fixed order,
// kept by events and by sends that are answered only at a known point.
constexpr UINT kWork = WM_USER + 2;
constexpr UINT kPing = WM_USER + 3;
constexpr UINT kEnd = WM_USER + 4;
// Serves both as a button id and as the result its handler gives, so a DoModal result of 77 shows
// that this button was pressed.
constexpr int kOther = 77;

// The first button's id and default mark vary by test; the second is the cancel button throughout.
// The template leaves WS_VISIBLE out, so tests that check hiding must add it.
DialogTemplate TwoButtons(bool okIsDefault = true, int defaultId = IDOK) {
    DialogTemplate dialog;
    dialog.title = L"Dialog";
    dialog.rect = {0, 0, 300, 120};
    dialog.controls = {
        {.id = defaultId,
         .className = kButtonClass,
         .text = L"确定",
         .rect = {10, 80, 70, 100},
         .isDefault = okIsDefault},
        {.id = IDCANCEL, .className = kButtonClass, .text = L"取消", .rect = {80, 80, 140, 100}},
    };
    return dialog;
}

// A dialog whose OnInitDialog runs a step of the test, and which records what its handlers saw.
class TestDlg : public CDialog {
public:
    explicit TestDlg(DialogTemplate dialog, CWnd* parent = nullptr) : CDialog(std::move(dialog), parent) {}

    std::function<void(TestDlg&)> onInit;
    std::function<BOOL(MSG*)> preTranslate;  // null: the base's
    // Holds keys that reached the dialog as plain messages. It stays empty when the dialog manager
    // takes the key first.
    std::vector<UINT> keysSeen;
    std::vector<UINT_PTR> timers;
    std::vector<std::pair<int, int>> sizes;
    int destroys = 0;
    int otherClicks = 0;

    // The hook runs when the window and its controls exist but before the modal loop starts.
    // Messages it posts therefore wait in the queue until the loop runs.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    // A hook that returns FALSE without calling the base keeps the message from the dialog manager
    // and lets it be dispatched normally.
    BOOL PreTranslateMessage(MSG* msg) override {
        return preTranslate ? preTranslate(msg) : CDialog::PreTranslateMessage(msg);
    }

private:
    void OnTimer(UINT_PTR id) { timers.push_back(id); }
    void OnSize(UINT, int cx, int cy) { sizes.emplace_back(cx, cy); }
    void OnDestroy() { ++destroys; }
    void OnOther() {
        ++otherClicks;
        EndDialog(kOther);
    }
    LRESULT OnKey(WPARAM wParam, LPARAM) {
        keysSeen.push_back(static_cast<UINT>(wParam));
        return 0;
    }
    // Returns 1, so a sender on another thread can tell a handled message from one that was
    // released with 0.
    LRESULT OnEnd(WPARAM wParam, LPARAM) {
        EndDialog(static_cast<int>(wParam));
        return 1;
    }
    OLVEX_DECLARE_MESSAGE_MAP()
};

OLVEX_BEGIN_MESSAGE_MAP(TestDlg, CDialog)
Port::OnTimer<&TestDlg::OnTimer>(), Port::OnSize<&TestDlg::OnSize>(), Port::OnDestroy<&TestDlg::OnDestroy>(),
    Port::OnBnClicked<&TestDlg::OnOther>(kOther), Port::OnMessage<&TestDlg::OnKey>(WM_KEYDOWN),
    Port::OnMessage<&TestDlg::OnEnd>(kEnd),
    OLVEX_END_MESSAGE_MAP()

        TEST(Dialog, ModalLoopDispatchesOtherWindowsPostsAndCrossThreadSends) {
    // No atomic is needed here: the procedure runs on the thread that created the window, even for
    // a message sent from another thread.
    std::vector<UINT> otherSaw;
    std::thread sender;
    std::atomic<LRESULT> sendResult{-1};
    std::atomic<ThreadId> pingHandledOn{0};
    TestDlg dlg(TwoButtons());
    // This window is not part of the dialog. The modal loop must serve it all the same, or neither
    // kWork nor kPing would arrive and DoModal would not return.
    HWND other = CreateHeadlessWindow([&](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
        otherSaw.push_back(message);
        if (message == kWork) {
            // Another thread sends while this thread sits in the modal loop.
            sender = std::thread([&, self] { sendResult = SendMessageW(self, kPing, 0, 0); });
        }
        if (message == kPing) {
            pingHandledOn = GetCurrentThreadId();
            // The dialog is ended from another window's handler, during a sent message, so the
            // loop has to notice it without a message of its own.
            dlg.EndDialog(IDOK);
            return 42;
        }
        return 0;
    });
    // Posted before the loop starts, so that kWork, and with it the sending thread, begins inside
    // the loop.
    dlg.onInit = [&](TestDlg&) { PostMessageW(other, kWork, 0, 0); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The join makes sure that the sender has stored its result before it is read below.
    sender.join();
    EXPECT_EQ(otherSaw, (std::vector<UINT>{kWork, kPing}));
    EXPECT_EQ(sendResult.load(), 42);
    EXPECT_EQ(pingHandledOn.load(), GetCurrentThreadId());
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the modal dialog is destroyed when its loop ends";
    EXPECT_EQ(dlg.destroys, 1);
    DestroyWindow(other);
}

TEST(Dialog, ModalLoopRunsTimersAndDisablesTheParentMeanwhile) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(WindowSpec{.style = WS_VISIBLE}));
    bool ownerEnabledInside = true;
    TestDlg dlg(TwoButtons(), &owner);
    dlg.onInit = [&](TestDlg& self) {
        // Read inside OnInitDialog, which shows that the parent is already disabled before the
        // loop starts.
        ownerEnabledInside = owner.IsWindowEnabled();
        self.SetTimer(9, 10);
    };
    HWND hwnd = nullptr;
    std::vector<UINT_PTR>* timers = &dlg.timers;
    // The first timer message ends the dialog.
    dlg.preTranslate = [&](MSG* msg) -> BOOL {
        // The handle is kept because m_hWnd is null once DoModal has returned.
        hwnd = dlg.m_hWnd;
        // This runs before the timer message is dispatched, so the list is still empty at the
        // first tick. Returning FALSE lets OnTimer record 9, and kEnd, already posted, must end
        // the dialog with 5 before a second tick is recorded.
        if (msg->message == WM_TIMER && timers->empty())
            PostMessageW(dlg.m_hWnd, kEnd, 5, 0);
        return FALSE;
    };
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_EQ(dlg.timers, std::vector<UINT_PTR>{9});
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Dialog, EndDialogEndsAModalLoopButOnlyHidesAModelessDialog) {
    TestDlg modal(TwoButtons());
    // The message is only queued here; it is handled, and the dialog ended with 31, once the loop
    // is running.
    modal.onInit = [](TestDlg& self) { self.PostMessage(kEnd, 31, 0); };
    EXPECT_EQ(modal.DoModal(), 31);

    TestDlg early(TwoButtons());
    early.onInit = [](TestDlg& self) { self.EndDialog(12); };
    EXPECT_EQ(early.DoModal(), 12) << "ended inside OnInitDialog: no loop at all";

    DialogTemplate shown = TwoButtons();
    // The dialog has to start visible, or the check that EndDialog hides it would prove nothing.
    shown.style |= WS_VISIBLE;
    TestDlg modeless(shown);
    ASSERT_TRUE(modeless.Create());
    EXPECT_TRUE(modeless.IsWindowVisible());
    modeless.EndDialog(IDOK);
    EXPECT_FALSE(modeless.IsWindowVisible());
    EXPECT_TRUE(IsWindow(modeless.m_hWnd)) << "a modeless dialog stays until it is destroyed";
    // With no DoModal to return it, the result is kept in the dialog and read from there.
    EXPECT_EQ(modeless.GetEndResult(), IDOK);
    EXPECT_FALSE(modeless.Create()) << "its window exists";
    EXPECT_TRUE(modeless.DestroyWindow());
    EXPECT_EQ(modeless.m_hWnd, nullptr);
    EXPECT_EQ(modeless.destroys, 1);
}

TEST(Dialog, DialogManagerKeys) {
    struct Case {
        // Names the case in a failure message, since all rows run in one loop.
        const char* label;
        bool toControl;  // the key goes to the cancel button rather than to the dialog
        UINT message;
        WPARAM key;
        bool hasDefault;
        int defaultId;
        INT_PTR result;
    };
    // In the last row the first button has the id kOther and is not the default, so no button has
    // the id IDOK. The result IDOK must then come from the dialog manager itself and not from a
    // button press.
    const Case cases[] = {
        {.label = "Esc",
         .toControl = false,
         .message = WM_KEYDOWN,
         .key = VK_ESCAPE,
         .hasDefault = true,
         .defaultId = IDOK,
         .result = IDCANCEL},
        {.label = "Esc on a control",
         .toControl = true,
         .message = WM_KEYDOWN,
         .key = VK_ESCAPE,
         .hasDefault = true,
         .defaultId = IDOK,
         .result = IDCANCEL},
        {.label = "WM_CLOSE",
         .toControl = false,
         .message = WM_CLOSE,
         .key = 0,
         .hasDefault = true,
         .defaultId = IDOK,
         .result = IDCANCEL},
        {.label = "Enter",
         .toControl = false,
         .message = WM_KEYDOWN,
         .key = VK_RETURN,
         .hasDefault = true,
         .defaultId = IDOK,
         .result = IDOK},
        {.label = "Enter presses another default button",
         .toControl = true,
         .message = WM_KEYDOWN,
         .key = VK_RETURN,
         .hasDefault = true,
         .defaultId = kOther,
         .result = kOther},
        {.label = "Enter without a default button",
         .toControl = false,
         .message = WM_KEYDOWN,
         .key = VK_RETURN,
         .hasDefault = false,
         .defaultId = kOther,
         .result = IDOK},
    };
    for (const Case& c : cases) {
        // Each case gets its own dialog, so keys and clicks recorded in one cannot carry over into
        // the next.
        TestDlg dlg(TwoButtons(c.hasDefault, c.defaultId));
        HWND defaultButton = nullptr;
        dlg.onInit = [&](TestDlg& self) {
            defaultButton = GetDlgItem(self.m_hWnd, c.defaultId);
            // A key sent to a child control must reach the dialog manager just as one sent to the
            // dialog itself.
            HWND target = c.toControl ? GetDlgItem(self.m_hWnd, IDCANCEL) : self.m_hWnd;
            PostMessageW(target, c.message, c.key, 0);
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.label;
        EXPECT_TRUE(dlg.keysSeen.empty()) << c.label << ": the dialog manager took the key";
        // The count separates a real press of the default button, which goes through OnOther, from
        // a dialog that merely ended with the right number.
        EXPECT_EQ(dlg.otherClicks, c.result == kOther ? 1 : 0) << c.label;
    }
}

TEST(Dialog, ADisabledCancelButtonTakesNoEsc) {
    TestDlg dlg(TwoButtons());
    // Three messages are handled in the order posted. Had Esc or WM_CLOSE ended the dialog, the
    // result would be IDCANCEL; 8 shows that both passed without effect while the cancel button
    // was disabled.
    dlg.onInit = [](TestDlg& self) {
        EnableWindow(GetDlgItem(self.m_hWnd, IDCANCEL), false);
        self.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        self.PostMessage(WM_CLOSE, 0, 0);
        self.PostMessage(kEnd, 8, 0);
    };
    EXPECT_EQ(dlg.DoModal(), 8);
}

TEST(Dialog, ADialogThatReturnsFalseForEscKeepsItFromTheDialogManager) {
    TestDlg dlg(TwoButtons());
    dlg.preTranslate = [&](MSG* msg) -> BOOL {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
            return FALSE;
        // The qualified call goes straight to the base. Without the qualification it would reach
        // TestDlg's override, which calls this hook again without end.
        return dlg.CDialog::PreTranslateMessage(msg);
    };
    dlg.onInit = [](TestDlg& self) {
        self.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        // Queued behind the key, so the key has been dispatched and recorded by the time the
        // dialog ends with 4.
        self.PostMessage(kEnd, 4, 0);
    };
    EXPECT_EQ(dlg.DoModal(), 4);
    EXPECT_EQ(dlg.keysSeen, std::vector<UINT>{static_cast<UINT>(VK_ESCAPE)}) << "dispatched as a plain key";
}

TEST(Dialog, AThreadsPumpHandsAModelessDialogItsKeysThroughTheTreeWalk) {
    TestDlg dlg(TwoButtons());
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    // The key is posted to a button, but it is the dialog above it that must answer.
    PostMessageW(GetDlgItem(dlg.m_hWnd, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message taken by the walk must not be dispatched as well, or the dialog would also
        // record the key in keysSeen.
        if (!CWnd::WalkPreTranslateTree(&msg))
            DispatchMessageW(&msg);
    }
    EXPECT_EQ(dlg.GetEndResult(), IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "ended: hidden";
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    EXPECT_TRUE(dlg.keysSeen.empty());
    dlg.DestroyWindow();
}

TEST(Dialog, QuitEndsTheModalLoopAndIsPostedAgain) {
    TestDlg dlg(TwoButtons());
    dlg.onInit = [](TestDlg&) { PostQuitMessage(3); };
    // Ending through a quit message gives -1, which no button in the template uses as its id.
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    // The modal loop took WM_QUIT out of the queue, so it has to post it again with the same exit
    // code for an outer loop to end too. Removing it here keeps it from later tests on this
    // thread.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(Dialog, MessageMapsReachBoundControlsAndSizes) {
    // Overrides WindowProc to show that a bound wrapper sees its control's messages before the
    // control's own handling.
    class Bound : public CWnd {
    public:
        int clicksSeen = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            clicksSeen += message == BM_CLICK;
            // Passing the message on is essential: the click must still reach the control, which
            // then notifies the dialog.
            return CWnd::WindowProc(message, wParam, lParam);
        }
    };
    Bound button;
    TestDlg dlg(TwoButtons(true, kOther));
    dlg.onInit = [&](TestDlg& self) {
        // Binding makes this object the permanent wrapper for the handle, so FromHandlePermanent
        // and GetDlgItem both return its address. The cancel button is not bound, yet GetDlgItem
        // still gives an object usable for its text.
        EXPECT_TRUE(button.SubclassDlgItem(kOther, &self));
        EXPECT_EQ(CWnd::FromHandlePermanent(button.m_hWnd), &button);
        EXPECT_EQ(self.GetDlgItem(kOther), &button);
        EXPECT_EQ(self.GetDlgItem(IDCANCEL)->GetWindowText(), L"取消") << "a handle-only wrapper";
        EXPECT_EQ(self.GetDlgItem(999), nullptr);
        // Only this move is expected in sizes; the template's own 300 by 120 must not show up as
        // an OnSize call.
        self.MoveWindow(0, 0, 320, 140);
        // The click passes through Bound::WindowProc to the button, which sends WM_COMMAND to the
        // dialog. OnOther then ends it, so DoModal returns 77.
        button.PostMessage(BM_CLICK);
    };
    EXPECT_EQ(dlg.DoModal(), kOther);
    EXPECT_EQ(button.clicksSeen, 1);
    EXPECT_EQ(dlg.sizes, (std::vector<std::pair<int, int>>{{320, 140}}));
    EXPECT_EQ(button.m_hWnd, nullptr) << "unbound when its window went with the dialog";
}

TEST(Dialog, TemplatesByIdAndMissingTemplates) {
    // The registered template is used for three dialogs below, so creating one must not use it up.
    RegisterDialogTemplate(4711, TwoButtons());
    CDialog byId(4711);
    ASSERT_TRUE(byId.Create());
    EXPECT_NE(GetDlgItem(byId.m_hWnd, IDCANCEL), nullptr);
    EXPECT_FALSE(IsWindowVisible(byId.m_hWnd)) << "the template does not say WS_VISIBLE";
    EXPECT_EQ(GetWindowClassW(byId.m_hWnd), kDialogClass);
    byId.DestroyWindow();
    HWND panel = CreateHeadlessWindow(nullptr);
    CDialog over(4711);
    // The panel becomes the parent, so destroying the panel later destroys this dialog and clears
    // its m_hWnd.
    ASSERT_TRUE(over.CreateInWindow(4711, panel));
    EXPECT_EQ(GetParent(over.m_hWnd), panel);
    CDialog alone(4711);
    ASSERT_TRUE(alone.Create(4711, NULL));
    EXPECT_EQ(GetParent(alone.m_hWnd), nullptr);
    DestroyWindow(panel);
    EXPECT_EQ(over.m_hWnd, nullptr) << "destroyed with the panel";
    CDialog missing(4712);
    EXPECT_FALSE(missing.Create());
    // A template that was not registered gives -1 without a loop, the same value as a loop ended
    // by WM_QUIT.
    EXPECT_EQ(missing.DoModal(), -1);
}

// Records what it saw; when shown, it ends the dialog with `answer` (posted, as a click would come) and
// takes itself away, which must not reach the dialog that is up.
class RecordingObserver final : public ModalDialogObserver {
public:
    explicit RecordingObserver(int answer) : answer_(answer) {}
    void OnModalShown(CDialog& dialog) override {
        seen.push_back(L"shown " + std::to_wstring(dialog.GetTemplateId()) + L" " +
                       GetWindowTextW(dialog.m_hWnd) +
                       (IsWindowVisible(dialog.m_hWnd) ? L" visible" : L" hidden"));
        // The command carries the id and BN_CLICKED but no button handle. It is posted so that the
        // dialog ends from inside its loop and not during this call.
        PostMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer_), BN_CLICKED), 0);
        // Gives up the registered reference in the middle of the callback. DoModal must hold its
        // own, or this object could be gone before OnModalEnded is called on it.
        SetModalDialogObserver(nullptr);
    }
    // The recorded "alive" pins down the order: this call comes before the window is destroyed.
    void OnModalEnded(CDialog& dialog, INT_PTR result) override {
        seen.push_back(L"ended " + std::to_wstring(dialog.GetTemplateId()) + L" " + std::to_wstring(result) +
                       (IsWindow(dialog.m_hWnd) ? L" alive" : L" gone"));
    }
    std::vector<std::wstring> seen;

private:
    int answer_;
};

TEST(Dialog, TheModalObserverSeesTheDialogShownAndEndedAndIsKeptUntilItsLoopEnds) {
    RegisterDialogTemplate(4713, TwoButtons());
    auto observer = std::make_shared<RecordingObserver>(IDCANCEL);
    std::weak_ptr<RecordingObserver> watched = observer;
    SetModalDialogObserver(observer);
    {
        CDialog dialog(4713);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // The middle number is the template's id and the 2 in the second entry is IDCANCEL. The second
    // entry also proves that the observer was still called after it had been taken away.
    EXPECT_EQ(observer->seen,
              (std::vector<std::wstring>{L"shown 4713 Dialog visible", L"ended 4713 2 alive"}));
    // The test's own reference is the last one expected; if anything else still held the observer,
    // the weak pointer would not expire.
    observer.reset();
    EXPECT_TRUE(watched.expired()) << "taken away while its dialog was up, and let go once the loop ended";

    CDialog whole(TwoButtons());
    EXPECT_EQ(whole.GetTemplateId(), 0u) << "a template given whole has no id";
}

// The sender waits on a child window whose thread is busy; its parent is then destroyed before that thread
// looks at its queue. The sender comes back with 0 and the child's procedure never sees the message.
TEST(DialogThreads, ASenderBlockedOnADestroyedWindowIsReleasedWithZero) {
    // The starting value of result, -1, differs from both 0 for a released sender and 9 for a
    // handled message, so each outcome can be recognised.
    std::atomic<int> workSeen{0};
    std::atomic<HWND> child{nullptr};
    std::atomic<HWND> senderWindow{nullptr};
    std::atomic<LRESULT> result{-1};
    // Two threads wait for childReady, the sender and the test itself, so it must stay set after
    // the first of them has passed.
    Event childReady = Event::Create(true, false);
    Event senderReady = Event::Create(true, false);
    Event goNow = Event::Create(true, false);
    // The child belongs to this thread, so a message sent to it from elsewhere waits until this
    // thread looks at its queue.
    std::thread owner([&] {
        HWND parent = CreateHeadlessWindow(nullptr);
        child = CreateHeadlessWindow(
            [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                workSeen += message == kWork;
                return 9;
            },
            nullptr, WindowSpec{.style = WS_CHILD, .parent = parent});
        childReady.Set();
        // The thread is blocked here and handles no messages, so kWork stays queued until the
        // parent is destroyed.
        goNow.Wait(kInfinite);
        // Destroying the parent takes the child with it, and that must release the sender waiting
        // on the child.
        DestroyWindow(parent);
        MSG msg;
        // Emptying the queue afterwards gives a leftover kWork the chance to show up; workSeen
        // must still be 0.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    });
    std::thread sender([&] {
        // The sender has a window of its own so that the test can probe it: a reply of 1 to kPing
        // shows that the thread is waiting inside its send.
        senderWindow = CreateHeadlessWindow(
            [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == kPing ? 1 : 0; });
        senderReady.Set();
        childReady.Wait(kInfinite);
        result = SendMessageW(child, kWork, 0, 0);
    });
    // Both handles are stored before their events are set, so after these two waits senderWindow
    // and child can be used.
    senderReady.Wait(kInfinite);
    childReady.Wait(kInfinite);
    // Answered only while the sender waits inside its send, that is, once its message is queued.
    EXPECT_EQ(SendMessageW(senderWindow, kPing, 0, 0), 1);
    // The owner may go on only now that kWork is known to be queued; earlier, the child could be
    // gone before the send began and the blocked case would not be tested.
    goNow.Set();
    owner.join();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(workSeen.load(), 0);
    EXPECT_FALSE(IsWindow(child));
}

// A message-centre thread ends a modal dialog with a send, as a cancellation does: the send's handler
// runs inside the modal loop's wait, and the loop must notice the end without another message.
TEST(DialogThreads, ASendFromAnotherThreadEndsAModalLoop) {
    TestDlg dlg(TwoButtons());
    std::thread canceller;
    std::atomic<LRESULT> sent{-1};
    dlg.onInit = [&](TestDlg& self) {
        // The handle is copied on the dialog's thread, so the other thread does not read m_hWnd
        // while the dialog may be clearing it.
        HWND hwnd = self.m_hWnd;
        // The thread starts before the loop does, but its message is handled only when the
        // dialog's thread waits or looks at its queue.
        canceller = std::thread([&, hwnd] { sent = SendMessageW(hwnd, kEnd, IDCANCEL, 0); });
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    canceller.join();
    // The 1 is OnEnd's return value, so the sender received the handler's answer although the
    // dialog was destroyed soon after.
    EXPECT_EQ(sent.load(), 1);
}

}  // namespace
}  // namespace Olvex::Port
