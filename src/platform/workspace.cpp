/*
 * Default `openApplication`: it opens nothing and posts the completion to the main loop, so it
 * never runs inside the call, with an error and no application.
 */
#include "platform/workspace.h"

#include "runtime/executor.h"

namespace ombrix {

void Workspace::openApplication(const std::string& /*path*/, const OpenConfiguration& /*configuration*/,
                                OpenApplicationCompletion completion) {
    Executor::mainLoop().post([completion = std::move(completion)] {
        completion({nullptr, std::string("this workspace opens no applications")});
    });
}

}  // namespace ombrix
