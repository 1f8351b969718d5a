// CancelOrderThread: the worker "KZCtrl-撤单处理线程" that takes the queued cancel jobs and sends them.
#pragma once

#include <atomic>
#include <string>

#include "OlvexUtility/Thread.h"
#include "orders/CancelQueue.h"
#include "port/Event.h"

namespace Olvex::Orders {

// The thread's name, as debuggers and tools see it (cut to 15 bytes of UTF-8 there).
inline constexpr wchar_t kCancelOrderThreadName[] = L"KZCtrl-撤单处理线程";

// Waits for the work event or the quit event. On work it drains the owner's queue batch by batch: it
// resets the work event before each take, so a job queued while a batch is sent is always taken, by the
// next take or after the next wake-up. The owner outlives the thread's Run (Stop joins it).
//
// Thread-safe: Wake and Stop may be called from any thread.
class CancelOrderThread : public Utility::Thread {
public:
    explicit CancelOrderThread(CancelQueue* owner);
    ~CancelOrderThread() override;

    // Sets the work event.
    void Wake();
    // Sets the quit event, clears the run flag and joins the thread when it was started. A cancel call
    // under way is finished; the rest of its batch is dropped. Later calls do nothing.
    void Stop();

protected:
    void Run() override;

private:
    // One wake-up's work, batch after batch until the queue is found empty.
    void ProcessCancelQueue();

    Port::Event work_;
    Port::Event quit_;
    CancelQueue* const owner_;
    std::atomic<bool> stopped_{false};
};

}  // namespace Olvex::Orders
