// The scenario runner against an in-process component with stand-in engine and contract services: the
// calls each step makes, the printed lines, expectations, errors that end the run, the component's
// start and stop, messages and waits, account actions and the clock.
#include "host/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Olvex/Interface/MessageIds.h"
#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/services/testing/JsonPrint.h"
#include "host/testing/FakeServices.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;
using testing::FakeCall;
using testing::FakeComponent;
using testing::FakeContracts;
using testing::FakeEngine;
using Utility::Handle;

// Splits printed output so that tests can compare whole lines. A newline at the end adds no empty
// entry and empty text gives an empty vector, but a blank line between two others is kept as an
// empty string and would break a comparison.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives each test a started platform, a component with fake services and a way to run scenario
// text. The engine and contract fakes are made once per test by their initializers, so a test that
// loops over cases replaces them where recorded calls must not carry over. Tests also work on
// `platform` directly, before and after Run, because what a scenario changes there outlives the
// run.
class ScenarioRunnerTest : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from entering the test body, so the bodies use `platform`
    // unchecked. That holds for the framework's own call; when a test calls SetUp itself, the
    // ASSERT merely returns to that test.
    void SetUp() override {
        // The clock stays at its default, the manual one, which the timer and rate limit tests
        // rely on when they move time by exact amounts.
        PlatformOptions options;
        options.clientFolder = folder.WidePath();
        platform = std::make_unique<Platform>(options);
        ASSERT_TRUE(platform->Start());
        // The component registers its services in this platform's registry when it starts. It is
        // therefore tied to one platform, and a test that replaces `platform` has to make a new
        // component as well.
        component = Handle<FakeComponent>(
            new FakeComponent(Handle<ServiceRegistry>(&platform->Core().Registry()), engine, contracts));
    }

    // Runs the scenario text; the printed lines and the error text are kept.
    ScenarioRunner::Outcome Run(const std::wstring& document) {
        // The check below is an EXPECT because gtest's ASSERT macros need a function that returns
        // void. A refused document fails the test but is still run, as a scenario without steps.
        Scenario scenario;
        std::wstring error;
        EXPECT_TRUE(Scenario::FromJson(J(document), scenario, error)) << Utility::WideToUtf8(error);
        std::ostringstream out;
        std::ostringstream err;
        ScenarioRunner runner(*platform, out, err);
        // The handle is passed on even when it is empty, which is how a test runs a scenario with
        // no component.
        const ScenarioRunner::Outcome outcome = runner.Run(scenario, component);
        // Both members are replaced by each call, so a test that runs two scenarios has to check
        // the first one's output before it starts the second.
        lines = Lines(out.str());
        errors = err.str();
        return outcome;
    }

    // Members are destroyed in reverse order: the component goes before the platform whose
    // registry it holds, and the folder goes last, after the platform that was given its path.
    Utility::testing::TempFolder folder;
    std::unique_ptr<Platform> platform;
    Handle<FakeEngine> engine = FakeEngine::Make();
    Handle<FakeContracts> contracts = FakeContracts::Make();
    Handle<FakeComponent> component;
    std::vector<std::string> lines;
    std::string errors;
};

