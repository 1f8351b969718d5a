// The reference host's message centres: the subscriber table, the post queue and its delivery thread.
#include "host/MsgCenter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <utility>
#include <vector>

namespace Olvex::Host {

using Interface::MsgHandlerI;
using Utility::Handle;

namespace internal {

namespace {

struct Posted {
    int msgId;
    Json::Value param;
    Json::Value second;
};

}  // namespace

// Everything the delivery thread touches lives here, shared with the thread, so that a thread left to
// finish on its own (Stop from inside a callback) never touches a destroyed centre.
class CentreState {
public:
    explicit CentreState(bool highPerformance) : highPerformance_(highPerformance) {}

    bool MarkStarted(std::thread::id deliveryThread) {
        Port::MutexLock lock(mutex_);
        if (started_ || stopping_)
            return false;
        started_ = true;
        deliveryThread_ = deliveryThread;
        return true;
    }

    // Returns the subscriptions (released by the caller, unlocked) and, for a centre that never started,
    // drops the waiting posts.
    std::map<int, std::vector<Handle<MsgHandlerI>>> MarkStopping() {
        std::map<int, std::vector<Handle<MsgHandlerI>>> released;
        std::deque<Posted> dropped;
        Port::MutexLock lock(mutex_);
        stopping_ = true;
        if (!started_)
            dropped.swap(queue_);
        wake_.notify_all();
        drained_.notify_all();
        // Subscriptions stay until the queue is drained; the delivery thread releases them at its end.
        if (!started_)
            released.swap(subscribers_);
        return released;
    }

    void Subscribe(Handle<MsgHandlerI> handler, int msgId) {
        if (!handler)
            return;
        Port::MutexLock lock(mutex_);
        if (stopping_)
            return;  // `handler` is released after the lock, with the parameter
        auto& list = subscribers_[msgId];
        if (std::none_of(list.begin(), list.end(), [&](const auto& h) { return h == handler; }))
            list.push_back(std::move(handler));
    }

    void Unsubscribe(const Handle<MsgHandlerI>& handler, int msgId) {
        if (!handler)
            return;
        Handle<MsgHandlerI> removed;
        Port::MutexLock lock(mutex_);
        auto it = subscribers_.find(msgId);
        if (it == subscribers_.end())
            return;
        auto& list = it->second;
        auto pos = std::find_if(list.begin(), list.end(), [&](const auto& h) { return h == handler; });
        if (pos == list.end())
            return;
        removed = std::move(*pos);
        list.erase(pos);
        if (list.empty())
            subscribers_.erase(it);
        // `removed` is destroyed after `lock`; the caller's handle keeps the handler alive anyway.
    }

    void Send(int msgId, const Json::Value& param) {
        std::vector<Handle<MsgHandlerI>> handlers;
        Json::Value second;
        {
            Port::MutexLock lock(mutex_);
            if (stopping_)
                return;
            handlers = HandlersOf(msgId);
            second = second_;
        }
        Deliver(handlers, msgId, param, second);
    }

    void Post(int msgId, const Json::Value& param) {
        Posted message{msgId, param, Json::Value()};
        Port::MutexLock lock(mutex_);
        if (stopping_)
            return;
        message.second = second_;
        queue_.push_back(std::move(message));
        ++posted_;
        wake_.notify_one();
    }

    bool Flush() {
        Port::MutexLock lock(mutex_);
        if (!started_ || std::this_thread::get_id() == deliveryThread_)
            return false;
        const std::uint64_t target = posted_;
        while (delivered_ < target && !finished_)
            lock.Wait(drained_);
        return delivered_ >= target;
    }

    // Returns once the delivery thread has drained the queue; at once when it never started or when called
    // on the delivery thread.
    void WaitFinished() {
        Port::MutexLock lock(mutex_);
        if (!started_ || std::this_thread::get_id() == deliveryThread_)
            return;
        while (!finished_)
            lock.Wait(drained_);
    }

    void Run() {
        Port::MutexLock lock(mutex_);
        for (;;) {
            while (queue_.empty() && !stopping_)
                lock.Wait(wake_);
            if (queue_.empty())
                break;  // stopping, and every earlier post delivered
            Posted message = std::move(queue_.front());
            queue_.pop_front();
            std::vector<Handle<MsgHandlerI>> handlers = HandlersOf(message.msgId);
            lock.Unlock();
            Deliver(handlers, message.msgId, message.param, message.second);
            handlers.clear();  // releasing may run a handler's destructor: not under the lock
            lock.Lock();
            ++delivered_;
            drained_.notify_all();
        }
        finished_ = true;
        drained_.notify_all();
        std::map<int, std::vector<Handle<MsgHandlerI>>> released;
        released.swap(subscribers_);
        lock.Unlock();
    }

    void SetSecond(const Json::Value& second) {
        Json::Value copy = second;
        Port::MutexLock lock(mutex_);
        second_.swap(copy);
    }

    std::thread::id DeliveryThread() const {
        Port::MutexLock lock(mutex_);
        return deliveryThread_;
    }

    std::size_t SubscriberCount(int msgId) const {
        Port::MutexLock lock(mutex_);
        auto it = subscribers_.find(msgId);
        return it == subscribers_.end() ? 0 : it->second.size();
    }

