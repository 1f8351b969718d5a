// The reference host's two message centres, "Olvex.MsgCenter.Normal" and
// "Olvex.MsgCenter.HighPerformance": subscriptions by message id, SendMsg delivered on the caller's thread,
// PostMsg queued to the centre's delivery thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "Olvex/Interface/MsgCenter.h"
#include "framework/json/Value.h"
#include "port/Mutex.h"

namespace Olvex::Host {

namespace internal {
class CentreState;
}

// What both centres do; only the callback differs (OnOlvexNotify for the normal centre, OnHPNotify for the
// high-performance one).
//
// Subscriptions: a handler subscribed to an id receives each message of that id once, however often it
// subscribed; one Unsubscribe ends it. The sender argument does not change who receives a message (the
// sender too, when subscribed).
//
// Delivery: a message goes to the handlers subscribed when it is delivered, called with (id, param, second)
// where `second` is the centre's second parameter at the time of the send or post (null unless
// SetSecondParam changed it). The handler list is copied under the centre's lock and the handlers are
// called outside it, each kept alive by the copy; so handlers may subscribe and unsubscribe, from inside a
// callback or from other threads, at any time. A handler unsubscribed while a message is being delivered
// may still receive that one message. Posted messages are delivered one at a time, in the order in which
// they were posted (so in order per producer). A handler that throws is counted (HandlerFailures) and
// the delivery goes on.
//
// Lifecycle: posts made before Start wait for it. Stop delivers every message posted before it (draining),
// then ends and joins the delivery thread; every Stop returns only after that drain, except one called on
// the delivery thread itself (from inside a callback), which returns at once and leaves the thread to
// finish by itself. From the first Stop on, sends and posts are ignored and subscriptions refused; the
// existing subscriptions are released once the drain is over. A centre stopped before it was started
// drops its waiting posts. A centre is started at most once. Destruction stops it.
//
// Every operation is safe on any thread.
class MsgCenterCore {
public:
    MsgCenterCore(const MsgCenterCore&) = delete;
    MsgCenterCore& operator=(const MsgCenterCore&) = delete;

    // Starts the delivery thread. False when the centre was already started or stopped.
    bool Start();
    void Stop();

    // Waits until every message posted before the call has been delivered. False at once when the centre
    // was never started, or when called on the delivery thread, which would wait for itself.
    bool Flush();

    // The second parameter of the messages sent or posted from now on; null restores the default.
    void SetSecondParam(const Json::Value& second);

    // The delivery thread's id; a default id before Start.
    std::thread::id DeliveryThreadId() const;

    // How many handlers receive messages of the id now.
    std::size_t SubscriberCount(int msgId) const;

    // How many handler calls ended in an exception.
    std::uint64_t HandlerFailures() const;

protected:
    explicit MsgCenterCore(bool highPerformance);
    ~MsgCenterCore();

    void DoSubscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId);
    void DoUnsubscribe(const Utility::Handle<Interface::MsgHandlerI>& handler, int msgId);
    void DoSend(int msgId, const Json::Value& param);
    void DoPost(int msgId, const Json::Value& param);

private:
    std::shared_ptr<internal::CentreState> state_;
    Port::Mutex threadMutex_;  // never held while joining
    std::thread thread_ GUARDED_BY(threadMutex_);
};

// "Olvex.MsgCenter.Normal": delivers through MsgHandlerI::OnOlvexNotify.
class NormalMsgCenter final : public Interface::MsgCenterI, public MsgCenterCore {
public:
    NormalMsgCenter() : MsgCenterCore(false) {}

    void Subscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId) override;
    void Unsubscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId) override;
    void SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override;
    void PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override;
};

// "Olvex.MsgCenter.HighPerformance": delivers through MsgHandlerI::OnHPNotify.
class HPMsgCenter final : public Interface::HPMsgCenterI, public MsgCenterCore {
public:
    HPMsgCenter() : MsgCenterCore(true) {}

    void Subscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId) override;
    void Unsubscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId) override;
    void SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override;
    void PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override;
};

}  // namespace Olvex::Host