// Sends each operation through a scenario of one step and checks both ends, the arguments that
// reached the fake and the line that was printed. The two differ from the step's text where the
// runner fills in or converts: ["Note"] arrives as ["Note", ""], the integer 2 for SetGlobalDouble
// arrives as 2.0, and the account ids B, A, B are printed as A, B, sorted and without the
// duplicate.
TEST_F(ScenarioRunnerTest, EachCallReachesItsOperationWithItsArgumentsAndPrintsItsResult) {
    const struct {
        const wchar_t* step;
        bool contract;          // the call goes to the contract service
        const wchar_t* answer;  // what the operation answers (null: nothing set)
        const wchar_t* call;    // the operation's name
        // Optional arguments that the step leaves out are listed here with their defaults.
        // DoTradeAction given three arguments is received with five, the last two being null and
        // 0.
        const wchar_t* args;    // the arguments it received
        // The members of a printed line come in name order, so these strings can be compared as
        // text.
        const char* line;
    } cases[] = {
        {LR"({"call": "NextSequenceNo"})", false, L"2000", L"NextSequenceNo", L"[]",
         R"({"name":"NextSequenceNo","result":2000,"step":1})"},
        {LR"({"call": "SetGlobalString", "args": ["Note", "委托"]})", false, L"null", L"SetGlobalString",
         LR"(["Note", "委托"])", R"({"name":"SetGlobalString","result":null,"step":1})"},
        {LR"({"call": "SetGlobalDouble", "args": ["Rate", 2]})", false, L"null", L"SetGlobalDouble",
         LR"(["Rate", 2.0])", R"({"name":"SetGlobalDouble","result":null,"step":1})"},
        {LR"({"call": "GetGlobalInt", "args": ["Lock"]})", false, L"3", L"GetGlobalInt", LR"(["Lock"])",
         R"({"name":"GetGlobalInt","result":3,"step":1})"},
        {LR"({"call": "GetGlobalDouble", "args": ["Rate"]})", false, L"2.5", L"GetGlobalDouble",
         LR"(["Rate"])", R"({"name":"GetGlobalDouble","result":2.5,"step":1})"},
        {LR"({"call": "GetGlobalString", "args": ["Note"]})", false, L"null", L"GetGlobalString",
         LR"(["Note", ""])", R"({"name":"GetGlobalString","result":"","step":1})"},
        {LR"({"call": "GetGlobalString", "args": ["Note", "none"]})", false, L"null", L"GetGlobalString",
         LR"(["Note", "none"])", R"({"name":"GetGlobalString","result":"none","step":1})"},
        {LR"({"call": "IsTradeLocked"})", false, L"true", L"IsTradeLocked", L"[]",
         R"({"name":"IsTradeLocked","result":true,"step":1})"},
        {LR"({"call": "DoTradeAction", "args": [{"EAccountID": "A1"}, 6021, {"130": "1"}]})", false,
         LR"({"5": "1", "65": "1"})", L"DoTradeAction",
         LR"([{"EAccountID": "A1"}, 6021, {"130": "1"}, null, 0])",
         R"({"name":"DoTradeAction","result":{"5":"1","65":"1"},"step":1})"},
        {LR"({"call": "DoTradeAction", "args": [{"EAccountID": "A1"}, 6022, {"65": "1"}, {"x": 1}, 0]})",
         false, L"null", L"DoTradeAction", LR"([{"EAccountID": "A1"}, 6022, {"65": "1"}, {"x": 1}, 0])",
         R"({"name":"DoTradeAction","result":null,"step":1})"},
        {LR"({"call": "GetLoggedAccountIds"})", false, LR"(["B", "A", "B"])", L"GetLoggedAccountIds", L"[]",
         R"({"name":"GetLoggedAccountIds","result":["A","B"],"step":1})"},
        {LR"({"call": "AddLoginRecord", "args": [1, "A1"]})", false, L"null", L"AddLoginRecord",
         LR"([1, "A1"])", R"({"name":"AddLoginRecord","result":null,"step":1})"},
        {LR"({"call": "QueryOrders"})", false, L"[]", L"QueryOrders", L"[null, null, null]",
         R"({"name":"QueryOrders","result":[],"step":1})"},
        {LR"({"call": "GetComponentInfo"})", false, LR"({"ComponentID": "2"})", L"GetComponentInfo",
         L"[null]", R"({"name":"GetComponentInfo","result":{"ComponentID":"2"},"step":1})"},
        {LR"({"call": "GetComponentInfo", "args": [{"Mine": 1}]})", false, LR"({"ComponentID": "2"})",
         L"GetComponentInfo", LR"([{"Mine": 1}])",
         R"({"name":"GetComponentInfo","result":{"ComponentID":"2","Mine":1},"step":1})"},
        {LR"({"call": "WriteEngineLog", "args": [14, "text"]})", false, L"null", L"WriteEngineLog",
         LR"([14, "text", "", ""])", R"({"name":"WriteEngineLog","result":null,"step":1})"},
        {LR"({"call": "GetCurrentDateTime", "name": "now"})", false, LR"("2025-01-01 01:30:00")",
         L"GetCurrentDateTime", L"[]", R"({"name":"now","result":"2025-01-01 01:30:00","step":1})"},
        {LR"({"contract": "IsComboCode", "args": ["SP a&b"]})", true, L"true", L"IsComboCode",
         LR"(["SP a&b"])", R"({"name":"IsComboCode","result":true,"step":1})"},
        {LR"({"contract": "FindFuturesCodes", "args": ["rb2501 cu2502"]})", true, LR"(["rb2501", "cu2502"])",
         L"FindFuturesCodes", LR"(["rb2501 cu2502"])",
         R"({"name":"FindFuturesCodes","result":["rb2501","cu2502"],"step":1})"},
        {LR"({"contract": "GetContractCategory", "args": [{"54": "SHFE"}]})", true, LR"("1")",
         L"GetContractCategory", LR"([{"54": "SHFE"}, null])",
         R"({"name":"GetContractCategory","result":"1","step":1})"},
        {LR"({"contract": "GetProductTable", "args": ["A1"]})", true, LR"({"rb": ["rb2501"]})",
         L"GetProductTable", LR"(["A1"])",
         R"({"name":"GetProductTable","result":{"rb":["rb2501"]},"step":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.step));
        // Fresh fakes keep the recorded calls and set answers of one row out of the next. The
        // component has to be rebuilt after them, since it is the component that hands the fakes
        // to the registry.
        engine = FakeEngine::Make();
        contracts = FakeContracts::Make();
        component = Handle<FakeComponent>(
            new FakeComponent(Handle<ServiceRegistry>(&platform->Core().Registry()), engine, contracts));
        // The casts give both branches one reference type. Without them the conditional would have
        // two unrelated fake types and no common type to bind to.
        testing::CallRecorder& recorder = c.contract ? static_cast<testing::CallRecorder&>(*contracts)
                                                     : static_cast<testing::CallRecorder&>(*engine);
        // With no answer set, the fake falls back on its own behaviour. This lets the two
        // GetGlobalString rows show the default at work: the result is "" when the step gives none
        // and "none" when it gives that text.
        if (!J(c.answer).isNull())
            recorder.SetAnswer(c.call, J(c.answer));

        // The row holds a bare step object, and the brackets make it a scenario of one step, so
        // "step" is 1 in each expected line.
        EXPECT_EQ(Run(std::wstring(L"[") + c.step + L"]"), ScenarioRunner::kPassed) << errors;
        const std::vector<FakeCall> calls = recorder.Calls();
        // Fatal, because calls[0] is read next. A count of exactly one also shows that starting
        // and stopping the component made no recorded call on this fake.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, c.call);
        EXPECT_EQ(calls[0].args, J(c.args));
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(errors, "");
    }
}

// The evidence is indirect: a call step looks its service up in the registry and ends the run with
// kError when it is absent, so a passed step means that Start came first.
TEST_F(ScenarioRunnerTest, StartsTheComponentBeforeTheFirstStepAndStopsItAfterTheLast) {
    // The step finds the engine that the component's start registered.
    EXPECT_EQ(Run(LR"([{"call": "NextSequenceNo"}])"), ScenarioRunner::kPassed);
    EXPECT_EQ(engine->Calls().size(), 1u);
    EXPECT_EQ(component->starts, 1);
    EXPECT_EQ(component->stops, 1);
    // The registration is gone after the run, which shows that the component's stop took effect on
    // the registry and was not merely counted.
    EXPECT_FALSE(platform->Core().Registry().IsRegistered(Interface::kQXTEngineServiceId));
}

// The runner starts the component once by itself, so the counts include that start. A lone "Stop"
// gives 1 and 1, because the end of the run does not stop it again. "Stop" then "Start" gives 2
// and 2. A "Start" while it is running is still carried out, giving 2 starts, but one stop at the
// end is enough.
TEST_F(ScenarioRunnerTest, ComponentStepsStartAndStopItAndTheRunStopsItOnlyWhenRunning) {
    const struct {
        const wchar_t* document;
        int starts;
        int stops;
    } cases[] = {
        {LR"([{"component": "Stop"}])", 1, 1},
        {LR"([{"component": "Stop"}, {"component": "Start"}])", 2, 2},
        {LR"([{"component": "Start"}])", 2, 1},
        {L"[]", 1, 1},
    };
    for (const auto& c : cases) {
        // A new component for each row makes the counters begin at zero.
        component = Handle<FakeComponent>(
            new FakeComponent(Handle<ServiceRegistry>(&platform->Core().Registry()), engine, contracts));
        EXPECT_EQ(Run(c.document), ScenarioRunner::kPassed) << Utility::WideToUtf8(c.document);
        EXPECT_EQ(component->starts, c.starts) << Utility::WideToUtf8(c.document);
        EXPECT_EQ(component->stops, c.stops) << Utility::WideToUtf8(c.document);
    }
    // `lines` holds the output of the last row, the empty scenario, so this shows that the
    // runner's own start and stop print nothing.
    EXPECT_EQ(lines, (std::vector<std::string>{}));
}

// Both failures come before step 1, so they are kError without a step number in the message, and
// nothing is printed on the output stream.
TEST_F(ScenarioRunnerTest, WithoutAComponentOrWithAStartThatThrowsNoStepRuns) {
    component = Handle<FakeComponent>();
    EXPECT_EQ(Run(LR"([{"call": "NextSequenceNo"}])"), ScenarioRunner::kError);
    EXPECT_EQ(errors, "olvex-host: there is no component to run\n");

    component = Handle<FakeComponent>(
        new FakeComponent(Handle<ServiceRegistry>(&platform->Core().Registry()), engine, contracts));
    // The hook throws from inside Start. The runner turns the exception into an error text and an
    // exit code and does not let it reach the caller, yet it still calls Stop once.
    component->onStart = [] { throw std::runtime_error("no licence"); };
    EXPECT_EQ(Run(LR"([{"call": "NextSequenceNo"}])"), ScenarioRunner::kError);
    EXPECT_EQ(errors, "olvex-host: the component's Start threw: no licence\n");
    EXPECT_TRUE(lines.empty());
    // The same engine fake served both runs, so this one check covers both.
    EXPECT_TRUE(engine->Calls().empty());
    EXPECT_EQ(component->stops, 1);  // whatever the start did is withdrawn
}

// A mismatch is remembered while the run goes on: the last step matches its expectation, and the
// outcome is still kFailed.
TEST_F(ScenarioRunnerTest, AResultThatDiffersFromItsExpectationFailsTheRunButTheStepsGoOn) {
    engine->SetAnswer(L"GetGlobalInt", Json::Value(-1));
    // The answer is the integer 3 and the step expects 3.0. They count as equal because numbers
    // are compared by value, so the second line carries no "expected".
    engine->SetAnswer(L"GetGlobalDouble", Json::Value(3));
    EXPECT_EQ(Run(LR"([{"call": "GetGlobalInt", "args": ["Lock"], "expect": 0},
                       {"call": "GetGlobalDouble", "args": ["Lock"], "expect": 3.0},
                       {"call": "IsTradeLocked", "expect": false}])"),
              ScenarioRunner::kFailed);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"expected":0,"name":"GetGlobalInt","result":-1,"step":1})",
                         R"({"name":"GetGlobalDouble","result":3,"step":2})",
                         R"({"name":"IsTradeLocked","result":false,"step":3})",
                     }));
    EXPECT_EQ(errors, "olvex-host: step 1 (GetGlobalInt): the result differs from \"expect\"\n");
    EXPECT_EQ(component->stops, 1);
}

