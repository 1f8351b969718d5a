// The reference host's UI thread: a thread that pumps the window system's messages and runs tasks that
// other threads hand it, so that windows can be created and driven on it.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "port/Mutex.h"
#include "port/Window.h"

namespace Olvex::Host {

namespace internal {
struct UiState;
}

// The loop offers each message to the window tree's PreTranslateMessage (CWnd::WalkPreTranslateTree)
// before it dispatches it, as a frame's loop does.
//
// Tasks run on the UI thread in the order in which they were handed over (Post and Invoke share one
// queue), between the window messages the pump dispatches: a task runs after the messages that were
// posted to the UI thread's windows before it was handed over. A task that throws is counted
// (TaskFailures) and the thread goes on; Invoke hands the exception to its caller instead.
//
// Stop runs the tasks handed over before it, then ends the message loop (PostQuitMessage on the UI
// thread) and joins the thread; the thread's remaining windows go with it. Tasks handed over after Stop
// began are refused. A UI thread is started at most once. Destruction stops it.
//
// Every operation is safe on any thread, except where noted.
class UiThread {
public:
    using Task = std::function<void()>;

    UiThread();
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Starts the thread and returns once its message loop is ready. False when it was already started
    // or stopped.
    bool Start();

    // Called on the UI thread itself (from a task or a window procedure) it only asks the loop to end;
    // the thread is joined by a later Stop or the destructor on another thread.
    void Stop();

    // Queues the task and returns at once. False when the thread is not running.
    bool Post(Task task);

    // Runs the task on the UI thread and waits until it has run; on the UI thread itself the task runs at
    // once. False when the thread is not running or ended before the task's turn came. The caller does
    // not handle its own window messages while it waits, so a task must not wait for the caller's
    // windows.
    bool Invoke(const Task& task);

    // Creates a headless window owned by the UI thread (Invoke of CreateHeadlessWindow); null when the
    // thread is not running.
    HWND CreateUiWindow(Port::WindowProc proc, void* userData = nullptr);

    // The UI thread's id in the window system's numbering (Port::GetWindowThreadId of its windows) and
    // in the standard library's; 0 and a default id before Start.
    Port::ThreadId ThreadId() const;
    std::thread::id StdThreadId() const;

    bool IsUiThread() const;

    std::uint64_t TaskFailures() const;

private:
    std::shared_ptr<internal::UiState> state_;
    Port::Mutex threadMutex_;  // never held while joining
    std::thread thread_ GUARDED_BY(threadMutex_);
};

}  // namespace Olvex::Host
