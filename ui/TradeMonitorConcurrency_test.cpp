// The trade monitor between threads: messages of the centre's threads reach its UI thread in the order in
// which each thread delivered them, and its teardown from another thread, with and without a prompt up
// and after its UI thread has ended.
#include "ui/TradeMonitorDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "framework/json/testing/JsonText.h"
#include "host/UiThread.h"
#include "port/Window.h"
#include "ui/testing/MonitorTestPlatform.h"

namespace Olvex::Ui {
namespace {

using Json::testing::J;
using testing::MonitorTestPlatform;

class OrderRecordingMonitor : public CTradeMonitorDlg {
public:
    void DispatchNotify(DWORD msgId, const Json::Value& p1, const Json::Value& p2) override {
        seen.push_back(J(L"[]"));
        seen.back().append(static_cast<int>(msgId));
        seen.back().append(p1);
        CTradeMonitorDlg::DispatchNotify(msgId, p1, p2);
    }
    std::vector<Json::Value> seen;  // UI thread only
};

// The live control of a monitor's window, found on the window's thread.
std::uint64_t ControlAddress(HWND window) {
    auto* monitor = dynamic_cast<CTradeMonitorDlg*>(Port::CWnd::FromHandlePermanent(window));
    return monitor ? static_cast<COrderUniformControl*>(monitor)->GetAddress() : 0;
}

TEST(TradeMonitorConcurrency, EachCentreThreadsMessagesReachTheUiThreadInItsOrder) {
    MonitorTestPlatform platform;
    Host::UiThread ui;
    ASSERT_TRUE(ui.Start());
    OrderRecordingMonitor* monitor = nullptr;
    ui.Invoke([&] {
        monitor = new OrderRecordingMonitor;
        ASSERT_TRUE(monitor->Create(CTradeMonitorDlg::kTemplateId, nullptr));
    });
    constexpr int kEach = 300;
    constexpr int kThreads = 3;
    auto& normal = *platform.timed.platform.normal;
    std::vector<std::thread> centres;
    for (int t = 0; t < kThreads; ++t) {
        centres.emplace_back([&normal, t] {
            for (int i = 0; i < kEach; ++i) {
                Json::Value p1(Json::objectValue);
                p1[L"Thread"] = t;
                p1[L"Seq"] = i;
                // An unconcerned raw reply between each two: never handed over.
                Json::Value raw = J(LR"({"RawContent": [{"3": "6033"}]})");
                raw[L"Seq"] = i;
                normal.Deliver(Interface::MSG_TRADE_RAW_DATA, raw, Json::Value());
                normal.Deliver(i % 2 ? Interface::MSG_STOP_SOUND_2 : Interface::MSG_TRADE_CONNECT_FAILED, p1,
                               Json::Value());
            }
        });
    }
    for (std::thread& centre : centres)
        centre.join();
    // A task runs after the window messages posted before it was handed over.
    std::vector<Json::Value> seen;
    ui.Invoke([&] { seen = monitor->seen; });
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kEach * kThreads));
    std::vector<int> next(kThreads, 0);
    for (const Json::Value& item : seen) {
        ASSERT_NE(item[0u].asInt(), Interface::MSG_TRADE_RAW_DATA);
        const int t = item[1u][L"Thread"].asInt();
        EXPECT_EQ(item[1u][L"Seq"].asInt(), next[t]) << "thread " << t;
        next[t] = item[1u][L"Seq"].asInt() + 1;
    }
    ui.Invoke([&] { monitor->DestroyWindow(); });
    ui.Stop();
}

// A prompt of the monitor is up on its UI thread, inside a loop of its own that waits for messages until
// the test lets it close.
class PromptUp {
public:
    explicit PromptUp(MonitorTestPlatform& platform) {
        platform.OnBox([this](const MsgBoxRequest& box, int index) {
            if (index == 0) {
                up_.set_value({box.owner, ControlAddress(box.owner)});
                MSG msg;
                while (!close_.load() && Port::GetMessageW(&msg, nullptr, 0, 0) > 0)
                    Port::DispatchMessageW(&msg);
            }
            return IDOK;
        });
    }
    std::pair<HWND, std::uint64_t> WaitUntilUp() { return upFuture_.get(); }
    // Lets the box close; `wake` is a window of the UI thread that takes a message to end the wait.
    void Close(HWND wake) {
        close_ = true;
        Port::PostMessageW(wake, WM_NULL, 0, 0);
    }

private:
    std::promise<std::pair<HWND, std::uint64_t>> up_;
    std::future<std::pair<HWND, std::uint64_t>> upFuture_ = up_.get_future();
    std::atomic<bool> close_{false};
};

