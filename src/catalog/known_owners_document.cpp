/*
 * Converts known owners between their structs and a JSON array. Encoding builds one object per
 * owner with toJson and dumps the array compactly. Decoding parses the text, then reads each
 * element with fromJson, which uses an OwnerReader that records only the first fault. The first
 * owner that fails ends decoding with that reason and no owners.
 */
#include "catalog/known_owners_document.h"

#include <fmt/format.h>

#include "runtime/json.h"

namespace ombrix::KnownOwnersDocument {

namespace {

using KnownOwner = KnownOwnersStore::KnownOwner;

// An absent value leaves the key out. Writing null instead would make the reader fail that key as
// not a string.
void putOptional(Json& json, const char* key, const std::optional<std::string>& value) {
    if (value) {
        json[key] = *value;
    }
}

Json toJson(const KnownOwner& owner) {
    Json json = Json::object();
    json["groupingID"] = owner.groupingID;
    putOptional(json, "bundleID", owner.bundleID);
    putOptional(json, "parentBundleID", owner.parentBundleID);
    json["displayName"] = owner.displayName;
    json["name"] = owner.name;
    putOptional(json, "bundlePath", owner.bundlePath);
    putOptional(json, "parentName", owner.parentName);
    putOptional(json, "parentPath", owner.parentPath);
    json["location"] = std::string(rawValue(owner.location));
    // A set is written in no particular order; readers take it as a set.
    json["ownerBundleIDs"] = Json(owner.ownerBundleIDs);
    // Both dates are written as seconds since the reference date, the same number date() turns
    // back into a Date.
    json["firstSeen"] = owner.firstSeen.timeIntervalSinceReferenceDate();
    json["lastSeen"] = owner.lastSeen.timeIntervalSinceReferenceDate();
    json["maxItemCount"] = owner.maxItemCount;
    // Absent items leave the key out, but an empty list is still written as an empty array, so the
    // two stay distinct after a round trip.
    if (owner.lastItems) {
        Json items = Json::array();
        for (const PanelUnlistedOwners::Item& item : *owner.lastItems) {
            items.push_back(item.toJson());
        }
        json["lastItems"] = std::move(items);
    }
    return json;
}

// Reads one owner object; throws nothing, reports the first fault.
class OwnerReader {
public:
    // Keeps a reference to the JSON, so the reader must not outlive the value it was given.
    OwnerReader(const Json& json, size_t position) : json_(json), position_(position) {}

    // Only the first fault is kept. Once it is set, find returns null, so every later read returns
    // its default without adding a message.
    std::optional<std::string> failure;

