// The host's scripted user in front of modal dialogs: pressing a button by id or by text, the dialogs it
// has to close (no action, an action for another dialog, a missing or disabled button, a wait nobody can
// serve), and a wait whose time runs out.
#include "host/ui/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "port/Controls.h"
#include "port/Thread.h"
#include "port/WinUser.h"
#include "port/Window.h"
#include "port/Wnd.h"

namespace Olvex::Host {
namespace {

// The controls cover what the cases need: two buttons that end the dialog, one that does not, and
// a static whose id must not pass for a button's.
Port::DialogTemplate Template(bool cancelEnabled) {
    Port::DialogTemplate dialog;
    dialog.title = L"提示";
    dialog.rect = {0, 0, 200, 80};
    Port::DialogControl ok;
    ok.id = IDOK;
    ok.className = Port::kButtonClass;
    ok.text = L"确定";
    ok.rect = {10, 40, 70, 60};
    Port::DialogControl cancel;
    cancel.id = IDCANCEL;
    cancel.className = Port::kButtonClass;
    cancel.text = L"取消";
    cancel.rect = {90, 40, 150, 60};
    // Disabled through its style, so TakesInput refuses the button although FindButton still finds
    // it.
    if (!cancelEnabled)
        cancel.style |= WS_DISABLED;
    Port::DialogControl label;
    label.id = 7;
    label.className = Port::kStaticClass;
    label.text = L"说明";
    Port::DialogControl apply;  // a button that does not end the dialog
    apply.id = 8;
    apply.className = Port::kButtonClass;
    apply.text = L"应用";
    apply.rect = {160, 40, 190, 60};
    dialog.controls = {ok, cancel, label, apply};
    return dialog;
}

// Runs one modal dialog on this thread with the scripted user watching, and keeps what it reported.
struct WatchedDialog {
    // Declared before the observer whose callback fills it, so it is destroyed after it. The
    // callback holds `this`, so a WatchedDialog must stay where it was made.
    std::vector<Json::Value> lines;
    std::shared_ptr<ScriptedDialogs> dialogs =
        std::make_shared<ScriptedDialogs>([this](const Json::Value& line) { lines.push_back(line); });

    // The destructor takes the observer out again before the members go, so no later dialog
    // reports into a destroyed object.
    WatchedDialog() { Port::SetModalDialogObserver(dialogs); }
    ~WatchedDialog() { Port::SetModalDialogObserver(nullptr); }

    // DoModal returns only when the dialog has ended, so actions must be queued before this call,
    // and anything done while the dialog is up needs another thread.
    INT_PTR Show(bool cancelEnabled = true) {
        Port::CDialog dialog(Template(cancelEnabled));
        return dialog.DoModal();
    }
};

// An id of 0 selects by text. The template id stays 0, so only the title can restrict which dialog
// the action fits.
DialogAction Press(int id, const std::wstring& text = L"", const std::wstring& title = L"") {
    DialogAction action;
    action.kind = DialogAction::Kind::kPress;
    action.buttonId = id;
    action.buttonText = text;
    action.title = title;
    return action;
}

TEST(HostScriptedDialogs, EachDialogTakesTheOldestActionOrIsClosedAsAProblem) {
    const struct {
        const char* name;
        std::vector<DialogAction> queued;
        bool cancelEnabled;
        INT_PTR result;
        const wchar_t* problem;  // empty: none
    } cases[] = {
        {.name = "the cancel button by id",
         .queued = {Press(IDCANCEL)},
         .cancelEnabled = true,
         .result = IDCANCEL,
         .problem = L""},
        {.name = "a button by its text, for this title",
         .queued = {Press(0, L"确定", L"提示")},
         .cancelEnabled = true,
         .result = IDOK,
         .problem = L""},
        {.name = "no queued action",
         .queued = {},
         .cancelEnabled = true,
         .result = IDCANCEL,
         .problem = L"the dialog \"提示\" came up with no queued action"},
        {.name = "an action for another dialog",
         .queued = {Press(IDOK, L"", L"确认")},
         .cancelEnabled = true,
         .result = IDCANCEL,
         .problem = L"the dialog \"提示\" came up, but the next queued action was an action for the dialog "
                    L"\"确认\""},
        {.name = "no button of that id (a static is no button)",
         .queued = {Press(7)},
         .cancelEnabled = true,
         .result = IDCANCEL,
         .problem = L"the dialog \"提示\" has no button of id 7"},
        {.name = "no button of that text",
         .queued = {Press(0, L"关闭")},
         .cancelEnabled = true,
         .result = IDCANCEL,
         .problem = L"the dialog \"提示\" has no button \"关闭\""},
        {.name = "a disabled button",
         .queued = {Press(IDCANCEL)},
         .cancelEnabled = false,
         .result = IDCANCEL,
         .problem = L"the dialog \"提示\": its button of id 2 is disabled"},
    };
    // Each case gets a fresh scripted user, so an action or problem left by one case cannot reach
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedDialog run;
        for (const DialogAction& action : c.queued)
            run.dialogs->Queue(action);
        // The problem cases give IDCANCEL through EndDialog and not through a click, which is why
        // the case with the disabled cancel button has that result too.
        EXPECT_EQ(run.Show(c.cancelEnabled), c.result);
        const std::vector<std::wstring> problems = run.dialogs->TakeProblems();
        if (std::wstring(c.problem).empty()) {
            EXPECT_TRUE(problems.empty());
        } else {
            // The assertion guards the index below; when it fails it leaves the whole test, and
            // the remaining cases do not run.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0], c.problem);
        }
        // Two lines at least, so that front and back are different reports: the coming up and the
        // ending.
        ASSERT_GE(run.lines.size(), 2u);
        EXPECT_EQ(run.lines.front()[L"event"], Json::Value(L"up"));
        EXPECT_EQ(run.lines.front()[L"title"], Json::Value(L"提示"));
        EXPECT_EQ(run.lines.back()[L"event"], Json::Value(L"ended"));
        EXPECT_EQ(run.lines.back()[L"result"], Json::Value(ScriptedDialogs::ResultName(c.result)));
    }
}

TEST(HostScriptedDialogs, AWaitNeedsTheClockThread) {
    // SetClockThread is left out on purpose: the dialog's thread is then not the clock's, and the
    // wait is refused.
    WatchedDialog run;
    DialogAction wait;
    wait.kind = DialogAction::Kind::kWait;
    wait.waitMs = 1000;
    run.dialogs->Queue(wait);
    EXPECT_EQ(run.Show(), IDCANCEL);
    const std::vector<std::wstring> problems = run.dialogs->TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(L"is to wait for the clock"), std::wstring::npos);
    // The refused dialog was never entered as up, so its 1000 ms do not show here.
    EXPECT_EQ(run.dialogs->WaitLeftMs(), 0);
}

