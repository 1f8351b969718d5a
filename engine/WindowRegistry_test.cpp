// The trade window registry: the main and active windows, the window stack that hands the focus back as
// windows close, and the test whether a window belongs to the active one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OlvexUtility/Handle"
#include "engine/QXTEngineInterface.h"
#include "port/WinUser.h"
#include "port/Window.h"

namespace {

using Olvex::Utility::Handle;

HWND Child(HWND parent) {
    return Olvex::Port::CreateHeadlessWindow(
        nullptr, nullptr, Olvex::Port::WindowSpec{.className = L"Test", .style = WS_CHILD, .parent = parent});
}

class WindowRegistryTest : public ::testing::Test {
protected:
    ~WindowRegistryTest() override {
        for (auto& [name, hwnd] : windows)
            Olvex::Port::DestroyWindow(hwnd);
    }

    // A top-level window, made on first use under its name.
    HWND W(const std::string& name) {
        HWND& hwnd = windows[name];
        if (hwnd == nullptr)
            hwnd = Olvex::Port::CreateHeadlessWindow(nullptr);
        return hwnd;
    }

    Handle<QXTEngineInterface> engine{new QXTEngineInterface};
    std::map<std::string, HWND> windows;
};

TEST_F(WindowRegistryTest, TheFirstMainWindowIsAlsoTheActiveOne) {
    engine->SetMainWindow(W("A"));
    EXPECT_EQ(engine->PopWindow(nullptr), W("A")) << "an empty stack hands back the main window";
    EXPECT_TRUE(engine->IsActiveWindowOrChild(W("A")));

    engine->SetMainWindow(W("B"));
    EXPECT_EQ(engine->PopWindow(nullptr), W("B"));
    EXPECT_TRUE(engine->IsActiveWindowOrChild(W("A"))) << "the active window stays";
    EXPECT_FALSE(engine->IsActiveWindowOrChild(W("B")));
}

// Each row pushes windows in order, destroys some, pops one and expects the window handed back.
TEST_F(WindowRegistryTest, PopHandsBackTheNewestLiveWindowElseTheMainWindow) {
    struct Case {
        const char* label;
        std::vector<std::string> pushed{};
        std::vector<std::string> destroyed{};
        std::string popped;
        std::string expected;
    };
    const Case cases[] = {
        {.label = "the window below", .pushed = {"X", "Y"}, .popped = "Y", .expected = "X"},
        {.label = "dead below", .pushed = {"X", "Y"}, .destroyed = {"X"}, .popped = "Y", .expected = "Main"},
        {.label = "empty stack", .popped = "Y", .expected = "Main"},
        {.label = "not in the stack", .pushed = {"X", "Y"}, .popped = "Z", .expected = "Y"},
        {.label = "dead on top is skipped",
         .pushed = {"X", "Y", "Z"},
         .destroyed = {"Z"},
         .popped = "Q",
         .expected = "Y"},
        {.label = "the oldest copy goes", .pushed = {"X", "Y", "X"}, .popped = "X", .expected = "X"},
        {.label = "the popped window's later copy stays",
         .pushed = {"Y", "X", "Y"},
         .popped = "Y",
         .expected = "Y"},
    };
    for (const Case& c : cases) {
        Handle<QXTEngineInterface> fresh(new QXTEngineInterface);
        fresh->SetMainWindow(W("Main"));
        for (const std::string& name : c.pushed)
            fresh->PushWindow(W(name));
        for (const std::string& name : c.destroyed) {
            Olvex::Port::DestroyWindow(W(name));
            windows.erase(name);  // the next row gets a live window under the name
        }
        EXPECT_EQ(fresh->PopWindow(W(c.popped)), W(c.expected)) << c.label;
        EXPECT_TRUE(fresh->IsActiveWindowOrChild(W("Main")))
            << c.label << ": popping keeps the active window";
    }
}

TEST_F(WindowRegistryTest, PoppedAndDeadWindowsLeaveTheStackOnlyWhenPopped) {
    engine->SetMainWindow(W("Main"));
    engine->PushWindow(W("X"));
    engine->PushWindow(W("Y"));
    EXPECT_EQ(engine->PopWindow(W("Y")), W("X"));
    EXPECT_EQ(engine->PopWindow(W("Y")), W("X")) << "Y went with the first pop";
    Olvex::Port::DestroyWindow(W("X"));
    EXPECT_EQ(engine->PopWindow(nullptr), W("Main"));
}

TEST_F(WindowRegistryTest, ActivateMovesAStackedWindowToTheTop) {
    engine->SetMainWindow(W("Main"));
    engine->PushWindow(W("X"));
    engine->PushWindow(W("Y"));
    engine->ActivateWindow(W("X"));
    EXPECT_TRUE(engine->IsActiveWindowOrChild(W("X")));
    // The stack is now Y, X: popping X hands back Y, and X is gone from it.
    EXPECT_EQ(engine->PopWindow(W("X")), W("Y"));
    EXPECT_EQ(engine->PopWindow(W("Y")), W("Main"));

    // A window outside the stack becomes active without being added.
    engine->ActivateWindow(W("Z"));
    EXPECT_TRUE(engine->IsActiveWindowOrChild(W("Z")));
    EXPECT_EQ(engine->PopWindow(nullptr), W("Main"));

    engine->ActivateWindow(nullptr);
    EXPECT_TRUE(engine->IsActiveWindowOrChild(W("Main"))) << "null activates the main window";
    EXPECT_FALSE(engine->IsActiveWindowOrChild(W("Z")));
}

TEST_F(WindowRegistryTest, ActiveWindowOrChildCoversTheWholeTreeBelowTheActiveWindow) {
    // Active: A with children C1 (child G1, grandchild GG) and C2 (child G2); O is another top-level
    // window with child OC; M is the main window.
    HWND a = W("A");
    HWND c1 = Child(a), c2 = Child(a);
    HWND g1 = Child(c1), g2 = Child(c2);
    HWND gg = Child(g1);
    HWND o = W("O");
    HWND oc = Child(o);
    engine->SetMainWindow(W("M"));
    engine->ActivateWindow(a);

    struct Case {
        const char* label;
        HWND hwnd;
        bool expected;
    };
    const Case cases[] = {
        {.label = "the active window", .hwnd = a, .expected = true},
        {.label = "first child", .hwnd = c1, .expected = true},
        {.label = "second child", .hwnd = c2, .expected = true},
        {.label = "grandchild", .hwnd = g1, .expected = true},
        {.label = "grandchild below the second child", .hwnd = g2, .expected = true},
        {.label = "great-grandchild", .hwnd = gg, .expected = true},
        {.label = "another top-level window", .hwnd = o, .expected = false},
        {.label = "a child of another window", .hwnd = oc, .expected = false},
        {.label = "the main window", .hwnd = W("M"), .expected = false},
        {.label = "null", .hwnd = nullptr, .expected = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->IsActiveWindowOrChild(c.hwnd), c.expected) << c.label;

    // A child that moves away leaves the tree.
    Olvex::Port::SetParent(c1, o);
    EXPECT_FALSE(engine->IsActiveWindowOrChild(gg));
    EXPECT_TRUE(engine->IsActiveWindowOrChild(g2));
}

TEST_F(WindowRegistryTest, WithoutAnActiveWindowOnlyNullMatches) {
    EXPECT_FALSE(engine->IsActiveWindowOrChild(W("X")));
    EXPECT_TRUE(engine->IsActiveWindowOrChild(nullptr)) << "null is the active window while none is set";
    EXPECT_EQ(engine->PopWindow(W("X")), nullptr) << "no main window yet";
}

}  // namespace
