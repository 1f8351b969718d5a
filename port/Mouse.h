// The two holds on the mouse that a modal prompt must release first: the capture (the window that gets
// every mouse message) and the cursor's clip rectangle. There is no pointer here; the holds are state
// that windows set and prompts release, so that tests can see both. Any thread; one state per process.
#pragma once

#include "OlvexUtility/Api.h"
#include "port/WinTypes.h"

namespace Olvex::Port {

// Gives the capture to `hwnd` (null releases it); returns the window that held it before, or null.
OLVEX_API HWND SetCapture(HWND hwnd);
// The window holding the capture, or null. A window that was destroyed holds nothing.
OLVEX_API HWND GetCapture();
// Releases the capture; true (also when nobody held it).
OLVEX_API bool ReleaseCapture();

// Keeps the cursor inside the rectangle; null frees it. True.
OLVEX_API bool ClipCursor(const RECT* rect);
// True, with the rectangle, while the cursor is clipped; false when it is free.
OLVEX_API bool GetCursorClip(RECT& rect);

}  // namespace Olvex::Port
