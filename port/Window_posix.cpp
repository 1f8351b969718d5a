// The window registry, the per-thread message queues, cross-thread sends, timers and the pump.
//
// Lock order: the registry's mutex, then a queue's mutex; two queue mutexes are never held together. A
// queue's mutex may be held while the message clock is read. No lock is held while a window procedure runs.
// The tree and each window's state (parent, children, style, rectangle, text) and every queue's focus are
// guarded by the registry's mutex.
#include "port/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "port/Mutex.h"

namespace Olvex::Port {
namespace {

// Declared early because a sent message holds a pointer to its sender's queue.
struct Queue;

// A message sent from another thread; it lives on the sender's stack until `done` is set.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Shared ownership keeps the mutex and the condition usable while the reply is being
    // delivered.
    std::shared_ptr<Queue> sender;
    // Guarded by sender->mutex, which the analysis cannot tell from the sending thread's own queue handle.
    LRESULT result = 0;
    // The sender waits for this flag and not for a particular result, since 0 is a valid answer.
    bool done = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    // In milliseconds, kept between 10 and 0x7FFFFFFF by SetTimer.
    std::uint64_t period;
    // A moment on the message clock, comparable with Now().
    std::uint64_t due;
    std::uint64_t order;  // creation order, which decides between timers due at the same moment
};

// One per thread that uses messages. The thread's holder, its windows and its outstanding sends
// share ownership, and comparing queue pointers is how the code decides which thread owns a
// window.
struct Queue {
    explicit Queue(ThreadId owner) : thread(owner) {}

    const ThreadId thread;
    Mutex mutex;
    // One condition serves posted and sent messages, replies, the quit request and clock changes.
    // A woken thread therefore has to check again what it was waiting for.
    std::condition_variable wake;
    bool dead GUARDED_BY(mutex) = false;  // its thread has ended
    std::deque<MSG> posted GUARDED_BY(mutex);
    // The entries point into the stacks of waiting threads. Whoever takes one out must pass it to
    // Complete, or its sender waits forever.
    std::deque<SentMessage*> incoming GUARDED_BY(mutex);
    // A flag and not an entry in `posted`, so that messages already posted are retrieved before
    // WM_QUIT.
    bool quit GUARDED_BY(mutex) = false;
    int quitCode GUARDED_BY(mutex) = 0;
    std::vector<Timer> timers GUARDED_BY(mutex);
    std::uint64_t lastTimerOrder GUARDED_BY(mutex) = 0;

    // Names a window of this queue or is null. UnlinkLocked clears it when that window goes.
    HWND focus = nullptr;  // guarded by the registry's mutex
};

// Held by shared pointers, so a procedure that destroys its own window still has a live record
// until its call returns. The handle stays the key in the registry.
struct WindowRecord {
    HWND hwnd = nullptr;
    // Set at creation and not changed afterwards, which is why it can be read without a lock.
    std::shared_ptr<Queue> queue;
    WindowProc proc;  // used on the owner thread only
    // Atomic because other threads read and write it after releasing the registry's mutex.
    std::atomic<void*> userData{nullptr};
    // Set when destruction begins and not reset, so a nested DestroyWindow on the same window
    // returns false.
    bool destroying = false;  // used on the owner thread only

    // Guarded by the registry's mutex.
    HWND parent = nullptr;
    // Handles, not pointers: each use resolves them through the registry and copes with one that
    // is not found.
    std::vector<HWND> children;  // z-order, top first
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    RECT rect{0, 0, 0, 0};
    int id = 0;
    std::uint64_t invalidations = 0;
};

struct System {
    std::mutex mutex;
    // Only counts up, so a handle is not given to a second window, and the first one is 1, which
    // keeps null free to mean no window.
    std::uintptr_t lastHandle = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowRecord>> windows;
    std::vector<HWND> topLevel;  // z-order of the windows without parent, top first
    // Plain pointers without ownership. CurrentQueue adds an entry and RetireQueue takes it out
    // before the thread's holder lets go of the queue.
    std::vector<Queue*> queues;  // every living queue, for clock changes

