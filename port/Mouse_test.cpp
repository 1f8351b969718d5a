// The mouse's capture and cursor clip: set by windows, released by prompts, gone with the window.
#include "port/Mouse.h"

#include <gtest/gtest.h>

#include "port/Window.h"

namespace Olvex::Port {
namespace {

TEST(Mouse, CaptureGoesToOneWindowAndEndsWithIt) {
    HWND first = CreateHeadlessWindow(nullptr);
    HWND second = CreateHeadlessWindow(nullptr);
    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(GetCapture(), first);
    EXPECT_EQ(SetCapture(second), first);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(second);
    DestroyWindow(second);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(first);
}

TEST(Mouse, TheClipHoldsUntilFreed) {
    RECT held{};
    EXPECT_FALSE(GetCursorClip(held));
    const RECT clip{10, 20, 30, 40};
    EXPECT_TRUE(ClipCursor(&clip));
    ASSERT_TRUE(GetCursorClip(held));
    EXPECT_EQ(held.left, 10);
    EXPECT_EQ(held.bottom, 40);
    EXPECT_TRUE(ClipCursor(nullptr));
    EXPECT_FALSE(GetCursorClip(held));
}

}  // namespace
}  // namespace Olvex::Port
