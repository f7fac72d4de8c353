/*
 * Turns a scenario's JSON text into a `SimScenario`, or into the text of the first problem found.
 * `parse` checks the syntax, the root object, repeated keys and overall sizes, then reads each
 * section through a `FieldReader`. Every reader shares one error string that keeps only the first
 * "place: expected ..." message, and each reader marks the keys it reads so that leftover keys are
 * refused as unknown. Checks that span sections (display ids, pids, the front app, the program's
 * own domain) run once those sections are read. PNG pictures and disk sources are read during
 * parsing, relative to the scenario's folder; `load` supplies that folder.
 */
#include "sim/sim_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <fmt/format.h>

#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/string_catalog.h"
#include "sim/sim_keyboard_layouts.h"
#include "sim/sim_picture_file.h"

namespace ombrix {

namespace {

// A scenario file larger than this is refused rather than read.
constexpr std::size_t kMaxScenarioBytes = 16 * 1024 * 1024;
// The largest file a disk entry takes its bytes from: room for any picture the person could import.
constexpr std::size_t kMaxDiskSourceBytes = 32 * 1024 * 1024;
// Display ids count on from the highest given; this bound keeps the count from wrapping.
constexpr int64_t kMaxDisplayID = std::numeric_limits<int32_t>::max();
// Finder owns the menu bar unless the scenario names another app.
constexpr const char* kFinderIdentifier = "com.apple.finder";
// `checkFrontApp` accepts Finder under either its bundle identifier or this name.
constexpr const char* kFinderName = "Finder";

// What a refused place on the simulated disk should have been.
constexpr const char* kPlaceExpected = "an absolute path or one in the home folder (\"~/\")";

// A place on the simulated disk: an absolute path, or one in the home folder ("~/"), which the simulated
// Mac takes as the home wherever it reads the path. A relative path, "~" alone or another person's home
// ("~guest/") names no place there.
bool isPlaceOnDisk(const std::string& path) {
    return path.starts_with("/") || path.starts_with("~/");
}

// "scenario.apps[2].name": the repeated key with the place of its object.
std::string placeText(const JsonRepeatedKey& repeated) {
    // Each step of the place is either a key or an array index. Starting from "scenario", the key
    // "apps" adds ".apps", the index 2 adds "[2]", and the repeated key "name" is appended last.
    std::string text = "scenario";
    for (const auto& step : repeated.place) {
        if (const auto* key = std::get_if<std::string>(&step)) {
            text += "." + *key;
        } else {
            text += "[" + std::to_string(std::get<std::size_t>(step)) + "]";
        }
    }
    return text + "." + repeated.key;
}

// Keeps the first problem only: "<path>: expected <what>".
void failAt(std::string& error, const std::string& path, const std::string& expected) {
    // Reading goes on after a failure, but later calls change nothing. The message therefore names
    // the earliest problem in reading order, and every reader sharing this string sees `ok()` as
    // false.
    if (error.empty()) {
        error = path + ": expected " + expected;
    }
}

// Reads typed fields of one JSON object, keeping the first problem with its path. Every key asked for
// counts as known, so that what is left over can be refused as unknown.
class FieldReader {
public:
    // The reader keeps references to the object and to the error string, so both must outlive it.
    // Nested readers for sub-objects share the parent's error string, so a failure inside them
    // also stops the outer reading.
    FieldReader(const Json& object, std::string path, std::string& error)
        : object_(object), path_(std::move(path)), error_(error) {}

    bool ok() const { return error_.empty(); }
    const std::string& path() const { return path_; }

    // The key counts as known even when it is absent or the JSON is not an object. A null value is
    // treated as absent, so the field keeps its default.
    const Json* find(const char* key) {
        known_.insert(key);
        if (!object_.is_object()) {
            return nullptr;
        }
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) {
            return nullptr;
        }
        return &*it;
    }

    void fail(const std::string& key, const std::string& expected) {
        // An empty key reports at the object's own path, as used for "expected an object" about
        // the whole object.
        failAt(error_, path_ + (key.empty() ? "" : "." + key), expected);
    }

    // Whether the key is given as null (which some keys take for "none").
    bool isNull(const char* key) {
        known_.insert(key);
        // Marks the key as known too, so a key given only as null is not refused as unknown.
        return object_.is_object() && object_.contains(key) && object_.at(key).is_null();
    }

    // A key no reading asked for is most likely misspelt: taking the default instead would quietly
    // change the scenario. Call once every field of the object has been read.
    void refuseUnknownKeys() {
        // When an error is already recorded, it is kept rather than replaced. Only the first
        // unknown key met in the object's iteration order is reported.
        if (!object_.is_object() || !error_.empty()) {
            return;
        }
        for (const auto& [key, value] : object_.items()) {
            if (!known_.contains(key)) {
                error_ = path_ + "." + key + ": unknown key";
                return;
            }
        }
    }

