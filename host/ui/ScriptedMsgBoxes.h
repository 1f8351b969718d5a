// The reference host's message-box presenter: each box is reported (caption, text, flags, the answer)
// and answered from a queue of answers that a scenario fills in advance, as a user would press them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/json/Json.h"
#include "platform/KZCtrls/MsgBox.h"
#include "port/Mutex.h"

namespace Olvex::Host {

// Handles the messages waiting or due on this thread, each offered to the window tree's
// PreTranslateMessage first, as a modal loop would; a quit request met there is posted again for the
// outer loop. Stops after a bounded number, so that a message which keeps posting itself cannot hold it.
void PumpWaitingMessages();

// A box takes the oldest queued answer. Before it answers, the presenter lets the box's thread handle
// the messages waiting for it (each offered to the window tree's PreTranslateMessage first), as a modal
// box's own loop would; a quit request met there is posted again for the outer loop. A box with no
// queued answer, or whose queued answer is not one of its buttons, is closed as a user closes it (its
// cancel button: IDCANCEL, IDNO for a Yes/No box, IDOK for an OK box) and counts as a problem.
//
// Every operation may run on any thread; the report runs on the box's thread without the lock.
class ScriptedMsgBoxes {
public:
    // `report` receives {"caption", "text", "flags", "answer", and "styled": true for QXUI_MsgBoxEx,
    // "unanswered": true or "refused": the queued answer's name for a problem}.
    explicit ScriptedMsgBoxes(std::function<void(const Json::Value& box)> report);
    ~ScriptedMsgBoxes();
    ScriptedMsgBoxes(const ScriptedMsgBoxes&) = delete;
    ScriptedMsgBoxes& operator=(const ScriptedMsgBoxes&) = delete;

    // Makes this the control library's presenter, or takes it away again (the destructor does too).
    // Uninstall returns once the boxes that are up have been answered (on a box's own thread it does
    // not wait for that box), so that no box reaches this object after it is gone.
    void Install();
    void Uninstall();

    void Queue(const std::vector<int>& answers);
    std::size_t QueuedCount();
    // The problems since the last call, one text per box naming it, oldest first.
    std::vector<std::wstring> TakeProblems();

    // The presenter itself.
    int Present(const MsgBoxRequest& box);

    // "IDOK", "IDCANCEL", "IDYES", "IDNO" and back; 0 and the empty text for anything else.
    static int ButtonId(const std::wstring& name);
    static std::wstring ButtonName(int id);

private:
    int Answer(const MsgBoxRequest& box);

    std::function<void(const Json::Value& box)> report_;
    Port::Mutex mutex_;
    std::deque<int> answers_ GUARDED_BY(mutex_);
    std::vector<std::wstring> problems_ GUARDED_BY(mutex_);
    bool installed_ GUARDED_BY(mutex_) = false;
    int boxesUp_ GUARDED_BY(mutex_) = 0;
    std::condition_variable boxAnswered_;
};

}  // namespace Olvex::Host
