// The capture and the cursor clip, as one process-wide state under a mutex.
#include "port/Mouse.h"

#include <mutex>

#include "port/Window.h"

namespace Olvex::Port {
namespace {

// Keeps the capture window and the clip rectangle as process-wide state, guarded by one mutex. A
// destroyed window is not cleared from it; SetCapture and GetCapture test the stored handle with
// IsWindow and report null instead.
std::mutex g_mutex;
HWND g_capture = nullptr;
bool g_clipped = false;
RECT g_clip{0, 0, 0, 0};

}  // namespace

HWND SetCapture(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_mutex);
    HWND previous = g_capture;
    g_capture = hwnd;
    return previous != nullptr && IsWindow(previous) ? previous : nullptr;
}

HWND GetCapture() {
    HWND held = nullptr;
    {
        // Only the copy needs the lock; IsWindow runs after it is released.
        std::lock_guard<std::mutex> lock(g_mutex);
        held = g_capture;
    }
    return held != nullptr && IsWindow(held) ? held : nullptr;
}

bool ReleaseCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_capture = nullptr;
    return true;
}

bool ClipCursor(const RECT* rect) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_clipped = rect != nullptr;
    // The rectangle is copied, so the caller's need not outlive the call.
    g_clip = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
    return true;
}

bool GetCursorClip(RECT& rect) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_clipped)
        return false;
    rect = g_clip;
    return true;
}

}  // namespace Olvex::Port
