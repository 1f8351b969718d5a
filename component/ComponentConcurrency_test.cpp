// The component on several threads: its stop while messages for it keep arriving.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Olvex/Interface/MessageIds.h"
#include "component/testing/ComponentTestPlatform.h"

namespace Olvex::Engine::testing {
namespace {

// Reload requests keep arriving on another thread while the component stops: the stop completes, each
// request finds the contract service whole or not at all, and the service is gone afterwards.
TEST(ComponentConcurrencyTest, StopCompletesWhileReloadRequestsArrive) {
    ComponentTestPlatform platform;
    ASSERT_TRUE(platform.component->Start());
    ASSERT_TRUE(platform.component->Contract());
    std::atomic<bool> stopped{false};
    std::thread sender([&] {
        const Json::Value account = J(L"{\"EAccountID\": \"A1\"}");
        while (!stopped.load())
            platform.host.NormalCentre().SendMsg(Interface::MSG_ACCOUNT_CONTRACTS_RELOAD, account, nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(platform.component->Stop());
    stopped.store(true);
    sender.join();
    EXPECT_FALSE(platform.component->Contract());
}

}  // namespace
}  // namespace Olvex::Engine::testing
