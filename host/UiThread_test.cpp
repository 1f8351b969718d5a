// The host's UI thread: tasks posted and invoked in order on it, windows created on it receiving posted
// window messages there, and its stop.
#include "host/UiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/Event.h"
#include "port/Wnd.h"

namespace Olvex::Host {
namespace {

constexpr UINT kTestMessage = WM_USER + 7;

TEST(HostUiThread, TasksRunOnTheUiThreadInTheOrderHandedOver) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    const std::thread::id uiId = ui.StdThreadId();
    EXPECT_NE(uiId, std::this_thread::get_id());

    std::vector<int> order;  // touched only on the UI thread until the last Invoke returned
    std::atomic<int> offThread{0};
    for (int i = 0; i < 50; ++i) {
        auto task = [&, i] {
            if (std::this_thread::get_id() != uiId)
                ++offThread;
            order.push_back(i);
        };
        if (i % 5 == 4)
            ASSERT_TRUE(ui.Invoke(task));
        else
            ASSERT_TRUE(ui.Post(task));
    }
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(offThread, 0);
}

TEST(HostUiThread, InvokeFromTheUiThreadRunsAtOnce) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    std::vector<std::string> steps;
    ASSERT_TRUE(ui.Invoke([&] {
        EXPECT_TRUE(ui.IsUiThread());
        steps.push_back("outer");
        EXPECT_TRUE(ui.Invoke([&] { steps.push_back("inner"); }));
        steps.push_back("after");
    }));
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner", "after"}));
    EXPECT_FALSE(ui.IsUiThread());
}

TEST(HostUiThread, AnInvokedTasksExceptionReachesTheCallerAPostedOneIsCounted) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    EXPECT_THROW(ui.Invoke([] { throw std::runtime_error("task fault"); }), std::runtime_error);
    ASSERT_TRUE(ui.Post([] { throw std::runtime_error("task fault"); }));
    ASSERT_TRUE(ui.Invoke([] {}));  // the thread goes on
    EXPECT_EQ(ui.TaskFailures(), 1u);
}

TEST(HostUiThread, AWindowCreatedOnItReceivesAPostedMessageOnTheUiThread) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());

    struct Seen {
        Port::ThreadId thread = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    } seen;
    Port::Event arrived = Port::Event::Create(true, false);
    HWND hwnd = ui.CreateUiWindow([&](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == kTestMessage) {
            seen = {Port::GetCurrentThreadId(), wParam, lParam};
            arrived.Set();
            return 1;
        }
        return Port::DefWindowProcW(h, message, wParam, lParam);
    });
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(Port::GetWindowThreadId(hwnd), ui.ThreadId());
    EXPECT_NE(ui.ThreadId(), Port::GetCurrentThreadId());

    ASSERT_TRUE(Port::PostMessageW(hwnd, kTestMessage, 11, 22));
    ASSERT_EQ(arrived.Wait(Port::kInfinite), 0);
    EXPECT_EQ(seen.thread, ui.ThreadId());
    EXPECT_EQ(seen.wParam, 11u);
    EXPECT_EQ(seen.lParam, 22);

    // A cross-thread send is handled there too, and its result comes back.
    EXPECT_EQ(Port::SendMessageW(hwnd, kTestMessage, 1, 2), 1);

    ui.Stop();
    EXPECT_FALSE(Port::IsWindow(hwnd));
}

TEST(HostUiThread, StopRunsWhatWasHandedOverThenRefusesMore) {
    UiThread ui;
    EXPECT_FALSE(ui.Post([] {}));  // not started
    ASSERT_TRUE(ui.Start());
    EXPECT_FALSE(ui.Start());
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(ui.Post([&] { ++ran; }));
    ui.Stop();
    EXPECT_EQ(ran, 20);

    EXPECT_FALSE(ui.Post([&] { ++ran; }));
    EXPECT_FALSE(ui.Invoke([&] { ++ran; }));
    EXPECT_EQ(ui.CreateUiWindow(nullptr), nullptr);
    EXPECT_FALSE(ui.Start());
    EXPECT_EQ(ran, 20);
    ui.Stop();  // twice is harmless
}