    void string(const char* key, std::string& out) {
        if (const Json* v = find(key)) {
            if (v->is_string()) {
                // On a type mismatch the output keeps its previous value, and only the error
                // records the problem.
                out = v->get<std::string>();
            } else {
                fail(key, "a string");
            }
        }
    }
    void optionalString(const char* key, std::optional<std::string>& out) {
        if (const Json* v = find(key)) {
            if (v->is_string()) {
                out = v->get<std::string>();
            } else {
                fail(key, "a string or null");
            }
        }
    }
    // An explicit null clears the value (an app without a bundle identifier).
    void nullableString(const char* key, std::optional<std::string>& out) {
        // Three cases: null clears the value, an absent key keeps the default, and a string
        // replaces it.
        if (isNull(key)) {
            out.reset();
            return;
        }
        optionalString(key, out);
    }
    void number(const char* key, double& out) {
        if (const Json* v = find(key)) {
            // Integers and floats are both accepted, but non-finite values are refused.
            if (v->is_number() && std::isfinite(v->get<double>())) {
                out = v->get<double>();
            } else {
                fail(key, "a number");
            }
        }
    }
    void optionalNumber(const char* key, std::optional<double>& out) {
        // If the value is not a number, `number` records the failure and the output becomes 0. The
        // recorded error refuses the whole scenario anyway.
        if (find(key)) {
            double d = 0;
            number(key, d);
            out = d;
        }
    }
    void boolean(const char* key, bool& out) {
        if (const Json* v = find(key)) {
            if (v->is_boolean()) {
                out = v->get<bool>();
            } else {
                fail(key, "true or false");
            }
        }
    }
    void integer(const char* key, std::optional<int64_t>& out) {
        if (const Json* v = find(key)) {
            // Only a value the JSON holds as an integer passes: a float is refused even when it
            // has no fraction.
            if (v->is_number_integer()) {
                out = v->get<int64_t>();
            } else {
                fail(key, "a whole number");
            }
        }
    }
    // Durations are given in seconds as a number: 0.25 becomes a quarter-second `Duration`. After
    // a failure in `number`, `s` stays 0 and passes the range check, but the earlier error has
    // already been recorded.
    void seconds(const char* key, Duration& out) {
        if (find(key)) {
            double s = 0;
            number(key, s);
            if (s < 0 || s > SimScenario::kMaxLatencySeconds) {
                fail(key, fmt::format("a duration from 0 to {} s", SimScenario::kMaxLatencySeconds));
            } else {
                out = ombrix::seconds(s);
            }
        }
    }
    void pid(const char* key, std::optional<pid_t>& out) {
        std::optional<int64_t> value;
        integer(key, value);
        if (!value) {
            return;
        }
        // The chosen pid must lie in the scenario's allowed range. An absent or non-integer pid
        // leaves the output unchanged, and a non-integer one has already been failed by `integer`.
        if (*value < SimScenario::kLowestChosenPID || *value > SimScenario::kHighestChosenPID) {
            fail(key, fmt::format("a pid from {} to {}", SimScenario::kLowestChosenPID,
                                  SimScenario::kHighestChosenPID));
        } else {
            out = static_cast<pid_t>(*value);
        }
    }
    void strings(const char* key, std::vector<std::string>& out) {
        if (const Json* v = find(key)) {
            if (!v->is_array()) {
                fail(key, "an array of strings");
                return;
            }
            // The default list is replaced only once the value is known to be an array. A
            // non-string element stops the reading, with the elements before it already appended.
            out.clear();
            for (const Json& e : *v) {
                if (!e.is_string()) {
                    fail(key, "an array of strings");
                    return;
                }
                out.push_back(e.get<std::string>());
            }
        }
    }

private:
    const Json& object_;
    std::string path_;
    std::string& error_;
    // A transparent comparator lets the `const char*` keys and the `std::string` keys of the
    // object meet in one set.
    std::set<std::string, std::less<>> known_;
};

// Accepts one to three dot-separated decimal parts, with missing parts taken as 0: "26.1" reads as
// 26.1.0. An empty text, a leading, trailing or doubled dot, a fourth part, or any other character
// gives no version.
std::optional<OSVersion> parseVersion(const std::string& text) {
    OSVersion v;
    int parts[3] = {0, 0, 0};
    int index = 0;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Once a part exceeds 1000, one more digit refuses the text. The largest part that
            // fits is 10009 (1000, then one more digit), so an `int` never overflows.
            if (parts[index] > 1000) {
                return std::nullopt;
            }
            parts[index] = parts[index] * 10 + (c - '0');
            digit = true;
        } else if (c == '.' && digit && index < 2) {
            ++index;
            digit = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    v.major = parts[0];
    v.minor = parts[1];
    v.patch = parts[2];
    return v;
}

// Converts JSON into a property-list value, keeping whole numbers as integers by testing for them
// before floats. Null, or anything else with no property-list form, gives none. That none spreads
// upward, so a single null nested anywhere refuses the whole array or object.
std::optional<PropertyListValue> plistFromJson(const Json& j) {
    if (j.is_boolean()) {
        return PropertyListValue(j.get<bool>());
    }
    if (j.is_number_integer()) {
        return PropertyListValue(j.get<int64_t>());
    }
    if (j.is_number_float()) {
        return PropertyListValue(j.get<double>());
    }
    if (j.is_string()) {
        return PropertyListValue(j.get<std::string>());
    }
    if (j.is_array()) {
        PropertyListArray array;
        for (const Json& e : j) {
            auto v = plistFromJson(e);
            if (!v) {
                return std::nullopt;
            }
            array.push_back(std::move(*v));
        }
        return PropertyListValue(std::move(array));
    }
    if (j.is_object()) {
        PropertyListDictionary dict;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto v = plistFromJson(it.value());
            if (!v) {
                return std::nullopt;
            }
            dict.emplace(it.key(), std::move(*v));
        }
        return PropertyListValue(std::move(dict));
    }
    return std::nullopt;
}

