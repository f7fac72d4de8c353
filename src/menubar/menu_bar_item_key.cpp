#include "menubar/menu_bar_item_key.h"

#include <set>

#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

constexpr std::string_view kIdentifierPrefix = "id:";
constexpr std::string_view kIndexPrefix = "idx:";
// Identifiers longer than this are logged as their length: long ones tend to carry personal data
// (account names, paths, tokens).
constexpr std::size_t kMaxLoggedIdentifierCharacters = 48;

}  // namespace

MenuBarItemKey MenuBarItemKey::discriminated(const std::string& ownerID,
                                             const std::optional<std::string>& identifier, int64_t index) {
    if (identifier) {
        return MenuBarItemKey{ownerID, std::string(kIdentifierPrefix) + *identifier};
    }
    return MenuBarItemKey{ownerID, std::string(kIndexPrefix) + std::to_string(index)};
}

std::map<pid_t, std::string> MenuBarItemKey::keyOwners(
    const std::vector<std::pair<pid_t, std::optional<std::string>>>& processes) {
    // Lowest pid first, each keeping the first bundle identifier given for it.
    std::map<pid_t, std::optional<std::string>> byPID(processes.begin(), processes.end());
    std::map<pid_t, std::string> owners;
    // Every key given so far, however it was made: a process without a bundle identifier ("pid310")
    // and one whose identifier reads the same must not share their items' keys.
    std::set<std::string> given;
    for (const auto& [pid, bundleID] : byPID) {
        std::string key = bundleID ? *bundleID : "pid" + std::to_string(pid);
        if (given.contains(key)) {
            key += "@pid" + std::to_string(pid);
        }
        given.insert(key);
        owners.emplace(pid, std::move(key));
    }
    return owners;
}

std::string MenuBarItemKey::description() const {
    return ownerID + "/" + discriminator;
}

std::string MenuBarItemKey::logDescription() const {
    if (!discriminator.starts_with(kIdentifierPrefix)) {
        return description();
    }
    std::string_view rest = std::string_view(discriminator).substr(kIdentifierPrefix.size());
    std::size_t count = unicode::characterCount(rest);
    bool personal = rest.find('@') != std::string_view::npos || unicode::containsWhitespace(rest);
    if (count <= kMaxLoggedIdentifierCharacters && !personal) {
        return description();
    }
    return ownerID + "/id:(" + std::to_string(count) + " characters)";
}

Json MenuBarItemKey::toJson() const {
    return Json{{"ownerID", ownerID}, {"discriminator", discriminator}};
}

std::optional<MenuBarItemKey> MenuBarItemKey::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto owner = json.find("ownerID");
    auto disc = json.find("discriminator");
    if (owner == json.end() || disc == json.end() || !owner->is_string() || !disc->is_string()) {
        return std::nullopt;
    }
    return MenuBarItemKey{owner->get<std::string>(), disc->get<std::string>()};
}

}  // namespace ombrix

std::size_t std::hash<ombrix::MenuBarItemKey>::operator()(const ombrix::MenuBarItemKey& key) const noexcept {
    std::size_t seed = std::hash<std::string>{}(key.ownerID);
    ombrix::ValueHash::combine(seed, std::hash<std::string>{}(key.discriminator));
    return seed;
}
