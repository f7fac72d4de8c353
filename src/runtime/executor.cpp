/*
 * Makes the two ready-made executors: the current runtime's main-loop poster, and one that runs
 * jobs inline.
 */
#include "runtime/executor.h"

#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix {

Executor Executor::mainLoop() {
    return Executor(Runtime::current().mainLoop().poster());
}

Executor Executor::immediate() {
    return Executor([](Job job) { job(); });
}

}  // namespace ombrix