// A picture's "symbol" and "png" keys. The PNG file is read here, so that a picture that is missing or
// is no PNG refuses the scenario with its place rather than leaving a blank in the bar.
void readPicture(FieldReader& r, const std::filesystem::path& base, SimPictureSpec& picture) {
    r.string("symbol", picture.symbol);
    std::string png;
    r.string("png", png);
    // No file is opened without a "png" key, or once any problem has been recorded.
    if (png.empty() || !r.ok()) {
        return;
    }
    const std::filesystem::path given(png);
    // A relative PNG path is resolved against the scenario's folder: with base "/s" and
    // "icons/a.png", the path is "/s/icons/a.png". With no base (text parsed without a folder), it
    // is used as given.
    picture.pngPath = given.is_absolute() || base.empty() ? given : base / given;
    SimPictureFile::Result loaded = SimPictureFile::load(picture.pngPath);
    if (!loaded.ok()) {
        r.fail("png", "a PNG picture that can be read (" + loaded.reason + ")");
        return;
    }
    picture.png = std::move(loaded.image);
}

// A disk file's "source": the file beside the scenario whose bytes it holds. Only a file in the home has
// contents (the home's files are the ones on the host); the source is read here, so a missing one refuses
// the scenario with its place.
void readDiskSource(FieldReader& r, const std::filesystem::path& base, SimDiskEntrySpec& entry) {
    std::string source;
    r.string("source", source);
    if (source.empty() || !r.ok()) {
        return;
    }
    // The entry's kind and path must already be read, which is why `parse` calls this after them.
    // A source on a folder, app or package, or on a path outside "~/", is refused.
    if (entry.kind != SimDiskEntryKind::file || !entry.path.starts_with("~/")) {
        r.fail("source", "given only for a file in the home folder (\"~/\")");
        return;
    }
    const std::filesystem::path given(source);
    std::filesystem::path file = given.is_absolute() || base.empty() ? given : base / given;
    // A copy of a shipped scenario written elsewhere still finds the files shipped beside the original.
    if (const std::filesystem::path shipped = SimScenario::defaultScenarioPath().parent_path() / given;
        !given.is_absolute() && !std::filesystem::exists(file) && std::filesystem::exists(shipped)) {
        file = shipped;
    }
    // Reading is capped at `kMaxDiskSourceBytes`, and a larger file fails with the reader's
    // reason.
    const ReadFileResult read = readFile(file, kMaxDiskSourceBytes);
    if (!read.ok()) {
        r.fail("source", "a file that can be read (" + read.reason + ")");
        return;
    }
    entry.contents = *read.bytes;
}

void readItem(const Json& j, const std::string& path, const std::filesystem::path& base, SimItemSpec& item,
              std::string& error) {
    if (!j.is_object()) {
        error = path + ": expected an object";
        return;
    }
    FieldReader r(j, path, error);
    r.string("autosaveName", item.autosaveName);
    r.optionalString("identifier", item.identifier);
    r.string("title", item.title);
    r.string("description", item.description);
    r.string("help", item.help);
    r.number("length", item.length);
    // The variable-length marker passes; any other length must lie from 0 to `kMaxItemLength`
    // points.
    if (item.length != SimItemSpec::kVariableLength &&
        (item.length < 0 || item.length > SimScenario::kMaxItemLength)) {
        r.fail("length", fmt::format("a length from 0 to {} points, or -1 for a variable length",
                                     SimScenario::kMaxItemLength));
    }
    readPicture(r, base, item.picture);
    r.boolean("template", item.picture.isTemplate);
    r.strings("menu", item.menu);
    r.seconds("menuClosesAfter", item.menuClosesAfter);
    // `seconds` already caps this at `kMaxLatencySeconds`; this is a second, narrower bound for
    // the menu's open time.
    if (item.menuClosesAfter > SimScenario::kMaxMenuOpenTime) {
        r.fail("menuClosesAfter", "a time from 0 to 3600 seconds");
    }
    r.seconds("menuDelay", item.menuDelay);
    if (item.menuDelay > SimScenario::kMaxMenuDelay) {
        r.fail("menuDelay", "a time from 0 to 60 seconds");
    }
    r.optionalString("group", item.group);
    r.strings("actions", item.actions);
    r.boolean("visible", item.visible);
    r.optionalNumber("position", item.preferredPosition);
    if (item.preferredPosition &&
        (*item.preferredPosition < 0 || *item.preferredPosition > SimScenario::kMaxItemPosition)) {
        r.fail("position", fmt::format("a position from 0 to {} points", SimScenario::kMaxItemPosition));
    }
    r.boolean("pinned", item.pinned);
    r.boolean("fixed", item.fixed);
    r.boolean("keptOutOfBar", item.keptOutOfBar);
    r.seconds("reportedFrameLag", item.reportedFrameLag);
    if (item.reportedFrameLag > SimScenario::kMaxReportedFrameLag) {
        r.fail("reportedFrameLag", "a lag from 0 to 10 seconds");
    }
    // The offset must be an array of exactly two finite numbers, each within ±`kMaxItemPosition`.
    // Anything else fails the whole key.
    if (const Json* offset = r.find("reportedFrameOffset")) {
        auto within = [](const Json& n) {
            return n.is_number() && std::isfinite(n.get<double>()) &&
                   std::abs(n.get<double>()) <= SimScenario::kMaxItemPosition;
        };
        if (offset->is_array() && offset->size() == 2 && within((*offset)[0]) && within((*offset)[1])) {
            item.reportedFrameOffset = Point{(*offset)[0].get<double>(), (*offset)[1].get<double>()};
        } else {
            r.fail("reportedFrameOffset",
                   fmt::format("[dx, dy] within ±{} points", SimScenario::kMaxItemPosition));
        }
    }
    // Must come after every field has been read, or fields not yet read would be refused as
    // unknown.
    r.refuseUnknownKeys();
}

