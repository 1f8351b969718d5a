// The host's message centres: subscriptions, SendMsg on the caller's thread, PostMsg on the delivery
// thread in order, changes of subscription from inside callbacks and from other threads, and Stop.
#include "host/MsgCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/json/Json.h"

namespace Olvex::Host {
namespace {

using Interface::MsgHandlerI;
using Utility::Handle;

// One callback as the handler saw it. The arguments are stored as values because the references
// given to a callback need not outlive it, while the tests look at them later, often from another
// thread.
struct Received {
    bool highPerformance;
    int msgId;
    Json::Value first;
    Json::Value second;
    std::thread::id thread;
};

// Records every callback; `onMessage` (optional) runs inside the callback after the record was made.
class Recorder : public MsgHandlerI {
public:
    // Set this before subscribing. Record reads it without the lock, so changing it while a
    // delivery thread is calling would be a data race.
    std::function<void(Recorder&, int msgId, const Json::Value& first)> onMessage;

    void OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
        Record(true, msgId, first, second);
    }
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override {
        Record(false, msgId, first, second);
    }

    // Returns a copy, so that a test can walk through it while another thread still appends. A
    // reference into the vector could dangle as soon as the vector grows.
    std::vector<Received> Taken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }

private:
    void Record(bool hp, int msgId, const Json::Value& first, const Json::Value& second) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back({hp, msgId, first, second, std::this_thread::get_id()});
        }
        // Called after the lock is released. The mutex is not recursive, so an onMessage that
        // called Count or sent a message back to this recorder would otherwise lock itself out.
        // When onMessage throws, the record is already in place, so the call still counts.
        if (onMessage)
            onMessage(*this, msgId, first);
    }

    std::mutex mutex_;
    std::vector<Received> received_;
};

// Pair(2, 17) gives the array [2, 17]: index 0 is the producer and index 1 its running number,
// which is how the ordering test reads them back.
Json::Value Pair(int producer, int seq) {
    Json::Value value(Json::arrayValue);
    value.append(producer);
    value.append(seq);
    return value;
}

// Both centres behave the same apart from the callback they call.
template <class Centre>
class BothCentres : public ::testing::Test {
protected:
    // False for NormalMsgCenter, whose messages are expected in OnOlvexNotify, and true for
    // HPMsgCenter, expected in OnHPNotify. Recorder stores the same flag, so one test body can
    // check either centre.
    static constexpr bool kHighPerformance = std::is_same_v<Centre, HPMsgCenter>;
    Handle<Centre> centre_{new Centre()};
};

using CentreTypes = ::testing::Types<NormalMsgCenter, HPMsgCenter>;
// Each TYPED_TEST is built once per listed type, so the two below give four runs, and each run
// gets a new fixture with a centre of its own.
TYPED_TEST_SUITE(BothCentres, CentreTypes);

TYPED_TEST(BothCentres, SendDeliversOnTheCallersThreadThroughTheCentresCallback) {
    Handle<Recorder> recorder(new Recorder());
    // The explicit `this->` is needed because the fixture is a dependent base class here; a plain
    // centre_ would not be looked up in it.
    this->centre_->Subscribe(recorder, 7);
    this->centre_->SendMsg(7, Json::Value(L"p"), nullptr);

    // Delivered before SendMsg returned, without a started delivery thread.
    const auto taken = recorder->Taken();
    // An ASSERT and not an EXPECT, because the next lines index element 0 and must not run on an
    // empty vector.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].highPerformance, TestFixture::kHighPerformance);
    EXPECT_EQ(taken[0].msgId, 7);
    EXPECT_EQ(taken[0].first, Json::Value(L"p"));
    // Null because this centre was given no second parameter.
    EXPECT_TRUE(taken[0].second.isNull());
    EXPECT_EQ(taken[0].thread, std::this_thread::get_id());
}

TYPED_TEST(BothCentres, PostDeliversOnTheDeliveryThread) {
    Handle<Recorder> recorder(new Recorder());
    this->centre_->Subscribe(recorder, 7);
    ASSERT_TRUE(this->centre_->Start());
    this->centre_->PostMsg(7, Json::Value(3), nullptr);
    // Waits for the delivery thread. Without it Taken could run before the message was delivered
    // and find nothing.
    ASSERT_TRUE(this->centre_->Flush());

    const auto taken = recorder->Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].highPerformance, TestFixture::kHighPerformance);
    EXPECT_EQ(taken[0].first, Json::Value(3));
    EXPECT_EQ(taken[0].thread, this->centre_->DeliveryThreadId());
    EXPECT_NE(taken[0].thread, std::this_thread::get_id());
}

