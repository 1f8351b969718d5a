// The window tree and the state a user would see: z-order walks, parents, visibility, placement, text,
// focus and the order in which a tree is destroyed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "port/Window.h"

namespace Olvex::Port {
namespace {

// With no procedure given, messages for the window fall through to DefWindowProcW, which is enough
// for tests that look only at the tree.
HWND Child(HWND parent, int id, DWORD style = WS_CHILD | WS_VISIBLE, WindowProc proc = nullptr) {
    return CreateHeadlessWindow(std::move(proc), nullptr,
                                WindowSpec{L"Test", L"", style, {0, 0, 10, 10}, parent, id});
}

// Walks the same GW_CHILD and GW_HWNDNEXT links a caller would use, so the result is the z-order
// with the top window first. A window without children gives an empty vector.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out.push_back(child);
    return out;
}

// New windows go to the bottom of their siblings, while BringWindowToTop moves one to the front
// and keeps the relative order of the others.
TEST(WindowTree, ChildrenStandInCreationOrderUntilOneIsBroughtToTop) {
    HWND parent = CreateHeadlessWindow(nullptr);
    HWND a = Child(parent, 1), b = Child(parent, 2), c = Child(parent, 3);
    EXPECT_EQ(Children(parent), (std::vector<HWND>{a, b, c}));

    struct Step {
        const char* label;
        HWND top;
        std::vector<HWND> order;
    };
    // Each step starts from the order the step before it left: a b c, then c a b, then a c b. The
    // last row raises a window that is already on top, which must succeed and change nothing.
    const Step steps[] = {
        {.label = "last to top", .top = c, .order = {c, a, b}},
        {.label = "middle to top", .top = a, .order = {a, c, b}},
        {.label = "top again", .top = a, .order = {a, c, b}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(BringWindowToTop(step.top)) << step.label;
        EXPECT_EQ(Children(parent), step.order) << step.label;
    }
    // The siblings now stand as a, c, b, so b has c before it and a is both first and without a
    // predecessor.
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), c);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
    EXPECT_EQ(GetWindow(b, GW_CHILD), nullptr);
    EXPECT_EQ(GetDlgItem(parent, 2), b);
    EXPECT_EQ(GetDlgItem(parent, 9), nullptr);
    EXPECT_EQ(GetDlgCtrlID(c), 3);
    DestroyWindow(parent);
}

TEST(WindowTree, SetParentMovesAWindowToTheTopOfItsNewSiblingsAndRefusesCycles) {
    HWND first = CreateHeadlessWindow(nullptr);
    HWND second = CreateHeadlessWindow(nullptr);
    HWND a = Child(first, 1), b = Child(second, 2);
    // The return value is the former parent. The moved window lands in front of b, although b was
    // there first.
    EXPECT_EQ(SetParent(a, second), first);
    EXPECT_EQ(GetParent(a), second);
    EXPECT_EQ(Children(second), (std::vector<HWND>{a, b}));
    EXPECT_TRUE(Children(first).empty());
    EXPECT_TRUE(IsChild(second, a));
    EXPECT_FALSE(IsChild(first, a));

    HWND grandchild = Child(a, 5);
    EXPECT_TRUE(IsChild(second, grandchild)) << "descendants count";
    // The walk up from the grandchild goes through a and reaches second, the very window being
    // moved, so the call is refused.
    EXPECT_EQ(SetParent(second, grandchild), nullptr) << "no window under its own descendant";
    EXPECT_EQ(SetParent(a, a), nullptr);
    // A null result alone proves little, because moving a top-level window successfully also
    // returns null. The parent has to be checked as well.
    EXPECT_EQ(GetParent(second), nullptr);
    // Handles are counted up from 1, so a value with all bits set names no registered window.
    EXPECT_EQ(SetParent(a, reinterpret_cast<HWND>(~std::uintptr_t{0})), nullptr) << "not a window";
    EXPECT_EQ(GetParent(a), second) << "a refused move changes nothing";
    EXPECT_EQ(CreateHeadlessWindow(nullptr, nullptr,
                                   WindowSpec{.parent = reinterpret_cast<HWND>(~std::uintptr_t{0})}),
              nullptr);
    DestroyWindow(first);
    // Takes a, b and the grandchild with it, since all of them now lie below second.
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(grandchild));
}

