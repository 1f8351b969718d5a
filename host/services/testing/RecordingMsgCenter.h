// A message centre for the services' tests: it delivers nothing and keeps every sent and posted message
// in order, so a test can see what a service posted and when. Test-only; nothing of the host links it.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "Olvex/Interface/MsgCenter.h"
#include "framework/json/Json.h"

namespace Olvex::Host::testing {

struct RecordedMessage {
    int msgId;
    Json::Value param;
    bool posted;  // PostMsg, else SendMsg
};

class RecordingMsgCenter final : public Interface::MsgCenterI {
public:
    void Subscribe(Utility::Handle<Interface::MsgHandlerI>, int) override {}
    void Unsubscribe(Utility::Handle<Interface::MsgHandlerI>, int) override {}
    void SendMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI*) override {
        Record(msgId, param, false);
    }
    void PostMsg(int msgId, const Json::Value& param, Interface::MsgHandlerI*) override {
        Record(msgId, param, true);
    }

    std::vector<RecordedMessage> Messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    std::size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

private:
    void Record(int msgId, const Json::Value& param, bool posted) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({msgId, param, posted});
    }

    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
};

}  // namespace Olvex::Host::testing
