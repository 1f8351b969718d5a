// MsgReceiver: forwarding while attached, detaching (from another thread while a callback runs, and from
// inside a callback), and the hand-over of messages to a window's thread through the item pool.
#include "framework/kernel/MsgReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/kernel/testing/FakePlatform.h"
#include "port/Event.h"
#include "port/Window.h"

namespace Olvex::Kernel {
namespace {

using testing::CentreCall;
using testing::PlatformScope;
using Utility::Handle;

// Drives receivers through fake message centres and through a real window loop on a second thread.
// A centre delivers to the receiver's handler, which forwards under its lock to a
// RecordingReceiver; that stores the message and may then run a hook, through which tests block or
// detach in mid-callback. The hand-over tests put items into a pool, post their keys to a UiWindow
// and take the items out again on its thread. Threads are ordered by latches, events and joins,
// and results written on another thread are read after the join.
struct Received {
    int msgId;
    Json::Value first;
    Json::Value second;
    bool highPerformance;
};

class RecordingReceiver : public MsgReceiver {
public:
    // Detaches while the hook, the mutex and the list still exist. The base's destructor would do
    // it only after these members are destroyed, when a running callback could still use them.
    ~RecordingReceiver() override { Detach(); }

    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
        Record({msgId, first, second, false});
        // Runs after the message is stored and with mutex_ free again, so a hook that detaches
        // still leaves its message counted. The handler's lock is held throughout.
        if (onNormal)
            onNormal(msgId);
    }
    void OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
        Record({msgId, first, second, true});
    }

    std::vector<Received> Messages() {
        // The copy is made under the lock, so a test can look through it while another thread is
        // still recording.
        std::lock_guard lock(mutex_);
        return messages_;
    }
    size_t Count() { return Messages().size(); }

    std::function<void(int)> onNormal;  // set before any message arrives

private:
    void Record(Received received) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(received));
    }

    std::mutex mutex_;
    std::vector<Received> messages_;
};

class MsgReceiverTest : public ::testing::Test {
protected:
    // Declared before the two references, which are initialised from it in declaration order.
    PlatformScope scope;
    testing::NormalCentre& normal = *scope.platform.normal;
    testing::HPCentre& hp = *scope.platform.hp;
};

TEST_F(MsgReceiverTest, ForwardsBothCentresMessagesWhileAttached) {
    RecordingReceiver receiver;
    ASSERT_TRUE(receiver.GetHandler());
    receiver.GetHandler()->SubscribeMsg(58007160);
    receiver.GetHandler()->SubscribeHPMsg(3);

    // Deliver returns how many subscribers the message reached, which tells "not subscribed" from
    // "delivered but not forwarded".
    EXPECT_EQ(normal.Deliver(58007160, Json::Value(L"a"), Json::Value(2)), 1);
    EXPECT_EQ(hp.Deliver(3, Json::Value(), Json::Value(true)), 1);
    EXPECT_EQ(normal.Deliver(4, Json::Value(), Json::Value()), 0) << "not subscribed";
    auto messages = receiver.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].msgId, 58007160);
    EXPECT_EQ(messages[0].first.asString(), L"a");
    EXPECT_EQ(messages[0].second.asInt(), 2);
    EXPECT_FALSE(messages[0].highPerformance);
    EXPECT_EQ(messages[1].msgId, 3);
    EXPECT_TRUE(messages[1].second.asBool());
    EXPECT_TRUE(messages[1].highPerformance);
}

TEST_F(MsgReceiverTest, DetachUnsubscribesAndCutsTheHandlerOff) {
    RecordingReceiver receiver;
    // An extra reference keeps the handler alive beyond Detach, so that it can be called directly
    // as a centre would.
    Handle<MsgReceiver::MyMsgHandler> handler = receiver.GetHandler();
    handler->SubscribeMsg(1);
    // Drops the record of the subscription; the comparison below then expects exactly one call,
    // the unsubscription.
    normal.ClearCalls();

    receiver.Detach();
    EXPECT_FALSE(receiver.GetHandler());
    // The address of the complete object, independent of the base class through which the centre
    // recorded the handler.
    const void* self = dynamic_cast<const void*>(handler.get());
    EXPECT_EQ(normal.Calls(), (std::vector<CentreCall>{{CentreCall::kUnsubscribe, 1, Json::Value(), self}}));
    // A message already under way when the centre let go reaches the handler, but not the receiver.
    handler->OnOlvexNotify(1, Json::Value(), Json::Value());
    handler->OnHPNotify(1, Json::Value(), Json::Value());
    EXPECT_EQ(receiver.Count(), 0u);

    receiver.Detach();  // harmless
    EXPECT_EQ(handler->GetRef(), 1) << "only this test holds the old handler now";

    receiver.Attach();
    ASSERT_TRUE(receiver.GetHandler());
    // The old handler is still held here, so its memory cannot be reused and a different address
    // really means a new handler.
    EXPECT_NE(receiver.GetHandler().get(), handler.get());
    receiver.GetHandler()->SubscribeMsg(1);
    normal.Deliver(1, Json::Value(), Json::Value());
    EXPECT_EQ(receiver.Count(), 1u);
}

