// The cancel-order thread's loop and its drain of the cancel queue.
#include "orders/CancelOrderThread.h"

#include "OlvexUtility/Exception.h"

namespace Olvex::Orders {

CancelOrderThread::CancelOrderThread(CancelQueue* owner)
    : Utility::Thread(kCancelOrderThreadName),
      work_(Port::Event::Create(/*manualReset=*/true, /*initiallySet=*/false)),
      quit_(Port::Event::Create(/*manualReset=*/true, /*initiallySet=*/false)),
      owner_(owner) {}

CancelOrderThread::~CancelOrderThread() {
    work_.Close();
    quit_.Close();
}

void CancelOrderThread::Wake() {
    work_.Set();
}

void CancelOrderThread::Stop() {
    // The exchange lets the first caller alone go on. A second caller returns at once, even while
    // the first still waits in Join.
    if (stopped_.exchange(true))
        return;
    // The event ends an idle wait in Run, the cleared run flag ends a drain between two cancels,
    // so both come before the join.
    quit_.Set();
    SetRunFlag(0);
    Utility::ThreadHandle handle;
    try {
        handle = GetThreadHandle();
    } catch (const Utility::ThreadNotStartedException&) {
        return;  // never started: nothing to wait for
    }
    handle.Join();
}

void CancelOrderThread::Run() {
    for (;;) {
        const int which = Port::WaitForAny({&work_, &quit_}, Port::kInfinite);
        if (which != 0)
            return;  // quit, or a wait that failed
        ProcessCancelQueue();
    }
}

void CancelOrderThread::ProcessCancelQueue() {
    if (owner_ == nullptr)
        return;
    for (;;) {
        // The event is manual-reset, so the wait in Run does not clear it; left set, it would wake
        // the thread again with nothing queued.
        work_.Reset();
        CancelWorkTable batch = owner_->TakeCancelQueue();
        if (batch.empty())
            return;
        // The non-empty take has set the pending flag, so this way out must clear it too.
        if (RunFlag() == 0) {
            owner_->EndBatch();
            return;
        }
        owner_->RegisterBatch(batch);
        owner_->SendBatch(batch, [this] { return RunFlag() != 0; });
        owner_->EndBatch();
        if (RunFlag() == 0)
            return;
    }
}

}  // namespace Olvex::Orders
