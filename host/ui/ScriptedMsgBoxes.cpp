// The reference host's message-box presenter.
#include "host/ui/ScriptedMsgBoxes.h"

#include <utility>

#include "port/WinUser.h"
#include "port/Window.h"
#include "port/Wnd.h"

namespace Olvex::Host {

namespace {

// The low four bits of the flags hold the button set; icon and default-button bits lie above them.
// MB_YESNO with MB_ICONQUESTION is 0x24, and the mask leaves 4, MB_YESNO.
constexpr UINT kButtonsMask = 0x0000000F;
// A box's loop that meets a message which keeps posting itself still has to answer.
constexpr int kMostPumpedMessages = 10000;

// A set not listed here counts as having IDOK alone, and CloseAnswer treats it the same way.
std::vector<int> Buttons(UINT flags) {
    switch (flags & kButtonsMask) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        default:
            return {IDOK};
    }
}

// What closing the box without choosing gives.
int CloseAnswer(UINT flags) {
    // The result must be one of Buttons for the same flags. A yes/no box has no cancel button, so
    // closing it gives IDNO.
    switch (flags & kButtonsMask) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

// The boxes of this thread that are up now (a box's pump may bring up another).
thread_local int t_boxesUpHere = 0;

}  // namespace

void PumpWaitingMessages() {
    MSG msg;
    // The count is tested first, so a message past the limit stays in the queue for the next loop.
    for (int i = 0; i < kMostPumpedMessages && Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // Taking WM_QUIT out would hide it from the thread's outer loop, so it is posted again.
        // The pump stops there, or it would fetch the same quit over and over.
        if (msg.message == WM_QUIT) {
            Port::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // A message handled before translation must not be dispatched as well.
        if (Port::CWnd::WalkPreTranslateTree(&msg))
            continue;
        Port::TranslateMessage(&msg);
        Port::DispatchMessageW(&msg);
    }
}

namespace {

std::wstring Describe(const MsgBoxRequest& box) {
    return L"the message box \"" + box.caption + L"\": \"" + box.text + L"\"";
}

}  // namespace

ScriptedMsgBoxes::ScriptedMsgBoxes(std::function<void(const Json::Value& box)> report)
    : report_(std::move(report)) {}

ScriptedMsgBoxes::~ScriptedMsgBoxes() {
    // The installed presenter holds `this`, so it has to be gone before the object is.
    Uninstall();
}

void ScriptedMsgBoxes::Install() {
    {
        Port::MutexLock lock(mutex_);
        installed_ = true;
    }
    QXUI_SetMsgBoxPresenter([this](const MsgBoxRequest& box) { return Present(box); });
}

void ScriptedMsgBoxes::Uninstall() {
    {
        Port::MutexLock lock(mutex_);
        // Makes a second call harmless, such as the destructor's after an explicit one.
        if (!installed_)
            return;
        installed_ = false;
    }
    // The presenter is cleared before the wait, so that new boxes stop arriving while the running
    // ones finish.
    QXUI_SetMsgBoxPresenter(MsgBoxPresenter());
    Port::MutexLock lock(mutex_);
    // Boxes up on this very thread cannot finish until this call returns, so waiting for them
    // would never end. With three up and one of them here, the wait ends when one is left.
    while (boxesUp_ > t_boxesUpHere)
        lock.Wait(boxAnswered_);
}

// Answers are not checked here; each is held against the buttons of the box that takes it.
void ScriptedMsgBoxes::Queue(const std::vector<int>& answers) {
    Port::MutexLock lock(mutex_);
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

std::size_t ScriptedMsgBoxes::QueuedCount() {
    Port::MutexLock lock(mutex_);
    return answers_.size();
}

std::vector<std::wstring> ScriptedMsgBoxes::TakeProblems() {
    Port::MutexLock lock(mutex_);
    std::vector<std::wstring> problems;
    problems.swap(problems_);
    return problems;
}

int ScriptedMsgBoxes::Present(const MsgBoxRequest& box) {
    {
        Port::MutexLock lock(mutex_);
        ++boxesUp_;
    }
    ++t_boxesUpHere;
    const int answer = Answer(box);
    --t_boxesUpHere;
    Port::MutexLock lock(mutex_);
    --boxesUp_;
    // Notified under the lock, so a waiting Uninstall cannot go on before the notification is
    // done.
    boxAnswered_.notify_all();
    return answer;
}

int ScriptedMsgBoxes::Answer(const MsgBoxRequest& box) {
    // Runs without the lock and before an answer is taken: a box brought up by the pump is
    // answered first and takes the older answer.
    PumpWaitingMessages();

    Json::Value line(Json::objectValue);
    line[L"caption"] = box.caption;
    line[L"text"] = box.text;
    line[L"flags"] = Json::Value(static_cast<Json::UInt>(box.flags));
    if (box.styled)
        line[L"styled"] = Json::Value(true);
    int answer = 0;
    {
        Port::MutexLock lock(mutex_);
        if (answers_.empty()) {
            answer = CloseAnswer(box.flags);
            line[L"unanswered"] = Json::Value(true);
            problems_.push_back(Describe(box) + L" had no queued answer");
        } else {
            answer = answers_.front();
            answers_.pop_front();
            bool fits = false;
            for (int button : Buttons(box.flags))
                fits = fits || button == answer;
            // The unfit answer is used up and replaced: IDOK queued for a yes/no box gives IDNO.
            if (!fits) {
                line[L"refused"] = ButtonName(answer);
                problems_.push_back(Describe(box) + L" has no button " + ButtonName(answer));
                answer = CloseAnswer(box.flags);
            }
        }
    }
    line[L"answer"] = ButtonName(answer);
    if (report_)
        report_(line);
    return answer;
}

// Gives 0, which is no button's id, for an unknown name.
int ScriptedMsgBoxes::ButtonId(const std::wstring& name) {
    for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
        if (ButtonName(id) == name)
            return id;
    }
    return 0;
}

std::wstring ScriptedMsgBoxes::ButtonName(int id) {
    switch (id) {
        case IDOK:
            return L"IDOK";
        case IDCANCEL:
            return L"IDCANCEL";
        case IDYES:
            return L"IDYES";
        case IDNO:
            return L"IDNO";
        default:
            return std::wstring();
    }
}

}  // namespace Olvex::Host