// The step expects null, and a step that threw prints null as its result. The two would compare
// equal, so this shows that the exception alone fails the step, and the only error text is the one
// about the throw.
TEST_F(ScenarioRunnerTest, AnOperationThatThrowsFailsItsStep) {
    engine->SetThrows(L"GetCurrentAccount");
    EXPECT_EQ(Run(LR"([{"call": "GetCurrentAccount", "expect": null}, {"call": "IsTradeLocked"}])"),
              ScenarioRunner::kFailed);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"exception":"fake failure","name":"GetCurrentAccount","result":null,"step":1})",
                         R"({"name":"IsTradeLocked","result":false,"step":2})",
                     }));
    EXPECT_EQ(errors, "olvex-host: step 1 (GetCurrentAccount): the operation threw\n");
}

// A step that cannot be carried out prints no line of its own, so `printed` counts the steps
// before it. In the first row "Stop" prints one line, step 2 ends the run and step 3 is not
// reached.
TEST_F(ScenarioRunnerTest, AStepThatCannotBeCarriedOutEndsTheRun) {
    const struct {
        const wchar_t* document;
        const char* error;
        std::size_t printed;
    } cases[] = {
        {LR"([{"component": "Stop"}, {"call": "IsTradeLocked"}, {"call": "NextSequenceNo"}])",
         "olvex-host: step 2 (IsTradeLocked): the engine service is not registered\n", 1},
        {LR"([{"component": "Stop"}, {"contract": "IsComboCode", "args": ["x"]}])",
         "olvex-host: step 2 (IsComboCode): the contract service is not registered\n", 1},
        {LR"([{"fillOrder": {"account": "ZZ", "order": "1", "volume": 1}}, {"call": "IsTradeLocked"}])",
         "olvex-host: step 1 (fillOrder): no account \"ZZ\" on the platform\n", 0},
        {LR"([{"flowControl": {"account": 7, "on": true}}])",
         "olvex-host: step 1 (flowControl): no account 7 on the platform\n", 0},
        {LR"([{"createAccount": {"Info": {"EAccountID": "A1"}}}, {"createAccount": {"Info": {"EAccountID": "A1"}}}])",
         "olvex-host: step 2 (createAccount): the account was not created: an account \"A1\" exists "
         "already\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.document));
        // SetUp puts a new platform and component in place, so an account created by one row is
        // unknown to the next and the stop counter begins at zero. The engine fake is kept.
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.document), ScenarioRunner::kError);
        EXPECT_EQ(errors, c.error);
        EXPECT_EQ(lines.size(), c.printed);
        // The engine fake is shared by the rows, so one stray call would show here in its own row
        // and in those after it. It also proves that the calls placed after a failing step were
        // not made.
        EXPECT_TRUE(engine->Calls().empty());
        EXPECT_EQ(component->stops, 1);  // stopped once, by the scenario or by the run's end
    }
}