    // A missing or mistyped required string reads as empty; the recorded failure, not the value,
    // decides the outcome.
    std::string required(const char* key) { return string(key, true).value_or(""); }
    std::optional<std::string> optional(const char* key) { return string(key, false); }
    std::optional<std::string> string(const char* key, bool isRequired) {
        const Json* value = find(key, isRequired);
        if (!value) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            fail(key, "is not a string");
            return std::nullopt;
        }
        return value->get<std::string>();
    }
    Date date(const char* key) {
        const Json* value = find(key, true);
        if (!value) {
            return {};
        }
        if (!value->is_number()) {
            fail(key, "is not a number");
            return {};
        }
        return Date::fromTimeIntervalSinceReferenceDate(value->get<double>());
    }
    // Only a JSON integer passes; a number with a fraction fails the key.
    int64_t integer(const char* key) {
        const Json* value = find(key, true);
        if (!value) {
            return 0;
        }
        if (!value->is_number_integer()) {
            fail(key, "is not an integer");
            return 0;
        }
        return value->get<int64_t>();
    }
    const Json* find(const char* key, bool isRequired) {
        if (failure) {
            return nullptr;
        }
        auto it = json_.find(key);
        if (it == json_.end()) {
            if (isRequired) {
                fail(key, "is missing");
            }
            return nullptr;
        }
        return &*it;
    }
    void fail(const char* key, const char* why) {
        if (!failure) {
            // For example, a missing name in the third element gives the text "name" of owner 2 is
            // missing, with the key in quotes and positions counted from 0.
            failure = fmt::format("\"{}\" of owner {} {}", key, position_, why);
        }
    }

private:
    const Json& json_;
    size_t position_;
};

// Fields are read in a fixed order, so the reported fault depends on that order: a missing
// groupingID is reported even when later keys are also wrong.
std::variant<KnownOwner, Failure> fromJson(const Json& json, size_t position) {
    if (!json.is_object()) {
        return Failure{fmt::format("owner {} is not an object", position)};
    }
    OwnerReader r(json, position);
    KnownOwner owner;
    owner.groupingID = r.required("groupingID");
    owner.bundleID = r.optional("bundleID");
    owner.parentBundleID = r.optional("parentBundleID");
    owner.displayName = r.required("displayName");
    owner.name = r.required("name");
    owner.bundlePath = r.optional("bundlePath");
    owner.parentName = r.optional("parentName");
    owner.parentPath = r.optional("parentPath");
    if (const Json* location = r.find("location", true)) {
        std::optional<InstallLocation> parsed =
            location->is_string() ? parseInstallLocation(location->get<std::string>()) : std::nullopt;
        // A non-string value and a string that is not a known raw value give the same message.
        if (!parsed) {
            r.fail("location", "is not an install location");
        } else {
            owner.location = *parsed;
        }
    }
    if (const Json* ids = r.find("ownerBundleIDs", true)) {
        if (!ids->is_array()) {
            r.fail("ownerBundleIDs", "is not an array");
        } else {
            // Reading stops at the first non-string element, and duplicate identifiers collapse
            // into one set member.
            for (const Json& id : *ids) {
                if (!id.is_string()) {
                    r.fail("ownerBundleIDs", "holds a value that is not a string");
                    break;
                }
                owner.ownerBundleIDs.insert(id.get<std::string>());
            }
        }
    }
    owner.firstSeen = r.date("firstSeen");
    owner.lastSeen = r.date("lastSeen");
    owner.maxItemCount = r.integer("maxItemCount");
    if (const Json* items = r.find("lastItems", false)) {
        if (!items->is_array()) {
            r.fail("lastItems", "is not an array");
        } else {
            std::vector<PanelUnlistedOwners::Item> list;
            for (const Json& item : *items) {
                std::optional<PanelUnlistedOwners::Item> parsed = PanelUnlistedOwners::Item::fromJson(item);
                if (!parsed) {
                    r.fail("lastItems", "holds an item without an integer index");
                    break;
                }
                list.push_back(std::move(*parsed));
            }
            owner.lastItems = std::move(list);
        }
    }
    // On a fault, the partly filled owner is thrown away.
    if (r.failure) {
        return Failure{*r.failure};
    }
    return owner;
}

}  // namespace

std::variant<std::string, Failure> encode(const std::vector<KnownOwner>& owners) {
    Json document = Json::array();
    for (const KnownOwner& owner : owners) {
        document.push_back(toJson(owner));
    }
    // An indent of -1 makes the dump compact text with no line breaks.
    try {
        // Strict: a text that is not valid UTF-8 fails the encoding rather than being altered.
        return document.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& error) {
        // The exception's message becomes the reason.
        return Failure{error.what()};
    }
}

std::variant<std::vector<KnownOwner>, Failure> decode(std::string_view text) {
    std::variant<Json, std::string> parsed = parseJsonWithReason(text);
    if (const std::string* reason = std::get_if<std::string>(&parsed)) {
        // The parser's reason follows "the document ", so the result reads as one sentence.
        return Failure{"the document " + *reason};
    }
    const Json& document = std::get<Json>(parsed);
    if (!document.is_array()) {
        return Failure{"the document is not an array"};
    }
    std::vector<KnownOwner> owners;
    owners.reserve(document.size());
    for (size_t i = 0; i < document.size(); ++i) {
        std::variant<KnownOwner, Failure> owner = fromJson(document[i], i);
        if (Failure* failure = std::get_if<Failure>(&owner)) {
            // One bad owner rejects the whole document, and the owners already read are dropped.
            return std::move(*failure);
        }
        owners.push_back(std::move(std::get<KnownOwner>(owner)));
    }
    return owners;
}

}  // namespace ombrix::KnownOwnersDocument
