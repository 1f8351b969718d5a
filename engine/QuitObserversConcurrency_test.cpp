// Quit observers under threads: a removal returns only once no call of the removed observer is running,
// while other threads tell the observers and observers remove and add themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Olvex/Interface/QXTEngine.h"
#include "OlvexUtility/Handle"
#include "engine/QXTEngineInterface.h"
#include "framework/json/Json.h"

namespace {

using Olvex::Utility::Handle;

// Counts calls that run while its owner says it is no longer registered.
class WatchedObserver final : public Olvex::Interface::QuitObserverI {
public:
    void OnQuitTrade(const Json::Value&, const Json::Value&) override {
        if (removed.load())
            lateCalls.fetch_add(1);
        calls.fetch_add(1);
        if (removed.load())
            lateCalls.fetch_add(1);
    }

    std::atomic<bool> removed{true};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
};

// Removes itself and adds itself back from inside its own call.
class RestlessObserver final : public Olvex::Interface::QuitObserverI {
public:
    explicit RestlessObserver(QXTEngineInterface& engine) : engine_(engine) {}
    void OnQuitTrade(const Json::Value&, const Json::Value&) override {
        Handle<Olvex::Interface::QuitObserverI> self(this);
        engine_.RemoveQuitObserver(self);
        engine_.AddQuitObserver(self);
        calls.fetch_add(1);
    }

    std::atomic<int> calls{0};

private:
    QXTEngineInterface& engine_;
};

TEST(QuitObserversConcurrency, ARemovedObserverIsNeverCalledOnceTheRemovalReturned) {
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    Handle<WatchedObserver> watched(new WatchedObserver);
    Handle<RestlessObserver> restless(new RestlessObserver(*engine));
    engine->AddQuitObserver(restless);

    constexpr int kRounds = 2000;
    constexpr int kTellers = 3;
    Json::Value quit(Json::objectValue);
    quit[L"Operation"] = L"QuitTradeFinalProcess";

    std::vector<std::thread> tellers;
    for (int t = 0; t < kTellers; ++t) {
        tellers.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
                engine->OnOperation(nullptr, Json::Value(), quit, Json::Value());
        });
    }
    for (int i = 0; i < kRounds; ++i) {
        watched->removed.store(false);
        engine->AddQuitObserver(watched);
        engine->RemoveQuitObserver(watched);
        watched->removed.store(true);
    }
    for (std::thread& thread : tellers)
        thread.join();

    EXPECT_EQ(watched->lateCalls.load(), 0);
    // The restless one is in every copy of the set, whatever it does to the set inside its call.
    EXPECT_EQ(restless->calls.load(), kTellers * kRounds);
}

}  // namespace
