// The frame's layout instructions: what each does to the layout state, the parameters it refuses, and the
// record of every instruction with its parameter.
#include "host/ui/FrameInstructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "framework/json/Json.h"
#include "framework/json/testing/JsonText.h"

namespace Olvex::Host {
namespace {

// Drives the instruction handler through its public calls and compares answers, layout and log
// with expected values. The table-driven part runs a list of steps on one fresh object, checks the
// answer to each and then the whole state, with parameters and states written as JSON text and
// parsed here. The separate tests at the end cover what the table can't express: how the log is
// handed out and in which order the instructions are listed.
Json::Value Parse(const std::wstring& text) {
    return Json::testing::J(text);
}

// The flag comes last and defaults to true, so a row names it only when it expects a refusal.
struct Step {
    const wchar_t* instruct;
    const wchar_t* param;  // JSON text
    bool done = true;
};

// The steps share one object, so the expected state is the sum of them all; layouts between two
// steps are not compared.
struct LayoutCase {
    const char* name;
    std::vector<Step> steps;
    const wchar_t* state;  // JSON text of State afterwards
};

class FrameInstructionsTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FrameInstructionsTest, StepsLeaveTheLayout) {
    const LayoutCase& c = GetParam();
    Utility::Handle<FrameInstructions> frame(new FrameInstructions);
    for (const Step& step : c.steps) {
        Json::Value result;
        frame->ExecuteInstruct(result, step.instruct, Parse(step.param), Json::Value());
        // Comparing whole objects makes an additional member in the answer fail as well, not just
        // a wrong Done.
        Json::Value expected(Json::objectValue);
        expected[L"Done"] = step.done;
        // The message names the instruction and its parameter, since the case name alone would not
        // tell which of several steps failed. EXPECT lets the remaining steps run.
        EXPECT_EQ(result, expected) << Utility::WideToUtf8(step.instruct) << " "
                                    << Utility::WideToUtf8(step.param);
    }
    // Also a full comparison: a window entry that a refused step created by accident would show up
    // as an extra member of Windows.
    EXPECT_EQ(frame->State(), Parse(c.state)) << Utility::WideToUtf8(frame->State().toStyledString());
}

// In FixedHeightSetAndGivenBack, P and Q get "120", then "0" clears P alone; M gets no entry
// because SetFixHeight does not read HideCWs. Popping up P marks it shown, while maximising R
// leaves it not shown. Among the refusals, "A,,B" must not leave an entry for A, 99999999999 fits
// the length limit but not an int, and a Left of 0 is refused for being a number instead of text.
// ShowTrade stands for an unknown instruction. The case names become test names, which googletest
// limits to letters and digits, with underscores discouraged.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FrameInstructionsTest,
    ::testing::Values(
        LayoutCase{.name = "Nothing",
                   .steps = {},
                   .state = LR"({"FullScreen": false, "LoginDialogs": 0, "Windows": {}})"},
        LayoutCase{.name = "ShowThenHide",
                   .steps = {{L"ShowFrameCW", LR"({"FrameCW": "CWDlgTradeMini"})"},
                             {L"HideFrameCW", LR"({"FrameCW": "CWDlgTradeMini"})"},
                             {L"ShowFrameCW", LR"({"FrameCW": "CWOther"})"}},
                   .state = LR"({"FullScreen": false, "LoginDialogs": 0, "Windows": {
                "CWDlgTradeMini": {"Shown": false, "Maximized": false, "FixHeight": null, "Popup": null},
                "CWOther": {"Shown": true, "Maximized": false, "FixHeight": null, "Popup": null}}})"},
        LayoutCase{.name = "ShowHideListsShowFirstThenHide",
                   .steps = {{L"ShowHideFrameCWs", LR"({"ShowCWs": "CWMiniMoneyBar"})"},
                             {L"ShowHideFrameCWs",
                              LR"({"ShowCWs": "CWComboTradePanel", "HideCWs": "CWMiniMoneyBar"})"},
                             {L"ShowHideFrameCWs", LR"({"ShowCWs": "A,B", "HideCWs": "B"})"}},
                   .state = LR"({"FullScreen": false, "LoginDialogs": 0, "Windows": {
                "A": {"Shown": true, "Maximized": false, "FixHeight": null, "Popup": null},
                "B": {"Shown": false, "Maximized": false, "FixHeight": null, "Popup": null},
                "CWComboTradePanel": {"Shown": true, "Maximized": false, "FixHeight": null, "Popup": null},
                "CWMiniMoneyBar": {"Shown": false, "Maximized": false, "FixHeight": null, "Popup": null}}})"},
        LayoutCase{.name = "FixedHeightSetAndGivenBack",
                   .steps = {{L"SetFixHeight", LR"({"ShowCWs": "P,Q", "FixHeight": "120"})"},
                             {L"SetFixHeight", LR"({"ShowCWs": "P", "HideCWs": "M", "FixHeight": "0"})"}},
                   .state = LR"({"FullScreen": false, "LoginDialogs": 0, "Windows": {
                "P": {"Shown": false, "Maximized": false, "FixHeight": null, "Popup": null},
                "Q": {"Shown": false, "Maximized": false, "FixHeight": "120", "Popup": null}}})"},
        LayoutCase{
            .name = "MaximisedPoppedUpFullScreenAndLogin",
            .steps = {{L"MaximizeFrameCW", LR"({"ShowCWs": "P", "HideCWs": "M"})"},
                      {L"MaximizeFrameCW", LR"({"FrameCW": "R"})"},
                      {L"PopupFrameCW",
                       LR"({"FrameCW": "P", "Left": "0", "Top": "400", "Width": "1000", "Height": "400"})"},
                      {L"FullScreen", L"null"},
                      {L"QXTIShowLogin", LR"({"MainLogin": "1", "InvokeType": "0"})"},
                      {L"QXTIShowLogin", L"null"}},
            .state = LR"({"FullScreen": true, "LoginDialogs": 2, "Windows": {
                "P": {"Shown": true, "Maximized": true, "FixHeight": null,
                      "Popup": {"Left": 0, "Top": 400, "Width": 1000, "Height": 400}},
                "R": {"Shown": false, "Maximized": true, "FixHeight": null, "Popup": null}}})"},
        LayoutCase{
            .name = "RefusedParametersChangeNothing",
            .steps = {{L"ShowFrameCW", L"null", false},
                      {L"ShowFrameCW", LR"({"FrameCW": ""})", false},
                      {L"HideFrameCW", LR"({"FrameCW": 5})", false},
                      {L"ShowHideFrameCWs", LR"({})", false},
                      {L"ShowHideFrameCWs", LR"({"ShowCWs": "A,,B"})", false},
                      {L"ShowHideFrameCWs", LR"({"ShowCWs": "A", "HideCWs": ""})", false},
                      {L"SetFixHeight", LR"({"ShowCWs": "A", "FixHeight": "-1"})", false},
                      {L"SetFixHeight", LR"({"ShowCWs": "A", "FixHeight": "12px"})", false},
                      {L"SetFixHeight", LR"({"FixHeight": "0"})", false},
                      {L"MaximizeFrameCW", L"[]", false},
                      {L"PopupFrameCW",
                       LR"({"FrameCW": "A", "Left": "0", "Top": "0", "Width": "0", "Height": "1"})", false},
                      {L"PopupFrameCW",
                       LR"({"FrameCW": "A", "Left": "0", "Top": "0", "Width": "99999999999", "Height": "1"})",
                       false},
                      {L"PopupFrameCW",
                       LR"({"FrameCW": "A", "Left": 0, "Top": "0", "Width": "1", "Height": "1"})", false},
                      {L"ShowTrade", L"null", false}},
            .state = LR"({"FullScreen": false, "LoginDialogs": 0, "Windows": {}})"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(FrameInstructionsRecordTest, RecordsEveryInstructionWithItsParameter) {
    Utility::Handle<FrameInstructions> frame(new FrameInstructions);
    Json::Value result;
    frame->ExecuteInstruct(result, L"ShowFrameCW", Parse(LR"({"FrameCW": "A"})"), Json::Value());
    // An array is refused, yet it has to appear in the log with its parameter unchanged.
    frame->ExecuteInstruct(result, L"PopupFrameCW", Parse(L"[1]"), Json::Value());
    std::vector<FrameInstructions::Record> taken = frame->TakeRecords();
    // ASSERT stops the test here, because the lines below index into the vector.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].instruct, L"ShowFrameCW");
    EXPECT_EQ(taken[0].param, Parse(LR"({"FrameCW": "A"})"));
    EXPECT_EQ(taken[1].instruct, L"PopupFrameCW");
    EXPECT_EQ(taken[1].param, Parse(L"[1]"));
    // The first call moved the marker to the end of the log, so nothing is left to take.
    EXPECT_TRUE(frame->TakeRecords().empty());

    // FullScreen reads no parameter, so a null one is accepted.
    frame->ExecuteInstruct(result, L"FullScreen", Json::Value(), Json::Value());
    taken = frame->TakeRecords();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].instruct, L"FullScreen");
    // Taking records only moves the marker: the two taken earlier and the one just taken are all
    // still in the full log.
    EXPECT_EQ(frame->Records().size(), 3u);
    EXPECT_TRUE(frame->IsShown(L"A"));
    // B was named by no instruction, unlike A, which the first one showed.
    EXPECT_FALSE(frame->IsShown(L"B"));
}

TEST(FrameInstructionsRecordTest, ListsTheEightInstructions) {
    Utility::Handle<FrameInstructions> frame(new FrameInstructions);
    std::vector<std::wstring> names;
    // Held in a variable so that the list outlives the loop; dereferencing the returned pointer
    // directly in the range expression could destroy the list before the first pass.
    const auto list = frame->GetInstructList();
    for (const Utility::OptionMap& record : *list)
        names.push_back(Utility::GetMapString(record, L"Instruct"));
    // The vectors are compared element by element, so the order counts as well as the names;
    // adding or moving an instruction means changing this list too.
    const std::vector<std::wstring> expected = {L"QXTIShowLogin",   L"HideFrameCW",      L"ShowFrameCW",
                                                L"FullScreen",      L"ShowHideFrameCWs", L"SetFixHeight",
                                                L"MaximizeFrameCW", L"PopupFrameCW"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace Olvex::Host
