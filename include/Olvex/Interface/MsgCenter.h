// The platform's message centres and the handler interface through which they deliver messages.
#pragma once

#include "Olvex/Interface/Common.h"

namespace Olvex::Interface {

// Receives messages of the centres it subscribed to. Message ids are 32-bit ints throughout.
class OLVEX_API MsgHandlerI : public virtual Utility::Shared {
public:
    ~MsgHandlerI() override = default;

    // Messages of "Olvex.MsgCenter.HighPerformance".
    virtual void OnHPNotify(int msgId, const Json::Value& first, const Json::Value& second) = 0;
    // Messages of "Olvex.MsgCenter.Normal"; runs on the centre's delivery thread.
    virtual void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value& second) = 0;
};

// "Olvex.MsgCenter.Normal". Which of SendMsg and PostMsg waits for the receivers is the centre's
// business; callers rely on neither. `sender` is the sending handler or null.
class OLVEX_API MsgCenterI : public virtual Utility::Shared {
public:
    ~MsgCenterI() override = default;

    // From now on messages of `msgId` reach `handler`; what a second subscription means is the centre's.
    virtual void Subscribe(Utility::Handle<MsgHandlerI> handler, int msgId) = 0;
    virtual void Unsubscribe(Utility::Handle<MsgHandlerI> handler, int msgId) = 0;
    virtual void SendMsg(int msgId, const Json::Value& param, MsgHandlerI* sender) = 0;
    virtual void PostMsg(int msgId, const Json::Value& param, MsgHandlerI* sender) = 0;
};

// "Olvex.MsgCenter.HighPerformance": the same four operations in the same order.
class OLVEX_API HPMsgCenterI : public virtual Utility::Shared {
public:
    ~HPMsgCenterI() override = default;

    virtual void Subscribe(Utility::Handle<MsgHandlerI> handler, int msgId) = 0;
    virtual void Unsubscribe(Utility::Handle<MsgHandlerI> handler, int msgId) = 0;
    virtual void SendMsg(int msgId, const Json::Value& param, MsgHandlerI* sender) = 0;
    virtual void PostMsg(int msgId, const Json::Value& param, MsgHandlerI* sender) = 0;
};

}  // namespace Olvex::Interface