TEST(HostUiThread, StopFromATaskEndsTheLoopAndALaterStopJoins) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    std::atomic<bool> after{false};
    ASSERT_TRUE(ui.Invoke([&] { ui.Stop(); }));
    // Handed over after the stop request: refused.
    EXPECT_FALSE(ui.Post([&] { after = true; }));
    ui.Stop();
    EXPECT_FALSE(after);
}

TEST(HostUiThread, InvokersWaitingWhenTheThreadStopsAreReleased) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    Port::Event release = Port::Event::Create(true, false);
    // The UI thread is held in a task while other threads queue work and a stop comes from the task.
    ASSERT_TRUE(ui.Post([&] { release.Wait(Port::kInfinite); }));
    std::atomic<int> results{0};
    std::atomic<int> ran{0};
    std::vector<std::thread> invokers;
    for (int i = 0; i < 4; ++i)
        invokers.emplace_back([&] {
            if (ui.Invoke([&] { ++ran; }))
                ++results;
        });
    std::thread stopper([&] { ui.Stop(); });
    release.Set();
    for (auto& t : invokers)
        t.join();
    stopper.join();
    // Each invoker returned (none is left waiting), and true exactly for the tasks that ran.
    EXPECT_EQ(results, ran);
}

TEST(HostUiThread, ATaskRunsAfterTheMessagesPostedBeforeItWasHandedOver) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    int handled = 0;  // UI thread only
    HWND window = ui.CreateUiWindow([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kTestMessage)
            ++handled;
        return Port::DefWindowProcW(hwnd, message, wParam, lParam);
    });
    ASSERT_NE(window, nullptr);
    for (int i = 1; i <= 20; ++i) {
        // Posted from this thread and from a task: either way the next task sees it handled.
        if (i % 2 == 0)
            ASSERT_TRUE(Port::PostMessageW(window, kTestMessage, 0, 0));
        else
            ASSERT_TRUE(ui.Invoke([&] { Port::PostMessageW(window, kTestMessage, 0, 0); }));
        int seen = 0;
        ASSERT_TRUE(ui.Invoke([&] { seen = handled; }));
        EXPECT_EQ(seen, i);
    }
}

TEST(HostUiThread, TheLoopOffersKeysToTheWindowTreeBeforeDispatchingThem) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    const struct {
        WPARAM key;
        int result;  // the dialog's end result, -1: not ended
        bool visible;
    } cases[] = {
        {.key = VK_ESCAPE, .result = IDCANCEL, .visible = false},
        {.key = 'A', .result = -1, .visible = true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Port::CDialog> dialog;
        HWND button = nullptr;
        ASSERT_TRUE(ui.Invoke([&] {
            Port::DialogTemplate dialogTemplate;
            dialogTemplate.style = WS_POPUP | WS_VISIBLE;
            dialogTemplate.rect = {0, 0, 200, 100};
            Port::DialogControl control;
            control.id = 1001;
            control.className = Port::kButtonClass;
            control.text = L"Go";
            control.rect = {10, 10, 60, 30};
            dialogTemplate.controls.push_back(control);
            dialog = std::make_unique<Port::CDialog>(dialogTemplate);
            ASSERT_TRUE(dialog->Create());
            button = Port::GetDlgItem(dialog->m_hWnd, 1001);
        }));
        ASSERT_NE(button, nullptr);
        // A key for the dialog's control, posted as input is: only the loop can hand it to the dialog. The
        // check is a message posted after it, so it runs once the loop has taken the key.
        std::promise<std::pair<int, bool>> seen;
        HWND checker = nullptr;
        ASSERT_TRUE(ui.Invoke([&] {
            checker = Port::CreateHeadlessWindow([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
                if (message == kTestMessage)
                    seen.set_value({dialog->GetEndResult(), Port::IsWindowVisible(dialog->m_hWnd)});
                return Port::DefWindowProcW(hwnd, message, wParam, lParam);
            });
            Port::PostMessageW(button, WM_KEYDOWN, c.key, 0);
            Port::PostMessageW(checker, kTestMessage, 0, 0);
        }));
        const auto [result, visible] = seen.get_future().get();
        ASSERT_TRUE(ui.Invoke([&] {
            Port::DestroyWindow(checker);
            dialog.reset();
        }));
        EXPECT_EQ(result, c.result) << c.key;
        EXPECT_EQ(visible, c.visible) << c.key;
    }
}

}  // namespace
}  // namespace Olvex::Host
