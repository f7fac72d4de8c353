// Which thread is the main thread.
//
// The main thread is the thread that installed the current runtime: the program's own main thread when
// a `LiveRuntime` is installed, the test's thread under test. Nearly every object of the system is
// confined to it; `OMBRIX_ASSERT_MAIN_THREAD()` states that confinement at the top of a function and, in
// debug builds, aborts with a message naming the function when it is broken. Release builds compile the
// check away.
//
// Before any runtime is installed there is no main thread to compare with, and every thread counts as
// the main thread, so code that runs before start-up (static set-up, plain unit tests of models) passes.
#pragma once

#include <thread>

namespace ombrix {

// True on the thread that installed the current runtime, or on any thread when none is installed.
bool isMainThread();

namespace detail {

// Records the main thread; called by the runtime when it becomes current (a default id clears it).
void setMainThread(std::thread::id id);

[[noreturn]] void mainThreadAssertionFailed(const char* function, const char* file, int line);

}  // namespace detail

}  // namespace ombrix

#ifdef NDEBUG
#define OMBRIX_ASSERT_MAIN_THREAD() \
    do {                            \
    } while (false)
#else
#define OMBRIX_ASSERT_MAIN_THREAD()                                                    \
    do {                                                                               \
        if (!::ombrix::isMainThread()) {                                               \
            ::ombrix::detail::mainThreadAssertionFailed(__func__, __FILE__, __LINE__); \
        }                                                                              \
    } while (false)
#endif
