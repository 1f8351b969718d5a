// Olvex::Utility::Thread, the worker-thread class: a counted object whose Run executes on a thread of its
// own, and ThreadHandle, the record through which the owner joins or detaches that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "OlvexUtility/Api.h"
#include "OlvexUtility/Shared"
#include "port/CriticalSection.h"
#include "port/Thread.h"

namespace Olvex::Utility {

// ThreadHandle: {thread handle, thread id}. Copies share the handle, and Join or Detach closes it, so of a
// record and its copies one may be joined or detached, once; a later Join or Detach of the same handle
// throws ThreadSyscallException (the handle is no longer valid). Both throw BadThreadControlException for
// a record without a handle.
struct OLVEX_API ThreadHandle {
    Port::ThreadRef handle = nullptr;
    std::uint32_t id = 0;

    // Waits for the thread to end, then detaches. Called on the thread itself, it only detaches.
    void Join();
    void Detach();
};

// Thread: derive, implement Run, hold the object in a Handle and Start it. The thread holds its own
// reference from its first instruction to its last, so the owner may drop its handle at any time; the
// object goes when the last holder does, at the earliest when Run has returned. The destructor neither
// waits for the thread nor closes its handle.
//
// The owner's usual end: SetRunFlag(0) (and signal whatever Run waits on), GetThreadHandle().Join(), then
// release its handle.
//
// Thread-safe: Start, GetThreadHandle and the run flag may be used from any thread.
class OLVEX_API Thread : public virtual Shared {
public:
    // An empty name leaves the thread unnamed.
    explicit Thread(const std::wstring& name);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() override;

    // Creates the thread suspended, gives it normal priority, resumes it and names it. Throws
    // ThreadStartedException when started before, ThreadSyscallException when the system refuses.
    ThreadHandle Start();

    // {handle, id} of the started thread; throws ThreadNotStartedException before Start.
    ThreadHandle GetThreadHandle();

    // 1 from Start on; the owner sets 0 to ask Run to finish, and Run tests it in its loops.
    int RunFlag() const { return runFlag_.load(); }
    void SetRunFlag(int value) { runFlag_.store(value); }

protected:
    // Runs on the new thread; handles its own failures (an exception that escapes ends the process).
    virtual void Run() = 0;

private:
    static void ThreadEntry(void* self);

    const std::wstring name_;
    Port::CriticalSection lock_;
    bool started_ GUARDED_BY(lock_) = false;  // never reset
    bool running_ GUARDED_BY(lock_) = false;  // from Start until Run has returned
    Port::ThreadRef handle_ GUARDED_BY(lock_) = nullptr;
    std::uint32_t id_ GUARDED_BY(lock_) = 0;
    std::atomic<int> runFlag_{0};
};

// Names a running thread for debuggers and tools (cut to 15 bytes of UTF-8). A null handle does nothing.
OLVEX_API void SetThreadName(Port::ThreadRef thread, const std::wstring& name);

namespace internal {
// The seed of a new thread's random generator: the low 32 bits of the microseconds since 1970 (at
// millisecond resolution) XOR the thread id.
OLVEX_API unsigned ThreadSeed(std::uint64_t microseconds, std::uint32_t threadId);
}  // namespace internal

}  // namespace Olvex::Utility