TEST(HostMsgCenter, OnlySubscribersOfTheIdReceiveAndADoubleSubscriptionDeliversOnce) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> a(new Recorder());
    Handle<Recorder> b(new Recorder());
    centre->Subscribe(a, 1);
    centre->Subscribe(a, 1);
    centre->Subscribe(b, 2);
    EXPECT_EQ(centre->SubscriberCount(1), 1u);

    struct Case {
        int msgId;
        std::size_t a, b;  // counts after the send
    };
    // The counts run on from row to row: id 1 brings a to 1, id 2 brings b to 1, id 3 has no
    // subscriber and changes neither, and id 1 again brings a to 2.
    const Case cases[] = {{.msgId = 1, .a = 1, .b = 0},
                          {.msgId = 2, .a = 1, .b = 1},
                          {.msgId = 3, .a = 1, .b = 1},
                          {.msgId = 1, .a = 2, .b = 1}};
    for (const Case& c : cases) {
        centre->SendMsg(c.msgId, Json::Value(), nullptr);
        EXPECT_EQ(a->Count(), c.a) << "after id " << c.msgId;
        EXPECT_EQ(b->Count(), c.b) << "after id " << c.msgId;
    }

    // One Unsubscribe ends a double subscription; unsubscribing what was never subscribed is harmless.
    centre->Unsubscribe(a, 1);
    centre->Unsubscribe(a, 1);
    centre->Unsubscribe(b, 1);
    // An empty handle is accepted as well and must leave b's subscription to id 2 alone, which b's
    // last count confirms.
    centre->Unsubscribe(Handle<MsgHandlerI>(), 2);
    EXPECT_EQ(centre->SubscriberCount(1), 0u);
    centre->SendMsg(1, Json::Value(), nullptr);
    centre->SendMsg(2, Json::Value(), nullptr);
    // a stays at 2 because its subscription is gone, while the send of id 2 takes b from 1 to 2.
    EXPECT_EQ(a->Count(), 2u);
    EXPECT_EQ(b->Count(), 2u);
}

TEST(HostMsgCenter, TheSenderIsDeliveredToLikeAnyOtherSubscriber) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> self(new Recorder());
    centre->Subscribe(self, 5);
    // The same object is subscriber and sender, so a centre that left the sender out would give a
    // count of 0.
    centre->SendMsg(5, Json::Value(), self.get());
    EXPECT_EQ(self->Count(), 1u);
}

TEST(HostMsgCenter, TheSecondParameterIsTheCentresValueAtSendOrPostTime) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> recorder(new Recorder());
    centre->Subscribe(recorder, 1);

    centre->PostMsg(1, Json::Value(1), nullptr);  // queued before the change: null
    centre->SetSecondParam(Json::Value(L"second"));
    centre->PostMsg(1, Json::Value(2), nullptr);
    // Delivered at once on this thread, ahead of the two posts, which stay queued until Start.
    centre->SendMsg(1, Json::Value(3), nullptr);
    centre->SetSecondParam(Json::Value());
    centre->SendMsg(1, Json::Value(4), nullptr);
    ASSERT_TRUE(centre->Start());
    ASSERT_TRUE(centre->Flush());

    const auto taken = recorder->Taken();
    ASSERT_EQ(taken.size(), 4u);
    // Order of arrival: the two sends first, then the two posts. Post 2 still carries "second"
    // although the parameter was null again before it was delivered, so the value travels with the
    // queued message.
    const Json::Value expected[4][2] = {{Json::Value(3), Json::Value(L"second")},
                                        {Json::Value(4), Json::Value()},
                                        {Json::Value(1), Json::Value()},
                                        {Json::Value(2), Json::Value(L"second")}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(taken[i].first, expected[i][0]) << i;
        EXPECT_EQ(taken[i].second, expected[i][1]) << i;
    }
}

