// The window system's core: headless windows (a handle, a window procedure and user data), the window
// tree with the state a user would see (visibility, position, text, focus), one message queue per UI
// thread, posted and sent messages, timers on an injectable clock, and the message pump.
//
// A window belongs to the thread that created it (its UI thread); its procedure only ever runs there.
// Messages are retrieved in this order: messages sent from other threads (handled inside the retrieving
// call, never returned), posted messages in posting order, the quit request, then due timers.
//
// The tree: a window has at most one parent and its children in z-order (the first child is the top one).
// A new child goes to the bottom of its siblings, so a dialog's controls stand in template order;
// BringWindowToTop and SetParent put a window at the top. State queries are safe on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// What a window is made with. The rectangle is in the parent's client coordinates (the screen's for a
// window without parent); there is no frame, so the client area is the whole window.
struct WindowSpec {
    std::wstring className{};
    std::wstring text{};
    DWORD style = 0;  // WS_VISIBLE shows it, WS_DISABLED disables it; the rest is kept for the procedure
    RECT rect{0, 0, 0, 0};
    HWND parent = nullptr;
    int id = 0;  // the control id of a child (GetDlgCtrlID)
};

// Like the above, with the class, text, style, place and parent of `spec`. Null when `spec.parent` is
// neither null nor a window.
OLVEX_API HWND CreateHeadlessWindow(WindowProc proc, void* userData, const WindowSpec& spec);

// True while the window exists: from its creation until DestroyWindow has removed it (it still exists
// while its WM_DESTROY runs) or its thread has ended. Any thread.
OLVEX_API bool IsWindow(HWND hwnd);

// On the window's own thread only (false elsewhere, and for a window that is not there or already being
// destroyed): destroys the window with its children. First WM_DESTROY goes to the window, then to each
// child (top to bottom, each before its own children), while all of them still exist; then WM_NCDESTROY
// goes to the children and last to the window, each window being removed right after its WM_NCDESTROY.
// A removed window's timers go, its posted messages are dropped, senders still waiting for it are
// released with 0, and it loses the focus. Children that belong to another thread are not destroyed:
// they become top-level windows. When a UI thread ends, its remaining windows are removed the same way
// but without messages.
OLVEX_API bool DestroyWindow(HWND hwnd);

// The id of the thread that owns the window, 0 when it is not a window.
OLVEX_API ThreadId GetWindowThreadId(HWND hwnd);

// The value given at creation or by the last SetWindowUserData; null when it is not a window. Any thread.
OLVEX_API void* GetWindowUserData(HWND hwnd);
OLVEX_API bool SetWindowUserData(HWND hwnd, void* userData);

// What a window procedure leaves to the system: WM_CLOSE destroys the window; WM_SETTEXT stores the text
// of lParam (a null-terminated wide text, null for none) and gives TRUE; every other message gives 0.
OLVEX_API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the window's procedure (subclassing) and returns the one it had; on the window's own thread
// only (an empty procedure and no change elsewhere). The new procedure hands what it leaves to the old
// one with CallWindowProcW.
OLVEX_API WindowProc SetWindowProc(HWND hwnd, WindowProc proc);
OLVEX_API LRESULT CallWindowProcW(const WindowProc& proc, HWND hwnd, UINT message, WPARAM wParam,
                                  LPARAM lParam);

// ---- The tree and the window's state -------------------------------------------------------------------

// Makes `parent` (null: none) the window's parent and puts the window at the top of its new siblings.
// Returns the previous parent; null also when it fails (not a window, or the new parent is the window
// itself, one of its descendants or not a window).
OLVEX_API HWND SetParent(HWND hwnd, HWND parent);
// The parent, null for a top-level window or a handle that is not a window.
OLVEX_API HWND GetParent(HWND hwnd);
// GW_CHILD: the top child; GW_HWNDNEXT / GW_HWNDPREV: the sibling below / above; GW_HWNDFIRST /
// GW_HWNDLAST: the top / bottom sibling. Top-level windows are siblings of each other. Null when there is
// none or for another relation.
OLVEX_API HWND GetWindow(HWND hwnd, UINT relation);
// Puts the window at the top of its siblings. False when it is not a window.
OLVEX_API bool BringWindowToTop(HWND hwnd);
// True when `hwnd` is a descendant (child, grandchild, ...) of `parent`.
OLVEX_API bool IsChild(HWND parent, HWND hwnd);

// SW_HIDE hides, the other commands show. Returns whether the window was visible before (its own
// WS_VISIBLE). No messages.
OLVEX_API bool ShowWindow(HWND hwnd, int command);
// True when the window and all its ancestors are visible.
OLVEX_API bool IsWindowVisible(HWND hwnd);

// Enables or disables the window; returns true when it was disabled before.
OLVEX_API bool EnableWindow(HWND hwnd, bool enable);
OLVEX_API bool IsWindowEnabled(HWND hwnd);

// Places the window (in its parent's client coordinates). When its size changed, the window is sent
// WM_SIZE (SIZE_RESTORED, MAKELPARAM(width, height)) before this returns; `repaint` invalidates it.
// Negative sizes count as 0. False when it is not a window.
OLVEX_API bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
// {0, 0, width, height}. False (and *rect untouched) when it is not a window or rect is null.
OLVEX_API bool GetClientRect(HWND hwnd, RECT* rect);
// The window's rectangle in screen coordinates (its parents' origins added).
OLVEX_API bool GetWindowRect(HWND hwnd, RECT* rect);

// Sends WM_SETTEXT with the text; the result of that message (DefWindowProcW stores it).
OLVEX_API bool SetWindowTextW(HWND hwnd, const std::wstring& text);
// The stored text; empty when it is not a window.
OLVEX_API std::wstring GetWindowTextW(HWND hwnd);

OLVEX_API std::wstring GetWindowClassW(HWND hwnd);
OLVEX_API DWORD GetWindowStyle(HWND hwnd);
// The control id given at creation; 0 when it is not a window.
OLVEX_API int GetDlgCtrlID(HWND hwnd);
// The first child (in z-order) with the id; null when none.
OLVEX_API HWND GetDlgItem(HWND parent, int id);

// Counts the invalidation (the window would be painted again). False when it is not a window; a null
// handle (every window) is accepted and changes nothing.
OLVEX_API bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
// How often the window was invalidated (InvalidateRect, or MoveWindow with repaint).
OLVEX_API std::uint64_t GetInvalidationCount(HWND hwnd);

// Focus is per UI thread. SetFocus works for the windows of the calling thread (null: none); it sends
// WM_KILLFOCUS (wParam = the new one) to the window that loses it and WM_SETFOCUS (wParam = the old one)
// to the one that gets it, and returns the window that had it (null also when it fails).
OLVEX_API HWND SetFocus(HWND hwnd);
// The calling thread's focus window, null when none.
OLVEX_API HWND GetFocus();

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
