// The message receiver, its forwarding handler, and the hand-over of items to a window's thread.
#include "framework/kernel/MsgReceiver.h"

#include "port/Window.h"

namespace Olvex::Kernel {

using Utility::Handle;

void MsgReceiver::MyMsgHandler::SetOwner(MsgReceiver* owner) {
    CRecursiveLockGuard guard(lock_);
    owner_ = owner;
}

void MsgReceiver::MyMsgHandler::OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) {
    // A callback may detach its receiver and so drop the receiver's reference; this one keeps the handler
    // (and the lock held here) alive until the call is over.
    Handle<MyMsgHandler> self(this);
    CRecursiveLockGuard guard(lock_);
    if (owner_)
        owner_->OnHPNotify(msgId, first, second);
}

void MsgReceiver::MyMsgHandler::OnOlvexNotify(int msgId, const Json::Value& first,
                                              const Json::Value& second) {
    Handle<MyMsgHandler> self(this);
    CRecursiveLockGuard guard(lock_);
    if (owner_)
        owner_->OnOlvexNotify(msgId, first, second);
}

MsgReceiver::MsgReceiver() {
    Attach();
}

MsgReceiver::~MsgReceiver() {
    Detach();
}

void MsgReceiver::Attach() {
    if (handler_)
        return;
    handler_ = Handle<MyMsgHandler>(new MyMsgHandler);
    handler_->SetOwner(this);
}

void MsgReceiver::Detach() {
    if (!handler_)
        return;
    handler_->UnsubscribeAll();
    // Waits here for a callback running on another thread.
    handler_->SetOwner(nullptr);
    handler_ = Handle<MyMsgHandler>();
}

void MsgReceiver::OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) {
    NoOpMessageCallback(msgId, first, second);
}

void MsgReceiver::OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) {
    NoOpMessageCallback(msgId, first, second);
}

bool PostPoolItemToWindow(CPostPool<msg_item_s>& pool, HWND window, const msg_item_s& item) {
    auto added = pool.Add(item);
    if (Port::PostMessageW(window, kPostPoolMessage, reinterpret_cast<WPARAM>(&pool),
                           static_cast<LPARAM>(added.Key())))
        return true;
    // No window (any more): nobody would ever take the item.
    msg_item_s dropped;
    pool.Take(added.Key(), dropped);
    return false;
}

bool TakePoolItem(CPostPool<msg_item_s>& ownPool, WPARAM wParam, LPARAM lParam, msg_item_s& item) {
    if (wParam != reinterpret_cast<WPARAM>(&ownPool))
        return false;
    if (lParam < 0 || lParam > static_cast<LPARAM>(CPostPool<msg_item_s>::kLastKey))
        return false;
    return ownPool.Take(static_cast<std::uint32_t>(lParam), item);
}

}  // namespace Olvex::Kernel