// A lack of the manual clock is a property of the platform, not of the scenario text. The document
// is therefore accepted, and the step fails only when it is reached.
TEST_F(ScenarioRunnerTest, AdvanceNeedsTheManualClock) {
    PlatformOptions options;
    options.clientFolder = folder.WidePath();
    options.manualClock = false;
    platform = std::make_unique<Platform>(options);
    ASSERT_TRUE(platform->Start());
    // The component made in SetUp holds the registry of the platform just replaced, so a new one
    // is bound to the new platform.
    component = Handle<FakeComponent>(
        new FakeComponent(Handle<ServiceRegistry>(&platform->Core().Registry()), engine, contracts));
    EXPECT_EQ(Run(LR"([{"advance": 60}])"), ScenarioRunner::kError);
    EXPECT_EQ(
        errors,
        "olvex-host: step 1 (advance): the platform runs on the system clock, which cannot be advanced\n");
}

// Messages are collected from before the component's start, and each wait takes the oldest one
// with its id that no earlier wait took. The two waits for 4242 give n 0, then n 1, and pass over
// 4243, which stays for its own wait. The last finds nothing left, and with a timeout of 0 it
// gives up at once: result null, "timedOut" and a failed run.
TEST_F(ScenarioRunnerTest, WaitsFindMessagesPostedSinceTheRunBeganInOrder) {
    // Posted by the component during its start, before any step ran.
    component->onStart = [this] {
        platform->Core().NormalCentre().PostMsg(4242, J(LR"({"n": 0})"), nullptr);
    };
    EXPECT_EQ(Run(LR"([{"post": 4242, "param": {"n": 1}},
                       {"post": 4243, "param": "other"},
                       {"wait": 4242, "expect": {"n": 0}},
                       {"wait": 4242, "expect": {"n": 1}},
                       {"wait": 4243, "expect": "other", "name": "the other"},
                       {"wait": 4242, "timeout": 0}])"),
              ScenarioRunner::kFailed);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"name":"post 4242","result":null,"step":1})",
                         R"({"name":"post 4243","result":null,"step":2})",
                         R"({"name":"wait 4242","result":{"n":0},"step":3})",
                         R"({"name":"wait 4242","result":{"n":1},"step":4})",
                         R"({"name":"the other","result":"other","step":5})",
                         R"({"name":"wait 4242","result":null,"step":6,"timedOut":true})",
                     }));
    EXPECT_EQ(errors, "olvex-host: step 6 (wait 4242): no message came in time\n");
    EXPECT_EQ(platform->Core().NormalCentre().SubscriberCount(4242), 0u);  // the run's own subscription ended
}

