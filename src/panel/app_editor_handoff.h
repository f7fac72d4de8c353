// AppEditorHandoff: the one request that crosses from the panel to Settings' Menu Bar Items tab, where
// the name and icon editor of an app lives. The panel files it just before it shows that tab; the tab's
// runner takes it once, when it runs.
//
// Main thread. One per program: the program context's record. A newer request replaces an older one; a
// request older than 2 s when taken is dropped. `serial` rises with every request, so the runner can be
// keyed by it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/clock.h"
#include "runtime/observation.h"

namespace ombrix {

namespace SettingsHandoff {

// What the editor opens on.
enum class Focus { name, icon };

struct Request {
    std::string ownerID;
    // The app's own name, for the caption when its row cannot be found.
    std::string appName;
    Focus focus = Focus::icon;
    // On the continuous clock, which keeps counting while the Mac sleeps.
    Instant requestedAt;
    bool operator==(const Request&) const = default;
};

}  // namespace SettingsHandoff

class AppEditorHandoff {
public:
    // A request waits this long for the tab to take it.
    static constexpr Duration kRequestLifetime = seconds(2);

    int64_t serial() const { return serial_.get(); }
    const std::optional<SettingsHandoff::Request>& pending() const { return pending_; }

    // Replaces the pending request and raises `serial`.
    void request(const std::string& ownerID, const std::string& appName, SettingsHandoff::Focus focus);
    // The pending request when at most 2 s old; the slot is empty afterwards either way.
    std::optional<SettingsHandoff::Request> takeRequest();

private:
    Observable<int64_t> serial_{0};
    std::optional<SettingsHandoff::Request> pending_;
};

}  // namespace ombrix