TEST_F(MsgReceiverTest, AttachWhileAttachedKeepsTheHandler) {
    RecordingReceiver receiver;
    auto before = receiver.GetHandler();
    receiver.Attach();
    EXPECT_EQ(receiver.GetHandler().get(), before.get());
}

TEST_F(MsgReceiverTest, DestructionDetaches) {
    Handle<MsgReceiver::MyMsgHandler> handler;
    {
        RecordingReceiver receiver;
        // The handle is declared outside the block, so the handler outlives its receiver.
        handler = receiver.GetHandler();
        handler->SubscribeMsg(1);
    }
    EXPECT_EQ(normal.SubscriberCount(), 0);
    // The receiver is gone; the handler must not reach it.
    handler->OnOlvexNotify(1, Json::Value(), Json::Value());
}

TEST_F(MsgReceiverTest, AReceiverThatNeverSubscribesGetsNothing) {
    RecordingReceiver receiver;
    EXPECT_TRUE(receiver.GetHandler());
    // Having a handler is not enough: without a subscription the centre does not know of it.
    EXPECT_EQ(normal.Deliver(1, Json::Value(), Json::Value()), 0);
    EXPECT_EQ(receiver.Count(), 0u);
}

TEST_F(MsgReceiverTest, DetachFromAnotherThreadWaitsForTheRunningCallback) {
    RecordingReceiver receiver;
    Handle<MsgReceiver::MyMsgHandler> handler = receiver.GetHandler();
    handler->SubscribeMsg(1);

    std::latch entered(1);
    std::atomic<bool> detaching{false};
    std::atomic<bool> callbackDone{false};
    // Runs under the handler's lock. It reports that it is inside, then stays there until the
    // other thread is about to detach, so that callback and Detach overlap.
    receiver.onNormal = [&](int) {
        entered.count_down();
        while (!detaching)
            std::this_thread::yield();
        // Only gives a Detach that does not wait the chance to return first; nothing is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        callbackDone = true;
    };

    std::thread centreThread([&] { normal.Deliver(1, Json::Value(), Json::Value()); });
    // Detach must not start earlier: before the callback is running it would simply unsubscribe,
    // and there would be nothing to wait for.
    entered.wait();
    bool doneWhenDetachReturned = false;
    std::thread detacher([&] {
        detaching = true;
        // Blocks in SetOwner, which needs the lock held by the callback, and so returns only after
        // callbackDone is set.
        receiver.Detach();
        doneWhenDetachReturned = callbackDone;
    });
    detacher.join();
    centreThread.join();
    // The plain bool is written by the detacher and read after its join, which orders the two
    // accesses.
    EXPECT_TRUE(doneWhenDetachReturned);

    handler->OnOlvexNotify(1, Json::Value(), Json::Value());
    // Repeated on a fresh thread, because the lock is recursive: one left locked by this thread
    // would go unnoticed in the direct call above.
    std::thread lateDelivery([&] { handler->OnOlvexNotify(1, Json::Value(), Json::Value()); });
    lateDelivery.join();
    EXPECT_EQ(receiver.Count(), 1u) << "nothing after Detach";
}

TEST_F(MsgReceiverTest, DetachFromInsideItsOwnCallback) {
    RecordingReceiver receiver;
    // Detach takes the handler's lock a second time on the same thread, which works because the
    // lock is recursive. Id 2 is subscribed as well, to show that detaching drops every
    // subscription and not just the one being delivered.
    receiver.onNormal = [&](int msgId) {
        if (msgId == 1)
            receiver.Detach();
    };
    receiver.GetHandler()->SubscribeMsg(1);
    receiver.GetHandler()->SubscribeMsg(2);

    // On a centre thread of its own, which holds the only other reference during the delivery.
    std::thread centreThread([&] { EXPECT_EQ(normal.Deliver(1, Json::Value(), Json::Value()), 1); });
    centreThread.join();
    EXPECT_FALSE(receiver.GetHandler());
    EXPECT_EQ(normal.SubscriberCount(), 0);
    EXPECT_EQ(normal.Deliver(2, Json::Value(), Json::Value()), 0);
    // The message whose callback detached the receiver is the only one counted; the later message
    // 2 finds no subscriber.
    EXPECT_EQ(receiver.Count(), 1u);
}

