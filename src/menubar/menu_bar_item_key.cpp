#include "menubar/menu_bar_item_key.h"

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
    std::map<std::string, pid_t> lowestByBundle;
    for (const auto& [pid, bundleID] : processes) {
        if (bundleID) {
            auto [it, inserted] = lowestByBundle.emplace(*bundleID, pid);
            if (!inserted && pid < it->second) {
                it->second = pid;
            }
        }
    }
    std::map<pid_t, std::string> owners;
    for (const auto& [pid, bundleID] : processes) {
        if (!bundleID) {
            owners[pid] = "pid" + std::to_string(pid);
        } else if (lowestByBundle[*bundleID] == pid) {
            owners[pid] = *bundleID;
        } else {
            owners[pid] = *bundleID + "@pid" + std::to_string(pid);
        }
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