    // Separate from the registry's mutex because Now() is called with a queue's mutex held, where
    // taking the registry's would reverse the lock order.
    std::mutex clockMutex;
    std::shared_ptr<MessageClock> clock;
};

System& Sys() {
    static auto* system = new System;  // never destroyed: threads end after the static objects go
    return *system;
}

// The clock is copied out under its mutex and asked afterwards, so it stays alive during the call
// even if SetMessageClock replaces it. Without one, the steady clock is used, which does not jump
// when the system time is set.
std::uint64_t Now() {
    std::shared_ptr<MessageClock> clock;
    {
        std::lock_guard<std::mutex> lock(Sys().clockMutex);
        clock = Sys().clock;
    }
    if (clock)
        return clock->NowMs();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::uintptr_t KeyOf(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

// The caller holds the registry's mutex, and the pointer is good only as long as it does. Code
// that goes on after unlocking needs the shared pointer from Lookup.
WindowRecord* FindLocked(System& sys, HWND hwnd) {
    auto it = sys.windows.find(KeyOf(hwnd));
    return it == sys.windows.end() ? nullptr : it->second.get();
}

// Returns the list itself so that callers can edit it in place. The parent field decides which
// list it is, so it must still hold the old parent when the window is taken out.
std::vector<HWND>& SiblingsLocked(System& sys, const WindowRecord& record) {
    if (record.parent) {
        if (WindowRecord* parent = FindLocked(sys, record.parent))
            return parent->children;
    }
    return sys.topLevel;
}

// Takes the window out of its parent's children (or the top-level list) and makes its remaining children
// top-level windows.
void UnlinkLocked(System& sys, WindowRecord& record) {
    // Must come before the parent is cleared, otherwise the search would run in the top-level list
    // and leave the handle among the old parent's children.
    std::erase(SiblingsLocked(sys, record), record.hwnd);
    record.parent = nullptr;
    for (HWND child : record.children) {
        if (WindowRecord* orphan = FindLocked(sys, child)) {
            orphan->parent = nullptr;
            // Orphans join at the bottom of the z-order, in the order they had as children.
            sys.topLevel.push_back(child);
        }
    }
    record.children.clear();
    if (record.queue->focus == record.hwnd)
        record.queue->focus = nullptr;
}

void Complete(SentMessage* sent, LRESULT result) {
    // The copy outlives the lock declared after it. Without it, the sender could return as soon as
    // the mutex is released and take the last reference to that mutex along.
    std::shared_ptr<Queue> sender = sent->sender;
    MutexLock lock(sender->mutex);
    sent->result = result;
    sent->done = true;  // from here on `sent` may be gone
    sender->wake.notify_all();
}

// Callers must have released their locks, because each completion takes the mutex of another
// queue.
void CompleteAll(const std::vector<SentMessage*>& sent) {
    for (SentMessage* message : sent)
        Complete(message, 0);
}

// Needed ahead of its definition by the destructor below.
void RetireQueue(const std::shared_ptr<Queue>& queue);

// The thread's queue is made on first use and retired when the thread ends.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        // Empty for a thread that never needed a queue, which then has nothing to retire.
        if (queue)
            RetireQueue(queue);
    }
};

thread_local QueueHolder currentQueue;

// Creating the queue takes the registry's mutex, so this must not be called with that mutex held.
// Callers fetch the queue before they lock.
const std::shared_ptr<Queue>& CurrentQueue() {
    if (!currentQueue.queue) {
        auto queue = std::make_shared<Queue>(GetCurrentThreadId());
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        sys.queues.push_back(queue.get());
        currentQueue.queue = std::move(queue);
    }
    return currentQueue.queue;
}

// Does not create a queue. A thread without one owns no windows, so null simply compares unequal
// to every window's queue.
Queue* CurrentQueueIfAny() {
    return currentQueue.queue.get();
}

void RetireQueue(const std::shared_ptr<Queue>& queue) {
    // Keeps the records alive past the locks, since releasing the last reference destroys a
    // procedure and whatever it captured.
    std::vector<std::shared_ptr<WindowRecord>> gone;
    std::vector<SentMessage*> pending;
    {
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        // Collected first, because erasing from the map inside this loop would invalidate its
        // iterator.
        for (const auto& entry : sys.windows) {
            if (entry.second->queue == queue)
                gone.push_back(entry.second);
        }
        // If a parent and its child both go and the parent comes first, its unlinking moves the
        // child to the top-level list, and the child's own unlinking then takes it out of there.
        // Windows of other threads stay behind as top-level windows. No WM_DESTROY is sent on this
        // path.
        for (const std::shared_ptr<WindowRecord>& record : gone)
            UnlinkLocked(sys, *record);
        for (const std::shared_ptr<WindowRecord>& record : gone)
            sys.windows.erase(KeyOf(record->hwnd));
        sys.queues.erase(std::remove(sys.queues.begin(), sys.queues.end(), queue.get()), sys.queues.end());
        MutexLock queueLock(queue->mutex);
        // PostMessageW and SendMessageW test this under the same mutex and give up, so no sender
        // starts waiting for a thread that has ended.
        queue->dead = true;
        pending.assign(queue->incoming.begin(), queue->incoming.end());
        queue->incoming.clear();
        queue->posted.clear();
        queue->timers.clear();
    }
    // Senders still waiting get 0. This runs after both locks are released, as Complete locks each
    // sender's queue.
    CompleteAll(pending);
    // `gone` releases the procedures here, outside the locks.
}

// The returned reference keeps the record alive after unlocking, but not the window: another
// thread may destroy its own window at any moment after this.
std::shared_ptr<WindowRecord> Lookup(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    auto it = sys.windows.find(KeyOf(hwnd));
    return it == sys.windows.end() ? nullptr : it->second;
}

// The record of a window owned by the calling thread, or null.
std::shared_ptr<WindowRecord> LookupOwn(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = Lookup(hwnd);
    // Procedures and the destroying flag belong to the owner thread, so code about to touch them
    // goes through here and treats another thread's window like a missing one.
    if (!record || record->queue.get() != CurrentQueueIfAny())
        return nullptr;
    return record;
}

LRESULT Call(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wParam, LPARAM lParam) {
    // A copy, so that a procedure that replaces itself (subclassing) is not destroyed while it runs.
    WindowProc proc = record->proc;
    // Called with no lock held, so the procedure is free to create, destroy, send and post.
    if (proc)
        return proc(record->hwnd, message, wParam, lParam);
    return DefWindowProcW(record->hwnd, message, wParam, lParam);
}

// Runs on the window's thread. The sender is released even when the procedure throws.
void HandleSent(SentMessage* sent) {
    // The destructor delivers the reply on every way out. After an exception the result is still
    // 0, and the sender wakes instead of waiting for good.
    struct Release {
        SentMessage* sent;
        LRESULT result = 0;
        ~Release() { Complete(sent, result); }
    } release{sent};
    // The window may have gone between the send and this point. The sender then gets 0.
    if (std::shared_ptr<WindowRecord> record = LookupOwn(sent->hwnd)) {
        release.result = Call(record, sent->message, sent->wParam, sent->lParam);
    }
}

// Drops everything the queue holds for the window and releases its waiting senders with 0.
void RemoveWindow(const std::shared_ptr<WindowRecord>& record) {
    std::vector<SentMessage*> pending;
    {
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        auto it = sys.windows.find(KeyOf(record->hwnd));
        // Skips the unlinking when the registry no longer holds this very record, for instance
        // because it was removed earlier.
        if (it != sys.windows.end() && it->second == record) {
            UnlinkLocked(sys, *record);
            sys.windows.erase(it);
        }
        // The registry stays locked while the queue is cleaned. Posts and sends look the window up
        // under that same mutex, so none can add an entry after the cleaning.
        Queue& queue = *record->queue;
        MutexLock queueLock(queue.mutex);
        std::erase_if(queue.posted, [&](const MSG& msg) { return msg.hwnd == record->hwnd; });
        std::erase_if(queue.timers, [&](const Timer& timer) { return timer.hwnd == record->hwnd; });
        for (auto in = queue.incoming.begin(); in != queue.incoming.end();) {
            if ((*in)->hwnd == record->hwnd) {
                // Only collected here; the replies wait until both mutexes are free.
                pending.push_back(*in);
                in = queue.incoming.erase(in);
            } else {
                ++in;
            }
        }
    }
    CompleteAll(pending);
}

// A null window accepts messages for every target, and a range of 0 to 0 accepts every message.
// Otherwise both ends count: 5 to 9 lets 5 and 9 through.
struct Filter {
    HWND hwnd;
    UINT min;
    UINT max;

