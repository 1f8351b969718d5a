// Scenario documents: the step forms that are accepted, the malformed ones with the message naming the
// step, and the comparison of results with their expectations.
#include "host/Scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"
#include "framework/utility/testing/TempFolder.h"
#include "host/internal/ScenarioOps.h"
#include "host/services/testing/JsonPrint.h"

namespace Olvex::Host {
namespace {

using Kind = ScenarioStep::Kind;
using Json::testing::J;

// Checks every field of the parsed step, including those its kind does not use, which have to keep
// their defaults. The runner can then rely on a field without asking whether the document gave it:
// a call without "args" has an empty array, while kinds that take no arguments have null.
TEST(Scenario, ReadsEachKindOfStep) {
    const struct {
        const wchar_t* step;
        Kind kind;
        // Taken from "name" when the step has one. Otherwise it is built from the action, with the
        // operation, message id or other key added where there is a short one, as in "post
        // 58007161" or "settings T".
        const wchar_t* name;
        const wchar_t* operation;
        const wchar_t* args;   // kCall, kContract
        // Holds the action's object as it was written, optional members included, so "forMs": 3000
        // is found here and not in a field of its own. It is null where the step gives nothing to
        // keep, as for a post without "param".
        const wchar_t* value;  // kPost, kCreateAccount, kFillOrder, kFlowControl
        // Set by "post" and "wait"; 0 in the other rows.
        int messageId;
        // In milliseconds. 2000 is the default and is present even in steps that do not wait; the
        // row with "timeout": 500 shows it replaced.
        int timeoutMs;
        long long seconds;
    } cases[] = {
        {LR"({"call": "NextSequenceNo"})", Kind::kCall, L"NextSequenceNo", L"NextSequenceNo", L"[]", L"null",
         0, 2000, 0},
        {LR"({"call": "DoTradeAction", "args": [{"EAccountID": "A1"}, 6021, {"130": "1"}, null, 0]})",
         Kind::kCall, L"DoTradeAction", L"DoTradeAction",
         LR"([{"EAccountID": "A1"}, 6021, {"130": "1"}, null, 0])", L"null", 0, 2000, 0},
        {LR"({"call": "GetGlobalString", "args": ["K"], "name": "read K"})", Kind::kCall, L"read K",
         L"GetGlobalString", LR"(["K"])", L"null", 0, 2000, 0},
        {LR"({"contract": "IsComboCode", "args": ["SP a&b"]})", Kind::kContract, L"IsComboCode",
         L"IsComboCode", LR"(["SP a&b"])", L"null", 0, 2000, 0},
        {LR"({"post": 58007161, "param": {"EAccountID": "A1"}})", Kind::kPost, L"post 58007161", L"", L"null",
         LR"({"EAccountID": "A1"})", 58007161, 2000, 0},
        {LR"({"post": 10000014})", Kind::kPost, L"post 10000014", L"", L"null", L"null", 10000014, 2000, 0},
        {LR"({"wait": 58007160, "timeout": 500})", Kind::kWait, L"wait 58007160", L"", L"null", L"null",
         58007160, 500, 0},
        {LR"({"wait": 58007062})", Kind::kWait, L"wait 58007062", L"", L"null", L"null", 58007062, 2000, 0},
        {LR"({"advance": 90})", Kind::kAdvance, L"advance", L"", L"null", L"null", 0, 2000, 90},
        {LR"({"createAccount": {"Info": {"EAccountID": "A2"}}})", Kind::kCreateAccount, L"createAccount", L"",
         L"null", LR"({"Info": {"EAccountID": "A2"}})", 0, 2000, 0},
        {LR"({"fillOrder": {"account": "A1", "order": "1", "volume": 2}})", Kind::kFillOrder, L"fillOrder",
         L"", L"null", LR"({"account": "A1", "order": "1", "volume": 2})", 0, 2000, 0},
        {LR"({"flowControl": {"account": "A1", "on": true}})", Kind::kFlowControl, L"flowControl", L"",
         L"null", LR"({"account": "A1", "on": true})", 0, 2000, 0},
        {LR"({"flowControl": {"account": "A1", "on": true, "forMs": 3000}})", Kind::kFlowControl,
         L"flowControl", L"", L"null", LR"({"account": "A1", "on": true, "forMs": 3000})", 0, 2000, 0},
        {LR"({"component": "Stop"})", Kind::kComponent, L"component Stop", L"Stop", L"null", L"null", 0, 2000,
         0},
        {LR"({"connectStatus": {"account": "A1", "status": "Broken"}})", Kind::kConnectStatus,
         L"connectStatus", L"", L"null", LR"({"account": "A1", "status": "Broken"})", 0, 2000, 0},
        {LR"({"createVirtualAccount": {"Generator": "G", "Identity": "1", "Bind": ["A1"]}})",
         Kind::kCreateVirtualAccount, L"createVirtualAccount", L"", L"null",
         LR"({"Generator": "G", "Identity": "1", "Bind": ["A1"]})", 0, 2000, 0},
        {LR"({"bindAccount": {"virtual": "G:1", "account": "A2"}})", Kind::kBindAccount, L"bindAccount", L"",
         L"null", LR"({"virtual": "G:1", "account": "A2"})", 0, 2000, 0},
        {LR"({"virtualAccount": "G:1"})", Kind::kVirtualAccount, L"virtualAccount G:1", L"", L"null",
         LR"("G:1")", 0, 2000, 0},
        {LR"({"logLines": {"logger": 7, "contains": "x"}})", Kind::kLogLines, L"logLines", L"", L"null",
         LR"({"logger": 7, "contains": "x"})", 0, 2000, 0},
        {LR"({"logLines": {"logger": "engine"}})", Kind::kLogLines, L"logLines", L"", L"null",
         LR"({"logger": "engine"})", 0, 2000, 0},
        {LR"({"cloud": {"user": "u1", "bind": {"account": "A1", "cloudAccount": "c1"}}})", Kind::kCloud,
         L"cloud", L"", L"null", LR"({"user": "u1", "bind": {"account": "A1", "cloudAccount": "c1"}})", 0,
         2000, 0},
        {LR"({"settings": {"table": "T", "value": {"k": 1}}})", Kind::kSettings, L"settings T", L"", L"null",
         LR"({"table": "T", "value": {"k": 1}})", 0, 2000, 0},
        {LR"({"sounds": true})", Kind::kSounds, L"sounds", L"", L"null", L"null", 0, 2000, 0},
        {LR"({"selfTrade": {"category": "期货", "on": true}})", Kind::kSelfTrade, L"selfTrade 期货", L"",
         L"null", LR"({"category": "期货", "on": true})", 0, 2000, 0},
        {LR"({"instructions": true})", Kind::kInstructions, L"instructions", L"", L"null", L"null", 0, 2000,
         0},
        {LR"({"instruct": "ShowTrade", "param": {"LoginType": "0"}})", Kind::kInstruct, L"instruct ShowTrade",
         L"ShowTrade", L"null", LR"({"LoginType": "0"})", 0, 2000, 0},
        {LR"({"instruct": "ShowTradeMini"})", Kind::kInstruct, L"instruct ShowTradeMini", L"ShowTradeMini",
         L"null", L"null", 0, 2000, 0},
        {LR"({"frame": true})", Kind::kFrame, L"frame", L"", L"null", L"null", 0, 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.step));
        Scenario scenario;
        std::wstring error;
        // Fatal, since Steps()[0] is read below. It ends the whole test, so rows after a refused
        // one are not tried.
        ASSERT_TRUE(Scenario::FromJson(J(std::wstring(L"[") + c.step + L"]"), scenario, error))
            << Utility::WideToUtf8(error);
        ASSERT_EQ(scenario.Steps().size(), 1u);
        const ScenarioStep& step = scenario.Steps()[0];
        // Steps are numbered from 1, as in the printed lines and error texts.
        EXPECT_EQ(step.number, 1u);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.name, c.name);
        EXPECT_EQ(step.operation, c.operation);
        EXPECT_EQ(step.args, J(c.args));
        EXPECT_EQ(step.value, J(c.value));
        EXPECT_EQ(step.messageId, c.messageId);
        EXPECT_EQ(step.timeoutMs, c.timeoutMs);
        EXPECT_EQ(step.seconds, c.seconds);
        // No row has an "expect", and its absence must be recorded as such and not as an expected
        // null.
        EXPECT_FALSE(step.hasExpect);
    }
}