void readItems(FieldReader& r, const char* key, const std::filesystem::path& base,
               std::vector<SimItemSpec>& out, std::string& error) {
    // An absent key leaves the list as it was. Items are appended, not replacing the list, and
    // reading stops at the first problem; the failing item is still appended, but the error
    // refuses the scenario.
    const Json* items = r.find(key);
    if (!items) {
        return;
    }
    if (!items->is_array()) {
        r.fail(key, "an array");
        return;
    }
    for (size_t i = 0; i < items->size() && error.empty(); ++i) {
        SimItemSpec item;
        readItem((*items)[i], r.path() + "." + key + "[" + std::to_string(i) + "]", base, item, error);
        out.push_back(std::move(item));
    }
}

// "infoList": "present" (the default), "missing" or "unreadable".
void readInfoList(FieldReader& r, SimInfoListState& out) {
    // An absent key keeps "present"; any other string besides the three names is refused.
    std::string infoList = "present";
    r.string("infoList", infoList);
    if (infoList == "present") {
        out = SimInfoListState::present;
    } else if (infoList == "missing") {
        out = SimInfoListState::missing;
    } else if (infoList == "unreadable") {
        out = SimInfoListState::unreadable;
    } else {
        r.fail("infoList", "\"present\", \"missing\" or \"unreadable\"");
    }
}

void readApp(const Json& j, const std::string& path, const std::filesystem::path& base, SimAppSpec& app,
             std::string& error) {
    if (!j.is_object()) {
        error = path + ": expected an object";
        return;
    }
    FieldReader r(j, path, error);
    r.nullableString("bundleIdentifier", app.bundleIdentifier);
    r.string("name", app.name);
    // A name is required. The check is skipped after an earlier problem, so a name of the wrong
    // type reports the type, not the absence.
    if (app.name.empty() && r.ok()) {
        r.fail("name", "a name");
    }
    r.string("path", app.bundlePath);
    if (r.ok() && !app.bundlePath.empty() && !isPlaceOnDisk(app.bundlePath)) {
        r.fail("path", kPlaceExpected);
    }
    r.string("executable", app.executablePath);
    if (r.ok() && !app.executablePath.empty() && !isPlaceOnDisk(app.executablePath)) {
        r.fail("executable", kPlaceExpected);
    }
    // Defaults to "regular" when "kind" is not given.
    std::string kind = "regular";
    r.string("kind", kind);
    if (kind == "regular") {
        app.kind = SimAppKind::regular;
    } else if (kind == "agent") {
        app.kind = SimAppKind::agent;
    } else if (kind == "background") {
        app.kind = SimAppKind::background;
    } else {
        r.fail("kind", "\"regular\", \"agent\" or \"background\"");
    }
    r.boolean("running", app.running);
    r.pid("pid", app.pid);
    r.strings("menus", app.menus);
    if (const Json* ax = r.find("accessibility")) {
        FieldReader a(*ax, path + ".accessibility", error);
        // When "accessibility" is not an object, the reads below find nothing, so only this
        // failure is recorded.
        if (!ax->is_object()) {
            a.fail("", "an object");
        }
        a.seconds("latency", app.accessibility.latency);
        a.boolean("hung", app.accessibility.hung);
        a.boolean("extrasMenuBar", app.accessibility.hasExtrasMenuBar);
        a.seconds("pressReturnsAfter", app.accessibility.pressReturnsAfter);
        if (const Json* per = a.find("attributeLatency")) {
            if (!per->is_object()) {
                a.fail("attributeLatency", "an object");
            } else {
                FieldReader p(*per, path + ".accessibility.attributeLatency", error);
                // Every key of "attributeLatency" is taken as an attribute name, and each value is
                // read as seconds. Because `p` reads every key it holds, none can be left over as
                // unknown.
                for (auto it = per->begin(); it != per->end(); ++it) {
                    Duration d{0};
                    p.seconds(it.key().c_str(), d);
                    app.accessibility.attributeLatency[it.key()] = d;
                }
            }
        }
        a.refuseUnknownKeys();
    }
    // Null must be tested before `find`, which treats null as absent: null means an unsigned app,
    // while an object gives the signature's fields.
    if (r.isNull("signature")) {
        app.signature.isSigned = false;
    } else if (const Json* sig = r.find("signature")) {
        FieldReader sr(*sig, path + ".signature", error);
        if (!sig->is_object()) {
            sr.fail("", "an object or null");
        }
        sr.optionalString("identifier", app.signature.identifier);
        sr.nullableString("team", app.signature.team);
        sr.boolean("valid", app.signature.isValid);
        sr.refuseUnknownKeys();
    }
    readInfoList(r, app.infoList);
    std::optional<double> launched;
    r.optionalNumber("launchDate", launched);
    // The launch date is refused when `fitsDuration` rejects it as seconds since 1970.
    if (launched && !fitsDuration(*launched)) {
        r.fail("launchDate", "seconds since 1970 of a date from 1677 to 2262");
    } else if (launched) {
        app.launchDate = Date::fromTimeIntervalSince1970(*launched);
    }
    r.boolean("reportsLaunchDate", app.reportsLaunchDate);
    if (const Json* icon = r.find("icon")) {
        FieldReader ir(*icon, path + ".icon", error);
        if (!icon->is_object()) {
            ir.fail("", "an object with a \"symbol\" or a \"png\"");
        }
        readPicture(ir, base, app.icon);
        // An icon takes a symbol or a PNG, never both. The check runs only after the picture was
        // read without a problem.
        if (ir.ok() && !app.icon.symbol.empty() && !app.icon.pngPath.empty()) {
            ir.fail("", "a \"symbol\" or a \"png\", not both");
        }
        ir.refuseUnknownKeys();
    }
    r.optionalString("dockBadge", app.dockBadge);
    // A Dock badge needs a Dock tile, so it is refused on agent and background apps.
    if (app.dockBadge && app.kind != SimAppKind::regular) {
        r.fail("dockBadge", "an app with a Dock tile (a \"regular\" app)");
    }
    readItems(r, "items", base, app.items, error);
    if (const Json* hotKeys = r.find("hotKeys")) {
        if (!hotKeys->is_array()) {
            r.fail("hotKeys", "an array");
        } else {
            for (size_t i = 0; i < hotKeys->size() && error.empty(); ++i) {
                FieldReader hr((*hotKeys)[i], path + ".hotKeys[" + std::to_string(i) + "]", error);
                std::optional<int64_t> keyCode;
                std::optional<int64_t> modifiers;
                SimHotKeySpec spec;
                hr.integer("keyCode", keyCode);
                hr.integer("modifiers", modifiers);
                hr.boolean("exclusive", spec.exclusive);
                // Both fields are required: a key code from 0 to 127 and modifiers from 0 to
                // 0xFFFF. A hot key is added only when its own entry had no problem.
                if (hr.ok() && (!keyCode || *keyCode < 0 || *keyCode > 127 || !modifiers || *modifiers < 0 ||
                                *modifiers > 0xFFFF)) {
                    hr.fail("", "a \"keyCode\" from 0 to 127 and Carbon \"modifiers\" from 0 to 65535");
                }
                hr.refuseUnknownKeys();
                if (hr.ok()) {
                    spec.keyCode = static_cast<uint32_t>(*keyCode);
                    spec.modifiers = static_cast<uint32_t>(*modifiers);
                    app.hotKeys.push_back(spec);
                }
            }
        }
    }
    r.refuseUnknownKeys();
}

