// The window system's core: headless windows (a handle, a window procedure and user data), one message
// queue per UI thread, posted and sent messages, timers on an injectable clock, and the message pump.
//
// A window belongs to the thread that created it (its UI thread); its procedure only ever runs there.
// Messages are retrieved in this order: messages sent from other threads (handled inside the retrieving
// call, never returned), posted messages in posting order, the quit request, then due timers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "OlvexUtility/Api.h"
#include "port/Thread.h"
#include "port/WinTypes.h"
#include "port/WinUser.h"

namespace Olvex::Port {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// ---- Windows -----------------------------------------------------------------------------------------

// Makes a window owned by the calling thread (which thereby becomes a UI thread with a message queue).
// Handles are never reused within a run. A null procedure means DefWindowProcW. Never returns null.
OLVEX_API HWND CreateHeadlessWindow(WindowProc proc, void* userData = nullptr);

// True while the window exists: from its creation until DestroyWindow has removed it (it still exists
// while its WM_DESTROY runs) or its thread has ended. Any thread.
OLVEX_API bool IsWindow(HWND hwnd);

// On the window's own thread only (false elsewhere, and for a window that is not there or already being
// destroyed): calls the procedure with WM_DESTROY, then removes the window. Its timers go, its posted
// messages are dropped, and senders still waiting for it are released with 0. When a UI thread ends, its
// remaining windows are removed the same way but without WM_DESTROY.
OLVEX_API bool DestroyWindow(HWND hwnd);

// The id of the thread that owns the window, 0 when it is not a window.
OLVEX_API ThreadId GetWindowThreadId(HWND hwnd);

// The value given at creation or by the last SetWindowUserData; null when it is not a window. Any thread.
OLVEX_API void* GetWindowUserData(HWND hwnd);
OLVEX_API bool SetWindowUserData(HWND hwnd, void* userData);

// What a window procedure leaves to the system: WM_CLOSE destroys the window; every message gives 0.
OLVEX_API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Messages ----------------------------------------------------------------------------------------

// Queues the message for the window's thread and returns at once; false when it is not a window. Any
// thread. Messages posted to one window by one thread arrive in posting order.
OLVEX_API bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window procedure and returns its result; 0 when it is not a window. From the window's own
// thread this is a direct call. From another thread the caller waits until the window's thread has
// handled the message (which it does whenever it retrieves messages or itself waits in SendMessageW);
// while waiting, the caller handles the messages sent to its own windows, so two UI threads sending to
// each other do not deadlock. When the window is destroyed (or its thread ends) before handling the
// message, the caller is released with 0.
OLVEX_API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the calling thread's message loop to end: once the posted messages before it are retrieved,
// GetMessageW reports WM_QUIT (wParam = exitCode) and returns 0. Repeated requests keep the last code.
OLVEX_API void PostQuitMessage(int exitCode);

// Handles the messages sent to the thread, then looks for a message of the calling thread that matches
// the filter: hwnd null means every window of the thread; filterMin and filterMax both 0 mean every
// message, otherwise the message must lie in [filterMin, filterMax] (WM_QUIT always matches). Fills *msg
// and returns true when one was found; PM_REMOVE takes it off the queue (for a timer: restarts its
// period). Never waits. False, without a message, when hwnd is neither null nor a window of this thread.
OLVEX_API bool PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

// Like PeekMessageW with PM_REMOVE, but waits until a message comes. Returns 0 for WM_QUIT, -1 when hwnd
// is neither null nor a window of this thread (or msg is null), otherwise 1.
OLVEX_API BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);

// There are no keyboard messages to translate: always false.
OLVEX_API bool TranslateMessage(const MSG* msg);

// Calls the procedure of the message's window and returns its result; 0 (without a call) when the window
// is not there or belongs to another thread.
OLVEX_API LRESULT DispatchMessageW(const MSG* msg);

// ---- Timers ------------------------------------------------------------------------------------------

// Starts (or, for an id already in use on this window, restarts) a timer that makes WM_TIMER (wParam =
// id, lParam = 0) for the window every elapseMs milliseconds of the message clock; periods below 10 ms
// count as 10. Timer messages do not pile up: a timer that is due yields one WM_TIMER, and retrieving it
// starts the next period from that moment. On the window's own thread only. Returns the id, or 0 when
// the window is not one of this thread's or the id is 0.
OLVEX_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);

// Stops the timer; false when the window has no timer of that id. On the window's own thread only.
OLVEX_API bool KillTimer(HWND hwnd, UINT_PTR id);

// The clock that drives timers and stamps messages: milliseconds on a steady scale. The default is the
// steady clock. A test installs its own and calls NotifyMessageClockChanged after moving it, which wakes
// the threads that wait in GetMessageW so that they see the timers that became due.
class OLVEX_API MessageClock {
public:
    virtual ~MessageClock();
    virtual std::uint64_t NowMs() const = 0;
};

// Null restores the steady clock. Any thread. Due times are kept as the old clock's numbers, so timers
// set before a change of clock should be set again.
OLVEX_API void SetMessageClock(std::shared_ptr<MessageClock> clock);
OLVEX_API void NotifyMessageClockChanged();

}  // namespace Olvex::Port
