// MsgHandler's subscription bookkeeping and the component base's process-wide pointers.
#include "framework/kernel/Component.h"

#include "framework/kernel/Kernel.h"

namespace Olvex::Kernel {

using Utility::Handle;

void NoOpMessageCallback(int, const Json::Value&, const Json::Value&) {}

namespace {

// The centre calls are made outside the lock; only the set is touched under it.
// Each asks the centre, when there is one, and tells whether there was: the caller then records the id.
template <class Centre>
bool Subscribe(const Handle<Centre>& centre, Interface::MsgHandlerI* self, int msgId) {
    if (!centre)
        return false;
    centre->Subscribe(Handle<Interface::MsgHandlerI>(self), msgId);
    return true;
}

template <class Centre>
bool Unsubscribe(const Handle<Centre>& centre, Interface::MsgHandlerI* self, int msgId) {
    if (!centre)
        return false;
    centre->Unsubscribe(Handle<Interface::MsgHandlerI>(self), msgId);
    return true;
}

template <class Centre>
void UnsubscribeEach(const Handle<Centre>& centre, Interface::MsgHandlerI* self,
                     std::unordered_set<int>& ids) {
    if (!centre)
        return;
    // Emptied before the calls, so that a centre calling back into the handler cannot disturb the walk.
    std::unordered_set<int> subscribed;
    subscribed.swap(ids);
    for (int msgId : subscribed)
        centre->Unsubscribe(Handle<Interface::MsgHandlerI>(self), msgId);
}

}  // namespace

void MsgHandler::SubscribeMsg(int msgId) {
    if (!Subscribe(GetNormalMsgCenter(), this, msgId))
        return;
    CRecursiveLockGuard guard(lock_);
    normalIds_.insert(msgId);
}

void MsgHandler::SubscribeHPMsg(int msgId) {
    if (!Subscribe(GetHighPerformanceMsgCenter(), this, msgId))
        return;
    CRecursiveLockGuard guard(lock_);
    hpIds_.insert(msgId);
}

void MsgHandler::UnsubscribeMsg(int msgId) {
    if (!Unsubscribe(GetNormalMsgCenter(), this, msgId))
        return;
    CRecursiveLockGuard guard(lock_);
    normalIds_.erase(msgId);
}

void MsgHandler::UnsubscribeHPMsg(int msgId) {
    if (!Unsubscribe(GetHighPerformanceMsgCenter(), this, msgId))
        return;
    CRecursiveLockGuard guard(lock_);
    hpIds_.erase(msgId);
}

void MsgHandler::UnsubscribeAll() {
    Handle<Interface::MsgCenterI> normal = GetNormalMsgCenter();
    Handle<Interface::HPMsgCenterI> highPerformance = GetHighPerformanceMsgCenter();
    CRecursiveLockGuard guard(lock_);
    UnsubscribeEach(normal, this, normalIds_);
    UnsubscribeEach(highPerformance, this, hpIds_);
}

void MsgHandler::OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) {
    NoOpMessageCallback(msgId, first, second);
}

void MsgHandler::OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) {
    NoOpMessageCallback(msgId, first, second);
}

Component::Component(Handle<Interface::KernelI> kernel) {
    internal::SetProcessPointers(kernel.get(), static_cast<Interface::ComponentI*>(this));
    kernel = Handle<Interface::KernelI>();
}

Component::~Component() {
    internal::SetProcessPointers(nullptr, nullptr);
}

bool Component::Operation0() {
    return true;
}
bool Component::Operation1() {
    return true;
}
bool Component::Start() {
    return true;
}
bool Component::Stop() {
    return true;
}

}  // namespace Olvex::Kernel
