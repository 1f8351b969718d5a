// The host's message-box presenter: answers from the queue, boxes without a fitting answer, the printed
// box, and the messages it lets the box's thread handle first.
#include "host/ui/ScriptedMsgBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OlvexUtility/StringUtil.h"
#include "host/UiThread.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace Olvex::Host {
namespace {

// Opens boxes through QXUI_MsgBox with a ScriptedMsgBoxes installed and checks what comes back:
// the button returned, the reported JSON, the problems and the answers left in the queue. The
// first test walks through button sets on the test's own thread; the second uses a UI thread to
// show that a waiting message is handled before the answer is given. The queue has to be filled
// before the box opens, because a box does not wait for an answer: with an empty queue it is
// closed at once.
TEST(HostScriptedMsgBoxes, EachBoxTakesTheOldestQueuedAnswerThatFitsItsButtons) {
    const struct {
        const char* name;
        // The report prints the combined number: MB_YESNO 4 + MB_ICONQUESTION 32 + MB_TOPMOST
        // 262144 = 262180.
        UINT flags;
        std::vector<int> queued;
        int answer;
        bool problem;
        // Compared as a whole string, so the members have to stand in alphabetical order and a
        // problem member may appear only in the problem cases.
        const char* line;
    } cases[] = {
        {.name = "ok-cancel answered OK",
         .flags = MB_OKCANCEL,
         .queued = {IDOK},
         .answer = IDOK,
         .problem = false,
         .line = R"({"answer":"IDOK","caption":"提示","flags":1,"text":"中止吗？"})"},
        {.name = "ok-cancel answered Cancel",
         .flags = MB_OKCANCEL,
         .queued = {IDCANCEL, IDOK},
         .answer = IDCANCEL,
         .problem = false,
         .line = R"({"answer":"IDCANCEL","caption":"提示","flags":1,"text":"中止吗？"})"},
        {.name = "yes-no without an answer is closed with No",
         .flags = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST,
         .queued = {},
         .answer = IDNO,
         .problem = true,
         .line = R"({"answer":"IDNO","caption":"提示","flags":262180,"text":"中止吗？","unanswered":true})"},
        {.name = "an OK box has no Yes",
         .flags = MB_OK,
         .queued = {IDYES},
         .answer = IDOK,
         .problem = true,
         .line = R"({"answer":"IDOK","caption":"提示","flags":0,"refused":"IDYES","text":"中止吗？"})"},
        {.name = "yes-no-cancel answered Yes",
         .flags = MB_YESNOCANCEL,
         .queued = {IDYES},
         .answer = IDYES,
         .problem = false,
         .line = R"({"answer":"IDYES","caption":"提示","flags":3,"text":"中止吗？"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        // Declared after `lines`, which the report writes to, so the presenter is gone before the
        // vector is.
        ScriptedMsgBoxes boxes(
            [&](const Json::Value& box) { lines.push_back(Utility::WideToUtf8(JsonToFastString(box))); });
        boxes.Install();
        boxes.Queue(c.queued);
        EXPECT_EQ(QXUI_MsgBox(HWND(nullptr), L"中止吗？", L"提示", 0, c.flags), c.answer);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        const std::vector<std::wstring> problems = boxes.TakeProblems();
        EXPECT_EQ(problems.size(), c.problem ? 1u : 0u);
        if (c.problem) {
            EXPECT_NE(problems[0].find(L"\"提示\": \"中止吗？\""), std::wstring::npos) << "names the box";
        }
        // A refused answer is used up too: {IDYES} on an OK box leaves 0, {IDCANCEL, IDOK} leaves
        // 1. The empty case is split off because size() - 1 would wrap around.
        EXPECT_EQ(boxes.QueuedCount(), c.queued.empty() ? 0u : c.queued.size() - 1);
    }
    // Uninstalled with the presenter: a box now has no presenter and is cancelled.
    EXPECT_EQ(QXUI_MsgBox(HWND(nullptr), L"x", L"y", 0, MB_OKCANCEL), IDCANCEL);
}

TEST(HostScriptedMsgBoxes, TheBoxsThreadHandlesTheMessagesWaitingForItBeforeTheAnswer) {
    UiThread ui;
    ASSERT_TRUE(ui.Start());
    std::vector<std::string> order;  // UI thread only
    ScriptedMsgBoxes boxes([&](const Json::Value&) { order.push_back("answered"); });
    boxes.Install();
    boxes.Queue({IDOK});
    ASSERT_TRUE(ui.Invoke([&] {
        HWND window = Port::CreateHeadlessWindow([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_USER + 1)
                order.push_back("posted message");
            return Port::DefWindowProcW(hwnd, message, wParam, lParam);
        });
        // The message can only wait here, as this lambda keeps the UI thread busy until the box
        // returns; it is the presenter that gets it delivered.
        Port::PostMessageW(window, WM_USER + 1, 0, 0);
        EXPECT_EQ(QXUI_MsgBox(window, L"text", L"caption", 0, MB_OK), IDOK);
        Port::DestroyWindow(window);
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"posted message", "answered"}));
    EXPECT_TRUE(boxes.TakeProblems().empty());
}

}  // namespace
}  // namespace Olvex::Host