// Members left out are stored as 0 or as empty text. This is unambiguous because the parser
// refuses a template or control id of 0 and an empty title or button text when they are written
// out, so such a value in the parsed action can only mean "not given".
TEST(Scenario, ReadsDialogActions) {
    using ActionKind = DialogAction::Kind;
    const struct {
        const wchar_t* step;
        UINT templateId;
        const wchar_t* title;
        ActionKind kind;
        // "press" fills one of two fields by its JSON type: the number 2 sets the id and leaves
        // the text empty, while a string sets the text and leaves the id 0.
        int buttonId;
        const wchar_t* buttonText;
        // Given by "wait", which makes the action a kWait. A press has 0 here, a value that "wait"
        // itself may not have.
        long long waitMs;
    } cases[] = {
        {.step = LR"({"answerDialog": {"template": 1003, "title": "提示", "press": 2}})",
         .templateId = 1003,
         .title = L"提示",
         .kind = ActionKind::kPress,
         .buttonId = 2,
         .buttonText = L"",
         .waitMs = 0},
        {.step = LR"({"answerDialog": {"press": "取消本次报撤单"}})",
         .templateId = 0,
         .title = L"",
         .kind = ActionKind::kPress,
         .buttonId = 0,
         .buttonText = L"取消本次报撤单",
         .waitMs = 0},
        {.step = LR"({"answerDialog": {"title": "提示", "wait": 5000}})",
         .templateId = 0,
         .title = L"提示",
         .kind = ActionKind::kWait,
         .buttonId = 0,
         .buttonText = L"",
         .waitMs = 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Json::Value document(Json::arrayValue);
        // Makes the single step object into the array that a scenario has to be.
        document.append(J(c.step));
        Scenario scenario;
        std::wstring error;
        ASSERT_TRUE(Scenario::FromJson(document, scenario, error)) << Utility::WideToUtf8(error);
        const ScenarioStep& step = scenario.Steps().at(0);
        EXPECT_EQ(step.kind, Kind::kAnswerDialog);
        EXPECT_EQ(step.name, L"answerDialog");
        EXPECT_EQ(step.dialogAction.templateId, c.templateId);
        EXPECT_EQ(step.dialogAction.title, c.title);
        EXPECT_EQ(step.dialogAction.kind, c.kind);
        EXPECT_EQ(step.dialogAction.buttonId, c.buttonId);
        EXPECT_EQ(step.dialogAction.buttonText, c.buttonText);
        EXPECT_EQ(step.dialogAction.waitMs, c.waitMs);
    }
}

// One message describes the whole accepted form, so each kind of mistake gives the same text.
TEST(Scenario, RefusesMalformedDialogActions) {
    const wchar_t* const kForm =
        L"step 1: \"answerDialog\" needs \"press\" (a control id or a button's text) or "
        L"\"wait\" (milliseconds, an int of 1 or more), and may have \"template\" (a template id) and "
        L"\"title\" (a text)";
    // Each row breaks one rule: not an object, neither "press" nor "wait", both at once, a control
    // id of 0, an empty button text, a wait below 1, a wait that is no integer, a template id of
    // 0, an empty title, and a member the form does not know.
    const wchar_t* const cases[] = {
        LR"({"answerDialog": 2})",
        LR"({"answerDialog": {}})",
        LR"({"answerDialog": {"press": 2, "wait": 100}})",
        LR"({"answerDialog": {"press": 0}})",
        LR"({"answerDialog": {"press": ""}})",
        LR"({"answerDialog": {"wait": 0}})",
        LR"({"answerDialog": {"wait": 1.5}})",
        LR"({"answerDialog": {"press": 2, "template": 0}})",
        LR"({"answerDialog": {"press": 2, "title": ""}})",
        LR"({"answerDialog": {"press": 2, "button": 2}})",
    };
    for (const wchar_t* text : cases) {
        SCOPED_TRACE(text);
        Json::Value document(Json::arrayValue);
        document.append(J(text));
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(Scenario::FromJson(document, scenario, error));
        // Compared whole, so a change to the wording in the parser has to be made in this text
        // too.
        EXPECT_EQ(error, kForm);
    }
}

// A step without "expect" accepts any result, while "expect": null demands null. The stored value
// is no guide to which of the two was meant, so the decision has to rest on hasExpect.
TEST(Scenario, KeepsTheExpectationNullIncluded) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(Scenario::FromJson(
        J(LR"([{"call": "GetCurrentAccount", "expect": null}, {"call": "IsTradeLocked", "expect": true},
               {"call": "IsTradeLocked"}])"),
        scenario, error));
    ASSERT_EQ(scenario.Steps().size(), 3u);
    EXPECT_TRUE(scenario.Steps()[0].hasExpect);
    EXPECT_TRUE(scenario.Steps()[0].expect.isNull());
    EXPECT_TRUE(scenario.Steps()[1].hasExpect);
    EXPECT_EQ(scenario.Steps()[1].expect, Json::Value(true));
    EXPECT_FALSE(scenario.Steps()[2].hasExpect);
    // The number is the step's place in the document, 3 for the third, whatever the steps before
    // it do.
    EXPECT_EQ(scenario.Steps()[2].number, 3u);
}

