// The reference host's scripted user in front of modal dialogs.
#include "host/ui/ScriptedDialogs.h"

#include <algorithm>
#include <utility>

#include "host/ui/ScriptedMsgBoxes.h"
#include "port/Controls.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace Olvex::Host {

namespace {

// Template id 0 is left out of the text, so a dialog without an id reads `the dialog "X"` and one
// of id 12 reads `the dialog "X" (template 12)`. The tests compare this wording exactly.
std::wstring Describe(const std::wstring& title, UINT templateId) {
    std::wstring text = L"the dialog \"" + title + L"\"";
    if (templateId != 0)
        text += L" (template " + std::to_wstring(templateId) + L")";
    return text;
}

// The selectors that are set are joined: title "A" with template 5 gives `an action for the dialog
// "A" of template 5`, template 5 alone gives `an action for a dialog of template 5`.
std::wstring DescribeAction(const DialogAction& action) {
    std::wstring text = L"an action for ";
    if (action.title.empty() && action.templateId == 0)
        return text + L"any dialog";
    if (!action.title.empty())
        text += L"the dialog \"" + action.title + L"\"";
    else
        text += L"a dialog";
    if (action.templateId != 0)
        text += L" of template " + std::to_wstring(action.templateId);
    return text;
}

// A nonzero id wins over the text, the same precedence that FindButton uses, so a problem names
// what was really searched for.
std::wstring DescribeButton(const DialogAction& action) {
    return action.buttonId != 0 ? L"button of id " + std::to_wstring(action.buttonId)
                                : L"button \"" + action.buttonText + L"\"";
}

// The dialog's own button that the action names (a direct child of the Button class), or null.
HWND FindButton(HWND dialog, const DialogAction& action) {
    // Siblings are walked in window order, so of two buttons with the same text the earlier one is
    // taken. Buttons nested inside another child are not found.
    for (HWND child = Port::GetWindow(dialog, GW_CHILD); child; child = Port::GetWindow(child, GW_HWNDNEXT)) {
        if (Port::GetWindowClassW(child) != Port::kButtonClass)
            continue;
        // With id 0 and no text, only a button whose own text is empty matches.
        if (action.buttonId != 0 ? Port::GetDlgCtrlID(child) == action.buttonId
                                 : Port::GetWindowTextW(child) == action.buttonText)
            return child;
    }
    return nullptr;
}

// A click reaches a button only when it and the windows between it and its dialog take input (the dialog's
// owner is disabled while the dialog is modal, and does not count).
bool TakesInput(HWND button, HWND dialog) {
    // The dialog itself is checked before the walk stops there, so a disabled dialog refuses the
    // click too.
    for (HWND hwnd = button; hwnd; hwnd = Port::GetParent(hwnd)) {
        if (!Port::IsWindowEnabled(hwnd))
            return false;
        if (hwnd == dialog)
            break;
    }
    return true;
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(std::function<void(const Json::Value& line)> report)
    : report_(std::move(report)) {}

// Until this is called the clock thread is 0, and a wait action is refused as a problem.
void ScriptedDialogs::SetClockThread(Port::ThreadId thread) {
    Port::MutexLock lock(mutex_);
    clockThread_ = thread;
}

void ScriptedDialogs::Queue(DialogAction action) {
    Port::MutexLock lock(mutex_);
    actions_.push_back(std::move(action));
}

std::size_t ScriptedDialogs::QueuedCount() {
    Port::MutexLock lock(mutex_);
    return actions_.size();
}

// The swap empties the list under the lock, so a problem added meanwhile by a dialog's thread is
// returned either now or by the next call, never twice.
std::vector<std::wstring> ScriptedDialogs::TakeProblems() {
    Port::MutexLock lock(mutex_);
    std::vector<std::wstring> problems;
    problems.swap(problems_);
    return problems;
}

// Only the innermost dialog counts: while one that does not wait is up above a waiting one, the
// answer is 0.
std::int64_t ScriptedDialogs::WaitLeftMs() {
    Port::MutexLock lock(mutex_);
    return up_.empty() ? 0 : up_.back().leftMs;
}

void ScriptedDialogs::TimePassed(std::int64_t ms) {
    HWND expired = nullptr;
    {
        Port::MutexLock lock(mutex_);
        if (up_.empty() || up_.back().leftMs <= 0)
            return;
        Up& waiting = up_.back();
        // The time left stops at 0 while the time waited takes the whole step: 250 ms in steps of
        // 100 leaves 150, 50, 0 and reports 300 ms of waiting.
        waiting.leftMs -= std::min(ms, waiting.leftMs);
        waiting.waitedMs += ms;
        if (waiting.leftMs > 0)
            return;
        problems_.push_back(waiting.description + L" was still up after " +
                            std::to_wstring(waiting.waitedMs) + L" ms of waiting");
        // The WM_CLOSE below counts as the first step against the dialog. CheckStuck, which takes
        // over now that no time is left, therefore answers kEnd after its patience and does not
        // count the problem again.
        waiting.since = std::chrono::steady_clock::now();
        waiting.closings = 1;
        expired = waiting.dialog;
    }
    // Posted after the lock is released, through a copied handle, because the dialog's thread may
    // remove the entry as soon as the lock is free.
    Port::PostMessageW(expired, WM_CLOSE, 0, 0);
}

ScriptedDialogs::Stuck ScriptedDialogs::CheckStuck(std::chrono::milliseconds patience, HWND& dialog) {
    Port::MutexLock lock(mutex_);
    // A dialog with clock time left belongs to TimePassed and is not measured in real time.
    if (up_.empty() || up_.back().leftMs > 0)
        return Stuck::kNone;
    Up& up = up_.back();
    const auto now = std::chrono::steady_clock::now();
    if (now - up.since < patience)
        return Stuck::kNone;
    // Each answer restarts the measure: with a patience of 500 ms, kClose comes after 500 ms, kEnd
    // after another 500, and kEnd again every further 500 while the dialog stays up.
    up.since = now;
    dialog = up.dialog;
    if (up.closings++ == 0) {
        problems_.push_back(up.description + L" was still up " + std::to_wstring(patience.count()) +
                            L" ms after " + up.action);
        return Stuck::kClose;
    }
    return Stuck::kEnd;
}

void ScriptedDialogs::OnModalShown(Port::CDialog& dialog) {
    const HWND hwnd = dialog.GetSafeHwnd();
    const std::wstring title = Port::GetWindowTextW(hwnd);
    const UINT templateId = dialog.GetTemplateId();
    const std::wstring description = Describe(title, templateId);

    Json::Value line(Json::objectValue);
    line[L"event"] = L"up";
    line[L"title"] = title;
    line[L"template"] = Json::Value(static_cast<Json::UInt>(templateId));
    line[L"action"] = Json::Value();
    std::wstring problem;
    HWND press = nullptr;
    // Entered into up_ only when there is no problem, so WaitLeftMs and CheckStuck never see a
    // dialog that is ended at once.
    Up up{hwnd, description, L"it came up", 0, 0, std::chrono::steady_clock::now(), 0};
    {
        Port::MutexLock lock(mutex_);
        if (actions_.empty()) {
            problem = description + L" came up with no queued action";
        } else {
            // The action is used up even when it does not fit, so one unexpected dialog also costs
            // the action meant for the next.
            const DialogAction action = std::move(actions_.front());
            actions_.pop_front();
            Json::Value described(Json::objectValue);
            if (action.kind == DialogAction::Kind::kWait)
                described[L"wait"] = Json::Value(static_cast<Json::Int64>(action.waitMs));
            else if (action.buttonId != 0)
                described[L"press"] = action.buttonId;
            else
                described[L"press"] = action.buttonText;
            line[L"action"] = described;
            up.action = L"its action " + JsonToFastString(described);
            if ((action.templateId != 0 && action.templateId != templateId) ||
                (!action.title.empty() && action.title != title)) {
                problem = description + L" came up, but the next queued action was " + DescribeAction(action);
            } else if (action.kind == DialogAction::Kind::kWait) {
                // A waitMs of 0 leaves the dialog as one that does not wait, and CheckStuck then
                // watches it.
                if (Port::GetCurrentThreadId() != clockThread_)
                    problem = description + L" is to wait for the clock, but it runs on a thread that " +
                              L"nobody moves the clock for (give the call a window)";
                else
                    up.leftMs = action.waitMs;
            } else {
                press = FindButton(hwnd, action);
                if (!press)
                    problem = description + L" has no " + DescribeButton(action);
                else if (!TakesInput(press, hwnd))
                    problem = description + L": its " + DescribeButton(action) + L" is disabled";
            }
        }
        if (!problem.empty())
            problems_.push_back(problem);
        else
            up_.push_back(std::move(up));
    }
    if (!problem.empty())
        line[L"problem"] = problem;
    if (report_)
        report_(line);
    // A dialog the user cannot deal with is ended before its loop starts, as the window manager ends it
    // (whatever its own buttons allow); a click is posted, so that it happens inside the dialog's own
    // loop, as a user's would.
    if (!problem.empty())
        dialog.EndDialog(IDCANCEL);
    else if (press)
        Port::PostMessageW(press, BM_CLICK, 0, 0);
}

void ScriptedDialogs::OnModalEnded(Port::CDialog& dialog, INT_PTR result) {
    const HWND hwnd = dialog.GetSafeHwnd();
    {
        Port::MutexLock lock(mutex_);
        // Removed by handle and not from the back: dialogs on different threads may end in another
        // order than they came up, and a refused dialog has no entry here.
        std::erase_if(up_, [hwnd](const Up& up) { return up.dialog == hwnd; });
    }
    Json::Value line(Json::objectValue);
    line[L"event"] = L"ended";
    line[L"title"] = Port::GetWindowTextW(hwnd);
    line[L"template"] = Json::Value(static_cast<Json::UInt>(dialog.GetTemplateId()));
    line[L"result"] = ResultName(result);
    if (report_)
        report_(line);
}

// Results without a name become digits, so 3 gives "3".
std::wstring ScriptedDialogs::ResultName(INT_PTR result) {
    const std::wstring name = ScriptedMsgBoxes::ButtonName(static_cast<int>(result));
    return name.empty() ? std::to_wstring(result) : name;
}

}  // namespace Olvex::Host
