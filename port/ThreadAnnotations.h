// Lock annotations that clang's thread-safety analysis (-Wthread-safety, the tsa preset) checks at compile
// time: which lock guards a member, which lock a function needs, takes or gives back. Other compilers see
// nothing. The analysis treats every lock as non-reentrant; where a lock is entered again on purpose the
// code says so in prose.
#pragma once

#if defined(__clang__)
#define OLVEX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define OLVEX_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are locks. The text names the kind in the analysis' messages.
#define CAPABILITY(x) OLVEX_THREAD_ANNOTATION(capability(x))
// On a class: its objects hold a lock for their lifetime.
#define SCOPED_CAPABILITY OLVEX_THREAD_ANNOTATION(scoped_lockable)
// On a member: read and written only with the lock held.
#define GUARDED_BY(x) OLVEX_THREAD_ANNOTATION(guarded_by(x))
// On a pointer member: what it points to is read and written only with the lock held.
#define PT_GUARDED_BY(x) OLVEX_THREAD_ANNOTATION(pt_guarded_by(x))
// On a function: the caller holds these locks.
#define REQUIRES(...) OLVEX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// On a function: the caller holds these locks at least shared (for reading).
#define REQUIRES_SHARED(...) OLVEX_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// On a function: the caller does not hold these locks (the function takes them itself).
#define EXCLUDES(...) OLVEX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// On a function: it takes these locks (no argument: the object itself) and returns holding them.
#define ACQUIRE(...) OLVEX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// On a function: it takes these locks shared (for reading) and returns holding them.
#define ACQUIRE_SHARED(...) OLVEX_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
// On a function: it gives back these shared locks (no argument: the object itself).
#define RELEASE_SHARED(...) OLVEX_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
// On a function: it gives back these locks (no argument: the object itself).
#define RELEASE(...) OLVEX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// On a function: it takes the locks when it returns the first argument.
#define TRY_ACQUIRE(...) OLVEX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// On a function: the analysis skips its body. Each use says why.
#define NO_THREAD_SAFETY_ANALYSIS OLVEX_THREAD_ANNOTATION(no_thread_safety_analysis)