// Prepares an order directly on the account, then lets the scenario fill it, wait for the push and
// create a second account. A fill that the platform refuses is a result, false, and not an error,
// so step 2 can expect it and the run passes.
TEST_F(ScenarioRunnerTest, AccountActionsWorkOnTheSimulatedPlatformAndTheirRepliesCanBeAwaited) {
    Handle<EntityAccount> account = platform->CreateAccount(J(LR"({"Info": {"EAccountID": "A1"}})"));
    ASSERT_TRUE(account);
    Json::Value answer;
    account->DoTradeAction(
        answer, Json::Value(6021),
        J(LR"([null, {"54": "SHFE", "63": "rb2501", "112": "0", "130": "3", "129": "3500"}])"),
        Json::Value());
    // The run sees messages delivered after it began. Without these two calls the insert's own
    // push could still be under way and be taken by the wait in step 3 in place of the fill's.
    platform->Drive();  // the insert's reply and push go out, and are delivered, before the run
    platform->Core().NormalCentre().Flush();

    EXPECT_EQ(
        Run(LR"([{"fillOrder": {"account": "A1", "order": "1", "volume": 2, "price": "3490"}, "expect": true},
                       {"fillOrder": {"account": "A1", "order": "1", "volume": 5}, "expect": false},
                       {"wait": 58007160},
                       {"flowControl": {"account": "A1", "on": true}},
                       {"createAccount": {"Info": {"EAccountID": "B2", "67": "0"}, "LoggerId": 9}}])"),
        ScenarioRunner::kPassed)
        << errors;
    // Fatal, since the lines are read by index below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], R"({"name":"fillOrder","result":true,"step":1})");
    EXPECT_EQ(lines[1], R"({"name":"fillOrder","result":false,"step":2})");
    // The first message after the run began is the fill's trade push.
    const Json::Value fill = J(Utility::Utf8ToWide(lines[2]))[L"result"];
    // The push carries its data as text in two objects, one after the other. The "129" in the
    // second is the step's price, 3490, and not the 3500 with which the order was inserted.
    EXPECT_EQ(fill[L"RawContent"][0][L"3"], Json::Value(L"56006"));
    EXPECT_EQ(fill[L"RawContent"][1][L"129"], Json::Value(L"3490"));
    EXPECT_EQ(lines[3], R"({"name":"flowControl","result":null,"step":4})");
    EXPECT_EQ(lines[4], R"({"name":"createAccount","result":"B2","step":5})");
    // Without "forMs" the limit has no end of its own and is still on after the run.
    EXPECT_TRUE(account->IsFlowControlled());
    Handle<EntityAccount> created = platform->FindAccount(Json::Value(L"B2"));
    ASSERT_TRUE(created);
    // The description is handed on whole: the logger id 9 stands beside "Info", not inside it, and
    // still reaches the account.
    EXPECT_EQ(created->GetLoggerId(), 9);
}

