// The scenario runner's UI steps against an in-process component whose start registers a test
// content-window provider: the panel, content windows made through the service, Do and ExecuteCommand,
// buttons and the message boxes they bring up, window trees, window arguments, and the errors that end a
// run.
#include "host/internal/UiSteps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/ScenarioRunner.h"
#include "host/testing/FakeServices.h"
#include "host/testing/TestContentWindows.h"

namespace Olvex::Host {
namespace {

using Json::testing::J;
using testing::FakeComponent;
using testing::FakeContracts;
using testing::FakeEngine;
using testing::TestWindowProvider;
using Utility::Handle;

// Runs JSON scenarios on a started Platform and compares the outcome, the printed lines and the
// error text with exact expectations. SetUp builds the platform, the window provider and the
// component; Run parses a document, runs it and leaves its output in lines and errors, which the
// test reads afterwards. Documents that must be refused go to Scenario::FromJson alone and start
// nothing. The two table tests that run several documents call SetUp again for each case, so that
// no window, queued answer or stop count carries over from the case before.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline, and a newline at the very end adds no empty entry: "a\nb\n"
    // gives two lines. The size is therefore the number of lines printed, which the tests rely on.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class UiStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformOptions options;
        options.clientFolder = folder.WidePath();
        platform = std::make_unique<Platform>(options);
        ASSERT_TRUE(platform->Start());
        provider = Handle<TestWindowProvider>(
            new TestWindowProvider(Handle<Interface::UIFrameI>(&platform->Frame())));
        component = Handle<FakeComponent>(
            new FakeComponent(Handle<ServiceRegistry>(&platform->Core().Registry()), engine, contracts));
        // The lambda reads provider only when the component is started, which happens inside Run.
        // Until then the platform has no provider from this fixture, and a test may still exchange
        // or prepare it after SetUp.
        component->onStart = [this] {
            platform->ContentWindows().RegisterProvider(
                Handle<Interface::ContentWindowProviderI>(provider.get()));
        };
    }

    // Each call replaces lines and errors, so read them before running again. A parse failure is
    // reported with EXPECT because gtest's fatal assertions need a function returning void; the
    // run then goes on with whatever the scenario holds.
    ScenarioRunner::Outcome Run(const std::wstring& document) {
        Scenario scenario;
        std::wstring error;
        EXPECT_TRUE(Scenario::FromJson(J(document), scenario, error)) << Utility::WideToUtf8(error);
        std::ostringstream out;
        std::ostringstream err;
        ScenarioRunner runner(*platform, out, err);
        const ScenarioRunner::Outcome outcome = runner.Run(scenario, component);
        lines = Lines(out.str());
        errors = err.str();
        return outcome;
    }

    // Members are destroyed in reverse order. Being first, the folder outlives the platform that
    // was given it as client folder, and the provider and component handles below are released
    // before the platform goes.
    Utility::testing::TempFolder folder;
    std::unique_ptr<Platform> platform;
    // The engine and contracts are made once per test, not in SetUp, so calls they record add up
    // when a test calls SetUp again.
    Handle<FakeEngine> engine = FakeEngine::Make();
    Handle<FakeContracts> contracts = FakeContracts::Make();
    Handle<FakeComponent> component;
    Handle<TestWindowProvider> provider;
    std::vector<std::string> lines;
    std::string errors;
};