// Covers the document as a whole, the choice of the action, the operation's name, its arguments,
// and the members and values of the individual actions. Reading stops at the first fault, so each
// row yields one message.
TEST(Scenario, RefusesMalformedStepsNamingTheStep) {
    const struct {
        const wchar_t* document;
        // The step's name stands in parentheses once the action's value could be read, as in "step
        // 1 (post 1)". When that value is itself wrong there is no name to show and the number
        // stands alone. An explicit "name" takes the place of the built one: the same unknown
        // operation is reported under "PlaceOrder" in one row and under "my order" in the next.
        // Argument numbers count from 1.
        const wchar_t* error;
    } cases[] = {
        {LR"({"call": "NextSequenceNo"})", L"a scenario is a JSON array of steps"},
        {L"[1]", L"step 1: a step is a JSON object"},
        {L"[{}]",
         L"step 1: no action (one of call, contract, post, wait, advance, createAccount, fillOrder, "
         L"flowControl, component, connectStatus, createVirtualAccount, bindAccount, virtualAccount, "
         L"logLines, createWindow, comboTradePanel, createContentWindow, do, executeCommand, "
         L"closeContentWindow, pressButton, windowTree, answerBox, answerDialog, cloud, settings, sounds, "
         L"selfTrade, "
         L"instructions, instruct, frame)"},
        {LR"([{"call": "NextSequenceNo", "post": 1}])",
         L"step 1: more than one action (\"call\" and \"post\")"},
        {LR"([{"call": "NextSequenceNo"}, {"call": "PlaceOrder"}])",
         L"step 2 (PlaceOrder): unknown engine operation \"PlaceOrder\"; nearest: QueryOrders, CreateLogger, "
         L"UpdateSmartOrder"},
        {LR"([{"call": "PlaceOrder", "name": "my order"}])",
         L"step 1 (my order): unknown engine operation \"PlaceOrder\"; nearest: QueryOrders, CreateLogger, "
         L"UpdateSmartOrder"},
        {LR"([{"contract": "IsComboCodes", "args": ["x"]}])",
         L"step 1 (IsComboCodes): unknown contract operation \"IsComboCodes\"; nearest: IsComboCode, "
         L"IsComboContract, IsOptionCode"},
        {LR"([{"call": 56}])", L"step 1: \"call\" must name an operation"},
        {LR"([{"call": ""}])", L"step 1: \"call\" must name an operation"},
        {LR"([{"call": "GetGlobalInt"}])", L"step 1 (GetGlobalInt): takes 1 argument, got 0"},
        {LR"([{"call": "SetGlobalInt", "args": ["K", 1, 2]}])",
         L"step 1 (SetGlobalInt): takes 2 arguments, got 3"},
        {LR"([{"call": "DoTradeAction", "args": [{}]}])",
         L"step 1 (DoTradeAction): takes 2 to 5 arguments, got 1"},
        {LR"([{"call": "GetGlobalInt", "args": [1]}])",
         L"step 1 (GetGlobalInt): argument 1 must be a string"},
        {LR"([{"call": "SetGlobalInt", "args": ["K", "1"]}])",
         L"step 1 (SetGlobalInt): argument 2 must be an int"},
        {LR"([{"call": "SetGlobalDouble", "args": ["K", true]}])",
         L"step 1 (SetGlobalDouble): argument 2 must be a number"},
        {LR"([{"call": "DoTradeAction", "args": [{}, 6021, {}, null, 5]}])",
         L"step 1 (DoTradeAction): argument 5 must be a window handle (0 or \"$win:NAME\")"},
        {LR"([{"call": "GetGlobalInt", "args": "Lock"}])",
         L"step 1 (GetGlobalInt): \"args\" must be an array"},
        {LR"([{"call": "SetGlobalInt", "arg": ["K", 1]}])",
         L"step 1 (SetGlobalInt): unknown member \"arg\" for \"call\""},
        {LR"([{"post": 1, "timeout": 5}])", L"step 1 (post 1): unknown member \"timeout\" for \"post\""},
        {LR"([{"call": "NextSequenceNo", "name": ""}])",
         L"step 1 (NextSequenceNo): \"name\" must be a non-empty string"},
        {LR"([{"post": "58007161"}])", L"step 1: \"post\" must be a message id (an int)"},
        {LR"([{"wait": 58007160, "timeout": -1}])",
         L"step 1 (wait 58007160): \"timeout\" must be a number of milliseconds (an int of 0 or more)"},
        {LR"([{"wait": 58007160, "timeout": "1s"}])",
         L"step 1 (wait 58007160): \"timeout\" must be a number of milliseconds (an int of 0 or more)"},
        {LR"([{"advance": -1}])", L"step 1: \"advance\" must be a number of seconds (an int of 0 or more)"},
        {LR"([{"createAccount": []}])",
         L"step 1: \"createAccount\" must be an account description (an object)"},
        {LR"([{"fillOrder": {"account": "A1", "order": 1, "volume": 1}}])",
         L"step 1: \"fillOrder\" needs \"account\" (an id), \"order\" (a string), \"volume\" (an int) and "
         L"may have "
         L"\"price\" (a string)"},
        {LR"([{"fillOrder": {"account": "A1", "order": "1", "volume": 1, "qty": 1}}])",
         L"step 1: \"fillOrder\" has an unknown member \"qty\""},
        {LR"([{"flowControl": {"account": "A1"}}])",
         L"step 1: \"flowControl\" needs \"account\" (an id) and \"on\" (a boolean)"},
        {LR"([{"flowControl": {"account": "A1", "on": false, "forMs": 100}}])",
         L"step 1: \"forMs\" of \"flowControl\" must be a number of milliseconds (an int of 1 or more) with "
         L"\"on\" true"},
        {LR"([{"flowControl": {"account": "A1", "on": true, "forMs": 0}}])",
         L"step 1: \"forMs\" of \"flowControl\" must be a number of milliseconds (an int of 1 or more) with "
         L"\"on\" true"},
        {LR"([{"flowControl": {"account": "A1", "on": true, "forMs": "3s"}}])",
         L"step 1: \"forMs\" of \"flowControl\" must be a number of milliseconds (an int of 1 or more) with "
         L"\"on\" true"},
        {LR"([{"component": "Restart"}])", L"step 1: \"component\" must be \"Start\" or \"Stop\""},
        {LR"([{"connectStatus": {"account": "A1", "status": 1}}])",
         L"step 1: \"connectStatus\" needs \"account\" (an id) and \"status\" (a string) and nothing else"},
        {LR"([{"createVirtualAccount": {"Generator": "G"}}])",
         L"step 1: \"createVirtualAccount\" needs \"Generator\" and \"Identity\" (non-empty strings) and may "
         L"have \"Bind\" (an array of entity account ids)"},
        {LR"([{"bindAccount": {"virtual": "G:1", "account": "A1", "extra": 1}}])",
         L"step 1: \"bindAccount\" needs \"virtual\" (a VAccountID) and \"account\" (an entity account id)"},
        {LR"([{"virtualAccount": 5}])", L"step 1: \"virtualAccount\" must be a VAccountID (a string)"},
        {LR"([{"logLines": {"logger": "files"}}])",
         L"step 1: \"logLines\" needs \"logger\" (a logger id or \"engine\") and may have \"contains\" (a "
         L"string)"},
        {LR"([{"settings": {"table": "T", "value": []}}])",
         L"step 1: \"settings\" needs \"table\" (a name) and \"value\" (the table, an object)"},
        {LR"([{"settings": {"table": "T", "value": {}, "file": "x"}}])",
         L"step 1: \"settings\" needs \"table\" (a name) and \"value\" (the table, an object)"},
        {LR"([{"sounds": false}])", L"step 1: \"sounds\" must be true"},
        {LR"([{"selfTrade": {"category": "期货"}}])",
         L"step 1: \"selfTrade\" needs \"category\" (a market name) and \"on\" (a boolean)"},
        {LR"([{"selfTrade": {"category": "", "on": true}}])",
         L"step 1: \"selfTrade\" needs \"category\" (a market name) and \"on\" (a boolean)"},
        {LR"([{"selfTrade": {"category": "期货", "on": 1, "x": 2}}])",
         L"step 1: \"selfTrade\" needs \"category\" (a market name) and \"on\" (a boolean)"},
        {LR"([{"instructions": "all"}])", L"step 1: \"instructions\" must be true"},
        {LR"([{"instruct": ""}])", L"step 1: \"instruct\" must be an instruction's name (a string)"},
        {LR"([{"instruct": "ShowTrade", "option": {}}])",
         L"step 1 (instruct ShowTrade): unknown member \"option\" for \"instruct\""},
        {LR"([{"frame": 1}])", L"step 1: \"frame\" must be true"},
    };
    for (const auto& c : cases) {
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(Scenario::FromJson(J(c.document), scenario, error)) << Utility::WideToUtf8(c.document);
        EXPECT_EQ(error, c.error) << Utility::WideToUtf8(c.document);
        // A refused document leaves no steps behind, not even the good ones ahead of the fault. In
        // the rows where step 1 is a valid NextSequenceNo and step 2 is refused, the scenario is
        // still empty.
        EXPECT_TRUE(scenario.Steps().empty());
    }
}

