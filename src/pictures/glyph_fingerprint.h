// GlyphFingerprint: what an item looked like when its picture was taken.
//
// An item keyed only by its place among its app's items ("idx:" keys) can come to name another item
// when the app adds or removes items. A stored picture is therefore accepted for it only while the app
// still has the same number of items and the item still has about the same size. Every captured glyph
// carries the fingerprint of its item at capture time, and the picture index stores it as JSON.
//
// A value; pure functions only.
#pragma once

#include <cstddef>
#include <optional>

#include "runtime/geometry.h"
#include "runtime/json.h"

namespace ombrix {

struct GlyphFingerprint {
    // How many status items the item's app had, at least 1.
    int itemsOfProcess = 1;
    // The item's size in whole points, rounded half away from zero; absent when it was not known.
    std::optional<int> width;
    std::optional<int> height;

    bool operator==(const GlyphFingerprint&) const = default;

    // Width and height only from a size whose sides are both finite and above zero.
    static GlyphFingerprint make(int itemsOfProcess, std::optional<Size> size);

    // Same item count, and (unless sizes are ignored or either lacks one) sizes within 1 pt each way.
    // Symmetric.
    bool matches(const GlyphFingerprint& other, bool ignoringSize) const;

    // {"itemsOfProcess": n, "width": w, "height": h}, each size written only when present.
    Json toJson() const;
    // None unless "itemsOfProcess" is an integer and each size present is one; a missing size reads as
    // absent.
    static std::optional<GlyphFingerprint> fromJson(const Json& json);
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::GlyphFingerprint> {
    std::size_t operator()(const ombrix::GlyphFingerprint& fingerprint) const noexcept;
};
