// The engine as a whole: its identity, the sequence counter, the component record, the forwarding to the
// trade frame and what its start stores.
#include "engine/QXTEngineInterface.h"

#include <gtest/gtest.h>

#include <ctime>

#include "Olvex/Interface/MessageIds.h"
#include "engine/UtcClock.h"
#include "engine/testing/EngineTestPlatform.h"
#include "host/services/Clock.h"
#include "host/services/SoundService.h"
#include "host/services/TimeService.h"
#include "ui/SoundNotify.h"

namespace Olvex::Engine::testing {
namespace {

// Builds real engines on a test platform and checks what callers can observe: identity, sequence
// numbers, the component record, forwarding to the trade frame and the effects of starting and
// stopping. Services reach the engine through the platform, so each test adds or removes the ones
// it needs before the call that looks them up. A local platform and a local engine keep one test's
// services and counters from the next. The clock source is set outside both, so the test that
// changes it also clears it.
TEST(EngineTest, IdentityIsTheEngineServiceOfVersionOne) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_EQ(engine->GetID(), L"Olvex.Platform.Service.QXTEngine");
    EXPECT_EQ(engine->GetFullID(), L"Olvex.Platform.Service.QXTEngine.1");
    EXPECT_EQ(engine->GetVersion(), 1);
    EXPECT_TRUE(engine->GetProperties().empty());
}

TEST(EngineTest, SequenceNumbersStartAt2000) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    EXPECT_EQ(engine->NextSequenceNo(), 2000);
    EXPECT_EQ(engine->NextSequenceNo(), 2001);
    EXPECT_EQ(engine->NextSequenceNo(), 2002);
    Handle<QXTEngineInterface> other(new QXTEngineInterface);
    EXPECT_EQ(other->NextSequenceNo(), 2000) << "each engine counts on its own";
}

TEST(EngineTest, ComponentInfoOverwritesItsSevenMembersAndKeepsTheRest) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    // Two of the members to be overwritten are already there, one as text and one as the number 7,
    // so both the old value and its kind must give way, while "Other" has to survive.
    Json::Value info = J(L"{\"Other\": [1], \"ComponentID\": \"old\", \"ComponentVersion\": 7}");
    engine->GetComponentInfo(info);
    Json::Value expected =
        J(L"{\"Other\": [1], \"ComponentID\": \"2\", \"ComponentName\": \"交易引擎模块\","
          L" \"ComponentAuthor\": \"Olvex Engine Team\", \"ComponentFile\": \"libQXTEngine.so\","
          L" \"ComponentCreateDate\": 20161222, \"ComponentModifyDate\": 20161220, \"ComponentVersion\": "
          L"\"B001\"}");
    EXPECT_EQ(info, expected);
    EXPECT_TRUE(info[L"ComponentCreateDate"].isInt());

    // A null value is accepted as an empty record: it becomes an object with the same members,
    // less the foreign "Other".
    Json::Value fresh;
    engine->GetComponentInfo(fresh);
    expected.removeMember(L"Other");
    EXPECT_EQ(fresh, expected);
}

TEST(EngineTest, ComponentInfoLeavesAValueOfAnotherKindAlone) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    // Unlike null, these kinds are not turned into an object. The loop takes each value by copy,
    // so the call has something of its own to change.
    for (Json::Value value : {J(L"[1]"), J(L"\"text\""), Json::Value(3), Json::Value(true)}) {
        const Json::Value before = value;
        engine->GetComponentInfo(value);
        EXPECT_EQ(value, before);
    }
}

TEST(EngineTest, ForwardToFrameWithoutFrameServiceAnswersZero) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    int request = 0;
    EXPECT_EQ(engine->ForwardToFrame(&request), 0);
}

TEST(EngineTest, ForwardToFramePassesTheRequestToTheFramesQxtPart) {
    EngineTestPlatform platform;
    Handle<FakeFrame> frame(new FakeFrame);
    platform.Add(frame);
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    int request = 0;
    // The fake frame answers the request's address plus one, so this result shows that the frame's
    // answer came back, not merely the pointer that was passed in.
    EXPECT_EQ(engine->ForwardToFrame(&request), reinterpret_cast<std::intptr_t>(&request) + 1);
    // Stops the test here when nothing arrived, since the next line indexes the first request.
    ASSERT_EQ(frame->requests.size(), 1u);
    EXPECT_EQ(frame->requests[0], &request);
}