TEST_F(UiStepsTest, AMonitorOverThePanelIsFedPressedAnsweredAndClosed) {
    // The answer must be queued before the press, since the box comes up while the button step is
    // still running. The first press, at step 9, is answered IDCANCEL; the second, at step 12,
    // follows the End function and meets no box.
    const ScenarioRunner::Outcome outcome =
        Run(LR"([
        {"comboTradePanel": "open"},
        {"createContentWindow": {"type": "TestMonitor", "name": "m", "params": {"OrderControl": "$orderControl"}}},
        {"do": {"window": "m", "param": {"Function": "Append", "Text": "A 1"}}},
        {"do": {"window": "m", "param": {"Function": "Append", "Text": "B 1"}}},
        {"windowTree": {"window": "m", "id": 501}},
        {"executeCommand": {"window": "m", "command": "Echo", "params": {"Value": "7"}}},
        {"executeCommand": {"window": "m", "command": "Nothing"}},
        {"answerBox": ["IDCANCEL"]},
        {"pressButton": {"window": "m", "id": 502}},
        {"windowTree": {"window": "panel", "id": 502}},
        {"do": {"window": "m", "param": {"Function": "End"}}},
        {"pressButton": {"window": "m", "id": 502}},
        {"windowTree": "m"},
        {"closeContentWindow": "m"}
    ])");
    EXPECT_EQ(outcome, ScenarioRunner::kPassed) << errors;
    EXPECT_EQ(errors, "");
    // Fourteen steps print fifteen lines, because the box at step 9 has a line of its own. Up to
    // lines[7] the index is the step less one; from lines[9] on, index and step are equal. A step
    // added before the press shifts every later index.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], R"({"name":"comboTradePanel open","result":true,"step":1})");
    EXPECT_EQ(lines[1], R"({"name":"createContentWindow TestMonitor","result":"TestMonitor","step":2})");
    EXPECT_EQ(lines[2], R"({"name":"do Append","result":null,"step":3})");
    // Whole lines are compared, so the order of the JSON members matters. In the raw string \r\n
    // stays as backslash sequences, which is how the printed JSON escapes the line ends of the two
    // appended texts.
    EXPECT_EQ(lines[4], R"({"name":"windowTree m","result":{"class":"RichEdit20W","enabled":true,"id":501,)"
                        R"("richEdit":"A 1\r\nB 1\r\n","text":"A 1\r\nB 1\r\n","visible":true},"step":5})");
    EXPECT_EQ(lines[5], R"({"name":"executeCommand Echo","result":"ran Echo 7","step":6})");
    EXPECT_EQ(lines[6], R"({"name":"executeCommand Nothing","result":null,"step":7})");
    EXPECT_EQ(lines[7], R"({"name":"answerBox","result":1,"step":8})");
    // The box the button brought up comes before the press's own line.
    EXPECT_EQ(lines[8], R"({"name":"message box","result":{"answer":"IDCANCEL","caption":"提示","flags":1,)"
                        R"("text":"中止所有的任务吗？"},"step":9})");
    EXPECT_EQ(lines[9], R"({"name":"pressButton 502","result":true,"step":9})");
    EXPECT_EQ(lines[10], R"({"name":"windowTree panel","result":{"class":"Button","enabled":true,"id":502,)"
                         R"("text":"中止","visible":true},"step":10})");
    EXPECT_EQ(lines[12], R"({"name":"pressButton 502","result":true,"step":12})") << "no box after the end";
    // An ended dialog is hidden but can still be inspected: its name stands for the window until
    // closeContentWindow at step 14.
    const Json::Value tree = J(Utility::Utf8ToWide(lines[13]))[L"result"];
    EXPECT_EQ(tree[L"class"].asString(), L"#32770");
    EXPECT_FALSE(tree[L"visible"].asBool()) << "the dialog ended";
    EXPECT_EQ(tree[L"children"][1][L"text"].asString(), L"确认");
    EXPECT_EQ(lines[14], R"({"name":"closeContentWindow m","result":null,"step":14})");

    ASSERT_EQ(provider->made.size(), 1u);
    Handle<ComboTradePanel> panel = platform->Frame().ComboPanel();
    ASSERT_TRUE(panel);
    // The scenario wrote "$orderControl"; the provider received the decimal text of the address of
    // the open panel's order control instead.
    EXPECT_EQ(Utility::GetMapString(provider->made[0], L"OrderControl"),
              std::to_wstring(panel->OrderControlAddress()));
    // Two presses leave a count of 1, because the first was cancelled in its box.
    EXPECT_EQ(panel->OrderControl().GetEndSmartOrderCount(), 1u) << "the second press ended the smart orders";
}

