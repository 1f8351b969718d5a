// The trade sound notifier against the reference host's settings, time and sound services: which event
// plays which sound, the switch, the trading-status throttle and quiet minutes, and the daily timers.
#include "ui/SoundNotify.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/MemberAccess.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/internal/HandleCache.h"
#include "framework/kernel/testing/FakePlatform.h"
#include "host/services/Clock.h"
#include "host/services/LogService.h"
#include "host/services/QXTConfigService.h"
#include "host/services/SoundService.h"
#include "host/services/TimeService.h"
#include "host/testing/FakeServices.h"
#include "port/SystemClock.h"

namespace {

namespace Interface = Olvex::Interface;
namespace Host = Olvex::Host;
using Json::testing::J;
using Olvex::Utility::Handle;
using Strings = std::vector<std::wstring>;

// Every event with a sound of its own, and the daily entries that must or must not get a timer.
constexpr wchar_t kAllEvents[] =
    LR"({
  "用声音提示": true,
  "开收盘声音时间间隔": 60,
  "声音事件": [
    {"事件": "下单成功", "启用声音": true, "声音对应文件": "s/placed.wav"},
    {"事件": "下单失败", "启用声音": true, "声音对应文件": "s/refused.wav"},
    {"事件": "撤单成功", "启用声音": true, "声音对应文件": "s/cancelled.wav"},
    {"事件": "撤单失败", "启用声音": true, "声音对应文件": "s/cancel-refused.wav"},
    {"事件": "成交", "启用声音": true, "声音对应文件": "s/fill.wav"},
    {"事件": "开始交易", "启用声音": true, "声音对应文件": "s/open.wav"},
    {"事件": "停止交易", "启用声音": true, "声音对应文件": "s/close.wav"},
    {"事件": "止损触发", "启用声音": true, "声音对应文件": "s/stop-loss.wav"},
    {"事件": "止盈触发", "启用声音": true, "声音对应文件": "s/take-profit.wav"},
    {"事件": "条件单触发", "启用声音": true, "声音对应文件": "s/condition.wav"},
    {"事件": "收盘提醒", "启用声音": true, "声音对应文件": "s/daily.wav", "触发时间": "14:55:00"},
    {"事件": "零点", "启用声音": true, "声音对应文件": "s/zero.wav", "触发时间": "0:00:00"},
    {"事件": "零", "启用声音": true, "声音对应文件": "s/zero.wav", "触发时间": "0"},
    {"事件": "空", "启用声音": true, "声音对应文件": "s/zero.wav", "触发时间": ""},
    {"事件": "无文件", "启用声音": true, "触发时间": "10:00:00"},
    {"事件": "关", "启用声音": false, "声音对应文件": "s/off.wav", "触发时间": "11:00:00"}
  ]
})";

// The notifier with a tick count the test sets.
class TestNotify final : public CSoundNotify {
public:
    using CSoundNotify::CSoundNotify;
    // Not 0, because a stored tick of 0 means to the notifier that nothing has sounded yet.
    DWORD tick = 5000;

protected:
    DWORD TickCount() override { return tick; }
};

// Makes the system clock follow the test's manual one, so that the notifier's quiet minutes see
// the hour a test sets. The manual clock counts seconds of China time; taking off the offset gives
// UTC, and the factor turns seconds into milliseconds. 15:00 thus becomes 07:00 UTC.
std::int64_t ManualSystemClock(void* context) {
    return (static_cast<Host::ManualClock*>(context)->Now() - Olvex::Port::kChinaStandardOffsetSeconds) *
           1000;
}

// Which services Make registers. Everything is on by default, so a case names only what it leaves
// out.
struct Services {
    bool settings = true;
    bool globalOptions = true;
    bool time = true;
    bool sound = true;
};

class SoundNotifyTest : public ::testing::Test {
protected:
    // 15:00 lies outside the quiet minutes, so a trading stop sounds unless a test moves the
    // clock.
    SoundNotifyTest() { clock->SetDateTime(2024, 6, 3, 15, 0, 0); }
    // The source points at this fixture's clock, so it must be taken back before the members are
    // destroyed.
    ~SoundNotifyTest() override { Olvex::Port::SetSystemClockSource(nullptr, nullptr); }

    // Registers the services and makes the notifier (so that it subscribes on the fake centre).
    void SetUp() override { Make(Services{}); }