    bool Matches(HWND target, UINT message) const {
        if (hwnd && target != hwnd)
            return false;
        return (min == 0 && max == 0) || (message >= min && message <= max);
    }
};

// A thread may filter only on its own windows. Another thread's window or an unknown handle makes
// the retrieval fail instead of waiting for messages that cannot come.
bool FilterIsValid(HWND hwnd) {
    return hwnd == nullptr || LookupOwn(hwnd) != nullptr;
}

// The retrieval order of the header: sent messages (handled here), posted messages, the quit request,
// due timers. With `wait`, sleeps until one of them comes.
bool Retrieve(Queue& queue, MSG* out, const Filter& filter, bool remove, bool wait) {
    MutexLock lock(queue.mutex);
    // Each pass looks at all sources again, because a handled message or a wake-up may have
    // changed any of them.
    for (;;) {
        if (!queue.incoming.empty()) {
            SentMessage* sent = queue.incoming.front();
            // Taken out before unlocking, so a procedure that pumps messages itself does not
            // handle the same one twice. The filter is not consulted: sent messages are always
            // served, since another thread is blocked on them.
            queue.incoming.pop_front();
            lock.Unlock();
            HandleSent(sent);
            lock.Lock();
            continue;
        }
        // Read under the queue's lock, so that a clock change notified meanwhile cannot be missed.
        const std::uint64_t now = Now();
        // Takes the oldest match and leaves the messages it skips in their order.
        for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
            if (!filter.Matches(it->hwnd, it->message))
                continue;
            *out = *it;
            if (remove)
                queue.posted.erase(it);
            return true;
        }
        // Reached only when no posted message matches. The filter does not apply, so a loop that
        // filters on one window still learns that it should end.
        if (queue.quit) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, static_cast<DWORD>(now),
                       {0, 0}};
            if (remove)
                queue.quit = false;
            return true;
        }
        // Points into the timer list, which holds still because the queue stays locked until this
        // is used.
        Timer* due = nullptr;
        std::optional<std::uint64_t> next;
        for (Timer& timer : queue.timers) {
            if (!filter.Matches(timer.hwnd, WM_TIMER))
                continue;
            if (timer.due <= now) {
                // At time 100, with timers due at 90 (order 2), 90 (order 1) and 130, this picks
                // the one with order 1, and `next` becomes 130.
                if (!due || timer.due < due->due || (timer.due == due->due && timer.order < due->order)) {
                    due = &timer;
                }
            } else if (!next || timer.due < *next) {
                next = timer.due;
            }
        }
        if (due) {
            *out = MSG{due->hwnd, WM_TIMER, due->id, 0, static_cast<DWORD>(now), {0, 0}};
            // Counted from now and not from the missed moment. A timer of 50 ms due at 100 but
            // retrieved at 230 is next due at 280, so a slow thread gets one message and not a
            // backlog. When the message is only peeked at, the timer stays due.
            if (remove)
                due->due = now + due->period;
            return true;
        }
        if (!wait)
            return false;
        if (next) {
            // The difference is positive because only timers after `now` set `next`; with 130 and
            // 100 it is 30 ms. Ending the wait decides nothing by itself, as the loop reads the
            // clock again.
            lock.WaitFor(queue.wake, std::chrono::milliseconds(*next - now));
        } else {
            lock.Wait(queue.wake);
        }
    }
}

}  // namespace