TEST_F(UiStepsTest, ABoxWithoutAFittingQueuedAnswerEndsTheRunNamingTheBox) {
    const struct {
        const char* name;
        const wchar_t* answers;  // the answerBox step, or empty for none
        const char* problem;
        // Each step up to and including the press prints one line, and the box adds one. Opening
        // the panel, creating the window, the box and the press make 4; the extra answerBox step
        // makes 5. The windowTree step after the press must print nothing.
        std::size_t printed;  // lines
    } cases[] = {
        {.name = "no answer",
         .answers = L"",
         .problem =
             "olvex-host: step 3 (pressButton 502): the message box \"提示\": \"中止所有的任务吗？\" had no "
             "queued answer\n",
         .printed = 4},
        {.name = "no such button",
         .answers = LR"({"answerBox": ["IDYES"]},)",
         .problem =
             "olvex-host: step 4 (pressButton 502): the message box \"提示\": \"中止所有的任务吗？\" has no "
             "button IDYES\n",
         .printed = 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture doesn't override TearDown, so it is SetUp that replaces the platform,
        // provider and component. The check for exactly one stop below needs the new component.
        TearDown();
        SetUp();
        const std::wstring document = std::wstring(
                                          LR"([{"comboTradePanel": "open"},
                 {"createContentWindow": {"type": "TestMonitor", "name": "m"}},)") +
                                      c.answers +
                                      LR"({"pressButton": {"window": "m", "id": 502}}, {"windowTree": "m"}])";
        // An unexpected box gives kFailed, whereas a step that cannot be carried out gives kError.
        EXPECT_EQ(Run(document), ScenarioRunner::kFailed);
        EXPECT_EQ(errors, c.problem);
        EXPECT_EQ(lines.size(), c.printed) << "the run ended with the press";
        // The box's line is the last but one, since the press still prints its own line after it.
        EXPECT_NE(lines[lines.size() - 2].find(R"("answer":"IDCANCEL")"), std::string::npos)
            << "closed as a user closes it";
        // The component is stopped once even though the run broke off before its last step.
        EXPECT_EQ(component->stops, 1);
    }
}

TEST_F(UiStepsTest, AnswersLeftOverFailTheRun) {
    // The step itself succeeds; the leftovers are found for the run as a whole, so the message
    // names no step. It counts answers, not answerBox steps: one step with two answers gives 2.
    EXPECT_EQ(Run(LR"([{"answerBox": ["IDOK", "IDNO"]}])"), ScenarioRunner::kFailed);
    EXPECT_EQ(
        errors,
        "olvex-host: 2 queued message-box answers were not used: a box the scenario expected did not come\n");
}

TEST_F(UiStepsTest, AWindowArgumentReachesTheCallAsTheNamedWindowOnTheUiThread) {
    EXPECT_EQ(Run(LR"([{"createWindow": {"name": "owner", "text": "下单"}},
                       {"call": "DoTradeAction", "args": [{"EAccountID": "A1"}, 6021, {}, null, "$win:owner"]},
                       {"windowTree": "owner"}])"),
              ScenarioRunner::kPassed)
        << errors;
    const std::vector<testing::FakeCall> calls = engine->Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The handle's value cannot be known beforehand, so only zero, the value for no window, is
    // ruled out.
    EXPECT_NE(calls[0].args[4].asInt64(), 0) << "a real window";
    EXPECT_EQ(lines[0], R"({"name":"createWindow owner","result":"owner","step":1})");
    EXPECT_EQ(lines[2],
              R"({"name":"windowTree owner","result":{"class":"ScenarioWindow","enabled":true,"id":0,)"
              R"("text":"下单","visible":true},"step":3})");
}