    std::uint64_t Failures() const {
        Port::MutexLock lock(mutex_);
        return failures_;
    }

private:
    std::vector<Handle<MsgHandlerI>> HandlersOf(int msgId) const REQUIRES(mutex_) {
        auto it = subscribers_.find(msgId);
        return it == subscribers_.end() ? std::vector<Handle<MsgHandlerI>>() : it->second;
    }

    void Deliver(const std::vector<Handle<MsgHandlerI>>& handlers, int msgId, const Json::Value& param,
                 const Json::Value& second) {
        for (const auto& handler : handlers) {
            try {
                if (highPerformance_)
                    handler->OnHPNotify(msgId, param, second);
                else
                    handler->OnOlvexNotify(msgId, param, second);
            } catch (...) {
                Port::MutexLock lock(mutex_);
                ++failures_;
            }
        }
    }

    const bool highPerformance_;
    mutable Port::Mutex mutex_;
    std::condition_variable wake_;     // a post arrived, or stopping
    std::condition_variable drained_;  // delivered_ grew, or the thread finished
    std::map<int, std::vector<Handle<MsgHandlerI>>> subscribers_ GUARDED_BY(mutex_);
    std::deque<Posted> queue_ GUARDED_BY(mutex_);
    std::uint64_t posted_ GUARDED_BY(mutex_) = 0;
    std::uint64_t delivered_ GUARDED_BY(mutex_) = 0;
    std::uint64_t failures_ GUARDED_BY(mutex_) = 0;
    bool started_ GUARDED_BY(mutex_) = false;
    bool stopping_ GUARDED_BY(mutex_) = false;
    bool finished_ GUARDED_BY(mutex_) = false;
    Json::Value second_ GUARDED_BY(mutex_);
    std::thread::id deliveryThread_ GUARDED_BY(mutex_);
};

}  // namespace internal

MsgCenterCore::MsgCenterCore(bool highPerformance)
    : state_(std::make_shared<internal::CentreState>(highPerformance)) {}

MsgCenterCore::~MsgCenterCore() {
    Stop();
}

bool MsgCenterCore::Start() {
    Port::MutexLock lock(threadMutex_);
    if (thread_.joinable())
        return false;
    // The thread waits for the go so that its id is known to the state before it delivers anything.
    auto go = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> started = go->get_future().share();
    auto state = state_;
    std::thread thread([state, started] {
        if (started.get())
            state->Run();
    });
    const bool ok = state_->MarkStarted(thread.get_id());
    go->set_value(ok);
    if (!ok) {
        thread.join();
        return false;
    }
    thread_ = std::move(thread);
    return true;
}

void MsgCenterCore::Stop() {
    auto released = state_->MarkStopping();
    std::thread thread;
    {
        Port::MutexLock lock(threadMutex_);
        thread.swap(thread_);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();  // inside a callback: the thread finishes by itself on the shared state
        else
            thread.join();
    } else {
        state_->WaitFinished();  // another Stop took the thread and may still be joining it
    }
}

bool MsgCenterCore::Flush() {
    return state_->Flush();
}

void MsgCenterCore::SetSecondParam(const Json::Value& second) {
    state_->SetSecond(second);
}

std::thread::id MsgCenterCore::DeliveryThreadId() const {
    return state_->DeliveryThread();
}

std::size_t MsgCenterCore::SubscriberCount(int msgId) const {
    return state_->SubscriberCount(msgId);
}

std::uint64_t MsgCenterCore::HandlerFailures() const {
    return state_->Failures();
}

void MsgCenterCore::DoSubscribe(Handle<MsgHandlerI> handler, int msgId) {
    state_->Subscribe(std::move(handler), msgId);
}

void MsgCenterCore::DoUnsubscribe(const Handle<MsgHandlerI>& handler, int msgId) {
    state_->Unsubscribe(handler, msgId);
}

void MsgCenterCore::DoSend(int msgId, const Json::Value& param) {
    state_->Send(msgId, param);
}

void MsgCenterCore::DoPost(int msgId, const Json::Value& param) {
    state_->Post(msgId, param);
}

void NormalMsgCenter::Subscribe(Handle<MsgHandlerI> handler, int msgId) {
    DoSubscribe(std::move(handler), msgId);
}

void NormalMsgCenter::Unsubscribe(Handle<MsgHandlerI> handler, int msgId) {
    DoUnsubscribe(handler, msgId);
}

void NormalMsgCenter::SendMsg(int msgId, const Json::Value& param, MsgHandlerI* /*sender*/) {
    DoSend(msgId, param);
}

void NormalMsgCenter::PostMsg(int msgId, const Json::Value& param, MsgHandlerI* /*sender*/) {
    DoPost(msgId, param);
}

void HPMsgCenter::Subscribe(Handle<MsgHandlerI> handler, int msgId) {
    DoSubscribe(std::move(handler), msgId);
}

void HPMsgCenter::Unsubscribe(Handle<MsgHandlerI> handler, int msgId) {
    DoUnsubscribe(handler, msgId);
}

void HPMsgCenter::SendMsg(int msgId, const Json::Value& param, MsgHandlerI* /*sender*/) {
    DoSend(msgId, param);
}

void HPMsgCenter::PostMsg(int msgId, const Json::Value& param, MsgHandlerI* /*sender*/) {
    DoPost(msgId, param);
}

}  // namespace Olvex::Host
