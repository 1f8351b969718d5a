// The worker-thread class: start, the thread's entry, thread handles and thread names.
#include "OlvexUtility/Thread.h"

#include <chrono>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/Handle"
#include "OlvexUtility/StringUtil.h"
#include "port/Event.h"
#include "port/LastError.h"

namespace Olvex::Utility {
namespace {

// The thread module's name and its throw lines are part of the printed errors that callers see.
constexpr const wchar_t* kThreadFile = L"OlvexThread";
constexpr int kLineStartedTwice = 164;
constexpr int kLineNotStarted = 215;
constexpr int kLineJoinWithoutHandle = 36;
constexpr int kLineDetachWithoutHandle = 56;

[[noreturn]] void ThrowSyscall(int line) {
    throw ThreadSyscallException(kThreadFile, line, Port::GetLastError());
}

}  // namespace

void ThreadHandle::Join() {
    if (!handle)
        throw BadThreadControlException(kThreadFile, kLineJoinWithoutHandle);
    if (Port::GetCurrentThreadId() != id) {
        if (Port::WaitForThread(handle, Port::kInfinite) != 0)
            ThrowSyscall(__LINE__);
    }
    Detach();
}

void ThreadHandle::Detach() {
    if (!handle)
        throw BadThreadControlException(kThreadFile, kLineDetachWithoutHandle);
    if (!Port::CloseThread(handle))
        ThrowSyscall(__LINE__);
}

Thread::Thread(const std::wstring& name) : name_(name) {}

Thread::~Thread() = default;

ThreadHandle Thread::Start() {
    Handle<Thread> self(this);
    Port::SectionGuard lock(lock_);
    if (started_)
        throw ThreadStartedException(kThreadFile, kLineStartedTwice);

    IncRef();  // the new thread's reference, handed over to ThreadEntry
    Port::ThreadId id = 0;
    Port::ThreadRef handle = Port::CreateSuspendedThread(&Thread::ThreadEntry, this, &id);
    if (!handle) {
        DecRef();
        ThrowSyscall(__LINE__);
    }
    handle_ = handle;
    id_ = id;
    // Should the thread not get going, it must not stay behind suspended holding its reference: closing a
    // suspended thread ends it without running the entry, so the reference is released here.
    if (!Port::SetThreadPriority(handle, Port::kThreadPriorityNormal)) {
        const int error = Port::GetLastError();
        Port::CloseThread(handle);
        DecRef();
        throw ThreadSyscallException(kThreadFile, __LINE__, error);
    }
    if (!Port::ResumeThread(handle)) {
        const int error = Port::GetLastError();
        Port::CloseThread(handle);
        DecRef();
        throw ThreadSyscallException(kThreadFile, __LINE__, error);
    }
    if (!name_.empty())
        SetThreadName(handle, name_);
    started_ = true;
    running_ = true;
    runFlag_.store(1);
    return ThreadHandle{handle_, id_};
}

ThreadHandle Thread::GetThreadHandle() {
    Port::SectionGuard lock(lock_);
    if (!started_)
        throw ThreadNotStartedException(kThreadFile, kLineNotStarted);
    return ThreadHandle{handle_, id_};
}

void Thread::ThreadEntry(void* raw) {
    auto* thread = static_cast<Thread*>(raw);
    Handle<Thread> self(thread);
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    const auto microseconds = static_cast<std::uint64_t>(milliseconds / 1000) * 1000000u +
                              static_cast<std::uint64_t>(milliseconds % 1000) * 1000u;
    // Waits on the lock until Start has finished, so the thread is always found started here.
    ThreadHandle handle = thread->GetThreadHandle();
    Port::SeedThreadRandom(internal::ThreadSeed(microseconds, handle.id));
    thread->DecRef();  // Start's reference; `self` keeps the object alive
    thread->Run();
    {
        Port::SectionGuard lock(thread->lock_);
        thread->running_ = false;
    }
    // `self` goes here: the object is destroyed now when nobody else holds it.
}

void SetThreadName(Port::ThreadRef thread, const std::wstring& name) {
    if (!thread)
        return;
    Port::SetThreadName(thread, WideToUtf8(name));
}

namespace internal {
unsigned ThreadSeed(std::uint64_t microseconds, std::uint32_t threadId) {
    return static_cast<unsigned>(microseconds & 0xFFFFFFFFu) ^ threadId;
}
}  // namespace internal

}  // namespace Olvex::Utility