TEST(HostMsgCenter, PostsFromSeveralThreadsArriveInOrderPerProducer) {
    constexpr int kProducers = 6;
    constexpr int kPerProducer = 400;
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> recorder(new Recorder());
    centre->Subscribe(recorder, 42);
    ASSERT_TRUE(centre->Start());

    std::vector<std::thread> producers;
    // p is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference, which holds because the threads are joined before those locals go
    // away.
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                centre->PostMsg(42, Pair(p, i), nullptr);
        });
    for (auto& t : producers)
        t.join();
    ASSERT_TRUE(centre->Flush());

    const auto taken = recorder->Taken();
    // 6 producers with 400 posts each make 2400 messages, none lost and none delivered twice.
    ASSERT_EQ(taken.size(), std::size_t(kProducers * kPerProducer));
    // next[p] is the number expected next from producer p. Messages of different producers may mix
    // freely; just the order within one producer is checked.
    std::vector<int> next(kProducers, 0);
    for (const Received& r : taken) {
        EXPECT_EQ(r.thread, centre->DeliveryThreadId());
        const int p = r.first[0].asInt();
        // p comes from the message and indexes `next`, so a value out of range has to end the test
        // here.
        ASSERT_GE(p, 0);
        ASSERT_LT(p, kProducers);
        EXPECT_EQ(r.first[1].asInt(), next[p]) << "producer " << p;
        // Continues from the number that arrived, not from the expected one, so a gap is reported
        // once: if 5 comes where 4 was due, the next expected number is 6.
        next[p] = r.first[1].asInt() + 1;
    }
    EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
}

TEST(HostMsgCenter, AHandlerMayUnsubscribeItselfFromInsideItsCallback) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> once(new Recorder());
    Handle<Recorder> steady(new Recorder());
    once->onMessage = [&](Recorder& self, int msgId, const Json::Value&) {
        // The reference count lives in the object, so a new handle made from the plain pointer
        // shares ownership with `once`.
        centre->Unsubscribe(Handle<MsgHandlerI>(&self), msgId);
    };
    centre->Subscribe(once, 9);
    centre->Subscribe(steady, 9);
    ASSERT_TRUE(centre->Start());
    for (int i = 0; i < 3; ++i)
        centre->PostMsg(9, Json::Value(i), nullptr);
    ASSERT_TRUE(centre->Flush());
    centre->SendMsg(9, Json::Value(3), nullptr);

    // `once` gets the first post and removes itself. `steady` gets three posts and the send, four
    // in all.
    EXPECT_EQ(once->Count(), 1u);
    EXPECT_EQ(steady->Count(), 4u);
    EXPECT_EQ(centre->SubscriberCount(9), 1u);
}

TEST(HostMsgCenter, AHandlerMaySubscribeOthersFromInsideItsCallback) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> first(new Recorder());
    Handle<Recorder> later(new Recorder());
    // Runs for both posts. The second call repeats a subscription that exists already and so adds
    // no extra delivery.
    first->onMessage = [&](Recorder&, int, const Json::Value&) { centre->Subscribe(later, 9); };
    centre->Subscribe(first, 9);
    ASSERT_TRUE(centre->Start());
    centre->PostMsg(9, Json::Value(0), nullptr);
    centre->PostMsg(9, Json::Value(1), nullptr);
    ASSERT_TRUE(centre->Flush());

    // The list of a message is fixed when its delivery starts: `later` misses the first one.
    EXPECT_EQ(first->Count(), 2u);
    ASSERT_EQ(later->Count(), 1u);
    EXPECT_EQ(later->Taken()[0].first, Json::Value(1));
}

TEST(HostMsgCenter, PostingWhileHandlersComeAndGoFromOtherThreadsIsSafe) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> steady(new Recorder());
    centre->Subscribe(steady, 1);
    ASSERT_TRUE(centre->Start());

    // Atomic because this thread writes it while the churn thread reads it in its loop.
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done) {
            // Each handler is dropped by this thread right after unsubscribing, while the centre may still
            // be delivering to it.
            Handle<Recorder> passing(new Recorder());
            centre->Subscribe(passing, 1);
            std::this_thread::yield();
            centre->Unsubscribe(passing, 1);
        }
    });
    constexpr int kPosts = 3000;
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i)
            centre->PostMsg(1, Json::Value(i), nullptr);
    });
    poster.join();
    ASSERT_TRUE(centre->Flush());
    // Set after Flush, so that handlers keep coming and going until the last post has been
    // delivered.
    done = true;
    churn.join();

    EXPECT_EQ(steady->Count(), std::size_t(kPosts));
    // The churn loop tests `done` only at its top, so its last pass still unsubscribes and
    // `steady` alone remains.
    EXPECT_EQ(centre->SubscriberCount(1), 1u);
    EXPECT_EQ(centre->HandlerFailures(), 0u);
}

