// The interface headers against the real JSON library: the declared Json::Value is the library's class,
// and interfaces that pass, fill and return values work with it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Olvex/Interface/Accounts.h"
#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/MsgCenter.h"
#include "Olvex/Interface/PlatformServices.h"
#include "Olvex/Interface/Settings.h"
#include "framework/json/Json.h"

namespace {

using namespace Olvex::Interface;
using Olvex::Utility::Handle;

class RecordingHandler : public virtual MsgHandlerI {
public:
    void OnHPNotify(int, const Json::Value&, const Json::Value&) override {}
    void OnOlvexNotify(int msgId, const Json::Value& first, const Json::Value&) override {
        // Copies the first value, since the reference belongs to the sender and may be gone when
        // the test looks.
        received_.emplace_back(msgId, first);
    }

    std::vector<std::pair<int, Json::Value>> received_;
};

// Delivers on the caller's thread to the handlers subscribed to the id.
class DirectCentre : public virtual MsgCenterI {
public:
    void Subscribe(Handle<MsgHandlerI> handler, int msgId) override { handlers_[msgId].insert(handler); }
    void Unsubscribe(Handle<MsgHandlerI> handler, int msgId) override { handlers_[msgId].erase(handler); }
    void SendMsg(int msgId, const Json::Value& param, MsgHandlerI*) override {
        // An id nobody subscribed to gets an empty set from operator[], so the loop runs zero
        // times.
        for (const auto& handler : handlers_[msgId])
            handler->OnOlvexNotify(msgId, param, Json::Value());
    }
    void PostMsg(int msgId, const Json::Value& param, MsgHandlerI* sender) override {
        SendMsg(msgId, param, sender);
    }

private:
    std::map<int, std::set<Handle<MsgHandlerI>>> handlers_;
};

class CountingTimers : public virtual TimeServiceI {
public:
    void AddTimer(Json::Value& id, const Json::Value& timer, const Json::Value&) override {
        // The id and the map key must be the same number, so next_ moves on in the second
        // statement: the first timer gets id 1, is stored under 1 and leaves next_ at 2.
        id = Json::Value(next_);
        timers_[next_++] = timer;
    }
    void GetTimer(Json::Value& timer, const Json::Value& id) override {
        auto it = timers_.find(id.asInt());
        // An unknown id overwrites the caller's value with null, which is how the test sees that a
        // timer is gone.
        timer = it == timers_.end() ? Json::Value() : it->second;
    }
    void StartTimer(const Json::Value&) override {}
    void StopTimer(const Json::Value&) override {}
    void RemoveTimer(const Json::Value& id) override {
        if (!id.isNull())
            timers_.erase(id.asInt());
    }

private:
    int next_ = 1;
    std::map<int, Json::Value> timers_;
};

TEST(InterfacesWithJson, MessagesCarryTheirParameterToSubscribers) {
    Handle<MsgCenterI> centre(new DirectCentre);
    Handle<RecordingHandler> handler(new RecordingHandler);
    centre->Subscribe(handler, MSG_TIMER_FIRED);

    centre->PostMsg(MSG_TIMER_FIRED, Json::Value(7), nullptr);
    centre->PostMsg(MSG_TRADE_RAW_DATA, Json::Value(L"ignored"), nullptr);
    centre->Unsubscribe(handler, MSG_TIMER_FIRED);
    centre->SendMsg(MSG_TIMER_FIRED, Json::Value(8), nullptr);

    // Just the 7 arrives: the text went to an id without a subscriber, and the 8 was sent after
    // unsubscribing. The assertion also guards the [0] below.
    ASSERT_EQ(handler->received_.size(), 1u);
    EXPECT_EQ(handler->received_[0].first, MSG_TIMER_FIRED);
    EXPECT_EQ(handler->received_[0].second.asInt(), 7);
}

TEST(InterfacesWithJson, OutValuesComeBackThroughTheInterface) {
    Handle<TimeServiceI> timers(new CountingTimers);
    Json::Value description;
    description[L"Time"] = Json::Value(L"15:00:00");
    Json::Value id;
    timers->AddTimer(id, description, Json::Value());
    EXPECT_EQ(id.asInt(), 1);

    Json::Value found;
    timers->GetTimer(found, id);
    EXPECT_EQ(found[L"Time"].asString(), L"15:00:00");

    timers->RemoveTimer(Json::Value());  // a null id is passed on and removes nothing
    timers->GetTimer(found, id);
    EXPECT_FALSE(found.isNull());
    timers->RemoveTimer(id);
    timers->GetTimer(found, id);
    EXPECT_TRUE(found.isNull());
}

}  // namespace
