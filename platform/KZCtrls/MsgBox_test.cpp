// Message boxes: what the presenter is given, the answer, the refusals, and a presenter that keeps the
// thread's messages flowing while its box is up.
#include "platform/KZCtrls/MsgBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "port/Window.h"
#include "port/Wnd.h"

namespace {

// The presenter posts kWork, and handling it makes a second thread send kWork + 1. Both lie above
// WM_USER, so neither can be mistaken for a system message such as WM_NULL, which the same window
// also receives.
constexpr UINT kWork = WM_USER + 5;

// Removes the presenter when the test's scope ends, also when a failed ASSERT returns early.
// Presenters here may capture locals of their test by reference, so one left installed would reach
// destroyed objects if a later test showed a box.
struct PresenterGuard {
    ~PresenterGuard() { QXUI_SetMsgBoxPresenter(nullptr); }
};

Json::Value Line(const wchar_t* text, int colour) {
    Json::Value line(Json::objectValue);
    line[L"Size"] = 14;
    line[L"Weight"] = 400;
    line[L"Fonts"] = L"宋体";
    line[L"Color"] = colour;
    line[L"text"] = text;
    return line;
}

TEST(MsgBox, WithoutAPresenterABoxAnswersCancelAndSaysSo) {
    // The presenter belongs to the whole process, so the test sets its own starting point instead
    // of relying on the order of tests.
    QXUI_SetMsgBoxPresenter(nullptr);
    testing::internal::CaptureStderr();
    // The cast picks the HWND overload; a bare nullptr would fit the CWnd overload just as well
    // and be ambiguous.
    EXPECT_EQ(QXUI_MsgBox(static_cast<HWND>(nullptr), L"中止所有的任务吗？", L"提示", 0, MB_OKCANCEL),
              IDCANCEL);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no presenter"), std::string::npos) << said;
}

TEST(MsgBox, ThePresenterSeesEachBoxAndItsAnswerIsReturned) {
    PresenterGuard guard;
    std::vector<MsgBoxRequest> boxes;
    // Each request is copied, so that the assertions can read it after its box has closed.
    QXUI_SetMsgBoxPresenter([&](const MsgBoxRequest& box) {
        boxes.push_back(box);
        // The list is null for a plain box and for a styled one whose caller passes none.
        if (box.texts)
            box.texts->push_back(L"seen");
        // MB_YESNO is the single bit 4. The plain box's MB_ICONINFORMATION (0x40) leaves it clear
        // and gets IDOK; the styled box sets it and gets IDYES.
        return box.flags & MB_YESNO ? IDYES : IDOK;
    });
    // The owner must be a real window, because a handle that is not one reaches the presenter as
    // null.
    Olvex::Port::CWnd owner;
    ASSERT_TRUE(owner.CreateEx(Olvex::Port::WindowSpec{}));

    EXPECT_EQ(QXUI_MsgBox(&owner, L"现在是非交易时间", L"提示", 0, MB_ICONINFORMATION), IDOK);
    Json::Value lines(Json::arrayValue);
    // The trailing space shows that the texts are joined with nothing between them: "first " and
    // "second" give "first second".
    lines.append(Line(L"first ", 0));
    lines.append(Line(L"second", 3289855));
    std::vector<std::wstring> texts;
    EXPECT_EQ(QXUI_MsgBoxEx(owner.m_hWnd, lines, L"提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, &texts),
              IDYES);
    EXPECT_EQ(texts, std::vector<std::wstring>{L"seen"});

    // An ASSERT, since the indexing below needs both requests.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner.m_hWnd);
    EXPECT_EQ(boxes[0].text, L"现在是非交易时间");
    EXPECT_EQ(boxes[0].caption, L"提示");
    EXPECT_FALSE(boxes[0].styled);
    EXPECT_TRUE(boxes[1].styled);
    EXPECT_EQ(boxes[1].text, L"first second");
    EXPECT_EQ(boxes[1].lines[1][L"Color"].asInt(), 3289855);
    EXPECT_EQ(boxes[1].flags, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);

    // Creating and then destroying a window gives a handle that was valid once but names no window
    // now.
    HWND gone = Olvex::Port::CreateHeadlessWindow(nullptr);
    Olvex::Port::DestroyWindow(gone);
    QXUI_MsgBox(gone, L"x", L"错误", 0, MB_OK);
    EXPECT_EQ(boxes.back().owner, nullptr) << "an owner that is not a window counts as none";

    testing::internal::CaptureStderr();
    EXPECT_EQ(QXUI_MsgBoxEx(owner.m_hWnd, Json::Value(L"not lines"), L"提示", MB_OK, nullptr), IDCANCEL);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not an array"), std::string::npos);
    EXPECT_EQ(boxes.size(), 3u) << "refused before the presenter";
}

// While the box is up its owner is disabled, and the presenter pumps: another window's post and a send
// from another thread are handled before it answers.
TEST(MsgBoxThreads, APresenterThatPumpsKeepsMessagesFlowingWhileTheBoxIsUp) {
    PresenterGuard guard;
    // Needs no lock: the window's procedure runs on the thread that created it, even for a send
    // from another thread. `sent` is atomic because the sender thread writes it.
    std::vector<UINT> seen;
    std::thread sender;
    std::atomic<LRESULT> sent{-1};
    HWND worker = Olvex::Port::CreateHeadlessWindow([&](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kWork) {
            seen.push_back(message);
            // A send from the window's own thread would call the procedure directly, so a second
            // thread is needed to test the wait. `self` is copied because the procedure returns
            // while that thread still runs.
            sender = std::thread([&, self] { sent = Olvex::Port::SendMessageW(self, kWork + 1, 0, 0); });
        }
        if (message == kWork + 1) {
            seen.push_back(message);
            // A send is handled inside GetMessageW's wait; a post lets the presenter's loop look again.
            Olvex::Port::PostMessageW(self, WM_NULL, 0, 0);
            return 7;
        }
        return 0;
    });
    HWND owner = Olvex::Port::CreateHeadlessWindow(nullptr);
    bool ownerEnabledDuringBox = true;
    QXUI_SetMsgBoxPresenter([&](const MsgBoxRequest& box) {
        ownerEnabledDuringBox = Olvex::Port::IsWindowEnabled(box.owner);
        Olvex::Port::PostMessageW(worker, kWork, 0, 0);
        MSG msg;
        // The first pass fetches and dispatches kWork, so one message is seen. The second wait
        // handles the send, which makes two, and returns with the posted WM_NULL; the size check
        // then ends the loop.
        while (seen.size() < 2 && Olvex::Port::GetMessageW(&msg, nullptr, 0, 0) > 0)
            Olvex::Port::DispatchMessageW(&msg);
        return IDOK;
    });
    EXPECT_EQ(QXUI_MsgBox(owner, L"中止所有的任务吗？", L"提示", 0, MB_OKCANCEL), IDOK);
    // The sender stores the 7 only after its send has returned, so `sent` may be read only after
    // the join.
    sender.join();
    EXPECT_EQ(seen, (std::vector<UINT>{kWork, kWork + 1}));
    EXPECT_EQ(sent.load(), 7);
    EXPECT_FALSE(ownerEnabledDuringBox);
    EXPECT_TRUE(Olvex::Port::IsWindowEnabled(owner)) << "enabled again when the box closes";
    Olvex::Port::DestroyWindow(worker);
    Olvex::Port::DestroyWindow(owner);
}

TEST(MsgBoxThreads, PresentersAreSwappedSafelyWhileBoxesAreUp) {
    PresenterGuard guard;
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Even rounds install a presenter that answers IDNO, odd ones IDYES, starting with IDNO at
        // 0. The answer is captured by value, so a box that still holds a replaced presenter reads
        // nothing of a finished round.
        for (int i = 0; !stop; ++i) {
            const int answer = i % 2 ? IDYES : IDNO;
            QXUI_SetMsgBoxPresenter([answer](const MsgBoxRequest&) { return answer; });
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const int answer = QXUI_MsgBox(static_cast<HWND>(nullptr), L"x", L"提示", 0, MB_YESNO);
        // Before the first install there is no presenter.
        ASSERT_TRUE(answer == IDYES || answer == IDNO || answer == IDCANCEL) << answer;
    }
    // The swapper loops until it sees this, so it must be set before the join.
    stop = true;
    swapper.join();
}

}  // namespace