TEST(WindowTree, VisibilityNeedsEveryAncestorShown) {
    HWND top = CreateHeadlessWindow(nullptr, nullptr, WindowSpec{.style = WS_VISIBLE});
    HWND child = Child(top, 1);
    HWND hidden = Child(top, 2, WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_FALSE(IsWindowVisible(hidden));
    // ShowWindow reports the window's own flag as it was before the call, not whether the call
    // worked.
    EXPECT_TRUE(ShowWindow(top, SW_HIDE)) << "it was visible";
    EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its parent";
    EXPECT_NE(GetWindowStyle(child) & WS_VISIBLE, 0u) << "its own flag stays";
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    // SW_SHOWNA shows the window like every command other than SW_HIDE. False means that it was
    // hidden before.
    EXPECT_FALSE(ShowWindow(hidden, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(hidden));

    // EnableWindow answers whether the window was disabled before, so the first call on an enabled
    // window yields false.
    EXPECT_FALSE(EnableWindow(child, false)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, true)) << "was disabled";
    DestroyWindow(top);
}

TEST(WindowTree, MoveSendsWmSizeOnlyForANewSizeAndCountsRepaints) {
    // The procedure below writes here by reference, so the window has to be destroyed before this
    // vector goes out of scope.
    std::vector<std::pair<int, int>> sizes;
    HWND hwnd = CreateHeadlessWindow([&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == WM_SIZE)
            sizes.emplace_back(LOWORD(lParam), HIWORD(lParam));
        return 0;
    });
    // The offset of 100, 50 makes screen coordinates differ from coordinates relative to the
    // parent. Only the rectangle's origin matters for the checks below.
    HWND parent = CreateHeadlessWindow(nullptr, nullptr, WindowSpec{.rect = {100, 50, 400, 300}});
    SetParent(hwnd, parent);
    // This first move brings a new size and a repaint. The second changes only the position and
    // asks for no repaint, so it adds neither a WM_SIZE nor a count. The third has its width of -5
    // raised to 0, which makes 0 by 40 a new size and brings the count to 2.
    ASSERT_TRUE(MoveWindow(hwnd, 10, 20, 300, 200, true));
    ASSERT_TRUE(MoveWindow(hwnd, 15, 25, 300, 200, false));
    ASSERT_TRUE(MoveWindow(hwnd, 15, 25, -5, 40, true));
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{300, 200}, {0, 40}}));
    EXPECT_EQ(GetInvalidationCount(hwnd), 2u);
    RECT client{}, screen{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 40);
    ASSERT_TRUE(GetWindowRect(hwnd, &screen));
    // The window's own 15, 25 plus the parent's 100, 50 gives 115, 75.
    EXPECT_EQ(screen.left, 115);
    EXPECT_EQ(screen.top, 75);
    EXPECT_TRUE(InvalidateRect(hwnd, nullptr, true));
    EXPECT_EQ(GetInvalidationCount(hwnd), 3u);
    // The child goes with its parent, so each later call on its handle must fail.
    DestroyWindow(parent);
    EXPECT_FALSE(InvalidateRect(hwnd, nullptr, true));
    EXPECT_FALSE(GetClientRect(hwnd, &client));
    EXPECT_FALSE(MoveWindow(hwnd, 0, 0, 1, 1, true));
}

TEST(WindowTree, TextGoesThroughWmSetText) {
    std::vector<std::wstring> seen;
    HWND hwnd = CreateHeadlessWindow([&](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_SETTEXT)
            seen.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
        // Forwarding is what stores the text. The log above only shows that the change arrived as
        // a message.
        return DefWindowProcW(self, message, wParam, lParam);
    });
    EXPECT_TRUE(SetWindowTextW(hwnd, L"提示"));
    EXPECT_EQ(GetWindowTextW(hwnd), L"提示");
    EXPECT_EQ(seen, std::vector<std::wstring>{L"提示"});
    // Answering WM_SETTEXT with 0 without calling DefWindowProcW leaves the stored text empty, and
    // SetWindowTextW passes that 0 on as false.
    HWND swallow = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_FALSE(SetWindowTextW(swallow, L"x")) << "a procedure that keeps no text";
    EXPECT_EQ(GetWindowTextW(swallow), L"");
    DestroyWindow(hwnd);
    DestroyWindow(swallow);
    EXPECT_FALSE(SetWindowTextW(hwnd, L"x"));
}

