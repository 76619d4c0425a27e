// Lock-discipline annotations for clang's -Wthread-safety; empty for other compilers.
// Members a mutex protects carry GUARDED_BY(mutex); functions that expect the caller
// to hold it carry EXCLUSIVE_LOCKS_REQUIRED(mutex). The analysis only sees mutexes
// whose type is a capability: use platform::Mutex and its kin (platform/mutex.h).
#pragma once

#if defined(__clang__)
#define DL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define DL_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) DL_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY DL_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) DL_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) DL_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRE(...) DL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) DL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) DL_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) DL_THREAD_ANNOTATION(lock_returned(x))
#define EXCLUSIVE_LOCKS_REQUIRED(...) DL_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
#define LOCKS_EXCLUDED(...) DL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS DL_THREAD_ANNOTATION(no_thread_safety_analysis)