MessageClock::~MessageClock() = default;

// The clock's mutex is released before the notification. Retrieve takes it while holding a queue's
// mutex, so locking queues with it held could deadlock. A null clock brings back the steady clock.
void SetMessageClock(std::shared_ptr<MessageClock> clock) {
    {
        std::lock_guard<std::mutex> lock(Sys().clockMutex);
        Sys().clock = std::move(clock);
    }
    NotifyMessageClockChanged();
}

void NotifyMessageClockChanged() {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    for (Queue* queue : sys.queues) {
        // A thread that has read the old time holds this mutex until it sleeps, so the
        // notification cannot fall between the two. The lock ends with each pass, which keeps two
        // queue mutexes from being held together.
        MutexLock queueLock(queue->mutex);
        queue->wake.notify_all();
    }
}

HWND CreateHeadlessWindow(WindowProc proc, void* userData) {
    return CreateHeadlessWindow(std::move(proc), userData, WindowSpec{});
}

// Can be called from any thread, and the new window belongs to the caller. The procedure receives
// no message during creation. An unknown parent gives null.
HWND CreateHeadlessWindow(WindowProc proc, void* userData, const WindowSpec& spec) {
    auto record = std::make_shared<WindowRecord>();
    // Fetched before the registry is locked below, because it may lock the same mutex, which is
    // not recursive.
    record->queue = CurrentQueue();
    record->proc = std::move(proc);
    record->userData.store(userData);
    record->className = spec.className;
    record->text = spec.text;
    record->style = spec.style;
    record->rect = spec.rect;
    // An inverted rectangle becomes an empty one: a left of 100 and a right of 90 give a right of
    // 100 and so a width of 0.
    record->rect.right = std::max(record->rect.right, record->rect.left);
    record->rect.bottom = std::max(record->rect.bottom, record->rect.top);
    record->id = spec.id;
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* parent = nullptr;
    if (spec.parent) {
        parent = FindLocked(sys, spec.parent);
        // Checked before a handle is drawn or a list touched, so a refused creation leaves no
        // trace in the tree.
        if (!parent)
            return nullptr;
    }
    const std::uintptr_t key = ++sys.lastHandle;
    record->hwnd = reinterpret_cast<HWND>(key);
    record->parent = spec.parent;
    (parent ? parent->children : sys.topLevel).push_back(record->hwnd);
    sys.windows.emplace(key, record);
    return record->hwnd;
}