TEST(WindowTree, FocusMovesWithKillAndSetFocusAndLeavesADestroyedWindow) {
    std::vector<std::pair<UINT, HWND>> log;
    auto record = [&](HWND self, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
            log.emplace_back(message, self);
        (void)wParam;
        return 0;
    };
    HWND a = CreateHeadlessWindow(record), b = CreateHeadlessWindow(record);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(SetFocus(b), a);
    // The window losing the focus hears of it before the one gaining it. The first SetFocus had no
    // previous window, so it logged a single message.
    EXPECT_EQ(log,
              (std::vector<std::pair<UINT, HWND>>{{WM_SETFOCUS, a}, {WM_KILLFOCUS, a}, {WM_SETFOCUS, b}}));
    DestroyWindow(b);
    // Removing the window clears the focus; it does not go back to a.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(b), nullptr) << "not a window";
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(a);
}

// WM_DESTROY goes down the tree while every window still exists; WM_NCDESTROY comes back up, the window
// that was destroyed last.
TEST(WindowTree, DestroyReachesTheWindowBeforeItsChildrenAndEndsWithItsNcDestroy) {
    std::vector<std::pair<std::wstring, UINT>> log;
    bool childrenExistedAtParentsDestroy = false;
    // Declared before the procedures that capture them by reference, so the root's procedure sees
    // the handles assigned after it was created.
    HWND root = nullptr, first = nullptr, second = nullptr, grandchild = nullptr;
    // The name is captured by value because this parameter is gone once the outer lambda returns,
    // while the procedure lives on in the window.
    auto named = [&](std::wstring name) {
        return [&, name](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_DESTROY || message == WM_NCDESTROY)
                log.emplace_back(name, message);
            if (message == WM_DESTROY && self == root)
                childrenExistedAtParentsDestroy = IsWindow(first) && IsWindow(second) && IsWindow(grandchild);
            return 0;
        };
    };
    root = CreateHeadlessWindow(named(L"root"));
    first = Child(root, 1, WS_CHILD, named(L"first"));
    second = Child(root, 2, WS_CHILD, named(L"second"));
    grandchild = Child(first, 3, WS_CHILD, named(L"grandchild"));
    ASSERT_TRUE(DestroyWindow(root));
    // The first phase visits a window before its children, the second the children before their
    // parent. The grandchild therefore gets its WM_DESTROY ahead of second, and root closes the
    // list.
    const std::vector<std::pair<std::wstring, UINT>> expected = {
        {L"root", WM_DESTROY},     {L"first", WM_DESTROY},        {L"grandchild", WM_DESTROY},
        {L"second", WM_DESTROY},   {L"grandchild", WM_NCDESTROY}, {L"first", WM_NCDESTROY},
        {L"second", WM_NCDESTROY}, {L"root", WM_NCDESTROY},
    };
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(childrenExistedAtParentsDestroy);
    for (HWND hwnd : {root, first, second, grandchild})
        EXPECT_FALSE(IsWindow(hwnd));
}

// The children are read only after the parent's WM_DESTROY has run, so a child destroyed in that
// handler is no longer in the list.
TEST(WindowTree, DestroyingAChildFromItsParentsWmDestroyIsNotDoneTwice) {
    int childDestroys = 0;
    HWND child = nullptr;
    HWND parent = CreateHeadlessWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY) {
            EXPECT_TRUE(DestroyWindow(child));
        }
        return 0;
    });
    child = Child(parent, 1, WS_CHILD, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        // The comparison adds 1 for WM_DESTROY and 0 for other messages.
        childDestroys += message == WM_DESTROY;
        return 0;
    });
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(childDestroys, 1);
    EXPECT_FALSE(IsWindow(child));
}

TEST(WindowTree, SubclassingReplacesTheProcedureAndCanCallTheOldOne) {
    HWND hwnd = CreateHeadlessWindow(
        [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_USER ? 7 : 0; });
    // Declared ahead of the lambda, which captures it by reference. It is filled before the first
    // message arrives, because SetWindowProc sends none.
    WindowProc old;
    old = SetWindowProc(hwnd, [&](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return CallWindowProcW(old, self, message, wParam, lParam) * 10;
    });
    // The old procedure answers 7 and the new one multiplies it by 10.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 70);
    DestroyWindow(hwnd);
    // For a window that is gone, an empty procedure comes back.
    EXPECT_FALSE(static_cast<bool>(SetWindowProc(hwnd, nullptr)));
}

}  // namespace
}  // namespace Olvex::Port
