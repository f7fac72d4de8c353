/*
 * Builds, compares, serializes and hashes the fingerprint of an item's layout. make rounds a
 * known, positive size to whole points. matches compares item counts first, then sizes within one
 * point. toJson and fromJson carry the fingerprint to and from the picture index, and fromJson
 * rejects the whole object when any integer field it finds is not an int, so a damaged fingerprint
 * never reads as a partial one. The hash mixes in whether each side is present, so absence adds
 * something different from any present side.
 */
#include "pictures/glyph_fingerprint.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/value_hash.h"

namespace ombrix {

namespace {

// Sizes beyond what an int holds are kept at its largest value rather than overflowing the conversion.
int wholePoints(double side) {
    // std::round rounds halves away from zero, so 12.5 gives 13 and 12.49 gives 12; make only
    // passes positive finite sides here.
    const double rounded = std::round(side);
    return rounded >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                           : static_cast<int>(rounded);
}

// Answers none with bad untouched when the key is absent. It answers none with bad set when the
// value is not an integer, as with 2.0, or lies outside int, as with 3000000000.
std::optional<int> integerField(const Json& json, const char* key, bool& bad) {
    const auto it = json.find(key);
    if (it == json.end()) {
        return std::nullopt;
    }
    if (!it->is_number_integer() || *it > std::numeric_limits<int>::max() ||
        *it < std::numeric_limits<int>::min()) {
        bad = true;
        return std::nullopt;
    }
    return it->get<int>();
}

}  // namespace

GlyphFingerprint GlyphFingerprint::make(int itemsOfProcess, std::optional<Size> size) {
    // Both sides start absent, so an unusable size leaves only the item count.
    GlyphFingerprint fingerprint{itemsOfProcess, std::nullopt, std::nullopt};
    // NaN, infinities, zero and negative sides all fail here; a size of 0 by 20 records neither
    // side, not just the missing width.
    if (size && std::isfinite(size->width) && std::isfinite(size->height) && size->width > 0 &&
        size->height > 0) {
        fingerprint.width = wholePoints(size->width);
        fingerprint.height = wholePoints(size->height);
    }
    return fingerprint;
}

bool GlyphFingerprint::matches(const GlyphFingerprint& other, bool ignoringSize) const {
    if (itemsOfProcess != other.itemsOfProcess) {
        return false;
    }
    // A side missing on either fingerprint makes the size unknown, so only the item count decides.
    if (ignoringSize || !width || !height || !other.width || !other.height) {
        return true;
    }
    // Widening to long keeps the difference from overflowing near the int limits; 20 against 21
    // matches, 20 against 22 does not.
    return std::abs(static_cast<long>(*width) - *other.width) <= 1 &&
           std::abs(static_cast<long>(*height) - *other.height) <= 1;
}

Json GlyphFingerprint::toJson() const {
    Json json = Json::object();
    json["itemsOfProcess"] = itemsOfProcess;
    if (width) {
        json["width"] = *width;
    }
    if (height) {
        json["height"] = *height;
    }
    return json;
}

std::optional<GlyphFingerprint> GlyphFingerprint::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    bool bad = false;
    const std::optional<int> items = integerField(json, "itemsOfProcess", bad);
    // All three fields are read before the check, so bad gathers failures from each of them. A
    // missing itemsOfProcess fills 0 only to build the value, which is then discarded.
    GlyphFingerprint fingerprint{items.value_or(0), integerField(json, "width", bad),
                                 integerField(json, "height", bad)};
    if (!items || bad) {
        return std::nullopt;
    }
    return fingerprint;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::GlyphFingerprint>::operator()(
    const ombrix::GlyphFingerprint& fingerprint) const noexcept {
    // The presence flag goes in before each side's value, so width absent with height 5 mixes
    // differently from width 5 with height absent.
    std::size_t seed = std::hash<int>{}(fingerprint.itemsOfProcess);
    for (const std::optional<int>& side : {fingerprint.width, fingerprint.height}) {
        ombrix::ValueHash::combine(seed, side ? 1 : 0);
        if (side) {
            ombrix::ValueHash::combine(seed, std::hash<int>{}(*side));
        }
    }
    return seed;
}