// No platform is made here, and the handle caches are cleared first so that a service held from an
// earlier test cannot stand in for the absent kernel.
TEST(EngineTest, ForwardToFrameWithoutKernelAnswersZero) {
    Kernel::internal::ClearHandleCaches();
    ASSERT_FALSE(Kernel::GetKernel());
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    int request = 0;
    EXPECT_EQ(engine->ForwardToFrame(&request), 0);
}

std::int64_t FixedUtc() {
    // Zeroing the structure leaves the seconds at 0. Years count from 1900 and months from 0, so
    // these fields mean 2024-12-31 17:30:00, and timegm reads them as UTC whatever the machine's
    // time zone.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 17;
    t.tm_min = 30;
    return timegm(&t);
}

TEST(EngineTest, StartStoresTheChinaStandardStartTime) {
    SetUtcSource(&FixedUtc);
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    engine->StartService();
    std::wstring startTime;
    // 17:30 UTC plus eight hours is 01:30 on the next day, which here also carries into the next
    // month and year.
    EXPECT_EQ(engine->GetGlobalString(L"StartTime", startTime), L"2025-01-01 01:30:00");
    engine->StopService();
    engine->StopService();  // a second stop finds nothing more to do
    SetUtcSource(nullptr);
}

TEST(EngineTest, StartLoadsTheLoggerManagerFromTheComponentsFolder) {
    EngineTestPlatform platform;
    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    engine->StartService();
    EXPECT_NE(GetEngineLoggerMgr(), nullptr);
}

}  // namespace
}  // namespace Olvex::Engine::testing

namespace Olvex::Engine::testing {
namespace {

// The sound notifier is made with the engine; the start registers the daily timers of the settings it
// holds (none before the first settings message) and the stop removes them.
TEST(EngineTest, StartAndStopRegisterAndRemoveTheDailySoundTimers) {
    EngineTestPlatform platform;
    // The platform's own time service makes way for one whose timers can be counted and whose
    // clock moves by hand.
    platform.Remove(platform.time);
    auto clock = std::make_shared<Host::ManualClock>();
    Handle<Host::TimeService> time(
        new Host::TimeService(Handle<Interface::MsgCenterI>(&platform.host.NormalCentre()), clock));
    Handle<Host::QXTConfigService> settings(new Host::QXTConfigService(L""));
    Handle<Host::GlobalOptionService> options(new Host::GlobalOptionService);
    platform.Add(time);
    platform.Add(settings);
    platform.Add(options);
    // One enabled event with a daily time of 14:55:00, so exactly one timer is expected once these
    // settings are taken up.
    settings->WriteSection(kSoundSettingsTable, J(LR"({"用声音提示": true, "声音事件": [
        {"事件": "收盘", "启用声音": true, "声音对应文件": "close.wav", "触发时间": "14:55:00"}]})"));

    Handle<QXTEngineInterface> engine(new QXTEngineInterface);
    ASSERT_NE(engine->SoundNotifier(), nullptr);
    engine->StartService();
    // The section is already stored, yet the start alone registers nothing: the notifier has not
    // taken the settings up.
    EXPECT_EQ(time->TimerCount(), 0u);
    // Calls the notifier directly with empty values, so the event can come only from the stored
    // section, which must therefore be written before this line.
    engine->SoundNotifier()->OnOlvexNotify(Interface::MSG_TRADE_CONFIG_CHANGED, Json::Value(), Json::Value());
    EXPECT_EQ(time->TimerCount(), 1u);
    engine->StopService();
    EXPECT_EQ(time->TimerCount(), 0u);
    // The second start needs no new message, because the stop removed the timer but left the
    // notifier its settings.
    engine->StartService();
    EXPECT_EQ(time->TimerCount(), 1u);
    engine->StopService();
    EXPECT_EQ(time->TimerCount(), 0u);
}

}  // namespace
}  // namespace Olvex::Engine::testing
