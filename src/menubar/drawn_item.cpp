/*
 * Compares, encodes and hashes `DrawnItem` values. `sameLayout` checks two ordered lists for
 * matching pids and near-equal frames, and `toJson` and `fromJson` carry one item through a JSON
 * object. The `std::hash` specialisation folds every field into one seed, in declaration order.
 */
#include "menubar/drawn_item.h"

#include <cmath>

#include "menubar/json_coding.h"
#include "menubar/standardized_rect.h"
#include "runtime/value_hash.h"

namespace ombrix {

// Only pid and frame are compared, so two lists that differ only in bundle identifier, role or
// system identifier still count as the same layout.
bool DrawnItem::sameLayout(const std::vector<DrawnItem>& a, const std::vector<DrawnItem>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Absolute difference within the tolerance, edges included: minX 10.0 against 10.8 differs by
    // 0.8 and matches, and 10.0 against 11.5 does not.
    auto near = [](double x, double y) { return std::abs(x - y) <= kLayoutTolerance; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Rect& f = a[i].frame;
        const Rect& g = b[i].frame;
        // Items are paired by index, so the same icons read in another order count as a different
        // layout.
        if (a[i].pid != b[i].pid || !near(f.minX(), g.minX()) || !near(f.minY(), g.minY()) ||
            !near(f.width(), g.width()) || !near(f.height(), g.height())) {
            return false;
        }
    }
    return true;
}

Json DrawnItem::toJson() const {
    Json json = Json::object();
    json["pid"] = pid;
    JsonCoding::putOptional(json, "bundleID", bundleID);
    json["frame"] = JsonCoding::rect(frame);
    json["isSystem"] = isSystem;
    JsonCoding::putOptional(json, "systemIdentifier", systemIdentifier);
    JsonCoding::putOptional(json, "role", role);
    return json;
}

std::optional<DrawnItem> DrawnItem::fromJson(const Json& json) {
    // The three required keys are checked before anything is decoded; a non-object is rejected at
    // once.
    if (!json.is_object() || !json.contains("pid") || !json.contains("frame") || !json.contains("isSystem")) {
        return std::nullopt;
    }
    std::optional<int32_t> pid = JsonCoding::int32(json["pid"]);
    std::optional<Rect> frame = JsonCoding::rect(json["frame"]);
    const Json& isSystem = json["isSystem"];
    auto bundleID = JsonCoding::optionalString(json, "bundleID");
    auto systemIdentifier = JsonCoding::optionalString(json, "systemIdentifier");
    auto role = JsonCoding::optionalString(json, "role");
    // Any field that fails to decode rejects the whole item, so a partly filled item is never
    // returned.
    if (!pid || !frame || !isSystem.is_boolean() || !bundleID.valid || !systemIdentifier.valid ||
        !role.valid) {
        return std::nullopt;
    }
    // Positional initialisation follows the struct's field order: pid, bundleID, frame, isSystem,
    // systemIdentifier, role.
    return DrawnItem{*pid, bundleID.value, *frame, isSystem.get<bool>(), systemIdentifier.value, role.value};
}

}  // namespace ombrix

std::size_t std::hash<ombrix::DrawnItem>::operator()(const ombrix::DrawnItem& item) const noexcept {
    using ombrix::ValueHash::combine;
    using ombrix::ValueHash::of;
    // The seed starts from the pid, and each `combine` mixes in the next field, so the field order
    // is part of the hash.
    std::size_t seed = of(item.pid);
    combine(seed, of(item.bundleID));
    // Standardised, as equal wrappers may report either form.
    combine(seed, of(ombrix::standardized(item.frame)));
    combine(seed, of(item.isSystem));
    combine(seed, of(item.systemIdentifier));
    combine(seed, of(item.role));
    return seed;
}
