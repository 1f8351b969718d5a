// The reference host's scripted user in front of modal dialogs: each dialog that comes up takes the
// oldest queued action (press one of its buttons, or wait while the platform's clock runs until the
// dialog closes by itself), and every dialog's coming up and ending is reported.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/json/Json.h"
#include "port/Mutex.h"
#include "port/Thread.h"
#include "port/Wnd.h"

namespace Olvex::Host {

// What to do with the next modal dialog.
struct DialogAction {
    enum class Kind { kPress, kWait };
    // Which dialog it is meant for: the template's resource id (0: any) and the window's title (empty:
    // any). A dialog that does not fit is a problem.
    UINT templateId = 0;
    std::wstring title;
    Kind kind = Kind::kPress;
    // kPress: the button of this control id, or (id 0) the first button with this text.
    int buttonId = 0;
    std::wstring buttonText;
    // kWait: the most time of the platform's clock that may pass while the dialog is up.
    std::int64_t waitMs = 0;
};

// The dialogs' own threads call the observer; the controlling thread queues actions and, for a dialog
// that waits, lets the clock run (WaitLeftMs, TimePassed). A dialog that finds no queued action, an action
// meant for another dialog, or no fitting enabled button is ended with IDCANCEL before its loop starts and
// counts as a problem; so does a dialog that is to wait on a thread other than the clock's (nobody could
// move the clock while that thread waits). A dialog still up once its waiting time has passed is sent
// WM_CLOSE (closed as a user closes it: its cancel) and counts as a problem.
//
// Every operation may run on any thread; the report runs without the lock.
class ScriptedDialogs final : public Port::ModalDialogObserver {
public:
    // `report` receives {"event": "up", "title", "template", "action": {"press": id or text} | {"wait":
    // ms} | null} when a dialog comes up (with "problem": text when it has to be closed), and {"event":
    // "ended", "title", "template", "result": "IDOK", "IDCANCEL" or the number} when it ends.
    explicit ScriptedDialogs(std::function<void(const Json::Value& line)> report);

    // The thread on which the platform's clock can be moved while a dialog waits: the UI thread, whose
    // callers the controlling thread waits for.
    void SetClockThread(Port::ThreadId thread);

    void Queue(DialogAction action);
    std::size_t QueuedCount();
    // The problems since the last call, oldest first.
    std::vector<std::wstring> TakeProblems();

    // The clock time that the dialog up now may still wait for; 0 when no dialog waits.
    std::int64_t WaitLeftMs();
    // The clock moved on by `ms` while the dialog waited (its thread has handled what became due). Once
    // its time is used up and it is still up, it is closed as a user closes it and counts as a problem.
    void TimePassed(std::int64_t ms);

    // For the controlling thread while it waits for a call that a dialog holds up: the innermost dialog
    // that is up and not waiting for the clock, once it has been up `patience` of real time after its
    // action (nothing else can close it while the scenario waits). The first time it counts as a problem
    // and the answer is kClose (send it WM_CLOSE: closed as a user closes it); when it is still up after
    // another `patience`, kEnd (end it with IDCANCEL on its thread). `dialog` gets its window.
    enum class Stuck { kNone, kClose, kEnd };
    Stuck CheckStuck(std::chrono::milliseconds patience, HWND& dialog);

    void OnModalShown(Port::CDialog& dialog) override;
    void OnModalEnded(Port::CDialog& dialog, INT_PTR result) override;

    // "IDOK" and the other names of ScriptedMsgBoxes, else the number as text.
    static std::wstring ResultName(INT_PTR result);

private:
    // A dialog that is up, innermost last.
    struct Up {
        HWND dialog = nullptr;
        std::wstring description;
        std::wstring action;      // what was done, for the problem's text
        std::int64_t leftMs = 0;  // clock time it still waits for; 0: it does not wait
        std::int64_t waitedMs = 0;
        std::chrono::steady_clock::time_point since;  // its action, or the last step against it
        int closings = 0;
    };

    std::function<void(const Json::Value& line)> report_;
    Port::Mutex mutex_;
    std::deque<DialogAction> actions_ GUARDED_BY(mutex_);
    std::vector<std::wstring> problems_ GUARDED_BY(mutex_);
    std::vector<Up> up_ GUARDED_BY(mutex_);
    Port::ThreadId clockThread_ GUARDED_BY(mutex_) = 0;
};

}  // namespace Olvex::Host
