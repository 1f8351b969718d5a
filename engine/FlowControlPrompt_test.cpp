// PromptOrderFlowControl: no window while the account is free; the modal prompt's owner; its end by
// itself (the request goes on) or by the user (the request is dropped and the giving-up is logged).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Olvex/Interface/ServiceIds.h"
#include "engine/testing/EngineTestPlatform.h"
#include "port/Window.h"
#include "ui/OrderFlowCtrlTipDlg.h"
#include "ui/testing/FakeFrame.h"

namespace Olvex::Engine::testing {
namespace {

// Runs the real modal prompt on a clock that moves only when told, so no test waits for real time.
// FlowEngine answers each flow-control test from a script and records the accounts tested and the
// lines logged. Prompt posts a message that the modal loop handles once it runs; it advances the
// clock by one period and so brings on the first poll. From there a script must end the prompt, or
// advance the clock again, or the loop has nothing to wake it.
class VirtualClock final : public Port::MessageClock {
public:
    std::uint64_t NowMs() const override { return now_.load(); }
    void Advance(std::uint64_t ms) {
        now_ += ms;
        // The new time is stored before the notice, so whoever reads the clock in response already
        // sees it.
        Port::NotifyMessageClockChanged();
    }

private:
    std::atomic<std::uint64_t> now_{5'000'000};
};

// The engine with its flow-control test answered by the test's script and its account log recorded.
// Test n = 1 is the prompt's own first test; n >= 2 are the dialog's polls.
class FlowEngine final : public QXTEngineInterface {
public:
    // A virtual base is initialised by the most derived class, so the service id and version have
    // to be given here again.
    FlowEngine()
        : Kernel::ServiceInterface(Interface::kQXTEngineServiceId, Interface::kQXTEngineServiceVersion) {}

    bool IsInOrderFlowControl(const Json::Value& account) override {
        // Recorded before the script is asked, so the size is the number of the current test,
        // counted from 1. Clearing the list starts the numbering over.
        accounts.push_back(account);
        return script(static_cast<int>(accounts.size()));
    }
    // Stands in for the real routing, so no account manager or log service is needed and the
    // arguments can be compared exactly as passed.
    void WriteAccountLog(int level, const Json::Value& account, const std::wstring& text,
                         const std::wstring& detail, const std::wstring& module) override {
        logs.push_back({level, account, text, detail, module});
    }

    // Must be set before the prompt is called: an empty std::function throws when invoked.
    std::function<bool(int test)> script;
    std::vector<Json::Value> accounts;
    std::vector<AccountLogCall> logs;
};

// The open prompt: its cancel button has the focus once the dialog is up.
HWND OpenPrompt() {
    return Port::GetParent(Port::GetFocus());
}

class FlowControlPromptTest : public ::testing::Test {
protected:
    FlowControlPromptTest() {
        Port::SetMessageClock(clock);
        // Registered so that code asking the platform for the engine service gets this scripted
        // one.
        platform.Add(engine);
        // Moves the clock to the first poll once the modal loop runs; every poll that keeps the prompt
        // open moves it to the next.
        kick = Port::CreateHeadlessWindow([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == kKick)
                clock->Advance(COrderFlowCtrlTipDlg::kPollPeriodMs);
            return 0;
        });
    }
    ~FlowControlPromptTest() override {
        // The window's callback uses the fixture and its clock, so it goes first; the clock is
        // taken out of the message layer last.
        Port::DestroyWindow(kick);
        platform.Remove(engine);
        Port::SetMessageClock(nullptr);
    }

    bool Prompt(HWND parent) {
        // Posted rather than sent: it stays queued until the dialog's modal loop fetches it. A
        // sent message would move the clock before the prompt existed.
        Port::PostMessageW(kick, kKick, 0, 0);
        return engine->PromptOrderFlowControl(account, parent);
    }

