// PanelUnlistedOwners: from macOS 27 the icons of a hidden app that runs can be neither drawn nor listed
// when the bar is read. These rules say which hidden owners are in that state and which of their
// remembered icons cannot be read now, so that the panel can still show cells for them.
//
// `Item` is also how the icons of every known owner are remembered across launches: its JSON form is a
// part of the known owners document.
//
// Pure; any thread.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/json.h"

namespace ombrix::PanelUnlistedOwners {

struct Owner {
    std::string id;
    bool isRunning = false;
    bool isDrawn = false;  // at least one of its icons is drawn in the bar
    bool isAllowlistable = false;
    std::optional<pid_t> pid;  // known only for hidden owners

    bool operator==(const Owner&) const = default;
};

// One remembered icon: its Accessibility identifier, when it has one, and its position among its app's
// status items.
struct Item {
    std::optional<std::string> axIdentifier;
    int64_t index = 0;

    bool operator==(const Item&) const = default;

    // {"axIdentifier": ..., "index": ...}; "axIdentifier" is left out when absent.
    Json toJson() const;
    // None unless `json` is an object with an integer "index" and, when present, a string
    // "axIdentifier".
    static std::optional<Item> fromJson(const Json& json);
};

// The identifiers, in the given order, of the owners that are hidden, run, draw nothing, may be
// allowlisted and are not among the processes proved to have no icon at all (`excludedPIDs`; an owner
// without a pid is never excluded). Nothing while `disabled` (below macOS 27).
std::vector<std::string> owners(const std::vector<Owner>& owners, const std::set<std::string>& hiddenIDs,
                                bool disabled, const std::set<pid_t>& excludedPIDs);

// The remembered items, in remembered order, that have no equal among the current ones. No remembered
// items (none or an empty list) give nothing: an owner that was never seen drawn has no placeholders.
std::vector<Item> missingItems(const std::optional<std::vector<Item>>& remembered,
                               const std::vector<Item>& current);

}  // namespace ombrix::PanelUnlistedOwners

template <>
struct std::hash<ombrix::PanelUnlistedOwners::Item> {
    std::size_t operator()(const ombrix::PanelUnlistedOwners::Item& item) const noexcept;
};
