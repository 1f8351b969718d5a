// The hot-key order monitor window and its provider: the type record, creation by type, the window without
// a panel, the "OrderControl" parameter, the Do commands, the frame's commands and window operations.
#include "ui/HotKeyOrderMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/json/Json.h"
#include "platform/KZCtrls/OrderUniformControl.h"
#include "port/Controls.h"
#include "port/Window.h"
#include "ui/testing/FakeFrame.h"

namespace Olvex::Ui::testing {
namespace {

using Utility::OptionMap;

// Takes messages for all windows of this thread and returns once the queue is empty, so whatever a
// handler posts while the loop runs is handled too. Tests call it after a posted command, which
// has no effect before then.
void PumpMessages() {
    MSG msg{};
    while (Port::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        Port::DispatchMessageW(&msg);
}

// Goes through the provider, as the frame would, instead of calling the constructor. The local
// provider handle is released on return, so callers use the window without holding its provider.
Handle<CWHotKeyOrderMonitor> Make(const std::wstring& type, const OptionMap& params) {
    Handle<CWHotKeyOrderMonitorProvider> provider(new CWHotKeyOrderMonitorProvider);
    Handle<Interface::ContentWindowI> made;
    provider->CreateContentWindow(made, type, params);
    return Handle<CWHotKeyOrderMonitor>(made);
}

// A null argument leaves its member out, while L"" still writes it. That lets a test send an empty
// "StateMsg" as something different from a missing one.
Json::Value Command(const wchar_t* function, const wchar_t* reorderId = nullptr,
                    const wchar_t* stateMsg = nullptr) {
    Json::Value param(Json::objectValue);
    param[L"Function"] = function;
    if (reorderId)
        param[L"ReorderId"] = reorderId;
    if (stateMsg)
        param[L"StateMsg"] = stateMsg;
    return param;
}

std::wstring LogText(HWND edit) {
    Port::RichEditInfo info;
    Port::GetRichEditInfo(edit, &info);
    return info.text;
}

// The whole record is compared as one map, so an additional key fails the test just as a missing
// or changed one does.
TEST(CWHotKeyOrderMonitorProvider, OffersExactlyOneType) {
    CWHotKeyOrderMonitorProvider provider;
    // The provider is reference counted but stands on the stack here, so a release must not delete
    // it.
    provider.SetNoDelete(true);
    std::shared_ptr<std::vector<OptionMap>> types = provider.GetContentWindowTypes();
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 1u);
    EXPECT_EQ(types->front(), (OptionMap{{L"Type", L"CWHotKeyOrderMonitor"},
                                         {L"Name", L"热键下单监控"},
                                         {L"Public", L"false"},
                                         {L"MenuName", L"热键下单监控"}}));
}

TEST(CWHotKeyOrderMonitorProvider, MakesOnlyItsOwnTypeAndSetsTypeAndDataIds) {
    UiTestPlatform platform;
    platform.RemoveFrame();  // the provider sets the ids itself, frame or not
    // The first entry differs from the real type only in letter case and the last is empty: the
    // name must match exactly.
    for (const wchar_t* other : {L"cwhotkeyordermonitor", L"CWComboTradePanel", L""}) {
        Handle<CWHotKeyOrderMonitorProvider> provider(new CWHotKeyOrderMonitorProvider);
        // The handle starts out filled, so finding it empty afterwards proves that the provider
        // clears it and doesn't just leave it alone.
        Handle<Interface::ContentWindowI> window(new CWHotKeyOrderMonitor({}));
        // The parameters carry the right "Type" on purpose: the separate type argument decides,
        // not the map.
        provider->CreateContentWindow(window, other, {{L"Type", L"CWHotKeyOrderMonitor"}});
        EXPECT_FALSE(window) << Utility::WideToUtf8(other);
    }
    // The other way round: the type argument is right and the map's "Type" is wrong, and the map's
    // value has to be replaced by the argument.
    Handle<CWHotKeyOrderMonitor> window =
        Make(L"CWHotKeyOrderMonitor",
             {{L"Type", L"wrong"}, {L"PersistentDataID", L"p-1"}, {L"TransientDataID", L"t-1"}});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetType(), L"CWHotKeyOrderMonitor");
    EXPECT_EQ(window->GetCreateParams().at(L"Type"), L"CWHotKeyOrderMonitor") << "the copy carries the type";
    EXPECT_EQ(window->GetPersistentDataID(), L"p-1");
    EXPECT_EQ(window->GetTransientDataID(), L"t-1");
    // The second window is a temporary that exists while the first is still alive, so the two
    // instance ids are compared between living windows.
    EXPECT_NE(window->GetInstanceID(), Make(L"CWHotKeyOrderMonitor", {})->GetInstanceID());
}

// The dialog needs both the frame service and an open panel. Each case takes away one of the two
// and keeps the other.
struct NoDialogCase {
    const char* name;
    bool frame;
    bool panel;
};

class CWHotKeyOrderMonitorNoDialog : public ::testing::TestWithParam<NoDialogCase> {};

// Runs every operation that would use the dialog. Those with an answer must give its default; the
// rest only have to return without touching a window.
TEST_P(CWHotKeyOrderMonitorNoDialog, AnswersTheDefaultsAndDropsCommands) {
    const NoDialogCase& c = GetParam();
    UiTestPlatform platform;
    if (!c.frame)
        platform.RemoveFrame();
    // Set even when the service was removed above: a panel that can't be reached through the frame
    // service must count as no panel.
    if (c.panel)
        platform.frame->panel = Handle<FakePanel>(new FakePanel(640, 300, 2));
    Handle<CWHotKeyOrderMonitor> window = Make(L"CWHotKeyOrderMonitor", {{L"OrderControl", L"0"}});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetDialog(), nullptr);
    EXPECT_EQ(window->GetHwnd(), nullptr);
    EXPECT_EQ(window->GetParent(), nullptr);
    EXPECT_EQ(window->PreTranslateMessage(nullptr), FALSE);
    EXPECT_EQ(window->ExecuteCommand(L"SaveParam", {}), nullptr);
    EXPECT_EQ(window->GetAttachedHwnd(), nullptr);
    // Starts as 5 so that a null afterwards shows that Do itself reset the result, even though it
    // dropped the command. It is set to 5 again before the second command for the same reason.
    Json::Value result(5);
    window->Do(result, Command(L"AddReorderStateMsg", L"A", L"下单"));
    EXPECT_TRUE(result.isNull());
    result = 5;
    window->Do(result, Command(L"EndMonitor"));
    EXPECT_TRUE(result.isNull());
    window->Move(1, 2, 3, 4);
    window->SetParent(nullptr);
    window->Redraw();
    window->Close(0);
    EXPECT_TRUE(platform.windows->made.empty()) << "no dialog, so no embedded windows";
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CWHotKeyOrderMonitorNoDialog,
                         ::testing::Values(NoDialogCase{.name = "NoPanelOpen", .frame = true, .panel = false},
                                           NoDialogCase{.name = "NoFrame", .frame = false, .panel = true}),
                         [](const ::testing::TestParamInfo<NoDialogCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ParseOrderControl, AcceptsOnlyTheDecimalAddressOfALiveControl) {
    COrderUniformControl control{Json::Value()};
    // The address counts as live just as long as `control` exists, so the control has to outlive
    // the whole table.
    const std::uint64_t live = control.GetAddress();
    const std::wstring text = std::to_wstring(live);
    struct Case {
        const char* name;
        std::wstring text;
        std::uint64_t expected;
    };
    // The two large numbers sit on either side of the limit: 2^64 - 1 still fits but names no
    // control, 2^64 doesn't fit. The last case guards against comparing half an address:
    // 0x7F0012345678 cut to 32 bits is 0x12345678, which must not be accepted for it. Where the
    // address fits 32 bits anyway, the cut changes nothing and the control is expected.
    const std::vector<Case> cases = {
        {.name = "live", .text = text, .expected = live},
        {.name = "leading zeros", .text = L"000" + text, .expected = live},
        {.name = "empty", .text = L"", .expected = 0},
        {.name = "zero", .text = L"0", .expected = 0},
        {.name = "not a number", .text = L"abc", .expected = 0},
        {.name = "trailing junk", .text = text + L"x", .expected = 0},
        {.name = "space", .text = L" " + text, .expected = 0},
        {.name = "signed", .text = L"+" + text, .expected = 0},
        {.name = "negative", .text = L"-" + text, .expected = 0},
        {.name = "no control there", .text = std::to_wstring(live + 8), .expected = 0},
        {.name = "largest number", .text = L"18446744073709551615", .expected = 0},
        {.name = "beyond 64 bits", .text = L"18446744073709551616", .expected = 0},
        {.name = "cut to 32 bits",
         .text = std::to_wstring(live & 0xFFFFFFFFu),
         .expected = live <= 0xFFFFFFFFu ? live : 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseOrderControl(c.text), c.expected) << c.name;
}

TEST(CWHotKeyOrderMonitor, ShowsItsDialogOverThePanelAndTakesDoCommands) {
    UiTestPlatform platform;
    platform.frame->panel = Handle<FakePanel>(new FakePanel(640, 300, 3));
    // A handle of its own, because the panel is still examined after the monitor window is gone.
    Handle<FakePanel> panel = platform.frame->panel;
    Handle<CWHotKeyOrderMonitor> window = Make(L"CWHotKeyOrderMonitor", {});
    ASSERT_NE(window->GetDialog(), nullptr);
    HWND dialog = window->GetHwnd();
    ASSERT_TRUE(Port::IsWindow(dialog));
    EXPECT_EQ(Port::GetParent(dialog), panel->GetHwnd());
    // GW_CHILD gives the child at the top of the Z order, so equality means that no sibling covers
    // the dialog.
    EXPECT_EQ(Port::GetWindow(panel->GetHwnd(), GW_CHILD), dialog) << "on top of the panel's children";
    EXPECT_TRUE(Port::IsWindowVisible(dialog));
    RECT rect{};
    Port::GetClientRect(dialog, &rect);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 300);
    EXPECT_EQ(window->GetAttachedHwnd(), dialog);
    EXPECT_EQ(window->GetParent(), panel->GetHwnd());

    Json::Value result(1);
    window->Do(result, Command(L"AddReorderStateMsg", L"A", L""));
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(LogText(window->GetDialog()->GetLog().m_hWnd), L"") << "an empty state message adds nothing";
    window->Do(result, Command(L"AddReorderStateMsg", L"A", L"下单"));
    // Searched for rather than compared with the whole log, because an entry has more text in
    // front of the "> ".
    EXPECT_NE(LogText(window->GetDialog()->GetLog().m_hWnd).find(L"> 下单\r\n\r\n"), std::wstring::npos);
    // Carries a complete set of fields, so the function name alone is the reason that nothing is
    // added.
    window->Do(result, Command(L"Unknown", L"A", L"x"));
    EXPECT_EQ(LogText(window->GetDialog()->GetLog().m_hWnd).find(L"> x"), std::wstring::npos);

    window->Do(result, Command(L"EndMonitor"));
    EXPECT_FALSE(window->GetDialog()->IsEnded()) << "posted, not yet handled";
    PumpMessages();
    EXPECT_TRUE(window->GetDialog()->IsEnded());
    // A second end must be harmless: the monitor stays ended and the button keeps the caption of
    // the ended state.
    window->Do(result, Command(L"EndMonitor"));
    PumpMessages();
    EXPECT_EQ(window->GetDialog()->GetAbortButton().GetWindowText(), L"确认");

    // Dropping the handle destroys the window and its dialog, so from here on `dialog` serves only
    // as a value to test with IsWindow. The panel must have been shown again exactly once, with
    // its children visible.
    window = Handle<CWHotKeyOrderMonitor>();
    EXPECT_FALSE(Port::IsWindow(dialog));
    EXPECT_EQ(panel->ShowTrueCalls(), 1);
    for (HWND child : panel->Children())
        EXPECT_TRUE(Port::IsWindowVisible(child));
}

TEST(CWHotKeyOrderMonitor, HandsTheFramesCommandsAndWindowOperationsToItsDialog) {
    UiTestPlatform platform;
    platform.frame->panel = Handle<FakePanel>(new FakePanel(640, 300, 0));
    Handle<CWHotKeyOrderMonitor> window = Make(L"CWHotKeyOrderMonitor", {});
    HWND dialog = window->GetHwnd();
    ASSERT_TRUE(dialog);

    std::vector<UINT> seen;
    Port::WindowProc previous;
    // Wraps the dialog's procedure to record messages 40000 to 40999 and passes everything on.
    // `previous` is declared beforehand because the lambda calls it by reference and it gets its
    // value only when SetWindowProc returns.
    previous = Port::SetWindowProc(dialog, [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message >= 40000 && message < 41000)
            seen.push_back(message);
        return Port::CallWindowProcW(previous, hwnd, message, wParam, lParam);
    });
    EXPECT_EQ(window->ExecuteCommand(L"UpdateWindowData", {}), nullptr);
    EXPECT_EQ(window->ExecuteCommand(L"NewParam", {}), nullptr);
    EXPECT_EQ(window->ExecuteCommand(L"SaveParam", {}), nullptr);
    EXPECT_EQ(window->ExecuteCommand(L"UpdateState", {{L"State", L"Active"}}), nullptr);
    EXPECT_EQ(seen, (std::vector<UINT>{40003})) << "SaveParam is sent, the others posted";
    // Before this only the sent 40003 has arrived, although it was asked for last. Pumping then
    // delivers the two posted ones in the order of their calls, 40014 before 40002.
    PumpMessages();
    EXPECT_EQ(seen, (std::vector<UINT>{40003, 40014, 40002}));
    EXPECT_FALSE(window->IsActive()) << "not the base's command handling";

