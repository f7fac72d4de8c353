/*
 * Holds the one pending request from the panel to Settings, stamped with the runtime clock when
 * filed, and hands it out at most once.
 */
#include "panel/app_editor_handoff.h"

#include <utility>

#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

void AppEditorHandoff::request(const std::string& ownerID, const std::string& appName,
                               SettingsHandoff::Focus focus) {
    OMBRIX_ASSERT_MAIN_THREAD();
    pending_ = SettingsHandoff::Request{ownerID, appName, focus, Runtime::current().clock().now()};
    // The serial is raised after the request is stored, so anything keyed on it finds the new
    // request already in place.
    serial_.set(serial_.peek() + 1);
}

std::optional<SettingsHandoff::Request> AppEditorHandoff::takeRequest() {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<SettingsHandoff::Request> taken = std::exchange(pending_, std::nullopt);
    // The exchange has emptied the slot already; a request filed at 0 s and taken at 2.5 s is past
    // the 2 s lifetime and dropped.
    if (taken && Runtime::current().clock().now() - taken->requestedAt > kRequestLifetime) {
        return std::nullopt;
    }
    return taken;
}

}  // namespace ombrix