    // Can be called again within a test for a fresh notifier with null settings. The services
    // themselves are kept, so the settings table and any timers carry over from one call to the
    // next.
    void Make(const Services& with) {
        // The old notifier goes first, so that it is unsubscribed before a new one listens; two at
        // once would both answer a message.
        notify.reset();
        // The getters keep what they found; each set of services is looked up afresh.
        Olvex::Kernel::internal::ClearHandleCaches();
        Olvex::Port::SetSystemClockSource(&ManualSystemClock, clock.get());
        // A service that is off has to be removed, not just skipped, because SetUp or an earlier
        // call has already registered it.
        auto put = [this](const wchar_t* id, bool on, Handle<Interface::ServiceInterfaceI> service) {
            if (on)
                scope.platform.registry->SetService(id, service);
            else
                scope.platform.registry->RemoveService(id);
        };
        put(Interface::kQXTConfigServiceId, with.settings,
            Handle<Interface::ServiceInterfaceI>(config.get()));
        put(Interface::kGlobalOptionSvcId, with.globalOptions,
            Handle<Interface::ServiceInterfaceI>(options.get()));
        put(Interface::kTimeSvcId, with.time, Handle<Interface::ServiceInterfaceI>(time.get()));
        put(Interface::kSoundServiceId, with.sound, Handle<Interface::ServiceInterfaceI>(sound.get()));
        put(Interface::kLogServiceId, true, Handle<Interface::ServiceInterfaceI>(log.get()));
        // An account is current by default, as a fired timer plays nothing without one.
        engine->SetAnswer(L"GetCurrentAccount", J(LR"({"EAccountID": "88001234"})"));
        // Made last, with the services and the engine's answer already in place.
        notify = std::make_unique<TestNotify>(engine.get());
    }

    void Deliver(int msgId, const Json::Value& p1) {
        // The handler has finished when this returns, which is why the tests can check the sounds
        // on the next line.
        scope.platform.normal->Deliver(msgId, p1, Json::Value());
    }
    // The settings table replaced, and the change announced.
    void UseSettings(const std::wstring& table) {
        // Written before the message goes out, because the notifier reads the table while handling
        // it.
        config->WriteSection(kSoundSettingsTable, J(table));
        Deliver(Interface::MSG_TRADE_CONFIG_CHANGED, Json::Value());
    }
    void Raw(const std::wstring& content) {
        // The content is the JSON text of the whole array: the head first, then any records.
        Deliver(Interface::MSG_TRADE_RAW_DATA, J(L"{\"RawContent\": " + content + L"}"));
    }
    void TradingStatus(int status) {
        // The head carries the function id of a status push and the single record carries the
        // status, both as text, the way the notifier reads them.
        Raw(L"[{\"3\": \"56001\"}, {\"84\": \"" + std::to_wstring(status) + L"\"}]");
    }
    std::size_t StatusLogLines() const {
        std::size_t count = 0;
        // Compares the whole line, its three spaces included, so a changed log text in the
        // notifier must be changed here too.
        for (const Host::LogLine& line : log->Lines())
            count += line.text == L"CSoundNotify::OnDataReturn   PlaySound!!!!" ? 1 : 0;
        return count;
    }
    // Fires what the time service has due at the clock's time, through the centre as the host would.
    void FireDueTimers() {
        // Drops earlier posts, so that a timer message from a previous call is not delivered a
        // second time.
        scope.platform.normal->ClearCalls();
        time->Tick();
        // The fake centre only records what the time service posts; handing it on to the
        // subscribers is done here.
        for (const auto& post : scope.platform.normal->PostsOf(Interface::MSG_TIMER_FIRED))
            Deliver(post.msgId, post.param);
    }

    Olvex::Kernel::testing::PlatformScope scope;
    std::shared_ptr<Host::ManualClock> clock = std::make_shared<Host::ManualClock>();
    Handle<Host::QXTConfigService> config{new Host::QXTConfigService(L"")};
    Handle<Host::GlobalOptionService> options{new Host::GlobalOptionService};
    Handle<Host::TimeService> time{
        new Host::TimeService(Handle<Interface::MsgCenterI>(scope.platform.normal.get()), clock)};
    Handle<Host::SoundService> sound{new Host::SoundService};
    Handle<Host::LogService> log{new Host::LogService(L"")};
    Handle<Host::testing::FakeEngine> engine = Host::testing::FakeEngine::Make();
    // Declared last and so destroyed first, while the centre it is subscribed to and the engine it
    // points at still exist.
    std::unique_ptr<TestNotify> notify;
};