// More apps, items or displays than a scenario may hold, checked before any is read.
std::string sizeProblem(const Json& root) {
    std::string error;
    auto arrayAt = [](const Json& object, const char* key) -> const Json* {
        const auto it = object.find(key);
        return it != object.end() && it->is_array() ? &*it : nullptr;
    };
    std::size_t items = 0;
    if (const Json* systemItems = arrayAt(root, "systemItems")) {
        items += systemItems->size();
    }
    if (const Json* apps = arrayAt(root, "apps")) {
        if (apps->size() > SimScenario::kMaxApps) {
            failAt(error, "scenario.apps",
                   fmt::format("at most {} apps, far more than a Mac runs (it has {})", SimScenario::kMaxApps,
                               apps->size()));
        }
        for (const Json& app : *apps) {
            if (const Json* appItems = app.is_object() ? arrayAt(app, "items") : nullptr) {
                items += appItems->size();
            }
        }
    }
    if (items > SimScenario::kMaxItems) {
        failAt(error, "scenario",
               fmt::format("at most {} status items, far more than a menu bar holds (it has {})",
                           SimScenario::kMaxItems, items));
    }
    if (const Json* displays = arrayAt(root, "displays");
        displays && displays->size() > SimScenario::kMaxDisplays) {
        failAt(error, "scenario.displays",
               fmt::format("at most {} displays (it has {})", SimScenario::kMaxDisplays, displays->size()));
    }
    return error;
}

// Display ids as the world assigns them (one absent counts on from the highest so far) must differ: two
// displays with one id would be one display to every caller.
void checkDisplayIDs(const std::vector<SimDisplaySpec>& displays, std::string& error) {
    // Trace with ids [none, 5, none, 6]: the first becomes 1 (next 2), the second 5 (next 6), the
    // third 6 (next 7), and the fourth, 6 again, is refused as a repeat of displays[2]. Because an
    // explicit id is at most `kMaxDisplayID`, `next` stays within `uint32_t`.
    std::map<uint32_t, std::size_t> seen;
    uint32_t next = 1;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const uint32_t id = displays[i].displayID.value_or(next);
        next = std::max(next, id) + 1;
        if (auto [it, added] = seen.emplace(id, i); !added) {
            failAt(error, "scenario.displays[" + std::to_string(i) + "].id",
                   fmt::format("an id of its own, not {} again (the id of scenario.displays[{}])", id,
                               it->second));
        }
    }
}

// Two processes running at the start may not choose one pid: the world would quietly give the second
// another. An app launched later may take a pid that has been given up by then.
void checkPIDs(const SimScenario& s, std::string& error) {
    // The program's own pid is registered first, so a running app choosing it is reported against
    // "scenario.own". An app that does not run at the start, or chooses no pid, is skipped.
    std::map<pid_t, std::string> chosen;
    if (s.own.pid) {
        chosen.emplace(*s.own.pid, "scenario.own");
    }
    for (std::size_t i = 0; i < s.apps.size(); ++i) {
        const SimAppSpec& app = s.apps[i];
        if (!app.running || !app.pid) {
            continue;
        }
        const std::string path = "scenario.apps[" + std::to_string(i) + "]";
        if (auto [it, added] = chosen.emplace(*app.pid, path); !added) {
            failAt(error, path + ".pid",
                   fmt::format("a pid of its own, not {} again (chosen by {})", *app.pid, it->second));
        }
    }
}

