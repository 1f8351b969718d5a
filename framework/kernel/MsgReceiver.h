// MsgReceiver: message reception for objects that are not reference counted (windows, notifiers), through
// a small counted handler that the message centre holds and that forwards only while its owner is
// attached; and the hand-over of a message to a window's thread through the receiver's item pool.
#pragma once

#include <cstdint>

#include "OlvexUtility/Handle"
#include "OlvexUtility/RecursiveLock.h"
#include "framework/json/Value.h"
#include "framework/kernel/Component.h"
#include "framework/kernel/PostPool.h"
#include "port/WinTypes.h"

namespace Olvex::Kernel {

// The window message that names an item of a post pool: wParam is the pool's address, lParam the key.
inline constexpr UINT kPostPoolMessage = 40001;

// A mix-in. Attached from construction until Detach (at the latest its destructor); while attached, every
// message delivered to its handler reaches OnOlvexNotify / OnHPNotify on the centre's thread, under the
// handler's lock. Detach waits for a callback that is running on another thread, and once it has returned
// no callback of this receiver runs any more; a callback may detach its own receiver.
//
// A derived class detaches in its own destructor (or earlier) before it destroys what its callbacks use:
// the base's destructor runs too late to keep a running callback off the derived members.
//
// Attach, Detach and GetHandler are not synchronised with each other: call them from one thread at a time
// (the owner's thread, or the owner's callback detaching its own receiver).
class MsgReceiver {
public:
    // What the centre holds. Forwards to the owner under its lock, and does nothing once detached; it may
    // outlive the receiver while the centre still holds it.
    class MyMsgHandler : public virtual MsgHandler {
    public:
        void OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) override;
        void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override;

    private:
        friend class MsgReceiver;
        void SetOwner(MsgReceiver* owner);

        MsgReceiver* owner_ GUARDED_BY(lock_) = nullptr;  // null when detached
        // Also held for the whole forwarded callback; a callback that detaches its own receiver takes it
        // again (nesting).
        CRecursiveLock lock_;
    };

    MsgReceiver();
    virtual ~MsgReceiver();
    MsgReceiver(const MsgReceiver&) = delete;
    MsgReceiver& operator=(const MsgReceiver&) = delete;

    // Makes a handler when there is none; otherwise nothing.
    void Attach();
    // Unsubscribes everything, cuts the handler off from this receiver and releases it. Harmless when
    // already detached.
    void Detach();

    // The handler to subscribe through (`if (auto h = GetHandler()) h->SubscribeMsg(id);`); empty when
    // detached.
    Utility::Handle<MyMsgHandler> GetHandler() const { return handler_; }

    // The pool through which messages are handed to the owner's window (PostPoolItemToWindow).
    CPostPool<msg_item_s>& ItemPool() { return itemPool_; }

    virtual void OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second);
    virtual void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second);

private:
    Utility::Handle<MyMsgHandler> handler_;
    CPostPool<msg_item_s> itemPool_;
    CPostPool<std::wstring> textPool_;  // never filled
    CPostPool<Json::Value> valuePool_;  // never filled
};

// On the centre's thread: stores the item in `pool` and posts kPostPoolMessage for it to `window`. Items
// of concurrent producers are posted in key order. False, and the item is not kept, when the window is
// null, not a window, or the post fails.
bool PostPoolItemToWindow(CPostPool<msg_item_s>& pool, HWND window, const msg_item_s& item);

// In the window's handler of kPostPoolMessage, on its thread: takes the item that the message names, but
// only from the window's own pool: false when wParam is not `ownPool` (a message of any other sender is
// dropped), when lParam is no key, or when the item is gone (the keys wrapped).
bool TakePoolItem(CPostPool<msg_item_s>& ownPool, WPARAM wParam, LPARAM lParam, msg_item_s& item);

}  // namespace Olvex::Kernel