// ---- Hand-over to a window's thread --------------------------------------------------------------------

// A UI thread with one window whose procedure runs `onMessage` for the messages it gets; the loop ends
// when the procedure calls PostQuitMessage.
class UiWindow {
public:
    // The thread creates the window itself, because a window's messages go to the thread that
    // created it. The constructor returns only once the handle is there, so hwnd() is valid from
    // the start.
    explicit UiWindow(std::function<void(UINT, WPARAM, LPARAM)> onMessage)
        : thread_([this, onMessage] {
              hwnd_ =
                  Port::CreateHeadlessWindow([onMessage](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
                      onMessage(message, wParam, lParam);
                      return LRESULT(message == kPostPoolMessage ? 1 : 0);
                  });
              ready_.Set();
              MSG msg;
              // GetMessageW gives 0 for the quit message and -1 on an error; "greater than 0" ends
              // the loop on both.
              while (Port::GetMessageW(&msg, nullptr, 0, 0) > 0)
                  Port::DispatchMessageW(&msg);
              // Done on this thread, since a window can be destroyed only by the thread that
              // created it.
              Port::DestroyWindow(hwnd_);
          }) {
        ready_.Wait(Port::kInfinite);
    }
    // Waits for the loop but does not end it: unless the procedure calls PostQuitMessage, this
    // blocks for good.
    ~UiWindow() { Join(); }

    void Join() {
        // Lets a test join explicitly before reading its results, with the destructor then finding
        // nothing left to do.
        if (thread_.joinable())
            thread_.join();
    }
    HWND hwnd() const { return hwnd_; }

private:
    Port::Event ready_ = Port::Event::Create(true, false);
    HWND hwnd_ = nullptr;  // written before ready_ is set
    // Must stay the last member: the thread starts while the members are being initialised and
    // uses ready_ and hwnd_ at once.
    std::thread thread_;
};

// The data is the array [producer, sequence], from which the receiving side can check origin and
// order.
msg_item_s Item(int msgId, int producer, int sequence) {
    msg_item_s item;
    item.msgId = msgId;
    item.data = Json::Value(Json::arrayValue);
    item.data.append(Json::Value(producer));
    item.data.append(Json::Value(sequence));
    return item;
}

TEST(PostPoolHandOver, TwoProducersMessagesArriveInKeyOrder) {
    constexpr int kPerProducer = 500;
    RecordingReceiver receiver;
    CPostPool<msg_item_s>& pool = receiver.ItemPool();
    // Both lists are touched only on the window's thread until Join returns, so they need no lock.
    std::vector<LPARAM> keys;
    std::vector<std::pair<int, int>> items;  // (producer, sequence) in arrival order
    UiWindow window([&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kPostPoolMessage)
            return;
        // Recorded before the item is taken, so a lost item still counts towards the 1000 messages
        // that end the loop; the test then fails on the sizes instead of hanging.
        keys.push_back(lParam);
        msg_item_s item;
        if (TakePoolItem(pool, wParam, lParam, item))
            items.emplace_back(item.data[0].asInt(), item.data[1].asInt());
        if (keys.size() == 2 * kPerProducer)
            Port::PostQuitMessage(0);
    });

    std::latch start(2);
    // Releases both producers together, so that their posts interleave.
    auto produce = [&](int producer) {
        start.arrive_and_wait();
        for (int i = 0; i < kPerProducer; ++i)
            EXPECT_TRUE(PostPoolItemToWindow(pool, window.hwnd(), Item(58007160, producer, i)));
    };
    std::thread first(produce, 1);
    std::thread second(produce, 2);
    first.join();
    second.join();
    window.Join();

    ASSERT_EQ(keys.size(), 2u * kPerProducer);
    // Strictly rising keys show that storing an item and posting its key are not split by the
    // other producer; otherwise key 6 could arrive before key 5.
    for (size_t i = 1; i < keys.size(); ++i)
        ASSERT_LT(keys[i - 1], keys[i]) << "at message " << i;
    ASSERT_EQ(items.size(), keys.size()) << "every item was found";
    // Indexed by producer number, 1 or 2, so entry 0 stays unused. How the producers interleave is
    // free, but each one's own items must arrive as 0, 1, 2 and so on.
    int next[3] = {0, 0, 0};
    for (auto [producer, sequence] : items)
        EXPECT_EQ(sequence, next[producer]++);
}

