// Threads on pthreads: a suspended thread is a pthread that waits for its resume before it calls the
// routine; handles are keys of a process-wide table.
#include "port/Thread.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "port/Event.h"
#include "port/LastError.h"
#include "port/Mutex.h"

namespace Olvex::Port {

struct ThreadObject {
    enum class Phase { kSuspended, kRunning, kAbandoned };

    ThreadRoutine routine = nullptr;
    void* argument = nullptr;

    Mutex mutex;
    std::condition_variable changed;
    Phase phase GUARDED_BY(mutex) = Phase::kSuspended;
    ThreadId id GUARDED_BY(mutex) = 0;
    pthread_t thread GUARDED_BY(mutex){};
    // The routine has returned (or was abandoned); the thread is leaving.
    bool ended GUARDED_BY(mutex) = false;
    // The pthread was joined or detached, which may happen once only.
    bool reaped GUARDED_BY(mutex) = false;
};

namespace {

struct Table {
    std::mutex mutex;
    std::uintptr_t lastKey = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<ThreadObject>> threads;
};

Table& Threads() {
    static auto* table = new Table;  // never destroyed: threads may outlive the static objects
    return *table;
}

std::uintptr_t KeyOf(ThreadRef thread) {
    return reinterpret_cast<std::uintptr_t>(thread);
}

std::shared_ptr<ThreadObject> Find(ThreadRef thread) {
    Table& table = Threads();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.threads.find(KeyOf(thread));
    if (it == table.threads.end()) {
        SetLastError(EBADF);
        return nullptr;
    }
    return it->second;
}

void* Trampoline(void* raw) {
    std::unique_ptr<std::shared_ptr<ThreadObject>> owned(static_cast<std::shared_ptr<ThreadObject>*>(raw));
    ThreadObject& self = **owned;
    bool run;
    {
        MutexLock lock(self.mutex);
        self.id = static_cast<ThreadId>(gettid());
        self.changed.notify_all();
        while (self.phase == ThreadObject::Phase::kSuspended)
            lock.Wait(self.changed);
        run = self.phase == ThreadObject::Phase::kRunning;
    }
    if (run)
        self.routine(self.argument);
    {
        MutexLock lock(self.mutex);
        self.ended = true;
        self.changed.notify_all();
    }
    return nullptr;
}

}  // namespace

ThreadId GetCurrentThreadId() {
    return static_cast<ThreadId>(gettid());
}

ThreadRef CreateSuspendedThread(ThreadRoutine routine, void* argument, ThreadId* id) {
    if (!routine) {
        SetLastError(EINVAL);
        return nullptr;
    }
    auto state = std::make_shared<ThreadObject>();
    state->routine = routine;
    state->argument = argument;
    auto* forThread = new std::shared_ptr<ThreadObject>(state);
    pthread_t thread;
    if (int error = pthread_create(&thread, nullptr, Trampoline, forThread)) {
        delete forThread;
        SetLastError(error);
        return nullptr;
    }
    {
        MutexLock lock(state->mutex);
        state->thread = thread;
        // The id is the kernel's, known only once the thread runs; it waits for its resume right after.
        while (state->id == 0)
            lock.Wait(state->changed);
        if (id)
            *id = state->id;
    }
    Table& table = Threads();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::uintptr_t key = ++table.lastKey;
    table.threads.emplace(key, std::move(state));
    return reinterpret_cast<ThreadRef>(key);
}

bool ResumeThread(ThreadRef thread) {
    std::shared_ptr<ThreadObject> state = Find(thread);
    if (!state)
        return false;
    MutexLock lock(state->mutex);
    if (state->phase == ThreadObject::Phase::kSuspended) {
        state->phase = ThreadObject::Phase::kRunning;
        state->changed.notify_all();
    }
    return true;
}

bool SetThreadPriority(ThreadRef thread, int /*priority*/) {
    return Find(thread) != nullptr;
}

void SetThreadName(ThreadRef thread, const std::string& utf8Name) {
    std::shared_ptr<ThreadObject> state = Find(thread);
    if (!state)
        return;
    std::string name = CutUtf8(utf8Name, 15);
    MutexLock lock(state->mutex);
    // Until it marks itself ended (which it cannot do while the lock is held) the thread exists, so its
    // pthread_t is valid even when it was detached.
    if (!state->ended)
        pthread_setname_np(state->thread, name.c_str());
}

int WaitForThread(ThreadRef thread, unsigned timeoutMs) {
    std::shared_ptr<ThreadObject> state = Find(thread);
    if (!state)
        return kWaitFailed;
    MutexLock lock(state->mutex);
    if (state->id == GetCurrentThreadId()) {
        SetLastError(EDEADLK);
        return kWaitFailed;
    }
    if (timeoutMs == kInfinite) {
        while (!state->ended)
            lock.Wait(state->changed);
    } else {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!state->ended) {
            if (lock.WaitUntil(state->changed, due) == std::cv_status::timeout)
                break;
        }
        if (!state->ended)
            return kWaitTimeout;
    }
    // The thread has left its routine and needs no lock any more, so joining under the lock is brief; the
    // lock keeps a CloseThread on another thread from detaching it meanwhile.
    if (!state->reaped) {
        pthread_join(state->thread, nullptr);
        state->reaped = true;
    }
    return 0;
}

bool CloseThread(ThreadRef thread) {
    std::shared_ptr<ThreadObject> state;
    {
        Table& table = Threads();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.threads.find(KeyOf(thread));
        if (it == table.threads.end()) {
            SetLastError(EBADF);
            return false;
        }
        state = std::move(it->second);
        table.threads.erase(it);
    }
    MutexLock lock(state->mutex);
    if (state->phase == ThreadObject::Phase::kSuspended) {
        state->phase = ThreadObject::Phase::kAbandoned;
        state->changed.notify_all();
    }
    if (!state->reaped) {
        pthread_detach(state->thread);
        state->reaped = true;
    }
    return true;
}

ThreadId GetThreadIdOf(ThreadRef thread) {
    std::shared_ptr<ThreadObject> state = Find(thread);
    if (!state)
        return 0;
    MutexLock lock(state->mutex);
    return state->id;
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // A continuation byte (10xxxxxx) at the cut means the character before it would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

namespace {
thread_local unsigned randomState = 1;
}  // namespace

void SeedThreadRandom(unsigned seed) {
    randomState = seed;
}

int ThreadRandom() {
    return rand_r(&randomState);
}

}  // namespace Olvex::Port