// For another thread's window the answer may be out of date as soon as it is returned.
bool IsWindow(HWND hwnd) {
    return hwnd && Lookup(hwnd) != nullptr;
}

namespace {

// A window of the tree being destroyed, with the children it had once its WM_DESTROY had run.
struct DestroyNode {
    // Keeps the record usable through the second phase, even after the window has left the
    // registry.
    std::shared_ptr<WindowRecord> record;
    std::vector<DestroyNode> children;
};

// The first phase: WM_DESTROY to the window, then to its children, top to bottom, each before its own.
DestroyNode SendDestroy(std::shared_ptr<WindowRecord> record) {
    // Set before the procedure runs, so a DestroyWindow on this window from inside its WM_DESTROY
    // is refused instead of recursing.
    record->destroying = true;
    {
        std::lock_guard<std::mutex> lock(Sys().mutex);
        // Clearing this one flag hides the whole subtree, because visibility is decided over all
        // ancestors.
        record->style &= ~WS_VISIBLE;
    }
    Call(record, WM_DESTROY, 0, 0);
    // Read after the call: its procedure may have destroyed or added children meanwhile.
    std::vector<std::shared_ptr<WindowRecord>> children;
    {
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        // Handles become shared pointers here, so the walk below can go on while procedures change
        // the list of children.
        for (HWND child : record->children) {
            auto it = sys.windows.find(KeyOf(child));
            if (it != sys.windows.end())
                children.push_back(it->second);
        }
        // Another thread's children survive as top-level windows.
        for (const std::shared_ptr<WindowRecord>& child : children) {
            if (child->queue != record->queue) {
                // Done in a second loop because it erases from the list that the first one
                // iterates over.
                std::erase(record->children, child->hwnd);
                child->parent = nullptr;
                sys.topLevel.insert(sys.topLevel.begin(), child->hwnd);
            }
        }
    }
    DestroyNode node{record, {}};
    for (std::shared_ptr<WindowRecord>& child : children) {
        // An earlier sibling's WM_DESTROY may have destroyed this child already, which the last
        // two tests catch. The queue is compared first, since the destroying flag may be read only
        // on the owner's thread.
        if (child->queue == record->queue && !child->destroying && IsWindow(child->hwnd))
            node.children.push_back(SendDestroy(std::move(child)));
    }
    return node;
}

// The second phase: children first, then WM_NCDESTROY and the removal of the window itself.
void SendNcDestroy(DestroyNode& node) {
    for (DestroyNode& child : node.children)
        SendNcDestroy(child);
    // Children made while the tree was being destroyed go the whole way now.
    std::vector<HWND> late;
    {
        std::lock_guard<std::mutex> lock(Sys().mutex);
        // A copy, because every DestroyWindow below removes its window from the original list.
        // Children that were given to this window by another thread are refused there and become
        // top-level windows in RemoveWindow.
        late = node.record->children;
    }
    for (HWND child : late)
        DestroyWindow(child);
    // The window is still registered during this last message, so its procedure can use the
    // handle. The removal must follow, or the procedure would be told about a window that no
    // longer exists.
    Call(node.record, WM_NCDESTROY, 0, 0);
    RemoveWindow(node.record);
}

}  // namespace

// Works only on the owner thread and fails for a window already being destroyed. The first phase
// must finish for the whole tree before the second begins, so that every window still exists while
// WM_DESTROY goes round.
bool DestroyWindow(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = LookupOwn(hwnd);
    if (!record || record->destroying)
        return false;
    DestroyNode tree = SendDestroy(std::move(record));
    SendNcDestroy(tree);
    return true;
}

// Any thread may ask. An unknown handle gives 0.
ThreadId GetWindowThreadId(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = Lookup(hwnd);
    return record ? record->queue->thread : 0;
}

void* GetWindowUserData(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = Lookup(hwnd);
    return record ? record->userData.load() : nullptr;
}

// Allowed from any thread. The value is only stored, and its lifetime stays the caller's business.
bool SetWindowUserData(HWND hwnd, void* userData) {
    std::shared_ptr<WindowRecord> record = Lookup(hwnd);
    if (!record)
        return false;
    record->userData.store(userData);
    return true;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    // Runs before any lock is taken, since destroying the window calls procedures and locks the
    // registry.
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    if (message == WM_SETTEXT) {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        WindowRecord* record = FindLocked(sys, hwnd);
        if (!record)
            return 0;
        // Null is stored as empty text, as a std::wstring cannot be built from a null pointer. The
        // 1 returned next is what makes SetWindowTextW report success.
        record->text = text ? text : L"";
        return 1;
    }
    return 0;
}

