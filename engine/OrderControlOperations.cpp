// The engine's order-control operations: the cancel queue and its thread, the flow-control test and the
// timed cancel-all timer.
#include <new>

#include "OlvexUtility/Exception.h"
#include "engine/QXTEngineInterface.h"
#include "orders/FlowControl.h"
#include "orders/TimedCancelAll.h"

using Olvex::Utility::Handle;

// ---- The cancel-order thread -------------------------------------------------------------------------

Handle<QXTEngineInterface::CancelOrderThread> QXTEngineInterface::GetCancelOrderThread() const {
    Olvex::Port::MutexLock lock(cancelThreadMutex_);
    return cancelOrderThread_;
}

void QXTEngineInterface::StartCancelOrderThread() {
    Handle<CancelOrderThread> thread(new (std::nothrow) CancelOrderThread(&cancelWork_));
    if (!thread)
        return;
    {
        Olvex::Port::MutexLock lock(cancelThreadMutex_);
        if (cancelOrderThread_)
            return;  // started before: the running thread stays
        cancelOrderThread_ = thread;
    }
    try {
        thread->Start();
    } catch (const Olvex::Utility::Exception&) {
        // No thread could be had: the engine holds none, and queued jobs wait for a later start.
        Olvex::Port::MutexLock lock(cancelThreadMutex_);
        cancelOrderThread_ = Handle<CancelOrderThread>();
        return;
    }
    // Jobs queued before the thread existed are waiting without a wake-up.
    thread->Wake();
}

void QXTEngineInterface::StopCancelOrderThread() {
    Handle<CancelOrderThread> thread;
    {
        Olvex::Port::MutexLock lock(cancelThreadMutex_);
        thread = cancelOrderThread_;
    }
    if (!thread)
        return;
    // Joined outside the mutex: the worker may be inside an account object that queues more work.
    thread->Stop();
    Olvex::Port::MutexLock lock(cancelThreadMutex_);
    if (cancelOrderThread_.get() == thread.get())
        cancelOrderThread_ = Handle<CancelOrderThread>();
}

// ---- Cancel work ---------------------------------------------------------------------------------------

void QXTEngineInterface::QueueCancelWork(const Json::Value& account, const Json::Value& orders,
                                         const Json::Value& followUp, int option) {
    if (!cancelWork_.AddToQueue(account, orders, followUp, option))
        return;
    if (Handle<CancelOrderThread> thread = GetCancelOrderThread())
        thread->Wake();
}

std::vector<std::pair<int, Json::Value>> QXTEngineInterface::TakeCancelWork(HWND, const Json::Value& account,
                                                                            const Json::Value& head,
                                                                            const Json::Value& record,
                                                                            bool byRequestKey) {
    return cancelWork_.TakeCancelWork(account, head, record, byRequestKey);
}

// ---- Order flow control --------------------------------------------------------------------------------

bool QXTEngineInterface::IsInOrderFlowControl(const Json::Value& account) {
    return Olvex::Orders::IsInOrderFlowControl(cancelWork_, account);
}

// ---- Timed cancel-all ----------------------------------------------------------------------------------

Json::Value QXTEngineInterface::ApplyTimedCancelAll(const Json::Value& option) {
    // Today is the China Standard Time date, the clock of every market date of the client.
    return Olvex::Orders::ApplyTimedCancelAll(option, Olvex::Orders::ParseCivilDate(GetCurrentDateTime()));
}

void QXTEngineInterface::OnTimedCancelAll() {
    Olvex::Orders::OnTimedCancelAll();
}