// The limit lasts 1500 ms. The step's advance of 1 second leaves 500, the next 499 leave 1, and
// the last millisecond ends it, so the limit is over at exactly 1500 and not one later. No real
// waiting takes part.
TEST_F(ScenarioRunnerTest, ATimedRateLimitEndsOnThePlatformClock) {
    Handle<EntityAccount> account =
        platform->CreateAccount(J(LR"({"Info": {"EAccountID": "A1", "67": "8"}})"));
    ASSERT_TRUE(account);
    EXPECT_EQ(Run(LR"([{"flowControl": {"account": "A1", "on": true, "forMs": 1500}}, {"advance": 1}])"),
              ScenarioRunner::kPassed)
        << errors;
    EXPECT_TRUE(account->IsFlowControlled());
    platform->AdvanceClockMs(499);
    EXPECT_TRUE(account->IsFlowControlled());
    platform->AdvanceClockMs(1);
    EXPECT_FALSE(account->IsFlowControlled());
}

// "answerDialog" queues an action for a later dialog, and its result is the number now queued,
// here 2 after the second step. That step meets its expectation, so the failure comes solely from
// the actions left over when the run ends.
TEST_F(ScenarioRunnerTest, DialogActionsThatNoDialogTookFailTheRun) {
    EXPECT_EQ(Run(LR"([{"answerDialog": {"title": "提示", "press": 2}},
                       {"answerDialog": {"wait": 1000}, "expect": 2}])"),
              ScenarioRunner::kFailed);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], R"({"name":"answerDialog","result":2,"step":2})");
    EXPECT_NE(
        errors.find("2 queued dialog actions were not used: a dialog the scenario expected did not come"),
        std::string::npos)
        << errors;
}

