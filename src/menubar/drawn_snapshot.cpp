/*
 * Encodes a `DrawnSnapshot` as a JSON object and decodes it back. Decoding fails as a whole on any
 * missing key or badly formed field, item or rectangle. `pids` gives the distinct owner pids.
 */
#include "menubar/drawn_snapshot.h"

#include "menubar/json_coding.h"

namespace ombrix {

namespace {

// Rectangles are written in list order, so decoding gives them back in the same order.
Json rects(const std::vector<Rect>& list) {
    Json json = Json::array();
    for (const Rect& r : list) {
        json.push_back(JsonCoding::rect(r));
    }
    return json;
}

// One bad entry rejects the whole list; an empty array gives an empty list, not none.
std::optional<std::vector<Rect>> rects(const Json& json) {
    if (!json.is_array()) {
        return std::nullopt;
    }
    std::vector<Rect> list;
    for (const Json& entry : json) {
        std::optional<Rect> r = JsonCoding::rect(entry);
        if (!r) {
            return std::nullopt;
        }
        list.push_back(*r);
    }
    return list;
}

}  // namespace

// The set drops repeats and orders pids ascending, so the items' left-to-right order is lost.
std::set<pid_t> DrawnSnapshot::pids() const {
    std::set<pid_t> out;
    for (const DrawnItem& item : items) {
        out.insert(item.pid);
    }
    return out;
}

Json DrawnSnapshot::toJson() const {
    Json list = Json::array();
    for (const DrawnItem& item : items) {
        list.push_back(item.toJson());
    }
    return Json{{"items", std::move(list)},
                {"hasOverflowButton", hasOverflowButton},
                {"overflowButtonFrames", rects(overflowButtonFrames)},
                {"barFrames", rects(barFrames)},
                {"readMicroseconds", readMicroseconds},
                {"isComplete", isComplete}};
}

std::optional<DrawnSnapshot> DrawnSnapshot::fromJson(const Json& json) {
    // All six keys are checked before any is decoded; a non-object fails on the first key.
    for (const char* key : {"items", "hasOverflowButton", "overflowButtonFrames", "barFrames",
                            "readMicroseconds", "isComplete"}) {
        if (!json.is_object() || !json.contains(key)) {
            return std::nullopt;
        }
    }
    DrawnSnapshot snapshot;
    if (!json["items"].is_array()) {
        return std::nullopt;
    }
    // One undecodable item rejects the whole snapshot.
    for (const Json& entry : json["items"]) {
        std::optional<DrawnItem> item = DrawnItem::fromJson(entry);
        if (!item) {
            return std::nullopt;
        }
        snapshot.items.push_back(std::move(*item));
    }
    auto overflow = rects(json["overflowButtonFrames"]);
    auto bars = rects(json["barFrames"]);
    // `readMicroseconds` must decode as a 64-bit integer, matching the field's type.
    auto micros = JsonCoding::int64(json["readMicroseconds"]);
    if (!overflow || !bars || !micros || !json["hasOverflowButton"].is_boolean() ||
        !json["isComplete"].is_boolean()) {
        return std::nullopt;
    }
    snapshot.hasOverflowButton = json["hasOverflowButton"].get<bool>();
    snapshot.overflowButtonFrames = std::move(*overflow);
    snapshot.barFrames = std::move(*bars);
    snapshot.readMicroseconds = *micros;
    snapshot.isComplete = json["isComplete"].get<bool>();
    return snapshot;
}

}  // namespace ombrix