// A lenient reader would drop text after the end or keep just one of two equal members, and part
// of what the scenario's writer put down would be lost without a word. Load refuses both and gives
// the position.
TEST(Scenario, LoadIsStrictAboutTrailingTextAndRepeatedMembers) {
    const struct {
        const char* name;
        const char* file;
        // Lines and columns count from 1, and the column is that of the repeated name's opening
        // quote. In the second line of the row with "name" twice, the second "name" begins at
        // character 55. The step is called "b" there because the later value is the one used for
        // the label. Names are compared within one object, so siblings may each have a "k".
        const wchar_t* error;  // after the file name; null: loads
    } cases[] = {
        {.name = "trailing text",
         .file = "[{\"call\": \"NextSequenceNo\"}]\n]",
         .error = L": line 2, column 1: text after the end of the document"},
        {.name = "a second document",
         .file = "[]\n[]",
         .error = L": line 2, column 1: text after the end of the document"},
        {.name = "comments and blanks after the list", .file = "[] // done\n/* end */\n", .error = nullptr},
        {.name = "a member twice in a step",
         .file = "[{\"call\": \"NextSequenceNo\"},\n {\"name\": \"a\", \"call\": \"GetGlobalInt\", \"args\": "
                 "[\"x\"], \"name\": \"b\"}]",
         .error = L": step 2 (b), line 2, column 55: member \"name\" given twice"},
        {.name = "a member twice deep inside a step",
         .file = "[{\"post\": 1, \"param\": {\"list\": [{\"k\": 1, \"k\": 2}]}}]",
         .error = L": step 1 (post 1), line 1, column 42: member \"k\" given twice"},
        {.name = "equal names in sibling objects",
         .file = "[{\"post\": 1, \"param\": [{\"k\": 1}, {\"k\": 2}]}]",
         .error = nullptr},
        {.name = "a name equal to a value",
         .file = "[{\"post\": 1, \"param\": {\"post\": \"post\"}}]",
         .error = nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, so a file written by an earlier row cannot be the one that is
        // loaded.
        Utility::testing::TempFolder folder;
        // Binary mode keeps each newline a single character, so the file has exactly the bytes of
        // the row. The stream is a temporary that is closed at the end of this statement, which
        // makes the content complete on disk before Load reads it.
        std::ofstream(folder.File("s.json"), std::ios::binary) << c.file;
        Scenario scenario;
        std::wstring error;
        const bool loaded = Scenario::Load(folder.WideFile("s.json"), scenario, error);
        if (c.error == nullptr) {
            EXPECT_TRUE(loaded) << Utility::WideToUtf8(error);
        } else {
            EXPECT_FALSE(loaded);
            // The row's text follows the full path that was given to Load, with nothing between
            // them.
            EXPECT_EQ(error, folder.WideFile("s.json") + c.error);
            EXPECT_TRUE(scenario.Steps().empty());
        }
    }
}

// Looks for complete lines, with their indent and newline, so an argument too many or too few
// breaks the match. Optional arguments stand in brackets, and an operation without arguments keeps
// its empty parentheses.
TEST(ScenarioOperations, HelpNamesEveryArgumentOfEveryOperation) {
    const std::wstring help = internal::OperationsHelp();
    for (const wchar_t* line :
         {L"  DoTradeAction(account, nFunID, [vParam], [vOption], [hWnd])\n", L"  NextSequenceNo()\n",
          L"  GetGlobalString(key, [value])\n", L"  EncryptString(text, password)\n",
          L"  ParseContractKey(text)\n", L"  GetCachedContract(accountRecord, code)\n"}) {
        EXPECT_NE(help.find(line), std::wstring::npos) << Utility::WideToUtf8(line);
    }
    // Guards the operations not listed above: a question mark in the last place marks an argument
    // that has a kind but no name, so the two lists must be kept equally long when an operation is
    // changed.
    EXPECT_EQ(help.find(L" ?)"), std::wstring::npos) << "names and kinds differ in number";
}

// Tells two failures apart. A file that was read but holds a bad step gives its path followed by
// the step's message, while a file that cannot be read gives "cannot read" and the path, without a
// step.
TEST(Scenario, LoadNamesTheFileInItsErrors) {
    Utility::testing::TempFolder folder;
    std::ofstream(folder.File("s.json"), std::ios::binary)
        << R"([{"call": "NextSequenceNo"}, {"wait": "x"}])";
    Scenario scenario;
    std::wstring error;
    EXPECT_FALSE(Scenario::Load(folder.WideFile("s.json"), scenario, error));
    EXPECT_EQ(error, folder.WideFile("s.json") + L": step 2: \"wait\" must be a message id (an int)");

    EXPECT_FALSE(Scenario::Load(folder.WideFile("none.json"), scenario, error));
    EXPECT_EQ(error, L"cannot read " + folder.WideFile("none.json"));

    std::ofstream(folder.File("ok.json"), std::ios::binary) << R"([{"wait": 7}, {"wait": 9}, {"wait": 7}])";
    // The scenario and the error text are the ones used for the failed loads, so this also shows
    // that a failure does not stand in the way of loading into the same object later.
    ASSERT_TRUE(Scenario::Load(folder.WideFile("ok.json"), scenario, error));
    // The file waits for 7 twice and for 9 once. The ids come back as a set, so 7 appears once and
    // the order of the steps is lost.
    EXPECT_EQ(scenario.WaitedIds(), (std::set<int>{7, 9}));
}

// Decides whether a step met its "expect", so the rows mark where it is lenient and where it is
// strict. It ignores how a number is written, 3 or 3.0, also inside arrays, and the order of an
// object's members. It does not convert between types, and the order and length of arrays count.
TEST(SameResult, ComparesNumbersByValueAndContainersByElement) {
    const struct {
        const wchar_t* result;
        const wchar_t* expected;
        // The row with -1 and 4294967295 is false although both have the same 32 bits, so signed
        // and unsigned numbers are compared by value. An object without "b" differs from one where
        // "b" is null: a missing member is not taken for null.
        bool same;
    } cases[] = {
        {L"3", L"3", true},
        {L"3", L"3.0", true},
        {L"3.5", L"3", false},
        {L"-1", L"4294967295", false},
        {L"4294967295", L"4294967295", true},
        {L"\"3\"", L"3", false},
        {L"null", L"null", true},
        {L"null", L"false", false},
        {L"[]", L"null", false},
        {L"[1, 2.0]", L"[1.0, 2]", true},
        {L"[1, 2]", L"[1, 2, 3]", false},
        {L"[1, 2]", L"[2, 1]", false},
        {LR"({"a": 1, "b": [true]})", LR"({"b": [true], "a": 1.0})", true},
        {LR"({"a": 1})", LR"({"a": 1, "b": null})", false},
        {LR"({"a": 1})", LR"({"b": 1})", false},
        {LR"({"5": "1", "65": "2"})", LR"({"5": "1", "65": "2"})", true},
    };
    for (const auto& c : cases) {
        // The result goes first and the expectation second, as in the table. The text after it
        // prints both, since the rows have no names by which a failure could be told.
        EXPECT_EQ(SameResult(J(c.result), J(c.expected)), c.same)
            << Utility::WideToUtf8(c.result) << " vs " << Utility::WideToUtf8(c.expected);
    }
}

}  // namespace
}  // namespace Olvex::Host
