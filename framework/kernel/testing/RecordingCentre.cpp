// The recording message centre, for both kinds of centre.
#include "framework/kernel/testing/RecordingCentre.h"

#include <type_traits>

namespace Olvex::Kernel::testing {

using Utility::Handle;

// Logs the traffic of a message centre and, when it stands alone, lets a test decide when messages
// arrive. Subscribe, Unsubscribe, SendMsg and PostMsg first pass through Record and then go to the
// inner centre if there is one. Without one, subscriptions are kept here and sends and posts end
// in the log; handlers hear nothing until Deliver is called. mutex_ guards the log, the
// subscriptions and the observer, and is released before outside code is called.
template <class Centre>
RecordingCentre<Centre>::RecordingCentre() = default;

template <class Centre>
RecordingCentre<Centre>::RecordingCentre(Handle<Centre> inner) : inner_(std::move(inner)) {}

// The observer runs before the subscription is added, so SubscriberCount still gives the old
// number inside it. Repeats are not merged: subscribing twice to one id makes two entries and two
// calls per Deliver.
template <class Centre>
void RecordingCentre<Centre>::Subscribe(Handle<Interface::MsgHandlerI> handler, int msgId) {
    Record({CentreCall::kSubscribe, msgId, Json::Value(), Identity(handler.get())});
    if (inner_) {
        inner_->Subscribe(handler, msgId);
        return;
    }
    std::lock_guard lock(mutex_);
    subscribers_.emplace_back(msgId, handler);
}

// Stand-alone, one call undoes one subscription: after two equal Subscribe calls the first entry
// goes and the other still receives. A pair that is not found is recorded and otherwise ignored.
template <class Centre>
void RecordingCentre<Centre>::Unsubscribe(Handle<Interface::MsgHandlerI> handler, int msgId) {
    Record({CentreCall::kUnsubscribe, msgId, Json::Value(), Identity(handler.get())});
    if (inner_) {
        inner_->Unsubscribe(handler, msgId);
        return;
    }
    // The dropped handle goes after the lock, so that a handler's destructor may call back.
    Handle<Interface::MsgHandlerI> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) {
        if (it->first == msgId && it->second.get() == handler.get()) {
            dropped = it->second;
            subscribers_.erase(it);
            break;
        }
    }
}

template <class Centre>
void RecordingCentre<Centre>::SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) {
    Record({CentreCall::kSend, msgId, param, Identity(sender)});
    if (inner_)
        inner_->SendMsg(msgId, param, sender);
}

template <class Centre>
void RecordingCentre<Centre>::PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI* sender) {
    Record({CentreCall::kPost, msgId, param, Identity(sender)});
    if (inner_)
        inner_->PostMsg(msgId, param, sender);
}

template <class Centre>
void RecordingCentre<Centre>::OnCall(std::function<void(const CentreCall&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// With handler A subscribed twice to id 5 and B once to id 7, Deliver(5, ...) calls A twice and
// returns 2. The targets are fixed before the first call, so a handler that is unsubscribed by an
// earlier one is still called in this round, and the copied handle keeps it alive until then. With
// an inner centre the list here is empty and the result is 0.
template <class Centre>
int RecordingCentre<Centre>::Deliver(int msgId, const Json::Value& first, const Json::Value& second) {
    std::vector<Handle<Interface::MsgHandlerI>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, handler] : subscribers_) {
            if (id == msgId)
                targets.push_back(handler);
        }
    }
    for (auto& handler : targets) {
        // Both kinds of centre share the handler interface, so the centre type picks the callback
        // at compile time.
        if constexpr (std::is_same_v<Centre, Interface::HPMsgCenterI>)
            handler->OnHPNotify(msgId, first, second);
        else
            handler->OnOlvexNotify(msgId, first, second);
    }
    return static_cast<int>(targets.size());
}

// Counts subscriptions, not handlers: one handler on two ids counts as 2.
template <class Centre>
int RecordingCentre<Centre>::SubscriberCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(subscribers_.size());
}

template <class Centre>
std::vector<CentreCall> RecordingCentre<Centre>::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

template <class Centre>
std::vector<CentreCall> RecordingCentre<Centre>::CallsOf(CentreCall::Kind kind) const {
    std::vector<CentreCall> found;
    for (CentreCall& call : Calls()) {
        if (call.kind == kind)
            found.push_back(std::move(call));
    }
    return found;
}

template <class Centre>
std::vector<CentreCall> RecordingCentre<Centre>::PostsOf(int msgId) const {
    std::vector<CentreCall> found;
    for (CentreCall& call : Posts()) {
        if (call.msgId == msgId)
            found.push_back(std::move(call));
    }
    return found;
}

// One pass over the log keeps sends and posts in their mutual order, which joining two CallsOf
// results would lose.
template <class Centre>
std::vector<CentreCall> RecordingCentre<Centre>::Messages() const {
    std::vector<CentreCall> found;
    for (CentreCall& call : Calls()) {
        if (call.kind == CentreCall::kSend || call.kind == CentreCall::kPost)
            found.push_back(std::move(call));
    }
    return found;
}

// Subscriptions and the observer stay in place; only the log is emptied.
template <class Centre>
void RecordingCentre<Centre>::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// dynamic_cast to a void pointer gives the address of the complete object, so the result is the
// same whichever base the handler was reached through.
template <class Centre>
const void* RecordingCentre<Centre>::Identity(Interface::MsgHandlerI* handler) {
    return handler ? dynamic_cast<const void*>(handler) : nullptr;
}

// The observer is copied under the lock and called after it, so it may read the log, which already
// holds this call, or replace itself.
template <class Centre>
void RecordingCentre<Centre>::Record(CentreCall call) {
    std::function<void(const CentreCall&)> observer;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        observer = observer_;
    }
    if (observer)
        observer(call);
}

// The member definitions are visible only here, so these two instantiations supply the code that
// the header's extern declarations promise.
template class RecordingCentre<Interface::MsgCenterI>;
template class RecordingCentre<Interface::HPMsgCenterI>;

}  // namespace Olvex::Kernel::testing
