// The simulated time service on a clock the test moves: adding, starting, stopping and removing timers,
// firing when the clock passes their time and not before, daily repeats, late firings, and the order of
// the messages.
#include "host/services/TimeService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "Olvex/Interface/ServiceIds.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/kernel/testing/RecordingCentre.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;
using Kernel::testing::CentreCall;
using Kernel::testing::NormalCentre;
using Utility::Handle;

// The fixture drives a TimeService from a ManualClock that the test also holds, so time moves when
// a test calls SetDateTime or Advance, and the tests expect messages after a call of Tick. Add and
// AddStarted put timers in, AdvanceAndTick moves the clock and ticks, and Fired reads the posted
// ids from the recording centre and empties it. A test therefore compares the result of each step
// with the ids expected from that step alone.
class TimeServiceTest : public ::testing::Test {
protected:
    // The body runs after the member initializers, so the service already holds this clock when it
    // is set. The offsets in the tests count from here: 600 seconds later is 14:10:00.
    TimeServiceTest() { clock->SetDateTime(2024, 3, 1, 14, 0, 0); }

    Json::Value Add(const wchar_t* description) {
        // The id starts as a text, not as null, so that a refused description passes the null
        // check only if AddTimer really overwrites it.
        Json::Value id(L"old");
        timers->AddTimer(id, J(description), Json::Value());
        return id;
    }
    Json::Value AddStarted(const wchar_t* description) {
        Json::Value id = Add(description);
        timers->StartTimer(id);
        return id;
    }
    // The ids of the messages posted since the last call.
    std::vector<Json::Value> Fired() {
        std::vector<Json::Value> ids;
        for (const auto& m : centre->Messages()) {
            // EXPECT is used because the fatal ASSERT macros do not compile in a function that
            // returns a value.
            EXPECT_EQ(m.msgId, Interface::MSG_TIMER_FIRED);
            EXPECT_EQ(m.kind, CentreCall::kPost);
            ids.push_back(m.param);
        }
        // Without this, ids from an earlier step would turn up again in the next comparison.
        centre->ClearCalls();
        return ids;
    }
    std::vector<Json::Value> AdvanceAndTick(std::int64_t seconds) {
        // The whole jump is made before the single Tick, so the service sees only the final time.
        // That is how the tests make firings late.
        clock->Advance(seconds);
        timers->Tick();
        return Fired();
    }

    // Members are initialized in the order of declaration, so the clock and the centre must stay
    // above the service that is built from them.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Handle<NormalCentre> centre{new NormalCentre};
    Handle<TimeService> timers{new TimeService(centre, clock)};
};

TEST_F(TimeServiceTest, ServiceIdentity) {
    EXPECT_EQ(timers->GetID(), Interface::kTimeSvcId);
    EXPECT_EQ(timers->GetVersion(), 1);
}

TEST_F(TimeServiceTest, AddTimerNeedsAnObjectWithATimeOfDay) {
    struct Case {
        const wchar_t* description;
        bool added;
    } cases[] = {
        {.description = LR"({"Time":"15:00:00","Repeat":true,"Type":"Everyday","Deviation":60})",
         .added = true},
        {.description = LR"({"Time":"0:00:00"})", .added = true},
        {.description = LR"({"Time":"9:30"})", .added = true},
        {.description = LR"({"Time":"23:59:59"})", .added = true},
        {.description = LR"({"Time":"24:00:00"})", .added = false},
        {.description = LR"({"Time":"15:60:00"})", .added = false},
        {.description = LR"({"Time":"15:00:61"})", .added = false},
        {.description = LR"({"Time":"15"})", .added = false},
        {.description = LR"({"Time":"15:00:00 "})", .added = false},
        {.description = LR"({"Time":"2024-01-01 15:00:00"})", .added = false},
        {.description = LR"({"Time":""})", .added = false},
        {.description = LR"({"Time":1500})", .added = false},
        {.description = LR"({"Repeat":true})", .added = false},
        {.description = LR"("15:00:00")", .added = false},
    };
    // The accepted rows show that the hour may have one digit and the seconds may be left out; a
    // date, a trailing blank, an hour alone or a number is refused.
    for (const Case& c : cases) {
        const Json::Value id = Add(c.description);
        EXPECT_EQ(id.isString(), c.added) << c.description;
        if (!c.added) {
            EXPECT_TRUE(id.isNull()) << c.description;
        }
    }
    // All rows share one service, so the count covers the whole table: the four accepted rows are
    // held and the refused ones left nothing behind.
    EXPECT_EQ(timers->TimerCount(), 4u);
}