// Swapping hands the old procedure to the caller, who can chain to it with CallWindowProcW. No
// lock is needed because only the owner thread gets this far. A null procedure leaves the window
// with the default handling.
WindowProc SetWindowProc(HWND hwnd, WindowProc proc) {
    std::shared_ptr<WindowRecord> record = LookupOwn(hwnd);
    if (!record)
        return {};
    std::swap(record->proc, proc);
    return proc;
}

// An empty old procedure, as returned for a window created without one, leads to the default
// handling, so subclassing code need not test for it.
LRESULT CallWindowProcW(const WindowProc& proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (proc)
        return proc(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Null means either a refusal or that the window was top-level before, so a caller who must know
// checks GetParent. No message is sent.
HWND SetParent(HWND hwnd, HWND parent) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return nullptr;
    WindowRecord* newParent = nullptr;
    if (parent) {
        newParent = FindLocked(sys, parent);
        // No cycles: the new parent must not be the window or lie below it.
        for (WindowRecord* up = newParent; up; up = up->parent ? FindLocked(sys, up->parent) : nullptr) {
            if (up == record)
                return nullptr;
        }
        if (!newParent)
            return nullptr;
    }
    HWND old = record->parent;
    // Uses the old parent, so it must precede the assignment. When old and new parent are the
    // same, the window simply moves to the top.
    std::erase(SiblingsLocked(sys, *record), hwnd);
    record->parent = parent;
    std::vector<HWND>& siblings = newParent ? newParent->children : sys.topLevel;
    siblings.insert(siblings.begin(), hwnd);
    return old;
}

HWND GetParent(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record ? record->parent : nullptr;
}

// GW_CHILD looks into the window's own children, the other relations into the list it stands in.
// For a window without a parent that is the top-level list, which spans all threads.
HWND GetWindow(HWND hwnd, UINT relation) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return nullptr;
    if (relation == GW_CHILD)
        return record->children.empty() ? nullptr : record->children.front();
    const std::vector<HWND>& siblings = SiblingsLocked(sys, *record);
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end())
        return nullptr;
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return at + 1 == siblings.end() ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return at == siblings.begin() ? nullptr : *(at - 1);
        default:
            return nullptr;
    }
}

// Reorders only among siblings; neither the focus nor the parents' order changes.
bool BringWindowToTop(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return false;
    std::vector<HWND>& siblings = SiblingsLocked(sys, *record);
    std::erase(siblings, hwnd);
    siblings.insert(siblings.begin(), hwnd);
    return true;
}

bool IsChild(HWND parent, HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    // Stops at a top-level window, so a window is not its own child and a null parent yields
    // false.
    while (record && record->parent) {
        if (record->parent == parent)
            return parent != nullptr;
        record = FindLocked(sys, record->parent);
    }
    return false;
}

bool ShowWindow(HWND hwnd, int command) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return false;
    // Only the window's own flag is reported, so it can be true while a hidden parent keeps the
    // window from showing.
    const bool was = (record->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE)
        record->style &= ~WS_VISIBLE;
    else
        record->style |= WS_VISIBLE;
    return was;
}

bool IsWindowVisible(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return false;
    // One hidden window on the way to the top is enough to make the answer false.
    for (; record; record = record->parent ? FindLocked(sys, record->parent) : nullptr) {
        if (!(record->style & WS_VISIBLE))
            return false;
    }
    return true;
}

bool EnableWindow(HWND hwnd, bool enable) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return false;
    // True means it was disabled before, so false covers both an enabled window and an unknown
    // handle.
    const bool wasDisabled = (record->style & WS_DISABLED) != 0;
    if (enable)
        record->style &= ~WS_DISABLED;
    else
        record->style |= WS_DISABLED;
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record && !(record->style & WS_DISABLED);
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    // A negative size becomes 0 before the comparison, so moving an already empty window to a
    // width of -5 does not count as a resize.
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool resized = false;
    {
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        WindowRecord* record = FindLocked(sys, hwnd);
        if (!record)
            return false;
        RECT& r = record->rect;
        // Compared before the rectangle is overwritten, otherwise every move would look like no
        // change.
        resized = r.right - r.left != width || r.bottom - r.top != height;
        // The sum is formed in 64 bits because a large position plus a large size could overflow
        // an int, which is undefined.
        r = RECT{x, y, static_cast<LONG>(static_cast<std::int64_t>(x) + width),
                 static_cast<LONG>(static_cast<std::int64_t>(y) + height)};
        if (repaint)
            ++record->invalidations;
    }
    // Sent after the registry is unlocked, because SendMessageW locks it again. Each half of the
    // parameter has 16 bits, so sizes are capped: a width of 70000 arrives as 65535 and not as the
    // 4464 that plain truncation would give.
    if (resized)
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(std::min(width, 0xFFFF)),
                                static_cast<WORD>(std::min(height, 0xFFFF))));
    return true;
}

