// The kernel classes against the reference host: a message posted on the normal centre reaches a window's
// handler on the UI thread, through a message receiver, its post pool and window message 40001.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/json/Json.h"
#include "framework/kernel/Component.h"
#include "framework/kernel/Kernel.h"
#include "framework/kernel/MsgReceiver.h"
#include "host/Host.h"
#include "port/Window.h"

namespace Olvex::Kernel {
namespace {

// Publishes the host's kernel to the process-wide pointers, as the component object does.
class TestComponent : public virtual Component {
public:
    // Component is a virtual base, so the most derived class has to initialise it; that is why the
    // handle is passed on here.
    explicit TestComponent(Utility::Handle<Interface::KernelI> kernel) : Component(std::move(kernel)) {}
};

// One handled message, held by value so that the test thread can examine it after the UI thread
// has moved on.
struct Delivered {
    int msgId = 0;
    Json::Value first;
    Json::Value second;
    std::thread::id thread;
};

// A window-owning receiver: hands every message to its window's thread, which records it.
class WindowReceiver : public MsgReceiver {
public:
    // The window is made before the subscription, because OnOlvexNotify posts to window_ as soon
    // as a message arrives. The window procedure captures this and uses mutex_, changed_ and
    // delivered_, which are already constructed when the body runs.
    explicit WindowReceiver(Host::UiThread& ui) : ui_(ui) {
        window_ = ui.CreateUiWindow([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message != kPostPoolMessage)
                return Port::DefWindowProcW(hwnd, message, wParam, lParam);
            msg_item_s item;
            // wParam and lParam lead back to the item in the receiver's pool. When the take fails
            // nothing is recorded, yet the message still counts as handled.
            if (TakePoolItem(ItemPool(), wParam, lParam, item)) {
                std::lock_guard<std::mutex> lock(mutex_);
                delivered_.push_back({item.msgId, item.data[0u], item.data[1u], std::this_thread::get_id()});
                changed_.notify_all();
            }
            return 1;
        });
        GetHandler()->SubscribeMsg(58007160);
    }
    ~WindowReceiver() override {
        // Detaching comes before the window goes, since OnOlvexNotify posts to that window.
        Detach();
        ui_.Invoke([this] { Port::DestroyWindow(window_); });
    }

    // The order of the two appends is the contract with the window procedure, which reads data[0]
    // as the first parameter and data[1] as the second.
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
        msg_item_s item;
        item.msgId = msgId;
        item.data.append(first);
        item.data.append(second);
        PostPoolItemToWindow(ItemPool(), window_, item);
    }

    std::vector<Delivered> WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Gives up after ten seconds and returns whatever has arrived, so a lost message shows as
        // a wrong count in the caller instead of a hang.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return delivered_.size() >= count; });
        return delivered_;
    }

    HWND window_ = nullptr;

private:
    Host::UiThread& ui_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivered> delivered_;
};

TEST(HostEndToEnd, PostedMessageReachesTheWindowOnTheUiThreadWithBothParameters) {
    Host::Host host;
    ASSERT_TRUE(host.Start());
    Utility::Handle<TestComponent> component(new TestComponent(host.KernelHandle()));
    {
        // The inner block destroys the receiver while the component still publishes the kernel;
        // the component is released after it.
        WindowReceiver receiver(host.Ui());
        ASSERT_NE(receiver.window_, nullptr);

        Json::Value second;
        second[L"Source"] = L"测试";
        host.NormalCentre().SetSecondParam(second);
        Json::Value first;
        first[L"63"] = L"IF2412";
        PostNormalMsg(58007160, first);
        PostNormalMsg(58007999, first);  // not subscribed: never delivered
        PostNormalMsg(58007160, Json::Value(7));

        std::vector<Delivered> got = receiver.WaitFor(2);
        ASSERT_TRUE(host.NormalCentre().Flush());
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].msgId, 58007160);
        EXPECT_EQ(got[0].first, first);
        EXPECT_EQ(got[0].second, second);
        // The 7 was posted third, after the unsubscribed 58007999, so finding it at index 1 shows
        // that the middle message was passed over and the order kept.
        EXPECT_EQ(got[1].first, Json::Value(7));
        for (const Delivered& d : got)
            EXPECT_EQ(d.thread, host.Ui().StdThreadId());
    }
    component = nullptr;
    // The process-wide pointer was set through the component, so it must be empty once the
    // component's last handle is gone.
    EXPECT_FALSE(GetKernel());
    host.Stop();
}

}  // namespace
}  // namespace Olvex::Kernel