TEST(HostMsgCenter, StopDeliversWhatWasPostedThenIgnoresEverything) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> recorder(new Recorder());
    centre->Subscribe(recorder, 1);
    ASSERT_TRUE(centre->Start());
    for (int i = 0; i < 100; ++i)
        centre->PostMsg(1, Json::Value(i), nullptr);
    // No Flush is needed before the count: Stop itself returns after the queue has been delivered.
    centre->Stop();
    EXPECT_EQ(recorder->Count(), 100u);

    centre->PostMsg(1, Json::Value(), nullptr);
    centre->SendMsg(1, Json::Value(), nullptr);
    centre->Subscribe(recorder, 2);
    EXPECT_EQ(recorder->Count(), 100u);
    EXPECT_EQ(centre->SubscriberCount(1), 0u);  // released at the end
    EXPECT_EQ(centre->SubscriberCount(2), 0u);
    EXPECT_FALSE(centre->Start());
    EXPECT_TRUE(centre->Flush());  // nothing left undelivered
    // Just the test's own handle is left, so the centre has given up its references although it
    // still exists.
    EXPECT_EQ(recorder->GetRef(), 1);
}

TEST(HostMsgCenter, PostsBeforeStartWaitForIt) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> recorder(new Recorder());
    centre->Subscribe(recorder, 1);
    centre->PostMsg(1, Json::Value(), nullptr);
    EXPECT_FALSE(centre->Flush());  // would wait for ever
    EXPECT_EQ(recorder->Count(), 0u);
    ASSERT_TRUE(centre->Start());
    EXPECT_FALSE(centre->Start());
    ASSERT_TRUE(centre->Flush());
    EXPECT_EQ(recorder->Count(), 1u);
}

TEST(HostMsgCenter, ACentreStoppedBeforeStartDropsItsPostsAndCannotStart) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> recorder(new Recorder());
    centre->Subscribe(recorder, 1);
    centre->PostMsg(1, Json::Value(), nullptr);
    centre->Stop();
    EXPECT_FALSE(centre->Start());
    // Stop does not deliver the waiting post on the caller's thread either.
    EXPECT_EQ(recorder->Count(), 0u);
    EXPECT_EQ(recorder->GetRef(), 1);
}

TEST(HostMsgCenter, StopFromInsideACallbackEndsWithoutWaitingForItself) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> recorder(new Recorder());
    // Starts as true, so that false at the end proves the callback ran and Flush refused.
    bool flushFromInside = true;
    recorder->onMessage = [&](Recorder&, int, const Json::Value& first) {
        if (first.asInt() == 0) {
            // Called on the delivery thread, Flush would be waiting for the very callback it was
            // called from, so it has to return false at once.
            flushFromInside = centre->Flush();
            centre->Stop();
        }
    };
    centre->Subscribe(recorder, 1);
    // Both are queued before the delivery thread starts, so the second is in the queue when the first
    // one's callback stops the centre (a post after that stop would be ignored).
    centre->PostMsg(1, Json::Value(0), nullptr);
    centre->PostMsg(1, Json::Value(1), nullptr);
    ASSERT_TRUE(centre->Start());
    // Stop from here waits until the delivery thread, left to finish by itself, has drained the queue.
    centre->Stop();
    EXPECT_FALSE(flushFromInside);
    EXPECT_EQ(recorder->Count(), 2u);
}

TEST(HostMsgCenter, AThrowingHandlerIsCountedAndTheOthersStillReceive) {
    Handle<NormalMsgCenter> centre(new NormalMsgCenter());
    Handle<Recorder> thrower(new Recorder());
    Handle<Recorder> other(new Recorder());
    thrower->onMessage = [](Recorder&, int, const Json::Value&) {
        throw std::runtime_error("handler fault");
    };
    centre->Subscribe(thrower, 1);
    centre->Subscribe(other, 1);
    ASSERT_TRUE(centre->Start());
    centre->PostMsg(1, Json::Value(), nullptr);
    ASSERT_TRUE(centre->Flush());
    // The exception must not come out of SendMsg on this thread either, or the test would end
    // here.
    centre->SendMsg(1, Json::Value(), nullptr);
    EXPECT_EQ(other->Count(), 2u);
    // One failure from the post and one from the send.
    EXPECT_EQ(centre->HandlerFailures(), 2u);
}

TEST(HostMsgCenter, DestroyingARunningCentreDrainsAndJoins) {
    Handle<Recorder> recorder(new Recorder());
    {
        Handle<NormalMsgCenter> centre(new NormalMsgCenter());
        centre->Subscribe(recorder, 1);
        ASSERT_TRUE(centre->Start());
        for (int i = 0; i < 50; ++i)
            centre->PostMsg(1, Json::Value(i), nullptr);
    }
    // The inner scope held the last handle to the centre, so leaving it destroyed the centre, and
    // all 50 posts were delivered before that finished.
    EXPECT_EQ(recorder->Count(), 50u);
    EXPECT_EQ(recorder->GetRef(), 1);
}

}  // namespace
}  // namespace Olvex::Host