    // The arguments are a position and a size, the results are edges: 5 + 300 = 305 on the right,
    // 6 + 200 = 206 at the bottom. Both the real window and the place stored by the base have to
    // follow.
    window->Move(5, 6, 300, 200);
    RECT place{};
    Port::GetWindowRect(dialog, &place);
    EXPECT_EQ(place.left, 5);
    EXPECT_EQ(place.bottom, 206);
    EXPECT_EQ(window->GetPlace().right, 305);

    // Compared as a difference, since creating and moving the dialog may already have invalidated
    // it.
    const std::uint64_t invalidations = Port::GetInvalidationCount(dialog);
    window->Redraw();
    EXPECT_EQ(Port::GetInvalidationCount(dialog), invalidations + 1);
    EXPECT_EQ(window->GetRedrawCount(), 1u);

    window->Show(false);
    EXPECT_FALSE(Port::IsWindowVisible(dialog));
    window->Show(true);
    EXPECT_TRUE(Port::IsWindowVisible(dialog));

    HWND other = Port::CreateHeadlessWindow(nullptr, nullptr);
    window->SetParent(other);
    EXPECT_EQ(window->GetParent(), other);
    EXPECT_EQ(window->GetStoredParent(), other);
    // Dropped here and not left to the end of the scope: `seen` and `previous` are declared after
    // `window`, so they would be destroyed before it while the dialog's procedure still refers to
    // them. The new parent also has to outlast the dialog.
    window = Handle<CWHotKeyOrderMonitor>();
    Port::DestroyWindow(other);
}

}  // namespace
}  // namespace Olvex::Ui::testing
