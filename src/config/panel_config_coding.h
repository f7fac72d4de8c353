// Reading and writing the panel document as JSON.
//
// Two promises hold. A document that is valid JSON with an object at its top level is always read: every
// key is read by itself, and a key, an array element or a map value that cannot be read takes its default
// or is dropped without affecting the rest. Writing never fails: a document that cannot be encoded is
// replaced in the stored data by the default document holding every owner of the document.
//
// Both operations are pure, touch no stored state, never log and never throw; they may run on any
// thread (the system calls them on the main thread, from `Preferences`).
#pragma once

#include <optional>
#include <variant>

#include "config/panel_config.h"
#include "runtime/json.h"
#include "runtime/property_list.h"

namespace ombrix::PanelConfigCoding {

// The stored data was read; the document is normalised. `isNewer`: a newer version of the system wrote
// it (version 2 or more), so it must not be overwritten.
struct Decoded {
    PanelConfig config;
    bool isNewer = false;

    bool operator==(const Decoded&) const = default;
};

// Nothing is stored.
struct Missing {
    bool operator==(const Missing&) const = default;
};

// There is data, but it is not JSON or its top level is not an object.
struct Unreadable {
    bool operator==(const Unreadable&) const = default;
};

using Loaded = std::variant<Decoded, Missing, Unreadable>;

// One array element or map value read by itself: the value, or nothing when it cannot be read. Arrays
// and maps read through it keep the readable values in their order and drop the rest.
template <typename T>
struct LenientElement {
    std::optional<T> value;

    template <typename Reader>
    static LenientElement read(const Json& element, Reader reader) {
        return {reader(element)};
    }
};

// Reads stored data (none when nothing is stored).
Loaded decode(const std::optional<Data>& data);

// The document as compact JSON with every object's keys in ascending order, so equal documents give
// equal data. A document holding a number that JSON cannot represent (a NaN or an infinity, which a
// normalised document never holds) is replaced by the default document reconciled with all its entries;
// the value itself is not changed. Empty data is the last resort.
Data encoded(const PanelConfig& config);

}  // namespace ombrix::PanelConfigCoding
