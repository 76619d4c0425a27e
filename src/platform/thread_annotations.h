// Lock-discipline annotations for clang's -Wthread-safety; empty for other compilers.
// Members a mutex protects carry GUARDED_BY(mutex); functions that expect the caller
// to hold it carry EXCLUSIVE_LOCKS_REQUIRED(mutex).
#pragma once

#if defined(__clang__)
#define DL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define DL_THREAD_ANNOTATION(x)
#endif

#define GUARDED_BY(x) DL_THREAD_ANNOTATION(guarded_by(x))
#define EXCLUSIVE_LOCKS_REQUIRED(...) DL_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
#define LOCKS_EXCLUDED(...) DL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
