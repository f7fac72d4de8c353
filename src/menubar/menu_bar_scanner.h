// MenuBarScanner: reads every app's status items through Accessibility.
#pragma once

#include <sys/types.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/ax_element.h"
#include "menubar/status_item_record.h"
#include "platform/accessibility.h"
#include "runtime/clock.h"

namespace ombrix {

class MenuBarScanner {
public:
    // The messaging timeout of apps known to have items, and of apps drawn in the bar.
    static constexpr float kKnownAppTimeout = 0.25f;
    // How long one app's read may take in all.
    static constexpr Duration kReadBudget = seconds(1.0);

    // One app to read.
    struct RunningApp {
        pid_t pid = 0;
        std::optional<std::string> bundleID;
        std::optional<std::string> name;        // localized
        std::optional<std::string> bundlePath;  // file-system path of the bundle
        std::optional<Date> launchDate;
        // The Accessibility messaging timeout for every element of this app's read, in seconds.
        float timeout = kKnownAppTimeout;

        bool operator==(const RunningApp&) const = default;
    };

    // One app's status items, flattened in tree order ("AXGroup" children count as items); an empty list
    // when the app has none; none when it did not answer: an Accessibility error other than those that
    // mean nothing is there (no value, not implemented, attribute unsupported, invalid element), or a read
    // that ran past `kReadBudget`. Any thread; touches no shared state.
    static std::optional<std::vector<StatusItemRecord>> readRecords(
        const std::shared_ptr<Accessibility>& accessibility, const RunningApp& app);
    // An element's "AXChildren": the elements among its value (none is an empty list), an empty list for
    // the errors that mean nothing is there, none for any other error.
    static std::optional<std::vector<AXUIElement>> children(const AXElement& element);
};

}  // namespace ombrix
