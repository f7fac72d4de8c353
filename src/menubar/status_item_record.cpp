/*
 * Gathers an app's menu bar extra elements through accessibility, and encodes, decodes and hashes
 * status item records as JSON. `elements` walks the app's extras menu bar one level down and
 * flattens groups into their menu bar items. `fromJson` turns down the whole record on any missing
 * required key or mistyped field rather than keeping part of it.
 */
#include "menubar/status_item_record.h"

#include "menubar/json_coding.h"
#include "runtime/value_hash.h"

namespace ombrix {

std::vector<AXElement> StatusItemRecord::elements(const std::shared_ptr<Accessibility>& accessibility,
                                                  pid_t pid, float timeout) {
    // Every element made here, including the application, the bar and each child, gets the same
    // messaging timeout before it is wrapped.
    auto element = [&](AXUIElement raw) {
        accessibility->setMessagingTimeout(raw, timeout);
        return AXElement(accessibility, raw);
    };
    std::optional<AXUIElement> barRaw =
        element(accessibility->createApplication(pid)).element(AXAttribute::extrasMenuBar);
    // An app without an extras menu bar, or whose read of it fails, yields no items.
    if (!barRaw) {
        return {};
    }
    std::vector<AXElement> items;
    for (AXUIElement raw :
         element(*barRaw).elements(AXAttribute::children).first.value_or(std::vector<AXUIElement>{})) {
        AXElement child = element(raw);
        // Children that are not groups are kept as they are; a group adds only its members whose
        // role is menu bar item, so groups nested inside it are dropped.
        if (child.string(AXAttribute::role) != std::string(AXRole::group)) {
            items.push_back(child);
            continue;
        }
        std::vector<AXElement> members;
        // A failed read of a group's children counts as no members.
        for (AXUIElement member :
             child.elements(AXAttribute::children).first.value_or(std::vector<AXUIElement>{})) {
            members.push_back(element(member));
        }
        for (const AXElement& member : members) {
            if (member.string(AXAttribute::role) == std::string(AXRole::menuBarItem)) {
                items.push_back(member);
            }
        }
    }
    return items;
}

Json StatusItemRecord::toJson() const {
    Json json = Json::object();
    json["pid"] = pid;
    JsonCoding::putOptional(json, "bundleID", bundleID);
    JsonCoding::putOptional(json, "appName", appName);
    JsonCoding::putOptional(json, "bundlePath", bundlePath);
    json["index"] = index;
    JsonCoding::putOptional(json, "identifier", identifier);
    JsonCoding::putOptional(json, "title", title);
    JsonCoding::putOptional(json, "descriptionText", descriptionText);
    JsonCoding::putOptional(json, "help", help);
    // An absent frame leaves the key out.
    if (frame) {
        json["frame"] = JsonCoding::rect(*frame);
    }
    json["actions"] = actions;
    return json;
}

std::optional<StatusItemRecord> StatusItemRecord::fromJson(const Json& json) {
    // The three required keys are checked for presence before they are read.
    if (!json.is_object() || !json.contains("pid") || !json.contains("index") || !json.contains("actions")) {
        return std::nullopt;
    }
    StatusItemRecord record;
    std::optional<int32_t> pid = JsonCoding::int32(json["pid"]);
    std::optional<int64_t> index = JsonCoding::int64(json["index"]);
    const Json& actions = json["actions"];
    // A pid or index that cannot be read as an integer of its width, or actions that are not an
    // array, reject the record.
    if (!pid || !index || !actions.is_array()) {
        return std::nullopt;
    }
    record.pid = *pid;
    record.index = *index;
    for (const Json& action : actions) {
        // One action that is not a string rejects the record, even after earlier actions were
        // appended.
        if (!action.is_string()) {
            return std::nullopt;
        }
        record.actions.push_back(action.get<std::string>());
    }
    // The seven optional text fields are decoded through one table of keys and field pointers, so
    // each follows the same validity rule.
    struct Text {
        const char* key;
        std::optional<std::string>* field;
    } texts[] = {{"bundleID", &record.bundleID},
                 {"appName", &record.appName},
                 {"bundlePath", &record.bundlePath},
                 {"identifier", &record.identifier},
                 {"title", &record.title},
                 {"descriptionText", &record.descriptionText},
                 {"help", &record.help}};
    for (const Text& text : texts) {
        JsonCoding::Field<std::string> field = JsonCoding::optionalString(json, text.key);
        if (!field.valid) {
            return std::nullopt;
        }
        *text.field = std::move(field.value);
    }
    JsonCoding::Field<Rect> frame = JsonCoding::optionalRect(json, "frame");
    if (!frame.valid) {
        return std::nullopt;
    }
    record.frame = frame.value;
    return record;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::StatusItemRecord>::operator()(
    const ombrix::StatusItemRecord& r) const noexcept {
    // Hashes every stored field, the same set that toJson writes.
    return ombrix::ValueHash::all(r.pid, r.bundleID, r.appName, r.bundlePath, r.index, r.identifier, r.title,
                                  r.descriptionText, r.help, r.frame, r.actions);
}