// Only a regular app that runs can own the menu bar; naming another would quietly leave it to Finder.
void checkFrontApp(const SimScenario& s, std::string& error) {
    if (!s.frontApp) {
        return;
    }
    const std::string& front = *s.frontApp;
    if (front == kFinderIdentifier || front == kFinderName) {
        return;
    }
    // An app without a bundle identifier can still match by name, since an empty optional never
    // equals the front app's text.
    const bool regularAppRuns = std::any_of(s.apps.begin(), s.apps.end(), [&](const SimAppSpec& app) {
        return app.running && app.kind == SimAppKind::regular &&
               (app.bundleIdentifier == front || app.name == front);
    });
    if (!regularAppRuns) {
        failAt(error, "scenario.frontApp",
               "Finder or a running regular app of the scenario, by bundle identifier or name, not \"" +
                   front + "\"");
    }
}

// A defaults file given byte for byte is the program's whole domain before it first runs: a value of
// `domains` in that domain would be written over it, so a damaged file would never reach the program.
void checkOwnDomain(const SimScenario& s, std::string& error) {
    // Runs only after the domains have been read. Only entries for all hosts conflict;
    // `currentHost` values lie in a separate file.
    if (!s.own.defaultsFile) {
        return;
    }
    const std::string own = s.own.defaultsDomain();
    for (std::size_t i = 0; i < s.domains.size(); ++i) {
        // A value kept for this Mac alone lies in a file of its own, beside the one given.
        if (s.domains[i].domain == own && !s.domains[i].currentHost) {
            failAt(error, "scenario.domains[" + std::to_string(i) + "].domain",
                   "a domain other than the program's own (\"" + own +
                       "\") beside scenario.own.defaultsFile: the file's bytes are its whole content");
            return;
        }
    }
}

}  // namespace

