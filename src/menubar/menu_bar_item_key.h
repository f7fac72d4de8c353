// MenuBarItemKey: the stable key of one menu bar icon: the key owner (the drawing process: its bundle
// identifier, "pid<n>" without one, "<bundle id>@pid<n>" for a second process of one bundle identifier)
// and a discriminator ("id:" plus the icon's Accessibility identifier, or "idx:" plus its index within
// its process). Its text form, "<owner>/<discriminator>", keys the separator layout, the snapshot's
// window map and the hiding controller's maps. A plain value, copied freely between threads.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/json.h"

namespace ombrix {

struct MenuBarItemKey {
    std::string ownerID;
    std::string discriminator;

    // The key of `ownerID`'s icon: "id:" + the identifier when one is given (an empty one still gives
    // "id:"), else "idx:" + the index. Used for an owner without a live item; a scan decides identifier
    // or index per item itself.
    static MenuBarItemKey discriminated(const std::string& ownerID,
                                        const std::optional<std::string>& identifier, int64_t index);

    // The key owner of each process with items, lowest pid first: its bundle identifier, or "pid" + the
    // pid without one; a key already given to a lower pid (a second process of one bundle identifier,
    // or a bundle identifier that reads like another process's "pid<n>") gets "@pid<pid>" appended.
    // `processes` pairs a pid with its bundle identifier.
    static std::map<pid_t, std::string> keyOwners(
        const std::vector<std::pair<pid_t, std::optional<std::string>>>& processes);

    // "<ownerID>/<discriminator>".
    std::string description() const;
    // The text form for log lines, with a long or personal identifier masked as its length.
    std::string logDescription() const;

    // {"ownerID": ..., "discriminator": ...}; decoding needs both as strings and ignores other keys.
    Json toJson() const;
    static std::optional<MenuBarItemKey> fromJson(const Json& json);

    bool operator==(const MenuBarItemKey&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::MenuBarItemKey> {
    std::size_t operator()(const ombrix::MenuBarItemKey& key) const noexcept;
};
