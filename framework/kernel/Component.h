// The kernel classes that make a plug-in a platform component: MsgHandler, which subscribes an object to
// message ids of the two message centres and remembers them so it can undo them, and Component, the base
// of the component object, which publishes the kernel and itself to the process-wide pointers.
#pragma once

#include <unordered_set>

#include "Olvex/Interface/Kernel.h"
#include "Olvex/Interface/MsgCenter.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/RecursiveLock.h"
#include "OlvexUtility/Shared"
#include "framework/json/Value.h"
#include "framework/kernel/PostPool.h"
#include "port/CriticalSection.h"

namespace Olvex::Kernel {

// Does nothing: the default of every message callback of the kernel classes.
void NoOpMessageCallback(int msgId, const Json::Value& first, const Json::Value& second);

// Subscriptions are made on the caller's thread; the messages arrive on the centre's thread through the
// two callbacks, which do nothing here. The lock guards only the two id sets and is never held while a
// callback runs. A handler must be owned by a handle before it subscribes: the centre holds one too.
class MsgHandler : public virtual Interface::MsgHandlerI, public virtual Utility::Shared {
public:
    MsgHandler() = default;
    ~MsgHandler() override = default;

    // On "Olvex.MsgCenter.Normal". Without the centre nothing happens. Subscribing an id twice subscribes
    // it twice at the centre and keeps it once here.
    virtual void SubscribeMsg(int msgId);
    // On "Olvex.MsgCenter.HighPerformance".
    virtual void SubscribeHPMsg(int msgId);
    // Asks the centre to unsubscribe whether or not the id was subscribed.
    virtual void UnsubscribeMsg(int msgId);
    virtual void UnsubscribeHPMsg(int msgId);
    // Unsubscribes every remembered id of each centre that is present now; the ids of a missing centre
    // are kept for a later call. The destructor does not unsubscribe: owners call this first.
    virtual void UnsubscribeAll();

    void OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) override;
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) override;

private:
    std::unordered_set<int> normalIds_ GUARDED_BY(lock_);
    std::unordered_set<int> hpIds_ GUARDED_BY(lock_);
    CRecursiveLock lock_;
    CPostPool<Json::Value> postPool_;  // nothing reads or writes it
};

// The base of the component object. From the end of its constructor to the start of its destructor
// GetKernel and GetComponent give the kernel and this object; it keeps no reference to the kernel. A
// derived component derives from it virtually, so the pointers are valid throughout its own construction
// and destruction. One component object per module at a time.
class Component : public virtual Interface::ComponentI, public virtual MsgHandler {
public:
    explicit Component(Utility::Handle<Interface::KernelI> kernel);
    ~Component() override;

    // All four answer true and do nothing else.
    bool Operation0() override;
    bool Operation1() override;
    bool Start() override;
    bool Stop() override;

protected:
    Json::Value value_;              // null; the base does not use it
    Port::CriticalSection section_;  // the base does not use it
};

}  // namespace Olvex::Kernel