std::variant<SimScenario, std::string> SimScenario::parse(std::string_view text,
                                                          const std::filesystem::path& baseFolder) {
    // Syntax errors come back with the parser's reason, prefixed so that they read as "the
    // scenario ...".
    auto parsed = parseJsonWithReason(text);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        return "the scenario " + *reason;
    }
    const Json& root = std::get<Json>(parsed);
    if (!root.is_object()) {
        return std::string("the scenario is not a JSON object");
    }
    // Reading keeps one of two values given for a key and would quietly drop the other.
    if (auto repeated = firstRepeatedKey(text)) {
        return placeText(*repeated) + ": the key is given twice";
    }
    SimScenario s;
    // Size limits are checked before the reader is made, and they end the parse at once.
    std::string error = sizeProblem(root);
    if (!error.empty()) {
        return error;
    }
    FieldReader r(root, "scenario", error);

    std::string version;
    r.string("version", version);
    // An absent or empty version keeps the scenario's default version.
    if (!version.empty()) {
        auto v = parseVersion(version);
        if (!v) {
            r.fail("version", "a version such as \"26.1\"");
        } else if (v->major < kLowestMajorVersion) {
            r.fail("version", fmt::format("macOS {} or later", kLowestMajorVersion));
        } else {
            s.version = *v;
        }
    }
    r.boolean("separateSpaces", s.screensHaveSeparateSpaces);
    r.optionalString("frontApp", s.frontApp);
    // What the person set in System Settings, read as a script's change of them is.
    for (const char* key : {"languages", "appearance", "accentColor", "increaseContrast",
                            "reduceTransparency", "reduceMotion", "fullKeyboardAccess"}) {
        // These keys are read from the root by `SimSystemSettings::read`, not through `r`, so they
        // are marked known here; otherwise `refuseUnknownKeys` would refuse them.
        r.find(key);
    }
    if (std::optional<SimSystemSettings::Fault> fault = SimSystemSettings::read(root, s.systemSettings)) {
        r.fail(fault->key, fault->expected);
    }
    // With no appearance given in the settings, the scenario uses aqua.
    s.appearance = s.systemSettings.appearance.value_or(AppearanceName::aqua);
    r.seconds("barMovesFor", s.barMovesFor);
    r.string("keyboardLayout", s.keyboardLayout);
    // The layout is checked whether or not the key was given, so the default must itself be a
    // known layout.
    if (!SimKeyboardLayouts::isLayout(s.keyboardLayout)) {
        r.fail("keyboardLayout", "\"us\", \"dvorak\", \"german\", \"turkish\" or \"controls\"");
    }
    if (const Json* symbolic = r.find("symbolicHotKeys")) {
        FieldReader sr(*symbolic, "scenario.symbolicHotKeys", error);
        if (!symbolic->is_object()) {
            sr.fail("", "an object");
        }
        std::optional<int64_t> status;
        sr.integer("status", status);
        // The status must fit a signed 32-bit value; anything outside that range is refused.
        if (status && (*status < std::numeric_limits<int32_t>::min() ||
                       *status > std::numeric_limits<int32_t>::max())) {
            sr.fail("status", "a 32-bit status");
        } else if (status) {
            s.symbolicHotKeysStatus = static_cast<int32_t>(*status);
        }
        // The list is taken as given, malformed or not: the program must read it with care.
        if (sr.isNull("hotKeys")) {
            s.symbolicHotKeys.reset();
        } else if (const Json* list = sr.find("hotKeys")) {
            s.symbolicHotKeys = plistFromJson(*list);
        }
        sr.refuseUnknownKeys();
    }

    if (const Json* perms = r.find("permissions")) {
        FieldReader p(*perms, "scenario.permissions", error);
        if (!perms->is_object()) {
            p.fail("", "an object");
        }
        p.boolean("accessibility", s.accessibilityTrusted);
        p.boolean("screenCapture", s.screenCaptureAllowed);
        p.boolean("postEvents", s.postEventAllowed);
        p.refuseUnknownKeys();
    }

    if (const Json* own = r.find("own")) {
        FieldReader o(*own, "scenario.own", error);
        if (!own->is_object()) {
            o.fail("", "an object");
        }
        o.nullableString("bundleIdentifier", s.own.bundleIdentifier);
        o.string("name", s.own.name);
        o.string("path", s.own.bundlePath);
        // The path is checked whether or not it was given, but only when no earlier problem was
        // recorded.
        if (o.ok() && !isPlaceOnDisk(s.own.bundlePath)) {
            o.fail("path", kPlaceExpected);
        }
        o.pid("pid", s.own.pid);
        o.optionalString("updateFeed", s.own.updateFeed);
        o.optionalString("updateKey", s.own.updateKey);
        if (const Json* defaults = o.find("defaults")) {
            if (!defaults->is_object()) {
                o.fail("defaults", "an object of values");
            } else {
                for (const auto& [key, value] : defaults->items()) {
                    std::optional<PropertyListValue> plist = plistFromJson(value);
                    // An empty key, or a value that has no property-list form (a null anywhere
                    // inside it), refuses "defaults" and stops reading it.
                    if (key.empty() || !plist) {
                        o.fail("defaults", "an object of values");
                        break;
                    }
                    s.own.defaults[key] = std::move(*plist);
                }
            }
        }
        o.optionalString("defaultsFile", s.own.defaultsFile);
        // One file cannot hold both: the values would be written into bytes that are meant to be damaged.
        if (s.own.defaultsFile && o.find("defaults")) {
            o.fail("defaultsFile", "no \"defaults\" beside it: the file's bytes are its whole content");
        }
        o.refuseUnknownKeys();
    }

    if (const Json* displays = r.find("displays")) {
        // The default displays are cleared only once a non-empty array is given; an empty array is
        // refused rather than leaving no display.
        if (!displays->is_array() || displays->empty()) {
            r.fail("displays", "a non-empty array");
        } else {
            s.displays.clear();
            for (size_t i = 0; i < displays->size() && error.empty(); ++i) {
                const Json& d = (*displays)[i];
                std::string path = "scenario.displays[" + std::to_string(i) + "]";
                FieldReader dr(d, path, error);
                if (!d.is_object()) {
                    dr.fail("", "an object");
                    break;
                }
                SimDisplaySpec spec;
                dr.number("width", spec.size.width);
                dr.number("height", spec.size.height);
                dr.number("scale", spec.scale);
                dr.optionalNumber("notch", spec.notchWidth);
                dr.boolean("mirrored", spec.mirrored);
                dr.optionalString("desktopPicture", spec.desktopPicture);
                if (dr.ok() && spec.desktopPicture && !isPlaceOnDisk(*spec.desktopPicture)) {
                    dr.fail("desktopPicture", kPlaceExpected);
                }
                std::optional<int64_t> id;
                dr.integer("id", id);
                if (id) {
                    if (*id < 1 || *id > kMaxDisplayID) {
                        dr.fail("id", fmt::format("a display id from 1 to {}", kMaxDisplayID));
                    } else {
                        spec.displayID = static_cast<uint32_t>(*id);
                    }
                }
                if (const Json* origin = dr.find("origin")) {
                    auto within = [](const Json& n) {
                        return n.is_number() && std::isfinite(n.get<double>()) &&
                               std::abs(n.get<double>()) <= kMaxDisplayCoordinate;
                    };
                    if (origin->is_array() && origin->size() == 2 && within((*origin)[0]) &&
                        within((*origin)[1])) {
                        spec.origin = Point{(*origin)[0].get<double>(), (*origin)[1].get<double>()};
                    } else {
                        dr.fail("origin", fmt::format("[x, y] within ±{} points", kMaxDisplayCoordinate));
                    }
                }
                // The range checks run only when reading succeeded, so a type problem is reported
                // before a range problem. A bad height is also reported at "width".
                if (dr.ok() && (spec.size.width < 100 || spec.size.height < 100 || spec.size.width > 20000 ||
                                spec.size.height > 20000)) {
                    dr.fail("width", "a size from 100 to 20000 points");
                }
                if (dr.ok() && spec.scale != 1 && spec.scale != 2 && spec.scale != 3) {
                    dr.fail("scale", "1, 2 or 3");
                }
                if (dr.ok() && spec.notchWidth &&
                    (*spec.notchWidth < 0 || *spec.notchWidth >= spec.size.width)) {
                    dr.fail("notch", "a width narrower than the display");
                }
                dr.refuseUnknownKeys();
                // A failed display is still appended, but the recorded error refuses the scenario.
                s.displays.push_back(spec);
            }
        }
    }

    // Runs even after an earlier problem; `failAt` keeps the first message. With no "displays"
    // key, the default displays are checked.
    checkDisplayIDs(s.displays, error);
    readItems(r, "systemItems", baseFolder, s.systemItems, error);

    if (const Json* apps = r.find("apps")) {
        if (!apps->is_array()) {
            r.fail("apps", "an array");
        } else {
            for (size_t i = 0; i < apps->size() && error.empty(); ++i) {
                SimAppSpec app;
                readApp((*apps)[i], "scenario.apps[" + std::to_string(i) + "]", baseFolder, app, error);
                s.apps.push_back(std::move(app));
            }
        }
    }

    // Both checks need the apps, and the pid check also needs "own", so they run only after both
    // have been read.
    checkPIDs(s, error);
    checkFrontApp(s, error);

    if (const Json* domains = r.find("domains")) {
        if (!domains->is_array()) {
            r.fail("domains", "an array");
        } else {
            for (size_t i = 0; i < domains->size() && error.empty(); ++i) {
                const Json& d = (*domains)[i];
                std::string path = "scenario.domains[" + std::to_string(i) + "]";
                FieldReader dr(d, path, error);
                SimDomainValue value;
                dr.string("domain", value.domain);
                dr.string("key", value.key);
                dr.boolean("currentHost", value.currentHost);
                const Json* v = dr.find("value");
                std::optional<PropertyListValue> plist = v ? plistFromJson(*v) : std::nullopt;
                // A data value (a document an app keeps coded, say) is given as the text of its bytes.
                if (const Json* data = dr.find("data")) {
                    if (v || !data->is_string()) {
                        dr.fail("data", "the text of a data value, instead of a \"value\"");
                    } else {
                        const std::string& text = data->get_ref<const std::string&>();
                        plist = PropertyListValue(Data(text.begin(), text.end()));
                    }
                }
                // A domain, a key and a value are all required; an unconvertible "value" counts as
                // missing.
                if (dr.ok() && (value.domain.empty() || value.key.empty() || !plist)) {
                    dr.fail("", "a domain, a key and a value");
                }
                if (plist) {
                    value.value = std::move(*plist);
                }
                dr.refuseUnknownKeys();
                s.domains.push_back(std::move(value));
            }
        }
    }

    checkOwnDomain(s, error);

    if (const Json* links = r.find("symbolicLinks")) {
        if (!links->is_object()) {
            r.fail("symbolicLinks", "an object of paths");
        } else {
            for (const auto& [link, target] : links->items()) {
                if (!target.is_string() || link.empty() || target.get<std::string>().empty()) {
                    r.fail("symbolicLinks", "an object of paths");
                    break;
                }
                // The link lies at a place on the disk; its target may be relative, to the link's folder.
                if (!isPlaceOnDisk(link)) {
                    r.fail("symbolicLinks." + link, kPlaceExpected);
                    break;
                }
                s.symbolicLinks[link] = target.get<std::string>();
            }
        }
    }

    if (const Json* disk = r.find("disk")) {
        if (!disk->is_array()) {
            r.fail("disk", "an array");
        } else {
            for (size_t i = 0; i < disk->size() && error.empty(); ++i) {
                FieldReader dr((*disk)[i], "scenario.disk[" + std::to_string(i) + "]", error);
                SimDiskEntrySpec entry;
                dr.string("path", entry.path);
                // A disk entry is a folder when "kind" is not given.
                std::string kind = "folder";
                dr.string("kind", kind);
                if (kind == "folder") {
                    entry.kind = SimDiskEntryKind::folder;
                } else if (kind == "app") {
                    entry.kind = SimDiskEntryKind::app;
                } else if (kind == "package") {
                    entry.kind = SimDiskEntryKind::package;
                } else if (kind == "file") {
                    entry.kind = SimDiskEntryKind::file;
                } else {
                    dr.fail("kind", "\"folder\", \"app\", \"package\" or \"file\"");
                }
                dr.optionalString("bundleIdentifier", entry.bundleIdentifier);
                readInfoList(dr, entry.infoList);
                if (dr.ok() && !isPlaceOnDisk(entry.path)) {
                    dr.fail("path", kPlaceExpected);
                }
                // Must follow the reading of kind and path, which `readDiskSource` checks.
                readDiskSource(dr, baseFolder, entry);
                dr.refuseUnknownKeys();
                s.disk.push_back(std::move(entry));
            }
        }
    }

    // Runs last, once every root key has been read through `r` or marked known.
    r.refuseUnknownKeys();
    if (!error.empty()) {
        return error;
    }
    return s;
}

