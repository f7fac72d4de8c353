/*
 * Wraps the window server's private functions for the direct moves; two call_once blocks each
 * check a pair of functions before calling either, one gating every owner lookup, the other
 * setting the background-cursor property once and caching whether it took.
 */
#include "hiding/window_owner_lookup.h"

namespace ombrix {

namespace {

constexpr const char* kSetsCursorInBackground = "SetsCursorInBackground";

}  // namespace

WindowOwnerLookup::WindowOwnerLookup(std::shared_ptr<PrivateWindowServer> windowServer)
    : windowServer_(std::move(windowServer)) {}

bool WindowOwnerLookup::hasOwnerFunctions() const {
    std::call_once(ownerOnce_, [this] {
        hasOwnerFunctions_ = windowServer_ &&
                             windowServer_->hasFunction(PrivateWindowServerFunction::mainConnectionID) &&
                             windowServer_->hasFunction(PrivateWindowServerFunction::getWindowOwner);
    });
    return hasOwnerFunctions_;
}

std::optional<WindowServerConnection> WindowOwnerLookup::windowOwnerConnection(WindowNumber window) const {
    if (!hasOwnerFunctions()) {
        return std::nullopt;
    }
    // Owner 0 counts as no owner, so an error code or an owner left at 0 both give none.
    WindowServerConnection owner = 0;
    const int32_t error = windowServer_->getWindowOwner(windowServer_->mainConnectionID(), window, &owner);
    if (error != 0 || owner == 0) {
        return std::nullopt;
    }
    return owner;
}

bool WindowOwnerLookup::setsCursorInBackground() const {
    std::call_once(cursorOnce_, [this] {
        if (!windowServer_ || !windowServer_->hasFunction(PrivateWindowServerFunction::defaultConnection) ||
            !windowServer_->hasFunction(PrivateWindowServerFunction::setConnectionProperty)) {
            // The cached answer stays false here, and call_once never runs the block again.
            return;
        }
        const WindowServerConnection connection = windowServer_->defaultConnection();
        // The property is set by the default connection on itself; only a status of 0 counts as
        // success.
        setsCursorInBackground_ =
            windowServer_->setConnectionProperty(connection, connection, kSetsCursorInBackground, true) == 0;
    });
    return setsCursorInBackground_;
}

}  // namespace ombrix