    static constexpr UINT kKick = WM_USER + 7;
    const Json::Value account = J(LR"({"EAccountID": "A1", "VAccountID": "V"})");
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    EngineTestPlatform platform;
    Handle<FlowEngine> engine{new FlowEngine};
    HWND kick = nullptr;
};

TEST_F(FlowControlPromptTest, AFreeAccountGoesOnAtOnceWithoutAWindow) {
    engine->script = [](int) { return false; };
    HWND parent = Port::CreateHeadlessWindow(nullptr);
    // Called directly and not through Prompt, since no modal loop will run here to take the kick
    // from the queue.
    EXPECT_FALSE(engine->PromptOrderFlowControl(account, parent));
    EXPECT_EQ(engine->accounts, std::vector<Json::Value>{account});
    EXPECT_EQ(Port::GetWindow(parent, GW_CHILD), nullptr) << "no prompt was made";
    EXPECT_EQ(Port::GetFocus(), nullptr);
    EXPECT_TRUE(engine->logs.empty());
    Port::DestroyWindow(parent);
}

TEST_F(FlowControlPromptTest, EndsByItselfOrByTheUser) {
    struct Case {
        const char* label;
        int freeAtPoll;    // the poll at which the test turns false; 0: never
        int cancelAtPoll;  // the poll at which the user presses the button; 0: never
        bool dropped;
        // Polls the dialog makes before it closes, not counting the engine's own test that opens
        // it.
        int polls;
        std::vector<AccountLogCall> logs;
    };
    const Json::Value a = J(LR"({"EAccountID": "A1", "VAccountID": "V"})");
    const std::vector<Case> cases = {
        {.label = "free at the first poll",
         .freeAtPoll = 1,
         .cancelAtPoll = 0,
         .dropped = false,
         .polls = 1,
         .logs = {{14, a, L"流控已结束", L"", L""}}},
        {.label = "free at the third poll",
         .freeAtPoll = 3,
         .cancelAtPoll = 0,
         .dropped = false,
         .polls = 3,
         .logs = {{14, a, L"流控已结束", L"", L""}}},
        {.label = "the user gives up",
         .freeAtPoll = 0,
         .cancelAtPoll = 2,
         .dropped = true,
         .polls = 2,
         .logs = {{14, a, L"进入流控状态，客户取消下单操作", L"", L"交易引擎"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Restarts the test numbering, so that test 1 is again the one that opens the prompt.
        engine->accounts.clear();
        engine->logs.clear();
        HWND parent = Port::CreateHeadlessWindow(nullptr);
        bool parentDisabled = false;
        engine->script = [&](int test) {
            if (test == 1)
                return true;
            const int poll = test - 1;
            // The owner is disabled only while the prompt is up, so this has to be looked at from
            // inside a poll and kept for the check after the call.
            if (poll == 1)
                parentDisabled = !Port::IsWindowEnabled(parent) && OpenPrompt() != nullptr &&
                                 Port::GetParent(OpenPrompt()) == parent;
            if (poll == c.freeAtPoll)
                return false;
            // The click waits in the queue until this poll has returned. The poll still reports
            // flow control and advances the clock, so the expected count of 2 also shows that the
            // click is handled before a third poll.
            if (poll == c.cancelAtPoll)
                Port::PostMessageW(Port::GetFocus(), BM_CLICK, 0, 0);
            clock->Advance(COrderFlowCtrlTipDlg::kPollPeriodMs);
            return true;
        };
        EXPECT_EQ(Prompt(parent), c.dropped);
        // One more than the polls because of the opening test: free at the third poll means tests
        // 1 to 4.
        EXPECT_EQ(static_cast<int>(engine->accounts.size()), c.polls + 1);
        for (const Json::Value& tested : engine->accounts)
            EXPECT_EQ(tested, account);
        EXPECT_EQ(engine->logs, c.logs);
        EXPECT_TRUE(parentDisabled) << "the prompt is modal to the caller's window";
        // A caller's window left disabled would take no more input after the prompt.
        EXPECT_TRUE(Port::IsWindowEnabled(parent));
        EXPECT_EQ(Port::GetWindow(parent, GW_CHILD), nullptr) << "the prompt is gone when the call returns";
        Port::DestroyWindow(parent);
    }
}

TEST_F(FlowControlPromptTest, ChoosesTheCallersWindowThenTheMainWindowThenTheFocusWindow) {
    enum class Parent { kNone, kLive, kDestroyed };
    struct Case {
        const char* label;
        Parent parent;
        bool frame;
        bool mainWindow;
        bool focusWindow;
        const char* owner;  // "parent", "main", "focus" or "none"
    };
    const std::vector<Case> cases = {
        {.label = "the caller's window first",
         .parent = Parent::kLive,
         .frame = true,
         .mainWindow = true,
         .focusWindow = true,
         .owner = "parent"},
        {.label = "no caller's window: the main window",
         .parent = Parent::kNone,
         .frame = true,
         .mainWindow = true,
         .focusWindow = true,
         .owner = "main"},
        {.label = "a dead caller's window is passed over",
         .parent = Parent::kDestroyed,
         .frame = true,
         .mainWindow = true,
         .focusWindow = false,
         .owner = "main"},
        {.label = "a frame without a main window: the focus window",
         .parent = Parent::kNone,
         .frame = true,
         .mainWindow = false,
         .focusWindow = true,
         .owner = "focus"},
        {.label = "no frame: the focus window",
         .parent = Parent::kDestroyed,
         .frame = false,
         .mainWindow = true,
         .focusWindow = true,
         .owner = "focus"},
        {.label = "nothing at all: no owner",
         .parent = Parent::kNone,
         .frame = false,
         .mainWindow = false,
         .focusWindow = false,
         .owner = "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HWND parent = c.parent == Parent::kNone ? nullptr : Port::CreateHeadlessWindow(nullptr);
        // Leaves a handle that is not null but names no live window, which a plain null check
        // would accept as owner.
        if (c.parent == Parent::kDestroyed)
            Port::DestroyWindow(parent);
        // Both windows exist in each case; the case only decides whether the frame reports the one
        // and whether the other has the focus.
        HWND main = Port::CreateHeadlessWindow(nullptr);
        HWND focus = Port::CreateHeadlessWindow(nullptr);
        // Set before the prompt opens, because the owner is chosen from the focus of that moment
        // and the dialog then moves it to its own button.
        Port::SetFocus(c.focusWindow ? focus : nullptr);
        Handle<Ui::testing::FakeUIFrame> frame(new Ui::testing::FakeUIFrame);
        frame->mainWnd = c.mainWindow ? main : nullptr;
        if (c.frame)
            platform.Add(frame);

        // A value that is no expected owner, not even null, so the case without an owner passes
        // only if the script really stored one.
        HWND owner = reinterpret_cast<HWND>(1);
        bool opened = false;
        engine->accounts.clear();
        engine->script = [&](int test) {
            // Test 2 is the first poll, when the prompt is up. The owner is read there, and
            // returning false closes the prompt with the request going on.
            if (test == 2) {
                // Kept apart from the owner, since a null owner alone would not tell an unowned
                // prompt from none at all.
                opened = OpenPrompt() != nullptr;
                owner = Port::GetParent(OpenPrompt());
                return false;
            }
            return true;
        };
        EXPECT_FALSE(Prompt(parent));
        EXPECT_TRUE(opened);
        const HWND expected = std::string(c.owner) == "parent"  ? parent
                              : std::string(c.owner) == "main"  ? main
                              : std::string(c.owner) == "focus" ? focus
                                                                : nullptr;
        EXPECT_EQ(owner, expected);

        // A frame left registered would offer its main window to the later cases that expect none.
        if (c.frame)
            platform.Remove(frame);
        // The focus is process state that outlives the case, and another test expects to find
        // none.
        Port::SetFocus(nullptr);
        Port::DestroyWindow(focus);
        Port::DestroyWindow(main);
        // A destroyed parent is already gone and an absent one is null, so only the live one is
        // left to destroy.
        if (c.parent == Parent::kLive)
            Port::DestroyWindow(parent);
    }
}

}  // namespace
}  // namespace Olvex::Engine::testing
