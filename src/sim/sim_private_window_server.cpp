/*
 * Answers the window server's private calls from the model. A connection is derived from a pid
 * with connectionOf, and only the program's own connection is accepted as the caller. Every call
 * but hasFunction bumps privateFunctionCalls under the model's transaction, whatever its result,
 * and refusals return kErrorIllegalArgument.
 */
#include "sim/sim_private_window_server.h"

#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The only connection property that changes the model; other keys are accepted with success and
// ignored.
constexpr const char* kSetsCursorInBackground = "SetsCursorInBackground";

}  // namespace

bool SimPrivateWindowServer::hasFunction(const std::string& name) const {
    SimModel::Transaction tx(*model_);
    const bool known = name == PrivateWindowServerFunction::mainConnectionID ||
                       name == PrivateWindowServerFunction::getWindowOwner ||
                       name == PrivateWindowServerFunction::defaultConnection ||
                       name == PrivateWindowServerFunction::setConnectionProperty;
    // A name is available only if it is one of the four handled here and the world has not
    // switched it missing.
    return known && !model_->events.missingFunctions.contains(name);
}

WindowServerConnection SimPrivateWindowServer::mainConnectionID() {
    SimModel::Transaction tx(*model_);
    ++model_->events.privateFunctionCalls;
    return SimEventsModel::connectionOf(model_->processes.ownPID);
}

int32_t SimPrivateWindowServer::getWindowOwner(WindowServerConnection connection, WindowNumber window,
                                               WindowServerConnection* owner) {
    SimModel::Transaction tx(*model_);
    ++model_->events.privateFunctionCalls;
    // A caller other than the own connection, or no place for the answer, is refused before any
    // lookup.
    if (connection != SimEventsModel::connectionOf(model_->processes.ownPID) || !owner) {
        return SimEventsModel::kErrorIllegalArgument;
    }
    // Every listed window has an owner connection: its owner process's.
    for (const SimWindowView& w : model_->windows.windowsLocked()) {
        // The first listed window with that number answers; when none has it, the call returns an
        // illegal argument.
        if (w.number == window) {
            *owner = SimEventsModel::connectionOf(w.ownerPID);
            return 0;
        }
    }
    return SimEventsModel::kErrorIllegalArgument;
}

WindowServerConnection SimPrivateWindowServer::defaultConnection() {
    SimModel::Transaction tx(*model_);
    ++model_->events.privateFunctionCalls;
    return SimEventsModel::connectionOf(model_->processes.ownPID);
}

int32_t SimPrivateWindowServer::setConnectionProperty(WindowServerConnection connection,
                                                      WindowServerConnection target, const std::string& key,
                                                      bool value) {
    SimModel::Transaction tx(*model_);
    ++model_->events.privateFunctionCalls;
    const WindowServerConnection own = SimEventsModel::connectionOf(model_->processes.ownPID);
    // The property may only be set by the own connection, on itself.
    if (connection != own || target != own) {
        return SimEventsModel::kErrorIllegalArgument;
    }
    if (key == kSetsCursorInBackground) {
        model_->events.setsCursorInBackground = value;
    }
    return 0;
}

}  // namespace ombrix