TEST_F(SoundNotifyTest, SubscribesItsSevenMessagesAndUnsubscribesWhenDestroyed) {
    std::vector<int> subscribed;
    // SetUp has already made the notifier, so its subscriptions are on record.
    for (const auto& call : scope.platform.normal->CallsOf(Olvex::Kernel::testing::CentreCall::kSubscribe))
        subscribed.push_back(call.msgId);
    // The ids are written as numbers, so a changed constant is noticed too. Their order is that of
    // the list in SubscribeMessages.
    EXPECT_EQ(subscribed,
              (std::vector<int>{58007014, 10000551, 58007160, 10000004, 58007107, 58007061, 58007063}));
    notify.reset();
    // Nothing else subscribes on this centre, so 0 means that the destructor gave up all seven.
    EXPECT_EQ(scope.platform.normal->SubscriberCount(), 0);
}

TEST_F(SoundNotifyTest, EachEventPlaysItsOwnSound) {
    UseSettings(kAllEvents);
    // Each row is one message with its p1 as JSON text and the files it must play. The silent rows
    // cover what falls through: an unknown function or trigger, a number given as text, and raw
    // content that is empty, missing or not an array.
    const struct {
        const char* name;
        int msgId;
        const wchar_t* p1;
        Strings played;
    } cases[] = {
        {.name = "order placed",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"1": "0", "3": "6021"}, {}]})",
         .played = {L"s/placed.wav"}},
        {.name = "order reply without a return code",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"3": "6021"}]})",
         .played = {L"s/placed.wav"}},
        {.name = "order refused",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"1": "-1", "3": "6021"}]})",
         .played = {L"s/refused.wav"}},
        {.name = "cancel done",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"1": "0", "3": "6022"}]})",
         .played = {L"s/cancelled.wav"}},
        {.name = "cancel refused",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"1": "-20", "3": "6022"}]})",
         .played = {L"s/cancel-refused.wav"}},
        {.name = "fill",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"1": "0", "3": "56006"}, {"65": "1"}]})",
         .played = {L"s/fill.wav"}},
        {.name = "trading starts",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"3": "56001"}, {"84": "1"}]})",
         .played = {L"s/open.wav"}},
        {.name = "trading stops at 15:00",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"3": "56001"}, {"84": "2"}]})",
         .played = {L"s/close.wav"}},
        {.name = "stop-loss",
         .msgId = 58007107,
         .p1 = LR"({"TriggerType": "1"})",
         .played = {L"s/stop-loss.wav"}},
        {.name = "take-profit 2",
         .msgId = 58007107,
         .p1 = LR"({"TriggerType": "2"})",
         .played = {L"s/take-profit.wav"}},
        {.name = "take-profit 3",
         .msgId = 58007107,
         .p1 = LR"({"TriggerType": "3"})",
         .played = {L"s/take-profit.wav"}},
        {.name = "condition order wins over the trigger",
         .msgId = 58007107,
         .p1 = LR"({"ConditionType": 4, "TriggerType": "1"})",
         .played = {L"s/condition.wav"}},
        {.name = "condition type as text",
         .msgId = 58007107,
         .p1 = LR"({"ConditionType": "4"})",
         .played = {}},
        {.name = "another trigger", .msgId = 58007107, .p1 = LR"({"TriggerType": "9"})", .played = {}},
        {.name = "another function",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": [{"1": "0", "3": "6030"}]})",
         .played = {}},
        {.name = "empty raw content", .msgId = 58007160, .p1 = LR"({"RawContent": []})", .played = {}},
        {.name = "raw content not an array",
         .msgId = 58007160,
         .p1 = LR"({"RawContent": {"3": "6021"}})",
         .played = {}},
        {.name = "no raw content", .msgId = 58007160, .p1 = LR"("6021")", .played = {}},
        {.name = "stop-sound message", .msgId = 58007061, .p1 = L"null", .played = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list, so that a sound left by the previous row cannot count for this one.
        sound->TakePlayed();
        // Far apart, so that no status push is held back by the one before.
        notify->tick += 1000000;
        Deliver(c.msgId, J(c.p1));
        // Compares the whole list, so a second sound for the same message fails as well.
        EXPECT_EQ(sound->TakePlayed(), c.played);
    }
}