TEST_F(TimeServiceTest, IdsAreDistinctTextsAndGetTimerAnswersTheDescription) {
    const Json::Value a = Add(LR"({"Time":"15:00:00","Repeat":true,"Type":"","Deviation":60})");
    const Json::Value b = Add(LR"({"Time":"16:00:00"})");
    EXPECT_NE(a, b);
    Json::Value description;
    timers->GetTimer(description, a);
    EXPECT_EQ(description, J(LR"({"Time":"15:00:00","Repeat":true,"Type":"","Deviation":60})"));
    // The description still holds the first timer's object here, so the null check proves that an
    // unknown id clears the answer.
    timers->GetTimer(description, Json::Value(L"Timer-999"));
    EXPECT_TRUE(description.isNull());
    timers->GetTimer(description, Json::Value());
    EXPECT_TRUE(description.isNull());
}

TEST_F(TimeServiceTest, AnAddedTimerIsStoppedUntilStarted) {
    const Json::Value id = Add(LR"({"Time":"14:30:00","Repeat":true})");
    EXPECT_FALSE(timers->IsStarted(id));
    // The clock goes from 14:00 to 15:00, past 14:30, while the timer is stopped. The missed time
    // is not made up when the timer is started afterwards.
    EXPECT_TRUE(AdvanceAndTick(3600).empty());
    timers->StartTimer(id);
    EXPECT_TRUE(timers->IsStarted(id));
    // Started at 15:00, its next time is 14:30 tomorrow.
    EXPECT_TRUE(AdvanceAndTick(23 * 3600).empty());
    // 23 hours after 15:00 is 14:00 of the next day, and these 30 minutes reach 14:30 exactly.
    EXPECT_EQ(AdvanceAndTick(30 * 60), std::vector<Json::Value>{id});
}

TEST_F(TimeServiceTest, FiresWhenTheClockPassesItsTimeAndNotBefore) {
    const Json::Value id = AddStarted(LR"({"Time":"14:10:00"})");
    EXPECT_TRUE(AdvanceAndTick(599).empty());  // 14:09:59
    EXPECT_EQ(AdvanceAndTick(1), std::vector<Json::Value>{id});
    EXPECT_FALSE(timers->IsStarted(id));  // no repeat
    // This lands on 14:10:00 of the next day, when a repeating timer would be due again.
    EXPECT_TRUE(AdvanceAndTick(86400).empty());
    Json::Value description;
    timers->GetTimer(description, id);
    EXPECT_FALSE(description.isNull());  // stopped, not removed
}

TEST_F(TimeServiceTest, StartingAtItsExactTimeFiresAtTheNextTick) {
    const Json::Value id = AddStarted(LR"({"Time":"14:00:00"})");
    // The clock has not moved since the start, so a time equal to the present second counts as
    // still to come today, not as passed.
    timers->Tick();
    EXPECT_EQ(Fired(), std::vector<Json::Value>{id});
}

TEST_F(TimeServiceTest, RepeatingTimersComeBackEachDayOnce) {
    // Either a true Repeat or the Type "Everyday" is enough to repeat; the last row has neither.
    struct Case {
        const wchar_t* description;
        bool repeats;
    } cases[] = {
        {.description = LR"({"Time":"14:10:00","Repeat":true,"Type":""})", .repeats = true},
        {.description = LR"({"Time":"14:10:00","Repeat":false,"Type":"Everyday"})", .repeats = true},
        {.description = LR"({"Time":"14:10:00","Repeat":false,"Type":"Once"})", .repeats = false},
    };
    for (const Case& c : cases) {
        // The case before left the clock four days ahead, so each case sets it back to 14:00 of
        // the same day.
        clock->SetDateTime(2024, 3, 1, 14, 0, 0);
        const Json::Value id = AddStarted(c.description);
        EXPECT_EQ(AdvanceAndTick(600), std::vector<Json::Value>{id}) << c.description;
        EXPECT_TRUE(AdvanceAndTick(1).empty()) << c.description;  // not twice the same day
        // Together with the one second above this makes 86400, so the tick falls on 14:10:00 of
        // the next day.
        EXPECT_EQ(AdvanceAndTick(86399).size(), c.repeats ? 1u : 0u) << c.description;
        // A jump of three days fires once.
        EXPECT_EQ(AdvanceAndTick(3 * 86400).size(), c.repeats ? 1u : 0u) << c.description;
        // A repeating timer left in place would fire again in the next case and add its id to the
        // results.
        timers->RemoveTimer(id);
    }
}