// Uses the same platform for two runs with direct calls in between, which shows that virtual
// accounts live in the platform and not in a run. The id "G:1" is made of the generator "G" and
// the identity "1".
TEST_F(ScenarioRunnerTest, ScenariosSetUpAccountsAndReadWhatVirtualAccountsAndLogsHold) {
    ASSERT_TRUE(platform->CreateAccount(J(LR"({"Info": {"EAccountID": "A1", "67": "8"}})")));
    ASSERT_TRUE(platform->CreateAccount(J(LR"({"Info": {"EAccountID": "A2", "67": "0"}})")));
    // These three entries test both filters of "logLines". With logger 7 and the text "Trade" just
    // the first remains: the second does not contain the text, and the third belongs to logger 8.
    platform->Log().Write(7, 10, 14, L"engine", L"DoTradeAction", L"{\"Password\":\"***\"}");
    platform->Log().Write(7, 10, 14, L"engine", L"other", L"");
    platform->Log().Write(8, 10, 14, L"engine", L"DoTradeAction", L"");
    EXPECT_EQ(Run(LR"([{"connectStatus": {"account": "A1", "status": "Broken"}},
                       {"createVirtualAccount": {"Generator": "G", "Identity": "1", "Bind": ["A1"]}},
                       {"bindAccount": {"virtual": "G:1", "account": "A2"}, "expect": true},
                       {"bindAccount": {"virtual": "G:1", "account": "A2"}, "expect": false},
                       {"logLines": {"logger": 7, "contains": "Trade"}},
                       {"virtualAccount": "G:1"}])"),
              ScenarioRunner::kPassed)
        << errors;
    ASSERT_EQ(lines.size(), 6u);
    Json::Value status;
    platform->FindAccount(Json::Value(L"A1"))->GetStatus(status, Json::Value());
    EXPECT_EQ(status[L"ConnectStatus"], Json::Value(L"Broken"));
    EXPECT_EQ(lines[1], R"({"name":"createVirtualAccount","result":"G:1","step":2})");
    EXPECT_EQ(J(Utility::Utf8ToWide(lines[4]))[L"result"],
              J(LR"([{"text": "DoTradeAction", "detail": "{\"Password\":\"***\"}"}])"));
    // A1 comes from "Bind" and A2 from the first "bindAccount". The repeated binding answered
    // false and left no second A2.
    EXPECT_EQ(J(Utility::Utf8ToWide(lines[5]))[L"result"][L"EntityAccounts"], J(LR"(["A1", "A2"])"));

    // What the virtual account is sent later is in its state.
    Handle<VirtualAccount> account = platform->VirtualAccounts().Find(L"G:1");
    Json::Value result;
    account->DoTradeAction(result, Json::Value(L"Plan:G:1"), Json::Value(L"Smart"), J(LR"({"130": "2"})"),
                           Json::Value());
    account->StorePlanData(Json::Value(L"Plan:G:1"), J(LR"({"Step": 1})"));
    // The last step names an unknown virtual account and ends the run with kError. The lines of
    // the steps before it are already printed, so the state can still be read from the first.
    EXPECT_EQ(
        Run(LR"([{"virtualAccount": "G:1"}, {"call": "NextSequenceNo"}, {"virtualAccount": "nobody"}])"),
        ScenarioRunner::kError);
    const Json::Value state = J(Utility::Utf8ToWide(lines[0]))[L"result"];
    ASSERT_EQ(state[L"TradeActions"].size(), 1u);
    EXPECT_EQ(state[L"TradeActions"][0][L"Action"], Json::Value(L"Smart"));
    EXPECT_EQ(state[L"TradeActions"][0][L"Request"], J(LR"({"130": "2"})"));
    EXPECT_EQ(state[L"Plans"], J(LR"({"Plan:G:1": {"Step": 1}})"));
    EXPECT_NE(errors.find("no virtual account nobody"), std::string::npos) << errors;
}

