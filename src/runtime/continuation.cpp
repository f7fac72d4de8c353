/*
 * Gives continuation waits the current runtime's main loop to resume on.
 */
#include "runtime/continuation.h"

#include "runtime/runtime.h"

namespace ombrix::detail {

MainLoop& currentMainLoop() {
    return Runtime::current().mainLoop();
}

}  // namespace ombrix::detail