// The controlling thread lets the waiting time pass; the dialog, which never closes by itself, is then
// closed as a user closes it.
TEST(HostScriptedDialogs, ADialogStillUpWhenItsWaitingTimeIsUsedUpIsClosed) {
    WatchedDialog run;
    // DoModal runs on this thread, so this is the one the wait is checked against; the thread
    // started below plays the controlling thread.
    run.dialogs->SetClockThread(Port::GetCurrentThreadId());
    DialogAction wait;
    wait.kind = DialogAction::Kind::kWait;
    wait.waitMs = 250;
    run.dialogs->Queue(wait);
    std::vector<std::int64_t> seen;
    std::thread clock([&] {
        // The answer is 0 before the dialog is up as well as after its time is used up, so the
        // first loop waits for the start and the second runs until the end.
        while (run.dialogs->WaitLeftMs() == 0)
            std::this_thread::yield();
        while (const std::int64_t left = run.dialogs->WaitLeftMs()) {
            seen.push_back(left);
            // The third step overshoots the 50 ms that are left, which uses up the wait and makes
            // TimePassed post WM_CLOSE.
            run.dialogs->TimePassed(100);
        }
    });
    EXPECT_EQ(run.Show(), IDCANCEL);
    // Joined before `seen` is read, since the other thread writes it without a lock.
    clock.join();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{250, 150, 50}));
    const std::vector<std::wstring> problems = run.dialogs->TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    // 300 and not 250: the steps are counted whole.
    EXPECT_EQ(problems[0], L"the dialog \"提示\" was still up after 300 ms of waiting");
    EXPECT_EQ(JsonToFastString(run.lines.front()[L"action"]), L"{\"wait\":250}");
}

// A press that does not close the dialog would hold the scenario for ever: the controlling thread finds it
// stuck, closes it as a user does, and it counts as a problem.
TEST(HostScriptedDialogs, ADialogThatItsActionDoesNotCloseIsFoundStuckAndClosed) {
    WatchedDialog run;
    // Button 8 is found and enabled, so the press is no problem in itself; the dialog just stays
    // up after it.
    run.dialogs->Queue(Press(8));
    std::vector<ScriptedDialogs::Stuck> seen;
    std::thread controller([&] {
        for (;;) {
            HWND stuck = nullptr;
            // With a patience of 0 the first call that finds the dialog up answers kClose; before
            // that the answer is kNone and the loop polls again. Whether the posted click has been
            // handled by then does not matter, as it ends nothing.
            const ScriptedDialogs::Stuck what = run.dialogs->CheckStuck(std::chrono::milliseconds(0), stuck);
            if (what == ScriptedDialogs::Stuck::kNone)
                continue;
            seen.push_back(what);
            // CheckStuck only names the window; unlike with TimePassed, closing it is up to the
            // caller. One step is enough here, so kEnd is never reached.
            Port::PostMessageW(stuck, WM_CLOSE, 0, 0);
            return;
        }
    });
    EXPECT_EQ(run.Show(), IDCANCEL);
    controller.join();
    EXPECT_EQ(seen, std::vector<ScriptedDialogs::Stuck>{ScriptedDialogs::Stuck::kClose});
    const std::vector<std::wstring> problems = run.dialogs->TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    // The 0 ms is the patience that was passed in, not the measured time.
    EXPECT_EQ(problems[0], L"the dialog \"提示\" was still up 0 ms after its action {\"press\":8}");
    // OnModalEnded has removed the entry, so even a patience of 0 finds nothing.
    HWND none = nullptr;
    EXPECT_EQ(run.dialogs->CheckStuck(std::chrono::milliseconds(0), none), ScriptedDialogs::Stuck::kNone)
        << "gone once it ended";
}

}  // namespace
}  // namespace Olvex::Host
