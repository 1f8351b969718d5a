// The timed cancel-all timer: the switch, "NoCreateIfExist", the timer description of each validity, the
// date rule of a one-date setting and the end of a one-date run.
#include "orders/TimedCancelAll.h"

#include <gtest/gtest.h>

#include "Olvex/Interface/MessageIds.h"
#include "framework/json/testing/JsonText.h"
#include "orders/testing/TimedCancelAllPlatform.h"

namespace Olvex::Orders {
namespace {

using Json::testing::J;
using testing::Handle;
using testing::TimedCancelAllPlatform;

// Runs ApplyTimedCancelAll and OnTimedCancelAll against a fresh TimedCancelAllPlatform in each
// case. A test fills the settings table, makes the call, then looks at four results: the switch,
// the time service's timers, the id kept by the component and the number of change messages
// posted. Today is passed in as this fixed date instead of being read from a clock, so the dates
// written in the tests must be kept in step with it.
const CivilDate kToday{2026, 12, 28};

Json::Value Settings(bool on, const std::wstring& time, int validity) {
    Json::Value table(Json::objectValue);
    table[kTimedCancelAllSwitch] = on;
    table[kTimedCancelAllTime] = time;
    table[kTimedCancelAllValidity] = validity;
    return table;
}

// In the code under test only SwitchOff posts this message, so 1 means the setting was ended by
// the code itself and 0 means another path was taken.
std::size_t ChangePosts(TimedCancelAllPlatform& platform) {
    return platform.platform.normal->PostsOf(Interface::MSG_TIMED_CANCEL_ALL_CHANGED).size();
}

// A null result stands for a timer the service does not know, because the value starts null.
// ApplyTimedCancelAll makes the same test for "NoCreateIfExist".
Json::Value TimerOf(TimedCancelAllPlatform& platform, const Json::Value& id) {
    Json::Value timer;
    platform.time->GetTimer(timer, id);
    return timer;
}

TEST(TimedCancelAll, BuildsTheTimerOfEachValidity) {
    struct Row {
        const char* name;
        const wchar_t* time;
        int validity;
        const wchar_t* timer;
    };
    // The stored text is split at the space: the first word serves only the date test, and the
    // second becomes "Time" as it is written, so "9:05" gets no leading zero. The date is compared
    // only for validity 0, which is why the 1999 and 2020 rows still get a timer. Only validity 1
    // gives the type "Everyday".
    const Row rows[] = {
        {.name = "every day, whatever the date",
         .time = L"2020-01-01 15:00:00",
         .validity = 1,
         .timer = L"{\"Deviation\":60,\"Repeat\":true,\"Time\":\"15:00:00\",\"Type\":\"Everyday\"}"},
        {.name = "one date, today",
         .time = L"2026-12-28 14:59:30",
         .validity = 0,
         .timer = L"{\"Deviation\":60,\"Repeat\":true,\"Time\":\"14:59:30\",\"Type\":\"\"}"},
        {.name = "one date, written without leading zeros",
         .time = L"2026-12-28 9:05",
         .validity = 0,
         .timer = L"{\"Deviation\":60,\"Repeat\":true,\"Time\":\"9:05\",\"Type\":\"\"}"},
        {.name = "another validity has no date test",
         .time = L"1999-01-01 15:00:00",
         .validity = 2,
         .timer = L"{\"Deviation\":60,\"Repeat\":true,\"Time\":\"15:00:00\",\"Type\":\"\"}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TimedCancelAllPlatform platform(Settings(true, row.time, row.validity));
        const Json::Value id = ApplyTimedCancelAll(Json::Value(), kToday);
        ASSERT_FALSE(id.isNull());
        EXPECT_EQ(TimerOf(platform, id), J(row.timer));
        EXPECT_TRUE(platform.time->IsStarted(id));
        EXPECT_EQ(platform.component->id.Get(), id);
        EXPECT_EQ(platform.time->TimerCount(), 1u);
        EXPECT_TRUE(platform.SwitchedOn());
        EXPECT_EQ(ChangePosts(platform), 0u);
    }
}

// The first id is taken out of the component and its timer removed before the new one is added, so
// repeated calls never pile up timers.
TEST(TimedCancelAll, ASecondApplyReplacesTheTimer) {
    TimedCancelAllPlatform platform(Settings(true, L"2026-12-28 15:00:00", 1));
    const Json::Value first = ApplyTimedCancelAll(Json::Value(), kToday);
    const Json::Value second = ApplyTimedCancelAll(Json::Value(), kToday);
    EXPECT_NE(first, second);
    EXPECT_TRUE(TimerOf(platform, first).isNull());
    EXPECT_EQ(platform.time->TimerCount(), 1u);
    EXPECT_EQ(platform.component->id.Get(), second);
}

TEST(TimedCancelAll, SwitchedOffTheTimerGoesSilently) {
    TimedCancelAllPlatform platform(Settings(true, L"2026-12-28 15:00:00", 1));
    const Json::Value id = ApplyTimedCancelAll(Json::Value(), kToday);
    // Writing the switch alone does not touch the timer; the next apply reads it as off and drops
    // the timer. That path does not go through SwitchOff, hence no message.
    platform.config->WriteBool(kTimedCancelAllTable, kTimedCancelAllSwitch, false);

    EXPECT_TRUE(ApplyTimedCancelAll(Json::Value(), kToday).isNull());
    EXPECT_TRUE(TimerOf(platform, id).isNull());
    EXPECT_EQ(platform.time->TimerCount(), 0u);
    EXPECT_TRUE(platform.component->id.Get().isNull());
    EXPECT_EQ(ChangePosts(platform), 0u);
}

TEST(TimedCancelAll, NoCreateIfExistKeepsALiveTimerOnly) {
    const Json::Value option = J(L"{\"NoCreateIfExist\":true}");
    {
        SCOPED_TRACE("the timer lives");
        TimedCancelAllPlatform platform(Settings(true, L"2026-12-28 15:00:00", 1));
        const Json::Value id = ApplyTimedCancelAll(Json::Value(), kToday);
        // Null here means "kept", not "no timer": the call returns before the step that removes
        // the old one.
        EXPECT_TRUE(ApplyTimedCancelAll(option, kToday).isNull());
        EXPECT_EQ(platform.component->id.Get(), id);
        EXPECT_TRUE(platform.time->IsStarted(id));
        EXPECT_EQ(platform.time->TimerCount(), 1u);
    }
    {
        SCOPED_TRACE("the time service forgot it");
        TimedCancelAllPlatform platform(Settings(true, L"2026-12-28 15:00:00", 1));
        const Json::Value id = ApplyTimedCancelAll(Json::Value(), kToday);
        // Removed behind the component's back, so the component still holds the old id. The lookup
        // by that id finds nothing, and the option no longer stops a new timer from being made.
        platform.time->RemoveTimer(id);
        const Json::Value rebuilt = ApplyTimedCancelAll(option, kToday);
        ASSERT_FALSE(rebuilt.isNull());
        EXPECT_NE(rebuilt, id);
        EXPECT_TRUE(platform.time->IsStarted(rebuilt));
    }
}

TEST(TimedCancelAll, AOneDateSettingForAnotherDayIsSwitchedOff) {
    // The day before, the day after, a text that is no date, and the same day a year earlier.
    // "someday" reads as 0-0-0 and so differs from today. A future date is not waited for: it is
    // switched off just like a past one.
    const wchar_t* const times[] = {L"2026-12-27 15:00:00", L"2026-12-29 15:00:00", L"someday 15:00:00",
                                    L"2025-12-28 15:00:00"};
    for (const wchar_t* time : times) {
        SCOPED_TRACE(Utility::WideToUtf8(time));
        TimedCancelAllPlatform platform(Settings(true, time, 0));
        EXPECT_TRUE(ApplyTimedCancelAll(Json::Value(), kToday).isNull());
        EXPECT_FALSE(platform.SwitchedOn());
        EXPECT_EQ(platform.time->TimerCount(), 0u);
        EXPECT_EQ(ChangePosts(platform), 1u);
    }
}

TEST(TimedCancelAll, WithoutATimeOfDayNoTimerAndTheSettingStays) {
    // Without a space there is only one word, and the call returns before the date test, so
    // nothing is switched off.
    TimedCancelAllPlatform platform(Settings(true, L"2026-12-28", 0));
    EXPECT_TRUE(ApplyTimedCancelAll(Json::Value(), kToday).isNull());
    EXPECT_EQ(platform.time->TimerCount(), 0u);
    EXPECT_TRUE(platform.SwitchedOn());
    EXPECT_EQ(ChangePosts(platform), 0u);
}

TEST(TimedCancelAll, WithoutAServiceNothingChanges) {
    const std::wstring services[] = {Interface::kQXTConfigServiceId, Interface::kTimeSvcId};
    for (const std::wstring& missing : services) {
        SCOPED_TRACE(Utility::WideToUtf8(missing));
        // Yesterday's date with validity 0 would be switched off if all services were present, so
        // a switch that stays on shows that both calls returned early.
        TimedCancelAllPlatform platform(Settings(true, L"2026-12-27 15:00:00", 0));
        platform.Remove(missing);
        EXPECT_TRUE(ApplyTimedCancelAll(Json::Value(), kToday).isNull());
        OnTimedCancelAll();
        EXPECT_TRUE(platform.SwitchedOn());
        EXPECT_EQ(platform.time->TimerCount(), 0u);
        EXPECT_EQ(ChangePosts(platform), 0u);
    }
}

TEST(TimedCancelAll, AComponentWithoutTheTimerIdChangesNothing) {
    TimedCancelAllPlatform platform(Settings(true, L"2026-12-27 15:00:00", 0));
    platform.component = Handle<testing::TimerOwnerComponent>();
    // This component does not offer TimedCancelAllTimerOwner, so the owner handle is null and the
    // operations stop as they do for a missing service.
    Handle<Kernel::testing::PlainComponent> plain(
        new Kernel::testing::PlainComponent(Handle<Interface::KernelI>(platform.platform.kernel.get())));
    EXPECT_TRUE(ApplyTimedCancelAll(Json::Value(), kToday).isNull());
    OnTimedCancelAll();
    EXPECT_TRUE(platform.SwitchedOn());
    EXPECT_EQ(platform.time->TimerCount(), 0u);
    EXPECT_EQ(ChangePosts(platform), 0u);
}

TEST(TimedCancelAll, AFiredOneDateTimerEndsTheSetting) {
    struct Row {
        const char* name;
        int validity;
        bool ends;
    };
    // Only validity 1 survives the firing; 2 ends like 0, although it is created without a date
    // test.
    const Row rows[] = {{.name = "every day keeps its timer", .validity = 1, .ends = false},
                        {.name = "one date ends", .validity = 0, .ends = true},
                        {.name = "another validity ends", .validity = 2, .ends = true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TimedCancelAllPlatform platform(Settings(true, L"2026-12-28 15:00:00", row.validity));
        const Json::Value id = ApplyTimedCancelAll(Json::Value(), kToday);
        ASSERT_FALSE(id.isNull());
        // Called directly in place of a real firing. Timers are made with "Repeat" true even for
        // one date, so this call has to remove the timer to end the run.
        OnTimedCancelAll();
        EXPECT_EQ(platform.SwitchedOn(), !row.ends);
        EXPECT_EQ(platform.time->TimerCount(), row.ends ? 0u : 1u);
        EXPECT_EQ(platform.component->id.Get().isNull(), row.ends);
        EXPECT_EQ(ChangePosts(platform), row.ends ? 1u : 0u);
    }
}

TEST(TimedCancelAll, ReadsDatesLikeTheSettingsWriteThem) {
    EXPECT_EQ(ParseCivilDate(L"2026-12-28 15:00"), (CivilDate{2026, 12, 28}));
    // The widths in the format are upper limits, so single digits are read too.
    EXPECT_EQ(ParseCivilDate(L"2026-1-5"), (CivilDate{2026, 1, 5}));
    // Reading stops at the first "/", which does not match "-": the year is already stored, while
    // month and day keep their 0.
    EXPECT_EQ(ParseCivilDate(L"2026/12/28"), (CivilDate{2026, 0, 0}));
    EXPECT_EQ(ParseCivilDate(L""), (CivilDate{}));
}

}  // namespace
}  // namespace Olvex::Orders
