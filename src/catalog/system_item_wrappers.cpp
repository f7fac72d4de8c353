/*
 * Maps each agent wrapper's identifier to a system item unit on the given release. When that
 * release offers a campo unit, it adds Spotlight at the campo app's left edge. It then orders
 * everything by left edge and keeps each unit only at its first place.
 */
#include "catalog/system_item_wrappers.h"

#include <algorithm>
#include <set>
#include <utility>

#include "menubar/drawn_items_reader.h"
#include "menubar/system_item_units.h"
#include "runtime/unicode.h"

namespace ombrix::SystemItemWrappers {

namespace {

constexpr const char* kCampoBundleID = "com.apple.campo";
constexpr const char* kSpotlightUnitID = "system:spotlight";

// Whether `running` offers a unit that belongs to the campo app.
bool offersCampoUnit(const OSVersionFlags& running) {
    // Skips units the release does not offer and units with no macOS 27 app kind. The bundle
    // identifier is compared lowercased, so other casings still match.
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        if (unit.gate(running) == SystemItemUnits::Gate::notOffered || !unit.kind27 ||
            unit.kind27->kind != SystemItemUnits::Kind27::Case::app) {
            continue;
        }
        if (unicode::lowercased(unit.kind27->bundleID) == kCampoBundleID) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> seenUnitIDs(const std::vector<Wrapper>& wrappers, std::optional<double> campoMinX,
                                     const OSVersionFlags& version) {
    std::vector<std::pair<std::string, double>> placed;
    for (const Wrapper& wrapper : wrappers) {
        // A wrapper whose identifier names no unit on this release is dropped.
        if (auto id = SystemItemUnits::unitID(std::string(DrawnItemsReader::kAgentBundleID),
                                              wrapper.identifier, version)) {
            placed.emplace_back(std::move(*id), wrapper.minX);
        }
    }
    if (campoMinX && offersCampoUnit(version)) {
        placed.emplace_back(kSpotlightUnitID, *campoMinX);
    }
    // Equal left edges keep their input order, and Spotlight is appended last, so a wrapper at 100
    // comes before Spotlight at 100.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> seen;
    std::set<std::string> taken;
    for (auto& [id, minX] : placed) {
        // `insert` is false for a unit already placed, so a later duplicate is skipped: A at 10, B
        // at 20 and A at 30 give A, B.
        if (taken.insert(id).second) {
            seen.push_back(std::move(id));
        }
    }
    return seen;
}

}  // namespace ombrix::SystemItemWrappers