TEST(PostPoolHandOver, AFailedPostTakesTheItemBack) {
    CPostPool<msg_item_s> pool;
    // Destroying it leaves a handle that is not null but names no window any more; the null handle
    // is tried separately.
    HWND gone = Port::CreateHeadlessWindow(nullptr);
    Port::DestroyWindow(gone);
    EXPECT_FALSE(PostPoolItemToWindow(pool, gone, Item(1, 0, 0)));
    EXPECT_FALSE(PostPoolItemToWindow(pool, nullptr, Item(1, 0, 1)));
    msg_item_s out;
    // The failed posts used keys 1 and 2. Neither item may be left in the pool, as no message will
    // ever name it.
    EXPECT_FALSE(pool.Take(1, out));
    EXPECT_FALSE(pool.Take(2, out));
    EXPECT_EQ(pool.Add(Item(1, 0, 2)).Key(), 3u) << "the guard of the failed posts was released";
}

TEST(PostPoolHandOver, OnlyTheWindowsOwnPoolIsTakenFrom) {
    CPostPool<msg_item_s> own;
    CPostPool<msg_item_s> foreign;
    std::uint32_t ownKey = own.Add(Item(1, 0, 0)).Key();
    std::uint32_t foreignKey = foreign.Add(Item(2, 0, 0)).Key();
    // With equal keys a lookup by key alone would succeed in either pool, so only the check of the
    // pool's address can refuse the foreign message.
    ASSERT_EQ(ownKey, foreignKey);

    msg_item_s out;
    EXPECT_FALSE(TakePoolItem(own, reinterpret_cast<WPARAM>(&foreign), foreignKey, out));
    EXPECT_FALSE(TakePoolItem(own, 0, ownKey, out));
    // Values on either side of the valid keys. 0x100000001 is the telling one: cut to 32 bits it
    // becomes 1, the key of the stored item, so it has to be refused before the cast.
    for (LPARAM badKey : {LPARAM(-1), LPARAM(0), LPARAM(0xFFFFFFFF), LPARAM(0x100000001)})
        EXPECT_FALSE(TakePoolItem(own, reinterpret_cast<WPARAM>(&own), badKey, out)) << badKey;
    // The same item is still there after all the refusals: a rejected message does not consume it.
    ASSERT_TRUE(TakePoolItem(own, reinterpret_cast<WPARAM>(&own), ownKey, out));
    EXPECT_EQ(out.msgId, 1);
    ASSERT_TRUE(foreign.Take(foreignKey, out)) << "the foreign pool's item was left alone";
    EXPECT_EQ(out.msgId, 2);
}

TEST(PostPoolHandOver, AMessageOfTheCentreReachesTheWindowThread) {
    PlatformScope scope;
    struct Monitor : RecordingReceiver {
        HWND window = nullptr;
        // Replaces the recording: on the centre's thread it only packs both parameters into one
        // array and posts, leaving the handling to the window's thread.
        void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
            msg_item_s item;
            item.msgId = msgId;
            item.data = Json::Value(Json::arrayValue);
            item.data.append(first);
            item.data.append(second);
            PostPoolItemToWindow(ItemPool(), window, item);
        }
    } monitor;
    Port::ThreadId uiThread = 0;
    Port::ThreadId handledOn = 0;
    msg_item_s handled;
    UiWindow window([&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kPostPoolMessage)
            return;
        handledOn = Port::GetCurrentThreadId();
        // The loop ends only when the item was really taken. The item is written here and read by
        // the test after Join.
        if (TakePoolItem(monitor.ItemPool(), wParam, lParam, handled))
            Port::PostQuitMessage(0);
    });
    // Set before subscribing, so no callback can run with a null window.
    monitor.window = window.hwnd();
    uiThread = Port::GetWindowThreadId(window.hwnd());
    monitor.GetHandler()->SubscribeMsg(58007101);
    std::thread centreThread(
        [&] { scope.platform.normal->Deliver(58007101, Json::Value(L"first"), Json::Value(L"second")); });
    centreThread.join();
    window.Join();
    EXPECT_EQ(handledOn, uiThread);
    EXPECT_EQ(handled.msgId, 58007101);
    EXPECT_EQ(handled.data[0].asString(), L"first");
    EXPECT_EQ(handled.data[1].asString(), L"second");
    // Monitor has no destructor of its own, and the one of RecordingReceiver would detach only
    // after Monitor's part is gone; detaching here does it while the object is whole.
    monitor.Detach();
}

}  // namespace
}  // namespace Olvex::Kernel