TEST_F(UiStepsTest, MalformedUiStepsAreRefusedBeforeAnythingRuns) {
    // Names are checked across steps while parsing. Plain and content windows share one set of
    // names, and "main" is taken before any step. A step whose own shape is wrong is reported by
    // number alone, while a well-formed step with a bad name or argument also shows its label, as
    // in "step 1 (do)".
    const struct {
        const wchar_t* document;
        const wchar_t* error;
    } cases[] = {
        {LR"([{"do": {"window": "m", "param": {}}}])",
         L"step 1 (do): no window is named \"m\" by an earlier step"},
        {LR"([{"createWindow": {"name": "w"}}, {"createContentWindow": {"type": "T", "name": "w"}}])",
         L"step 2 (createContentWindow T): the window name \"w\" is taken"},
        {LR"([{"createWindow": {"name": "main"}}])",
         L"step 1 (createWindow main): the window name \"main\" is taken"},
        {LR"([{"call": "DoTradeAction", "args": [{}, 6021, {}, null, "$win:x"]}])",
         L"step 1 (DoTradeAction): no window is named \"x\" by an earlier step"},
        {LR"([{"call": "DoTradeAction", "args": [{}, 6021, {}, null, "owner"]}])",
         L"step 1 (DoTradeAction): argument 5 must be a window handle (0 or \"$win:NAME\")"},
        {LR"([{"answerBox": ["OK"]}])",
         L"step 1: \"answerBox\" must be a non-empty array of \"IDOK\", \"IDCANCEL\", \"IDYES\" or "
         L"\"IDNO\""},
        {LR"([{"comboTradePanel": "show"}])", L"step 1: \"comboTradePanel\" must be \"open\" or \"close\""},
        {LR"([{"pressButton": {"window": "panel"}}])",
         L"step 1: \"pressButton\" needs \"window\" (a window's name) and \"id\" (a control id)"},
    };
    for (const auto& c : cases) {
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(Scenario::FromJson(J(c.document), scenario, error)) << Utility::WideToUtf8(c.document);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(UiStepsTest, AUiStepThatCannotBeCarriedOutEndsTheRun) {
    // These documents parse, because the names are known, and fail only when a step meets the
    // actual windows. "panel" is accepted though it is not open, and "bar" though an earlier step
    // closed it. For the type "Nobody" the creating step passes without a window, and the error
    // comes at step 2, the first use of the name.
    const struct {
        const wchar_t* document;
        const char* error;
    } cases[] = {
        {LR"([{"windowTree": "panel"}])",
         "olvex-host: step 1 (windowTree panel): the combo trade panel is not open\n"},
        {LR"([{"createContentWindow": {"type": "TestMonitor", "name": "m", "params": {"OrderControl": "$orderControl"}}}])",
         "olvex-host: step 1 (createContentWindow TestMonitor): \"OrderControl\": no combo trade panel is "
         "open, so "
         "it has no order control\n"},
        {LR"([{"createContentWindow": {"type": "MoneyBar", "name": "bar"}}, {"do": {"window": "bar"}}])",
         "olvex-host: step 2 (do): the content window \"bar\" has no Do\n"},
        {LR"([{"createContentWindow": {"type": "Nobody", "name": "n"}}, {"do": {"window": "n"}}])",
         "olvex-host: step 2 (do): the content-window service made no window for \"n\"\n"},
        {LR"([{"comboTradePanel": "open"}, {"pressButton": {"window": "panel", "id": 2001}}])",
         "olvex-host: step 2 (pressButton 2001): the window \"panel\" has no button of id 2001\n"},
        {LR"([{"createContentWindow": {"type": "MoneyBar", "name": "bar"}}, {"closeContentWindow": "bar"},
              {"windowTree": "bar"}])",
         "olvex-host: step 3 (windowTree bar): the content window \"bar\" was closed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.document));
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.document), ScenarioRunner::kError);
        EXPECT_EQ(errors, c.error);
    }
}

}  // namespace
}  // namespace Olvex::Host
