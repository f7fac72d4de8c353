/*
 * Maps a system item's unit id to its localized name through a fixed table of string-catalog keys.
 */
#include "settings/menubar-items/system_item_rows.h"

#include <array>
#include <utility>

#include "runtime/string_catalog.h"

namespace ombrix::SystemItemRows {

namespace {

// Unit id and string-catalog key of every system item that has a name of its own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kNameKeys{{
    {"system:sound", "system.name.sound"},
    {"system:focus", "system.name.focus"},
    {"system:display", "system.name.display"},
    {"system:screen-mirroring", "system.name.screenMirroring"},
    {"system:now-playing", "system.name.nowPlaying"},
    {"system:user", "system.name.fastUserSwitching"},
    {"system:spotlight", "system.name.spotlight"},
    {"system:siri", "system.name.siri"},
    {"system:wifi", "system.name.wifi"},
    {"system:battery", "system.name.battery"},
    {"system:bluetooth", "system.name.bluetooth"},
}};

}  // namespace

// A linear scan over the eleven entries; the first matching id wins, and the key is looked up in
// the catalog on every call.
std::optional<std::string> name(std::string_view unitID) {
    for (const auto& [id, key] : kNameKeys) {
        if (id == unitID)
            return localized(key);
    }
    // An empty or unlisted id matches no entry.
    return std::nullopt;
}

}  // namespace ombrix::SystemItemRows