TEST_F(TimeServiceTest, ALatenessBeyondTheDeviationSkipsTheFiring) {
    struct Case {
        const wchar_t* description;
        std::int64_t late;
        bool fires;
    } cases[] = {
        {.description = LR"({"Time":"14:10:00","Deviation":60})", .late = 60, .fires = true},
        {.description = LR"({"Time":"14:10:00","Deviation":60})", .late = 61, .fires = false},
        {.description = LR"({"Time":"14:10:00","Deviation":0})", .late = 7200, .fires = true},
        {.description = LR"({"Time":"14:10:00"})", .late = 7200, .fires = true},
    };
    for (const Case& c : cases) {
        clock->SetDateTime(2024, 3, 1, 14, 0, 0);
        const Json::Value id = AddStarted(c.description);
        // With a deviation of 60, a tick at 660 seconds (14:11:00) is exactly 60 late and still
        // fires, while one at 661 is skipped. A deviation of 0, or none, sets no limit: two hours
        // late still fires.
        EXPECT_EQ(AdvanceAndTick(600 + c.late).size(), c.fires ? 1u : 0u) << c.description << " " << c.late;
        EXPECT_FALSE(timers->IsStarted(id));  // the occurrence is over either way
        timers->RemoveTimer(id);
    }
}

TEST_F(TimeServiceTest, StoppedAndRemovedTimersDoNotFire) {
    const Json::Value stopped = AddStarted(LR"({"Time":"14:10:00","Repeat":true})");
    const Json::Value removed = AddStarted(LR"({"Time":"14:10:00","Repeat":true})");
    const Json::Value kept = AddStarted(LR"({"Time":"14:10:00","Repeat":true})");
    timers->StopTimer(stopped);
    timers->RemoveTimer(removed);
    // Unknown and null ids are passed over without effect, so the count below stays at two, the
    // stopped timer and the kept one.
    timers->RemoveTimer(Json::Value(L"Timer-999"));
    timers->StopTimer(Json::Value());
    EXPECT_EQ(timers->TimerCount(), 2u);
    EXPECT_EQ(AdvanceAndTick(600), std::vector<Json::Value>{kept});
    Json::Value description;
    timers->GetTimer(description, removed);
    EXPECT_TRUE(description.isNull());

    // Started again after its time, the stopped one waits for the next day; timers due at one time go
    // out in the order they were added.
    EXPECT_TRUE(AdvanceAndTick(1).empty());
    timers->StartTimer(stopped);
    // The start was at 14:10:01, so 86399 seconds lead to 14:10:00 of the next day. The stopped
    // timer comes first because it was added first, although it was started last.
    EXPECT_EQ(AdvanceAndTick(86399), (std::vector<Json::Value>{stopped, kept}));
}

TEST_F(TimeServiceTest, MessagesOfOneTickFollowTheTimersTimes) {
    const Json::Value late = AddStarted(LR"({"Time":"14:30:00"})");
    const Json::Value early = AddStarted(LR"({"Time":"14:10:00"})");
    const Json::Value sameAsEarly = AddStarted(LR"({"Time":"14:10:00"})");
    // One tick at 15:00 finds all three due. The due time decides first, which puts the timer
    // added first at the end, and the order of adding settles the tie at 14:10.
    EXPECT_EQ(AdvanceAndTick(3600), (std::vector<Json::Value>{early, sameAsEarly, late}));
}

TEST_F(TimeServiceTest, TimesAreOfTheLocalDay) {
    clock->SetDateTime(2024, 12, 31, 23, 59, 0);
    const Json::Value id = AddStarted(LR"({"Time":"0:00:30","Repeat":true})");
    // 60 of the 89 seconds lead to midnight, so the time of day has to be taken from the new day
    // and the new year.
    EXPECT_TRUE(AdvanceAndTick(89).empty());  // 2025-01-01 00:00:29
    EXPECT_EQ(AdvanceAndTick(1), std::vector<Json::Value>{id});
    // Now counts local seconds, so the remainder by 86400 is the second of the local day.
    EXPECT_EQ(clock->Now() % 86400, 30);
}

TEST(ManualClockSeconds, CountLocalDaysFrom1970) {
    EXPECT_EQ(LocalSeconds(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(LocalSeconds(1970, 1, 2, 0, 0, 1), 86401);
    // 2000 is divisible by 400 and so a leap year: 29 February lies between the two dates.
    EXPECT_EQ(LocalSeconds(2000, 3, 1, 0, 0, 0) - LocalSeconds(2000, 2, 28, 0, 0, 0), 2 * 86400);
    // 54 years of 365 days and 13 leap days make 19723 days, and 19723 * 86400 is 1704067200.
    EXPECT_EQ(LocalSeconds(2024, 1, 1, 0, 0, 0), 1704067200);
}

}  // namespace
}  // namespace Olvex::Host