// The origin is always 0, 0 and the size is that of the whole window, as no frame is deducted.
bool GetClientRect(HWND hwnd, RECT* rect) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record || !rect)
        return false;
    *rect = RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record || !rect)
        return false;
    RECT r = record->rect;
    // Rectangles are stored relative to the parent, so each ancestor's origin is added. A left of
    // 5 inside 10 inside 100 ends up at 115. Both edges shift alike, which keeps the size.
    for (WindowRecord* up = record->parent ? FindLocked(sys, record->parent) : nullptr; up;
         up = up->parent ? FindLocked(sys, up->parent) : nullptr) {
        r.left += up->rect.left;
        r.right += up->rect.left;
        r.top += up->rect.top;
        r.bottom += up->rect.top;
    }
    *rect = r;
    return true;
}

bool SetWindowTextW(HWND hwnd, const std::wstring& text) {
    if (!IsWindow(hwnd))
        return false;
    // The pointer stays valid because SendMessageW does not return before the procedure has
    // answered, even across threads. An answer of 0 counts as failure.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

// Reads the stored text without sending a message, so a procedure cannot supply its own.
std::wstring GetWindowTextW(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record ? record->text : std::wstring();
}

std::wstring GetWindowClassW(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record ? record->className : std::wstring();
}

DWORD GetWindowStyle(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record ? record->style : 0;
}

// An unknown handle gives 0, which looks the same as a window whose id is 0.
int GetDlgCtrlID(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record ? record->id : 0;
}

HWND GetDlgItem(HWND parent, int id) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, parent);
    if (!record)
        return nullptr;
    // Searches direct children only, from the top down, so when two share an id the upper one is
    // found.
    for (HWND child : record->children) {
        WindowRecord* item = FindLocked(sys, child);
        if (item && item->id == id)
            return child;
    }
    return nullptr;
}

bool InvalidateRect(HWND hwnd, const RECT* /*rect*/, bool /*erase*/) {
    // No particular window is meant: the call succeeds without counting for anyone.
    if (!hwnd)
        return true;
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    if (!record)
        return false;
    // Nothing is drawn or merged here. Each call adds one, whatever the rectangle.
    ++record->invalidations;
    return true;
}

std::uint64_t GetInvalidationCount(HWND hwnd) {
    System& sys = Sys();
    std::lock_guard<std::mutex> lock(sys.mutex);
    WindowRecord* record = FindLocked(sys, hwnd);
    return record ? record->invalidations : 0;
}

