// The known owners document: the JSON form the known owners store keeps under "ox.knownOwners".
//
// A top-level array with one object per owner; keys are the field names. "bundleID", "parentBundleID",
// "bundlePath", "parentName", "parentPath" and "lastItems" are left out when absent; every other key is
// required. Dates are seconds since 2001-01-01 00:00:00 UTC; "location" is an install location's raw
// value. Reading ignores keys it does not know and refuses the whole document on the first missing
// or mistyped required key: there is no partial reading.
//
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalog/known_owners_store.h"

namespace ombrix::KnownOwnersDocument {

// Why a document could not be encoded or read.
struct Failure {
    std::string reason;
};

// The owners in the order given, as compact JSON text; the reason when the text cannot be encoded (a
// text that is not valid UTF-8).
std::variant<std::string, Failure> encode(const std::vector<KnownOwnersStore::KnownOwner>& owners);

// The owners in document order, or the reason the text is unreadable.
std::variant<std::vector<KnownOwnersStore::KnownOwner>, Failure> decode(std::string_view text);

}  // namespace ombrix::KnownOwnersDocument
