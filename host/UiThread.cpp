// The reference host's UI thread: its message loop, the task queue and the window that wakes the loop
// for queued tasks.
#include "host/UiThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <utility>

#include "port/WinUser.h"
#include "port/Wnd.h"

namespace Olvex::Host {

namespace internal {

namespace {

// Posted to the task window to make the loop run the queued tasks.
constexpr UINT kRunTasks = WM_USER + 0x100;

struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    std::exception_ptr error;

    void Finish(bool didRun, std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        ran = didRun;
        error = std::move(failure);
        done.notify_all();
    }
};

struct Job {
    UiThread::Task task;
    std::shared_ptr<Waiter> waiter;  // null for a posted task
    bool quit = false;
};

}  // namespace

// Shared by the UiThread object and its thread, so that a thread left to end by itself never touches a
// destroyed object.
struct UiState {
    std::mutex mutex;
    std::condition_variable ready;  // accepting became true, or the thread finished
    std::deque<Job> jobs;
    HWND taskWindow = nullptr;
    bool started = false;
    bool accepting = false;
    bool stopping = false;
    bool finished = false;
    Port::ThreadId portThreadId = 0;
    std::thread::id stdThreadId;
    std::uint64_t failures = 0;

    // Queues a job and wakes the loop; false when no job is accepted now.
    bool Enqueue(Job job) {
        HWND window;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!accepting)
                return false;
            jobs.push_back(std::move(job));
            window = taskWindow;
        }
        // Fails only once the thread has ended; the job is then released with the thread's leftovers.
        Port::PostMessageW(window, kRunTasks, 0, 0);
        return true;
    }

    // On the UI thread: runs the oldest queued job, without the lock. Each job's wake-up runs one job, so
    // that a job runs only after the window messages posted before it was queued (a task that reads what
    // a posted message changes sees the change).
    void RunJob() {
        {
            Job job;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            if (job.quit) {
                Port::PostQuitMessage(0);
                return;
            }
            std::exception_ptr failure;
            try {
                job.task();
            } catch (...) {
                failure = std::current_exception();
            }
            if (job.waiter) {
                job.waiter->Finish(true, failure);
            } else if (failure) {
                std::lock_guard<std::mutex> lock(mutex);
                ++failures;
            }
        }
    }

    void Run() {
        HWND window =
            Port::CreateHeadlessWindow([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
                if (message == kRunTasks) {
                    RunJob();
                    return LRESULT(1);
                }
                return Port::DefWindowProcW(hwnd, message, wParam, lParam);
            });
        bool unwoken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only a Stop's quit job can be queued before the window exists; every later job posts its own
            // wake-up, and one wake-up too many would run each later job ahead of its turn.
            unwoken = !jobs.empty();
            taskWindow = window;
            portThreadId = Port::GetCurrentThreadId();
            stdThreadId = std::this_thread::get_id();
            // A Stop that came before the loop was ready has already queued the quit job.
            accepting = !stopping;
            ready.notify_all();
        }
        // A Stop that came first left its wake-up with no window to go to.
        if (unwoken)
            Port::PostMessageW(window, kRunTasks, 0, 0);

        MSG msg;
        while (Port::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // As a frame's loop does: the window objects of the message's window and its ancestors see
            // it first, so that a modeless dialog gets its keys (Esc, Enter) before the control does.
            if (Port::CWnd::WalkPreTranslateTree(&msg))
                continue;
            Port::TranslateMessage(&msg);
            Port::DispatchMessageW(&msg);
        }
        Port::DestroyWindow(window);

        std::deque<Job> leftovers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            accepting = false;
            finished = true;
            leftovers.swap(jobs);
            ready.notify_all();
        }
        for (Job& job : leftovers)
            if (job.waiter)
                job.waiter->Finish(false, nullptr);
    }

    void WaitFinished() {
        std::unique_lock<std::mutex> lock(mutex);
        if (!started || std::this_thread::get_id() == stdThreadId)
            return;
        ready.wait(lock, [&] { return finished; });
    }
};

}  // namespace internal

UiThread::UiThread() : state_(std::make_shared<internal::UiState>()) {}

UiThread::~UiThread() {
    Stop();
}

bool UiThread::Start() {
    Port::MutexLock threadLock(threadMutex_);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->started || state_->stopping)
            return false;
        state_->started = true;
    }
    auto state = state_;
    thread_ = std::thread([state] { state->Run(); });
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->accepting || state_->finished; });
    return true;
}

void UiThread::Stop() {
    bool onUiThread;
    HWND wake = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        onUiThread = state_->started && std::this_thread::get_id() == state_->stdThreadId;
        if (!state_->stopping) {
            state_->stopping = true;
            if (state_->started) {
                state_->accepting = false;
                internal::Job quit;
                quit.quit = true;
                state_->jobs.push_back(std::move(quit));
                wake = state_->taskWindow;  // null: the loop is not ready yet and wakes itself
            }
        }
    }
    if (wake)
        Port::PostMessageW(wake, internal::kRunTasks, 0, 0);
    if (onUiThread)
        return;

    std::thread thread;
    {
        Port::MutexLock lock(threadMutex_);
        thread.swap(thread_);
    }
    if (thread.joinable())
        thread.join();
    else
        state_->WaitFinished();
}

bool UiThread::Post(Task task) {
    internal::Job job;
    job.task = std::move(task);
    return state_->Enqueue(std::move(job));
}

bool UiThread::Invoke(const Task& task) {
    if (IsUiThread()) {
        task();
        return true;
    }
    auto waiter = std::make_shared<internal::Waiter>();
    internal::Job job;
    job.task = task;
    job.waiter = waiter;
    if (!state_->Enqueue(std::move(job)))
        return false;
    std::unique_lock<std::mutex> lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->finished; });
    if (waiter->error)
        std::rethrow_exception(waiter->error);
    return waiter->ran;
}

HWND UiThread::CreateUiWindow(Port::WindowProc proc, void* userData) {
    HWND hwnd = nullptr;
    Invoke([&] { hwnd = Port::CreateHeadlessWindow(std::move(proc), userData); });
    return hwnd;
}

Port::ThreadId UiThread::ThreadId() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->portThreadId;
}

std::thread::id UiThread::StdThreadId() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->stdThreadId;
}

bool UiThread::IsUiThread() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->started && !state_->finished && std::this_thread::get_id() == state_->stdThreadId;
}

std::uint64_t UiThread::TaskFailures() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->failures;
}

}  // namespace Olvex::Host
