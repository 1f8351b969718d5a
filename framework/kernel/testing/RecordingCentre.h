// RecordingCentre: a message centre that records every call made to it. Test-only; nothing of the product
// links it.
//
// Surface: Subscribe, Unsubscribe, SendMsg and PostMsg are recorded in order (Calls, CallsOf, Posts,
// PostsOf, Messages, ClearCalls). Without an inner centre it delivers only when a test calls Deliver;
// with one, every call is recorded and then handed on to it. OnCall sets an observer that runs inside
// every call. Thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Olvex/Interface/MsgCenter.h"
#include "OlvexUtility/Handle"
#include "framework/json/Value.h"

namespace Olvex::Kernel::testing {

// A call a centre saw.
struct CentreCall {
    enum Kind { kSubscribe, kUnsubscribe, kSend, kPost } kind;
    int msgId;
    Json::Value param;  // send and post
    const void* who;    // the handler's object (subscriptions) or the sender, null for none
    bool operator==(const CentreCall& other) const {
        return kind == other.kind && msgId == other.msgId && who == other.who;
    }
};

// Centre is Interface::MsgCenterI or Interface::HPMsgCenterI.
template <class Centre>
class RecordingCentre final : public Centre {
public:
    // Stand-alone: keeps the subscriptions for Deliver and delivers nothing by itself.
    RecordingCentre();
    // Records, then hands every call on to `inner`; subscriptions are the inner centre's.
    explicit RecordingCentre(Utility::Handle<Centre> inner);

    void Subscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId) override;
    void Unsubscribe(Utility::Handle<Interface::MsgHandlerI> handler, int msgId) override;
    void SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override;
    void PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) override;

    // Runs inside every call, on the caller's thread, after the call is recorded and before it is handed
    // on; outside the centre's lock. Null: none.
    void OnCall(std::function<void(const CentreCall&)> observer);

    // Stand-alone only: calls each handler subscribed to the id (once per subscription) on the caller's
    // thread. The handlers are copied under the lock and called outside it, so they may subscribe and
    // unsubscribe from inside. Returns how many were called.
    int Deliver(int msgId, const Json::Value& first, const Json::Value& second);
    int SubscriberCount() const;

    std::vector<CentreCall> Calls() const;
    std::vector<CentreCall> CallsOf(CentreCall::Kind kind) const;
    std::vector<CentreCall> Posts() const { return CallsOf(CentreCall::kPost); }
    std::vector<CentreCall> PostsOf(int msgId) const;
    // The sends and posts, in order.
    std::vector<CentreCall> Messages() const;
    void ClearCalls();

    // The object behind a handler, as recorded in CentreCall::who.
    static const void* Identity(Interface::MsgHandlerI* handler);

private:
    void Record(CentreCall call);

    const Utility::Handle<Centre> inner_;
    mutable std::mutex mutex_;
    std::vector<CentreCall> calls_;
    std::vector<std::pair<int, Utility::Handle<Interface::MsgHandlerI>>> subscribers_;
    std::function<void(const CentreCall&)> observer_;
};

extern template class RecordingCentre<Interface::MsgCenterI>;
extern template class RecordingCentre<Interface::HPMsgCenterI>;

using NormalCentre = RecordingCentre<Interface::MsgCenterI>;
using HPCentre = RecordingCentre<Interface::HPMsgCenterI>;

}  // namespace Olvex::Kernel::testing
