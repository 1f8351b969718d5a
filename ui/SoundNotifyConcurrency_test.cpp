// The sound notifier while the engine's start and stop register and remove its daily timers on one
// thread and settings changes and trade messages arrive on another: no timer is lost or left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "host/services/Clock.h"
#include "host/services/QXTConfigService.h"
#include "host/services/SoundService.h"
#include "host/services/TimeService.h"
#include "ui/SoundNotify.h"

namespace {

namespace Interface = Olvex::Interface;
namespace Host = Olvex::Host;
using Json::testing::J;
using Olvex::Utility::Handle;

// Two threads work on one notifier: one reloads the settings and delivers fills, the other
// registers and removes the timers. A gap in the locking would leave a timer in the service that
// the map no longer names, or lose a sound, and the counts at the end would show it.
TEST(SoundNotifyConcurrency, TheTimerMapAlwaysNamesExactlyTheTimersItAdded) {
    Olvex::Kernel::testing::PlatformScope scope;
    auto clock = std::make_shared<Host::ManualClock>();
    Handle<Host::QXTConfigService> config(new Host::QXTConfigService(L""));
    Handle<Host::GlobalOptionService> options(new Host::GlobalOptionService);
    Handle<Host::TimeService> time(
        new Host::TimeService(Handle<Interface::MsgCenterI>(scope.platform.normal.get()), clock));
    Handle<Host::SoundService> sound(new Host::SoundService);
    auto& registry = *scope.platform.registry;
    registry.SetService(Interface::kQXTConfigServiceId, Handle<Interface::ServiceInterfaceI>(config.get()));
    registry.SetService(Interface::kGlobalOptionSvcId, Handle<Interface::ServiceInterfaceI>(options.get()));
    registry.SetService(Interface::kTimeSvcId, Handle<Interface::ServiceInterfaceI>(time.get()));
    registry.SetService(Interface::kSoundServiceId, Handle<Interface::ServiceInterfaceI>(sound.get()));
    // Only the two entries with a time get timers. The fill entry has none and answers the trade
    // message.
    config->WriteSection(kSoundSettingsTable, J(LR"({"用声音提示": true, "声音事件": [
        {"事件": "成交", "启用声音": true, "声音对应文件": "fill.wav"},
        {"事件": "a", "启用声音": true, "声音对应文件": "a.wav", "触发时间": "10:00:00"},
        {"事件": "b", "启用声音": true, "声音对应文件": "b.wav", "触发时间": "11:00:00"}]})"));

    // A null engine is enough, since no timer fires in this test.
    CSoundNotify notify(nullptr);
    constexpr int kRounds = 300;
    // Both threads spin on this flag, so that their loops start together and overlap.
    std::atomic<bool> go{false};
    std::thread centre([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kRounds; ++i) {
            // The reload also registers timers, so it competes with the calls on the other thread.
            scope.platform.normal->Deliver(Interface::MSG_TRADE_CONFIG_CHANGED, Json::Value(), Json::Value());
            scope.platform.normal->Deliver(Interface::MSG_TRADE_RAW_DATA,
                                           J(LR"({"RawContent": [{"3": "56006"}]})"), Json::Value());
        }
    });
    std::thread engine([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kRounds; ++i) {
            notify.RegisterTimedSounds();
            notify.UnregisterTimedSounds();
        }
    });
    go = true;
    centre.join();
    engine.join();

    // Either thread may have finished last, so the timers left by the loops are not known.
    // Registering once more settles them at two.
    notify.RegisterTimedSounds();
    EXPECT_EQ(notify.Timers().size(), 2u);
    // An orphaned timer would push this count above the map's two.
    EXPECT_EQ(time->TimerCount(), 2u);
    // One fill per round, and a reload swaps in the whole settings at once, so none of the 300 may
    // go silent.
    EXPECT_EQ(sound->TakePlayed().size(), static_cast<size_t>(kRounds));
    notify.UnregisterTimedSounds();
    // Removal goes by the map alone, so a timer missing from it would survive here.
    EXPECT_EQ(time->TimerCount(), 0u);
}

}  // namespace