TEST_F(SoundNotifyTest, NothingSoundsUntilTheSettingsAreReadAndWhileTheSwitchIsOff) {
    // Each row breaks one condition for a sound: settings loaded, switch a real true, events an
    // array, and the first entry of the name enabled.
    const struct {
        const char* name;
        const wchar_t* settings;  // null: no settings message at all
    } cases[] = {
        {.name = "no settings message yet", .settings = nullptr},
        {.name = "switch off",
         .settings =
             LR"({"用声音提示": false, "声音事件": [{"事件": "成交", "启用声音": true, "声音对应文件": "a.wav"}]})"},
        {.name = "switch as text",
         .settings =
             LR"({"用声音提示": "true", "声音事件": [{"事件": "成交", "启用声音": true, "声音对应文件": "a.wav"}]})"},
        {.name = "entry off",
         .settings =
             LR"({"用声音提示": true, "声音事件": [{"事件": "成交", "启用声音": false, "声音对应文件": "a.wav"}]})"},
        {.name = "first of two same-named entries is off",
         .settings =
             LR"({"用声音提示": true, "声音事件": [{"事件": "成交", "启用声音": false, "声音对应文件": "a.wav"}, {"事件": "成交", "启用声音": true, "声音对应文件": "b.wav"}]})"},
        {.name = "events not an array", .settings = LR"({"用声音提示": true, "声音事件": {"事件": "成交"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh notifier, so that the settings loaded by the previous row are gone.
        Make(Services{});
        if (c.settings != nullptr)
            UseSettings(c.settings);
        // A fill has neither a throttle nor quiet minutes, so silence can only come from the
        // settings.
        Raw(LR"([{"3": "56006"}])");
        EXPECT_TRUE(sound->TakePlayed().empty());
    }
}

TEST_F(SoundNotifyTest, MissingServicesMeanNoSettingsNoTimersAndNoSound) {
    // settingsRead says whether the notifier should hold settings afterwards, which takes both the
    // settings and the global option service. Sounds need those two and the sound service; the
    // time service matters only for the timers.
    const struct {
        const char* name;
        Services with;
        bool settingsRead;
        bool sounds;
    } cases[] = {
        {.name = "all there", .with = {}, .settingsRead = true, .sounds = true},
        {.name = "no sound service", .with = {.sound = false}, .settingsRead = true, .sounds = false},
        {.name = "no global option service",
         .with = {.globalOptions = false},
         .settingsRead = false,
         .sounds = false},
        {.name = "no settings service", .with = {.settings = false}, .settingsRead = false, .sounds = false},
        {.name = "no time service", .with = {.time = false}, .settingsRead = true, .sounds = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the cached service handles as well; otherwise the notifier could still reach a
        // service taken away for this row.
        Make(c.with);
        config->WriteSection(kSoundSettingsTable, J(kAllEvents));
        Deliver(Interface::MSG_TRADE_CONFIG_CHANGED, Json::Value());
        EXPECT_EQ(!notify->Settings().isNull(), c.settingsRead);
        // One timer at most, because only one entry of kAllEvents has a usable time, a file and
        // the enabled flag.
        EXPECT_EQ(notify->Timers().size(), c.settingsRead && c.with.time ? 1u : 0u);
        Raw(LR"([{"3": "56006"}])");
        // Without the time service the fill still sounds: events do not depend on timers.
        EXPECT_EQ(sound->TakePlayed(), c.sounds ? Strings{L"s/fill.wav"} : Strings{});
        // The time service is shared by the rows, so the timers are removed here before the next
        // Make replaces the notifier that knows their ids.
        notify->UnregisterTimedSounds();
        EXPECT_EQ(time->TimerCount(), 0u);
    }
}

TEST_F(SoundNotifyTest, TradingStartSoundsAtMostOncePerIntervalAndAThrottledPushWritesNoLine) {
    UseSettings(kAllEvents);
    // Measured from the last sound, not the last push. The sound at 5000 holds back 35000 (30000
    // ms) and 64999 (59999 ms); 65000 is exactly 60000 ms later and passes, then holds back 65001.
    const struct {
        DWORD tick;
        bool sounds;
    } pushes[] = {
        {.tick = 5000, .sounds = true},   {.tick = 35000, .sounds = false},  // 30 s later
        {.tick = 64999, .sounds = false}, {.tick = 65000, .sounds = true},   // 60 s after the last sound
        {.tick = 65001, .sounds = false},
    };
    std::size_t lines = 0;
    for (const auto& push : pushes) {
        SCOPED_TRACE(push.tick);
        notify->tick = push.tick;
        TradingStatus(1);
        EXPECT_EQ(sound->TakePlayed(), push.sounds ? Strings{L"s/open.wav"} : Strings{});
        // A running total: a push that sounds adds one log line, and a throttled one must leave
        // the count where it was.
        lines += push.sounds ? 1 : 0;
        EXPECT_EQ(StatusLogLines(), lines);
    }
}

TEST_F(SoundNotifyTest, TheIntervalComesFromTheSettingsAndAHugeOneDoesNotOverflow) {
    // The two rows with 5 seconds sit on either side of the limit, 5000 and 4999 ms. The huge
    // interval is 3000000000 ms, still longer than the 2000000000 ms that pass. With -1 the limit
    // lies below zero, so 1 ms is enough.
    const struct {
        const wchar_t* interval;
        DWORD later;
        bool soundsAgain;
    } cases[] = {
        {.interval = L"5", .later = 5000, .soundsAgain = true},
        {.interval = L"5", .later = 4999, .soundsAgain = false},
        {.interval = L"3000000", .later = 2000000000u, .soundsAgain = false},
        {.interval = L"-1", .later = 1, .soundsAgain = true},
        {.interval = L"\"10\"", .later = 59999, .soundsAgain = false},  // not an int: the default 60 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Olvex::Utility::WideToUtf8(c.interval));
        // A new notifier has no tick recorded, so the first push of each row sounds.
        Make(Services{});
        Json::Value settings = J(kAllEvents);
        // Parsed as JSON, so a row can supply a number or, with its own quotes, a text.
        settings[L"开收盘声音时间间隔"] = J(c.interval);
        UseSettings(JsonToFastString(settings));
        // Any small value but 0 will do, as 0 would leave the first sound unrecorded.
        notify->tick = 7;
        TradingStatus(2);
        notify->tick = 7 + c.later;
        TradingStatus(2);
        // The first push always adds one sound, so 2 means that the second passed the throttle and
        // 1 that it was held back.
        EXPECT_EQ(sound->TakePlayed().size(), c.soundsAgain ? 2u : 1u);
    }
}

TEST_F(SoundNotifyTest, TradingStopIsSilentInTheSessionChangeMinutesWithoutRestartingTheThrottle) {
    UseSettings(kAllEvents);
    // The rows stand on and around the edges of the quiet spans: 8:44 sounds and 8:45 does not,
    // 9:10 and 9:35 are still silent, 21:11 sounds again.
    const struct {
        int hour;
        int minute;
        bool sounds;
    } cases[] = {
        {.hour = 8, .minute = 44, .sounds = true},  {.hour = 8, .minute = 45, .sounds = false},
        {.hour = 8, .minute = 50, .sounds = false}, {.hour = 9, .minute = 5, .sounds = false},
        {.hour = 9, .minute = 10, .sounds = false}, {.hour = 9, .minute = 15, .sounds = true},
        {.hour = 9, .minute = 25, .sounds = false}, {.hour = 9, .minute = 30, .sounds = false},
        {.hour = 9, .minute = 35, .sounds = false}, {.hour = 9, .minute = 40, .sounds = true},
        {.hour = 15, .minute = 0, .sounds = true},  {.hour = 20, .minute = 50, .sounds = false},
        {.hour = 21, .minute = 5, .sounds = false}, {.hour = 21, .minute = 11, .sounds = true},
        {.hour = 23, .minute = 0, .sounds = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        clock->SetDateTime(2024, 6, 3, c.hour, c.minute, 0);
        // Well beyond the 60 second interval, so that only the quiet minutes can silence the first
        // push.
        notify->tick += 1000000;
        TradingStatus(2);
        EXPECT_EQ(sound->TakePlayed(), c.sounds ? Strings{L"s/close.wav"} : Strings{});
        // A silent push leaves the throttle alone: one at 15:00 a moment later still sounds.
        clock->SetDateTime(2024, 6, 3, 15, 0, 0);
        // One millisecond is far below the interval. If the first push sounded, this one is
        // throttled; if it was silent, the last recorded stop is over 1000000 ms old, or there is
        // none, and this one sounds.
        notify->tick += 1;
        TradingStatus(2);
        // The expectation is the reverse of the one above: exactly one of the two pushes sounds in
        // each row.
        EXPECT_EQ(sound->TakePlayed(), c.sounds ? Strings{} : Strings{L"s/close.wav"});
    }
}

TEST_F(SoundNotifyTest, AnotherTradingStatusWritesTheLineAndAsksForNoEvent) {
    // The only entry has no event name. It reads as the empty text, which is also the name of
    // event 0.
    UseSettings(
        LR"({"用声音提示": true, "声音事件": [{"启用声音": true, "声音对应文件": "s/unnamed.wav"}]})");
    // Status 3 is neither a start nor a stop, so it becomes kNoEvent without passing any throttle,
    // and the log line is written.
    TradingStatus(3);
    EXPECT_EQ(StatusLogLines(), 1u);
    // Only an entry without a name answers event 0.
    EXPECT_EQ(sound->TakePlayed(), Strings{L"s/unnamed.wav"});
    Raw(LR"([{"3": "56001"}])");  // no record: status -1
    // The second push follows at the same tick and still writes its line, because such statuses
    // are not throttled.
    EXPECT_EQ(StatusLogLines(), 2u);
}

TEST_F(SoundNotifyTest, DailyEntriesWithATimeAndAFileGetOneStartedTimerEach) {
    UseSettings(kAllEvents);
    const Json::Value entries = notify->TimedEntries();
    // Six entries of kAllEvents carry a time. Three of those times count as unset, one entry has
    // no file and one is disabled, which leaves the reminder at 14:55:00.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(GetJsonString(entries[0u], L"事件", L""), L"收盘提醒");
    const auto timers = notify->Timers();
    ASSERT_EQ(timers.size(), 1u);
    // Refers into the local copy of the map, which lives to the end of the test.
    const Json::Value& id = timers.begin()->first;
    // Adding and starting are separate calls to the time service, so the start is checked on its
    // own.
    EXPECT_TRUE(time->IsStarted(id));
    Json::Value kept;
    time->GetTimer(kept, id);
    // Compares the full text, so the description kept by the service must be free of the FilePath
    // found only in the notifier's map.
    EXPECT_EQ(JsonToFastString(kept), JsonToFastString(CSoundNotify::MakeDailyTimer(L"14:55:00")));
    EXPECT_EQ(GetJsonString(timers.begin()->second, L"FilePath", L""), L"s/daily.wav");
}

TEST_F(SoundNotifyTest, AFiredTimerPlaysItsFileOnlyWhileAnAccountIsCurrent) {
    // Set before the timer is registered, so that 14:55 is still ahead on that day.
    clock->SetDateTime(2024, 6, 3, 14, 0, 0);
    UseSettings(kAllEvents);
    clock->SetDateTime(2024, 6, 3, 14, 55, 0);
    FireDueTimers();
    EXPECT_EQ(sound->TakePlayed(), Strings{L"s/daily.wav"});

    // A null answer means no current account. The timer stays registered; only the sound is held
    // back.
    engine->SetAnswer(L"GetCurrentAccount", Json::Value());
    // The same time on the next day, when the daily timer is due again.
    clock->SetDateTime(2024, 6, 4, 14, 55, 0);
    FireDueTimers();
    EXPECT_TRUE(sound->TakePlayed().empty());
}

TEST_F(SoundNotifyTest, ATimerIdItDidNotAddIsIgnored) {
    UseSettings(kAllEvents);
    Json::Value foreign;
    // Added straight to the shared time service, so the id is real there but missing from the
    // notifier's map.
    time->AddTimer(foreign,
                   J(LR"({"Time": "15:00:00", "Repeat": true, "Type": "Everyday", "Deviation": 60})"),
                   Json::Value());
    ASSERT_FALSE(foreign.isNull());
    // The notifier looks an id up by its text, so the null and the number must also end in a
    // failed lookup and not in a sound.
    const struct {
        const char* name;
        Json::Value id;
    } cases[] = {
        {.name = "another component's timer", .id = foreign},
        {.name = "an unknown id", .id = Json::Value(L"Timer-999")},
        {.name = "null", .id = Json::Value()},
        {.name = "a number", .id = Json::Value(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(Interface::MSG_TIMER_FIRED, c.id);
        EXPECT_TRUE(sound->TakePlayed().empty());
    }
    // Its own id still plays.
    Deliver(Interface::MSG_TIMER_FIRED, notify->Timers().begin()->first);
    // Shows that the silence above came from the ids and not from the settings, the account or the
    // sound service.
    EXPECT_EQ(sound->TakePlayed(), Strings{L"s/daily.wav"});
}

TEST_F(SoundNotifyTest, ASettingsChangeReplacesTheTimersAndTheSwitchOffRemovesThem) {
    UseSettings(kAllEvents);
    // Taken by value, because the map returned by Timers is gone at the end of this statement.
    const Json::Value first = notify->Timers().begin()->first;
    // The settings are unchanged here, and the other configuration message is used, so this also
    // shows that both lead to a reload.
    Deliver(Interface::MSG_PLATFORM_CONFIG_CHANGED, Json::Value());
    ASSERT_EQ(notify->Timers().size(), 1u);
    // Even unchanged settings give a new id, since the old timer is removed and another added.
    EXPECT_NE(notify->Timers().begin()->first, first);
    // The service's own count shows that the old timer was removed there and not only dropped from
    // the map.
    EXPECT_EQ(time->TimerCount(), 1u);
    Json::Value gone;
    time->GetTimer(gone, first);
    // The first id is no longer known to the service, so the output keeps its initial null.
    EXPECT_TRUE(gone.isNull());

    Json::Value off = J(kAllEvents);
    off[L"用声音提示"] = false;
    // The entries still qualify for a timer; the switch alone must stop them, after the existing
    // timer has been removed.
    UseSettings(JsonToFastString(off));
    EXPECT_TRUE(notify->Timers().empty());
    EXPECT_EQ(time->TimerCount(), 0u);
}

TEST_F(SoundNotifyTest, StartRegistersTheTimersOfTheSettingsHeldAndStopRemovesThem) {
    // Before any settings message the start has nothing to register.
    notify->RegisterTimedSounds();
    // The settings are still null, so the switch reads as off and no timer is added.
    EXPECT_EQ(time->TimerCount(), 0u);

    UseSettings(kAllEvents);
    // The settings message has registered a timer by itself, so the stop is tested on that one
    // first.
    notify->UnregisterTimedSounds();
    EXPECT_TRUE(notify->Timers().empty());
    EXPECT_EQ(time->TimerCount(), 0u);
    // No new settings message is sent: the entries kept from the last load are enough to register
    // the timer again.
    notify->RegisterTimedSounds();
    EXPECT_EQ(notify->Timers().size(), 1u);
    EXPECT_EQ(time->TimerCount(), 1u);
    notify->UnregisterTimedSounds();
    EXPECT_EQ(time->TimerCount(), 0u);
}

TEST(SoundNotifyNames, EventNamesAndNoneForOtherCodes) {
    const struct {
        // A plain int and not the enum, so that values outside it, such as 11 and -1, can be
        // tried.
        int code;
        const wchar_t* name;
    } cases[] = {
        {.code = 0, .name = L""},
        {.code = 1, .name = L"下单成功"},
        {.code = 2, .name = L"下单失败"},
        {.code = 3, .name = L"撤单成功"},
        {.code = 4, .name = L"撤单失败"},
        {.code = 5, .name = L"成交"},
        {.code = 6, .name = L"开始交易"},
        {.code = 7, .name = L"停止交易"},
        {.code = 8, .name = L"止损触发"},
        {.code = 9, .name = L"止盈触发"},
        {.code = 10, .name = L"条件单触发"},
        {.code = 11, .name = L""},
        {.code = -1, .name = L""},
    };
    // The code is added to the failure text, since the rows are not told apart in any other way.
    for (const auto& c : cases)
        EXPECT_EQ(CSoundNotify::EventName(c.code), c.name) << c.code;
}

}  // namespace