std::variant<SimScenario, std::string> SimScenario::load(const std::filesystem::path& file) {
    // The file is read only up to `kMaxScenarioBytes`. Relative PNG and disk sources are then
    // resolved against the file's folder.
    ReadFileResult read = readFile(file, kMaxScenarioBytes);
    if (!read) {
        // The reason names the file ("... does not exist", "... is not a file").
        return read.reason;
    }
    return parse(*read.bytes, file.parent_path());
}

PropertyListValue SimScenario::typicalSymbolicHotKeys() {
    // Modifier masks combine by bitwise or: command with option gives 0x900.
    constexpr int64_t command = 0x100;
    constexpr int64_t shift = 0x200;
    constexpr int64_t option = 0x800;
    constexpr int64_t control = 0x1000;
    constexpr int64_t fn = 0x20000;
    struct Entry {
        bool enabled;
        int64_t keyCode;
        int64_t modifiers;
    };
    const Entry entries[] = {
        {true, 49, command},           // Spotlight
        {true, 49, command | option},  // a Finder search window
        {true, 49, control},           // the previous input source
        {true, 20, command | shift},   // a screenshot
        {true, 21, command | shift},   // a screenshot of a part
        {true, 23, command | shift},   // the screenshot tools
        {true, 126, control | fn},     // Mission Control
        {true, 125, control | fn},     // the app's windows
        {true, 103, fn},               // show the desktop (F11)
        {false, 120, control},         // the menu bar, switched off
    };
    PropertyListArray list;
    // Each entry becomes a dictionary with its enabled flag, key code and modifiers, in the order
    // listed; only the last entry is disabled.
    for (const Entry& entry : entries) {
        list.emplace_back(PropertyListDictionary{{"kHISymbolicHotKeyEnabled", entry.enabled},
                                                 {"kHISymbolicHotKeyCode", entry.keyCode},
                                                 {"kHISymbolicHotKeyModifiers", entry.modifiers}});
    }
    return PropertyListValue(std::move(list));
}

std::filesystem::path SimScenario::defaultScenarioPath() {
    // Relative sources that are missing beside a copied scenario fall back to this file's folder,
    // in `readDiskSource`.
    return StringCatalog::resourcesFolder() / "scenarios" / "default.json";
}

}  // namespace ombrix