HWND SetFocus(HWND hwnd) {
    // Fetched before the registry is locked, since creating the queue takes the same mutex.
    Queue& self = *CurrentQueue();
    std::shared_ptr<WindowRecord> gaining;
    std::shared_ptr<WindowRecord> losing;
    HWND old = nullptr;
    {
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        if (hwnd) {
            auto it = sys.windows.find(KeyOf(hwnd));
            // Only a window of the calling thread can take the focus; otherwise the present focus
            // stays.
            if (it == sys.windows.end() || it->second->queue.get() != &self)
                return nullptr;
            gaining = it->second;
        }
        old = self.focus;
        // Setting the focus where it already is sends no messages.
        if (old == hwnd)
            return old;
        // Changed before the procedures run, so GetFocus inside WM_KILLFOCUS already names the new
        // window.
        self.focus = hwnd;
        if (old) {
            auto it = sys.windows.find(KeyOf(old));
            if (it != sys.windows.end())
                losing = it->second;
        }
    }
    // Both calls happen without the lock, on shared pointers taken under it. The losing window is
    // told who gains the focus, and the gaining one who lost it.
    if (losing)
        Call(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (gaining)
        Call(gaining, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    Queue* self = CurrentQueueIfAny();
    // A thread without a queue cannot have set a focus, so none is created just to ask.
    if (!self)
        return nullptr;
    std::lock_guard<std::mutex> lock(Sys().mutex);
    return self->focus;
}

bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::uint64_t now = Now();
    System& sys = Sys();
    // The registry stays locked until the message is queued, so a DestroyWindow cannot slip in between
    // and leave a message behind for a window that is gone.
    std::lock_guard<std::mutex> lock(sys.mutex);
    auto it = sys.windows.find(KeyOf(hwnd));
    if (it == sys.windows.end())
        return false;
    Queue& queue = *it->second->queue;
    MutexLock queueLock(queue.mutex);
    // Reports failure instead of storing a message that no thread would retrieve.
    if (queue.dead)
        return false;
    queue.posted.push_back(MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(now), {0, 0}});
    queue.wake.notify_all();
    return true;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::shared_ptr<Queue>& self = CurrentQueue();
    // Lives in this frame while the target's queue points to it, so after it is queued the
    // function must not return before `done` is set.
    SentMessage sent{hwnd, message, wParam, lParam, self};
    std::shared_ptr<WindowRecord> local;
    {
        System& sys = Sys();
        std::lock_guard<std::mutex> lock(sys.mutex);
        auto it = sys.windows.find(KeyOf(hwnd));
        if (it == sys.windows.end())
            return 0;
        // A send within the same thread calls the procedure directly and overtakes everything
        // posted.
        if (it->second->queue == self) {
            local = it->second;
        } else {
            Queue& target = *it->second->queue;
            MutexLock targetLock(target.mutex);
            if (target.dead)
                return 0;
            target.incoming.push_back(&sent);
            target.wake.notify_all();
        }
    }
    // Called here and not above, because the registry's lock has to be gone before a procedure
    // runs.
    if (local)
        return Call(local, message, wParam, lParam);

    MutexLock lock(self->mutex);
    while (!sent.done) {
        // Serving incoming sends while waiting keeps two threads that send to each other from
        // blocking forever. Posted messages and timers stay untouched until the thread pumps
        // again.
        if (!self->incoming.empty()) {
            SentMessage* in = self->incoming.front();
            self->incoming.pop_front();
            lock.Unlock();
            HandleSent(in);
            lock.Lock();
            continue;
        }
        // A reply and a new incoming send use the same condition, so after waking the loop looks
        // at both.
        lock.Wait(self->wake);
    }
    return sent.result;
}

void PostQuitMessage(int exitCode) {
    Queue& queue = *CurrentQueue();
    MutexLock lock(queue.mutex);
    // Asking again before WM_QUIT is retrieved replaces the exit code; there is still only one
    // quit message.
    queue.quit = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

bool PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg || !FilterIsValid(hwnd))
        return false;
    // Sent messages are handled on the way even when nothing is retrieved, so procedures may run
    // during a mere peek.
    return Retrieve(*CurrentQueue(), msg, Filter{hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0,
                    false);
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || !FilterIsValid(hwnd))
        return -1;
    // The result can be ignored: when told to wait, Retrieve returns only once it has filled in a
    // message.
    Retrieve(*CurrentQueue(), msg, Filter{hwnd, filterMin, filterMax}, true, true);
    // Decided by the message itself, so a WM_QUIT that was posted like any other also ends the
    // loop. Since -1 marks bad arguments, a caller must not treat every nonzero value as a
    // message.
    return msg->message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const MSG* /*msg*/) {
    return false;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    // The window may have been destroyed after its message was retrieved; the message is then
    // dropped with 0.
    std::shared_ptr<WindowRecord> record = LookupOwn(msg->hwnd);
    if (!record)
        return 0;
    return Call(record, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    // A timer needs an id and a window of the calling thread, so 0 can serve as the failure value.
    if (id == 0 || !LookupOwn(hwnd))
        return 0;
    // An interval of 0 or 1 becomes 10 ms, which also keeps Retrieve from finding the same timer
    // due on every pass.
    const std::uint64_t period = std::clamp<std::uint64_t>(elapseMs, 10, 0x7FFFFFFF);
    Queue& queue = *CurrentQueue();
    MutexLock lock(queue.mutex);
    const std::uint64_t now = Now();
    for (Timer& timer : queue.timers) {
        // Setting an existing timer again restarts it with the new period, without adding a second
        // one. It keeps its place among timers due at the same moment.
        if (timer.hwnd == hwnd && timer.id == id) {
            timer.period = period;
            timer.due = now + period;
            return id;
        }
    }
    queue.timers.push_back(Timer{hwnd, id, period, now + period, ++queue.lastTimerOrder});
    return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    if (!LookupOwn(hwnd))
        return false;
    Queue& queue = *CurrentQueue();
    MutexLock lock(queue.mutex);
    // WM_TIMER is made from this list at retrieval and not queued, so a timer that is due but not
    // yet retrieved disappears as well. False means no such timer was found.
    return std::erase_if(queue.timers,
                         [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; }) > 0;
}

}  // namespace Olvex::Port
