// StatusItemRecord: one status item of one process as read from its "AXExtrasMenuBar" tree, numbered in
// the tree's flattened order (an "AXGroup" stands for its "AXMenuBarItem" children). A plain value,
// copied freely between threads; as read, its four texts are never empty strings.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/ax_element.h"
#include "platform/accessibility.h"
#include "runtime/geometry.h"
#include "runtime/json.h"

namespace ombrix {

struct StatusItemRecord {
    pid_t pid = 0;
    std::optional<std::string> bundleID;         // the running app's
    std::optional<std::string> appName;          // the running app's localized name
    std::optional<std::string> bundlePath;       // file-system path, not percent-encoded
    int64_t index = 0;                           // in the app's flattened item list, from 0
    std::optional<std::string> identifier;       // "AXIdentifier"
    std::optional<std::string> title;            // "AXTitle"
    std::optional<std::string> descriptionText;  // "AXDescription"
    std::optional<std::string> help;             // "AXHelp"
    std::optional<Rect> frame;                   // "AXPosition" and "AXSize", top-left coordinates
    std::vector<std::string> actions;            // action names, possibly none

    // The app's status item elements in record-index order, each given `timeout`: for an app that
    // answers, the element at a record's `index` is that record's item. Empty when the app's bar element
    // cannot be had; shorter when part of the tree cannot be read. No deadline and no failure: for
    // pressing and picturing an item (callers pass 0.5 s).
    static std::vector<AXElement> elements(const std::shared_ptr<Accessibility>& accessibility, pid_t pid,
                                           float timeout);

    // The field names as keys; absent optionals left out; "frame" as [[x, y], [width, height]]; "actions"
    // always written. Decoding needs "pid", "index" and "actions", takes the others when present (missing
    // or null is absent) and ignores other keys.
    Json toJson() const;
    static std::optional<StatusItemRecord> fromJson(const Json& json);

    bool operator==(const StatusItemRecord&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::StatusItemRecord> {
    std::size_t operator()(const ombrix::StatusItemRecord& record) const noexcept;
};
