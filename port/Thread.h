// Threads as the Windows calls give them to the thread class: created suspended, resumed, given a priority
// and a name, waited for with a time-out, closed; thread ids; and a per-thread C-style random generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// A thread id: unique among the living threads of the system (the kernel's thread id), 0 for none.
using ThreadId = std::uint32_t;

// The calling thread's id.
OLVEX_API ThreadId GetCurrentThreadId();

// A thread handle: an opaque value out of a process-wide table, never dereferenced by callers and never
// reused within a run, so that a handle used after CloseThread is refused (EBADF) rather than touching a
// thread that is gone. Null is no handle.
struct ThreadObject;
using ThreadRef = ThreadObject*;

using ThreadRoutine = void (*)(void* argument);

// Makes a thread that runs routine(argument) once ResumeThread is called; until then it runs nothing of
// the caller's. Returns null, with GetLastError() set, when the system gives no thread. *id (when not null)
// receives the new thread's id.
OLVEX_API ThreadRef CreateSuspendedThread(ThreadRoutine routine, void* argument, ThreadId* id);

// Lets a suspended thread run; resuming a running thread does nothing. False (EBADF) for a bad handle.
OLVEX_API bool ResumeThread(ThreadRef thread);

constexpr int kThreadPriorityNormal = 0;

// Every thread here runs at the normal priority: this only checks the handle (EBADF when bad).
OLVEX_API bool SetThreadPriority(ThreadRef thread, int priority);

// Names the thread for debuggers and tools (pthread_setname_np), cut to the 15 bytes that Linux keeps at
// a UTF-8 character boundary. A bad handle, or a thread that has already ended, is left alone.
OLVEX_API void SetThreadName(ThreadRef thread, const std::string& utf8Name);

// Waits until the thread's routine has returned and the thread is gone: 0, or kWaitTimeout (Event.h) when
// the time ran out first, or kWaitFailed with GetLastError() EBADF (bad handle) or EDEADLK (a thread
// waiting for itself). A thread that was never resumed never ends.
OLVEX_API int WaitForThread(ThreadRef thread, unsigned timeoutMs);

// Gives the handle up; the thread runs on to its end by itself. A thread closed before it was resumed
// ends without running its routine. False (EBADF) when the handle is bad or was already closed.
OLVEX_API bool CloseThread(ThreadRef thread);

// The id of the handle's thread, 0 for a bad handle.
OLVEX_API ThreadId GetThreadIdOf(ThreadRef thread);

// The longest prefix of a UTF-8 text that has at most maxBytes bytes and does not split a character.
OLVEX_API std::string CutUtf8(const std::string& text, std::size_t maxBytes);

// The C random generator, one per thread as the Windows runtime has it (glibc's rand is one per process):
// ThreadRandom gives 0..RAND_MAX from the calling thread's state; a thread starts as if seeded with 1.
OLVEX_API void SeedThreadRandom(unsigned seed);
OLVEX_API int ThreadRandom();

}  // namespace Olvex::Port