TEST(TradeMonitorConcurrency, ADestroyWhileAPromptIsUpDeletesTheMonitorOnceThePromptHasReturned) {
    MonitorTestPlatform platform;
    platform.engine->SetAnswer(L"UpdateSmartOrder", J(LR"({"OrderFrom": 1, "Order": {"63": "cu2501"}})"));
    Host::UiThread ui;
    ASSERT_TRUE(ui.Start());
    HWND wake = ui.CreateUiWindow(nullptr);
    PromptUp prompt(platform);
    ui.Invoke([] { CreateTradeMonitorDlg(); });
    ASSERT_TRUE(HasTradeMonitorDlg());

    auto& normal = *platform.timed.platform.normal;
    normal.Deliver(Interface::MSG_REORDER_STATE, J(LR"({"ErrorMsg": "一号"})"), Json::Value());
    const auto [window, address] = prompt.WaitUntilUp();
    ASSERT_NE(address, 0u);
    // Queued behind the open prompt (the task runs after the post, inside the prompt's loop).
    normal.Deliver(Interface::MSG_REORDER_STATE, J(LR"({"ErrorMsg": "二号"})"), Json::Value());
    ui.Invoke([] {});
    EXPECT_EQ(platform.EngineCalls(L"UpdateSmartOrder").size(), 2u);

    DestroyTradeMonitorDlg();  // as the engine's stop does, from another thread
    EXPECT_FALSE(HasTradeMonitorDlg());
    EXPECT_FALSE(Port::IsWindow(window)) << "destroyed before the call returned";
    EXPECT_EQ(normal.SubscriberCount(), 0);
    EXPECT_TRUE(COrderUniformControl::IsLive(address)) << "its prompt's loop still runs inside it";
    EXPECT_EQ(normal.Deliver(Interface::MSG_REORDER_STATE, J(L"{}"), Json::Value()), 0);

    prompt.Close(wake);
    ui.Invoke([] {});
    EXPECT_FALSE(COrderUniformControl::IsLive(address)) << "deleted once the prompt returned";
    EXPECT_EQ(platform.Boxes().size(), 1u) << "nobody is left to answer the queued prompt";

    // The queue takes prompts again for a later monitor.
    platform.OnBox(nullptr);
    ui.Invoke([] { CreateTradeMonitorDlg(); });
    normal.Deliver(Interface::MSG_REORDER_STATE, J(LR"({"ErrorMsg": "三号"})"), Json::Value());
    ui.Invoke([] {});
    ASSERT_EQ(platform.Boxes().size(), 2u);
    EXPECT_EQ(platform.Boxes()[1].text, L"三号");
    DestroyTradeMonitorDlg();
    EXPECT_FALSE(HasTradeMonitorDlg());
    ui.Stop();
}

TEST(TradeMonitorConcurrency, AnIdleMonitorIsDeletedOnItsThreadBeforeTheDestroyReturns) {
    MonitorTestPlatform platform;
    platform.engine->SetAnswer(L"UpdateSmartOrder", J(LR"({"OrderFrom": 1, "Order": {}})"));
    std::uint64_t address = 0;
    std::atomic<Port::ThreadId> boxThread{0};
    platform.OnBox([&](const MsgBoxRequest& box, int) {
        address = ControlAddress(box.owner);
        boxThread = Port::GetCurrentThreadId();
        return IDOK;
    });
    Host::UiThread ui;
    ASSERT_TRUE(ui.Start());
    ui.Invoke([] { CreateTradeMonitorDlg(); });
    platform.timed.platform.normal->Deliver(Interface::MSG_REORDER_STATE, J(L"{}"), Json::Value());
    ui.Invoke([] {});
    ASSERT_NE(address, 0u);
    EXPECT_EQ(boxThread.load(), ui.ThreadId()) << "the prompt runs on the monitor's thread";
    EXPECT_TRUE(COrderUniformControl::IsLive(address));
    DestroyTradeMonitorDlg();
    EXPECT_FALSE(HasTradeMonitorDlg());
    EXPECT_FALSE(COrderUniformControl::IsLive(address));
    ui.Stop();
}

TEST(TradeMonitorConcurrency, AMonitorWhoseThreadEndedIsDeletedByTheDestroy) {
    MonitorTestPlatform platform;
    platform.engine->SetAnswer(L"UpdateSmartOrder", J(LR"({"OrderFrom": 1, "Order": {}})"));
    std::uint64_t address = 0;
    platform.OnBox([&](const MsgBoxRequest& box, int) {
        address = ControlAddress(box.owner);
        return IDOK;
    });
    Host::UiThread ui;
    ASSERT_TRUE(ui.Start());
    ui.Invoke([] { CreateTradeMonitorDlg(); });
    platform.timed.platform.normal->Deliver(Interface::MSG_REORDER_STATE, J(L"{}"), Json::Value());
    ui.Invoke([] {});
    ASSERT_NE(address, 0u);
    ui.Stop();  // its windows go without their messages
    EXPECT_TRUE(HasTradeMonitorDlg());
    DestroyTradeMonitorDlg();
    EXPECT_FALSE(HasTradeMonitorDlg());
    EXPECT_FALSE(COrderUniformControl::IsLive(address));
}

}  // namespace
}  // namespace Olvex::Ui