// Setting what a cloud dialog will do differs from doing it. After the steps nobody is logged in
// and no binding exists; the login and the binding come about when the dialogs are run.
TEST_F(ScenarioRunnerTest, ScenariosSetTheCloudAndItsDialogsActAsSet) {
    EXPECT_EQ(Run(LR"([{"cloud": {"supported": false}},
                       {"cloud": {"supported": true, "user": "", "loginDialog": "u1",
                                  "accountMgrDialog": {"account": "A1", "cloudAccount": "c1"}},
                        "expect": {"Supported": true, "User": "", "Bindings": {}, "Dialogs": []}}])"),
              ScenarioRunner::kPassed)
        << errors;
    EXPECT_FALSE(platform->Cloud().IsLoggedIn());
    // The platform's instruction service runs the cloud's dialogs.
    Json::Value result;
    // Run after the scenario has ended, so the dialog settings have to persist in the platform.
    platform->Instructions().ExecuteInstruct(result, L"PopCloudLoginDlg", Json::Value(), Json::Value());
    platform->Instructions().ExecuteInstruct(result, L"PopCloudAccountMgrDlg", Json::Value(), Json::Value());
    std::wstring bound;
    platform->Cloud().GetBoundAccount(bound, Json::Value(L"A1"));
    EXPECT_EQ(bound, L"c1");
    // A wrong type inside "bind" and an unknown member are refused when the document is read, so
    // no step of such a scenario is carried out.
    Scenario refused;
    std::wstring error;
    EXPECT_FALSE(Scenario::FromJson(J(LR"([{"cloud": {"bind": {"account": "A1", "cloudAccount": 3}}}])"),
                                    refused, error));
    EXPECT_FALSE(Scenario::FromJson(J(LR"([{"cloud": {"password": "x"}}])"), refused, error));
}

// A "frame" step reports the instructions handled since the previous "frame" step together with
// the whole current state. The second one thus lists FullScreen alone but still shows window W.
// PopupFrameCW is listed although it answered Done false and left "Popup" null. An instruction
// that nothing handles answers null and appears under "instructions" instead of in the frame.
TEST_F(ScenarioRunnerTest, InstructionsRunThroughTheServiceAndTheFrameShowsWhatItDid) {
    EXPECT_EQ(Run(LR"([{"instruct": "ShowFrameCW", "param": {"FrameCW": "W"}, "expect": {"Done": true}},
                       {"instruct": "PopupFrameCW", "param": {"FrameCW": "W"}, "expect": {"Done": false}},
                       {"instruct": "NoSuchInstruction", "param": [1], "expect": null},
                       {"frame": true, "expect": {
                           "Instructions": [{"Instruct": "ShowFrameCW", "Param": {"FrameCW": "W"}},
                                            {"Instruct": "PopupFrameCW", "Param": {"FrameCW": "W"}}],
                           "State": {"FullScreen": false, "LoginDialogs": 0, "Windows": {
                               "W": {"Shown": true, "Maximized": false, "FixHeight": null, "Popup": null}}}}},
                       {"instruct": "FullScreen"},
                       {"frame": true, "expect": {
                           "Instructions": [{"Instruct": "FullScreen", "Param": null}],
                           "State": {"FullScreen": true, "LoginDialogs": 0, "Windows": {
                               "W": {"Shown": true, "Maximized": false, "FixHeight": null, "Popup": null}}}}},
                       {"instructions": true, "expect": [
                           {"Instruct": "NoSuchInstruction", "Param": [1], "Option": null}]}])"),
              ScenarioRunner::kPassed)
        << errors;
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], R"({"name":"instruct ShowFrameCW","result":{"Done":true},"step":1})");
}

// The clock starts at 14:59:00 and the timer is due at 15:00. The first 30 seconds reach 14:59:30
// and fire nothing, the next 30 reach 15:00:00 and fire one, so the result is the number of timers
// fired and the due moment itself counts.
TEST_F(ScenarioRunnerTest, AdvanceMovesTheClockAndFiresTheTimersThatCameDue) {
    platform->GetManualClock()->SetDateTime(2024, 6, 3, 14, 59, 0);
    // Filled in by AddTimer. It is needed to start the timer, and it is also the whole content of
    // the message that the wait finds, although that message was posted one step earlier.
    Json::Value id;
    platform->Time().AddTimer(id, J(LR"({"Time": "15:00", "Repeat": true})"), Json::Value());
    platform->Time().StartTimer(id);
    EXPECT_EQ(Run(LR"([{"advance": 30, "expect": 0}, {"advance": 30, "expect": 1}, {"wait": 10000004}])"),
              ScenarioRunner::kPassed)
        << errors;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(J(Utility::Utf8ToWide(lines[2]))[L"result"], id);
}

}  // namespace
}  // namespace Olvex::Host
