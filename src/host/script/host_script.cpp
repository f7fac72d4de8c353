/*
 * Reads a JSON script of the form {"actions": [...]} into a list of typed actions. `parse` first
 * checks the syntax, the document's shape and its top-level keys, and rejects any key given twice.
 * It then converts each action with `actionFrom`, stopping at the first action that fails.
 * `actionFrom` checks the action's keys against `kActionKeys` and then reads the fields of that
 * kind. Faults travel back as values through `Parsed` and `with`, so no exceptions are used.
 * `load` reads the file with a size cap before parsing, and `leadingHolds` and `launchModifiers`
 * gather the HoldAtLaunch actions at the script's start.
 */
#include "host/script/host_script.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "host/script/key_codes.h"
#include "runtime/files.h"
#include "runtime/json.h"

namespace ombrix {

namespace {

// A script is a short hand-written file; anything much larger is not one.
constexpr std::size_t kMaxScriptBytes = 4 << 20;
// Longer than any run a script means: a typo of a unit should fail, not hang a test for years.
constexpr double kMaxAdvanceSeconds = 7 * 24 * 3600;
// A scroll further than this in one step is no person's gesture.
constexpr double kMaxScrollDelta = 100000;

// One action's fault, thrown nowhere: carried back as a value.
struct Fault {
    // The fault's text without the action number; `parse` adds the index and `Error::text` puts it
    // in front.
    std::string message;
};

// Holds either the parsed value or the fault that stopped it, never both.
template <typename T>
using Parsed = std::variant<T, Fault>;

// An absent key and a key that is not a string both give none, so callers cannot tell the two
// apart.
std::optional<std::string> stringField(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

// An empty string counts as missing.
Parsed<std::string> requiredString(const Json& object, const char* name) {
    auto value = stringField(object, name);
    if (!value || value->empty()) {
        return Fault{std::string("needs \"") + name + "\" (a non-empty string)"};
    }
    return *value;
}

// Accepts [10, 20] or {"x": 10, "y": 20}. The object form must have exactly these two keys, so
// {"x": 1, "y": 2, "z": 3} fails. NaN and infinities fail in both forms.
std::optional<Point> pointFrom(const Json& value) {
    auto finite = [](const Json& n) { return n.is_number() && std::isfinite(n.get<double>()); };
    if (value.is_array() && value.size() == 2 && finite(value[0]) && finite(value[1])) {
        return Point{value[0].get<double>(), value[1].get<double>()};
    }
    if (value.is_object() && value.size() == 2 && value.contains("x") && value.contains("y") &&
        finite(value["x"]) && finite(value["y"])) {
        return Point{value["x"].get<double>(), value["y"].get<double>()};
    }
    return std::nullopt;
}

// A target from a point field or an item field; `required` false lets both be absent.
Parsed<std::optional<HostScript::Target>> targetFrom(const Json& object, const char* pointName,
                                                     const char* itemName) {
    // Presence is tested with `contains`, so "at": null counts as given and then fails as a point.
    const bool hasPoint = object.contains(pointName);
    const bool hasItem = object.contains(itemName);
    if (hasPoint && hasItem) {
        return Fault{std::string("gives both \"") + pointName + "\" and \"" + itemName + "\""};
    }
    if (hasPoint) {
        auto point = pointFrom(object[pointName]);
        if (!point) {
            return Fault{std::string("\"") + pointName +
                         "\" must be [x, y] or {\"x\": x, \"y\": y} of finite numbers"};
        }
        return std::optional<HostScript::Target>(HostScript::Target{*point, std::nullopt});
    }
    if (hasItem) {
        auto item = stringField(object, itemName);
        // Only a slash is required; nothing about what stands before or after it is checked.
        if (!item || item->find('/') == std::string::npos) {
            return Fault{std::string("\"") + itemName +
                         "\" must read \"<owner>/<autosave name or identifier>\""};
        }
        return std::optional<HostScript::Target>(HostScript::Target{std::nullopt, *item});
    }
    return std::optional<HostScript::Target>();
}

// Turns the absence that `targetFrom` allows into a fault naming both keys.
Parsed<HostScript::Target> requiredTarget(const Json& object, const char* pointName, const char* itemName) {
    auto target = targetFrom(object, pointName, itemName);
    if (auto* fault = std::get_if<Fault>(&target)) {
        return *fault;
    }
    auto& value = std::get<std::optional<HostScript::Target>>(target);
    if (!value) {
        return Fault{std::string("needs \"") + pointName + "\" or \"" + itemName + "\""};
    }
    return *value;
}

// A missing "modifiers" means none. The names are OR'd together, so a repeated name changes
// nothing and an empty array gives 0. A non-string entry is shown in the fault by its JSON text.
Parsed<uint64_t> modifiersFrom(const Json& object) {
    const auto it = object.find("modifiers");
    if (it == object.end()) {
        return uint64_t{0};
    }
    if (!it->is_array()) {
        return Fault{"\"modifiers\" must be an array of names"};
    }
    uint64_t flags = 0;
    for (const Json& name : *it) {
        std::optional<uint64_t> flag;
        if (name.is_string()) {
            flag = KeyCodes::modifierFlagNamed(name.get<std::string>());
        }
        if (!flag) {
            return Fault{"unknown modifier " + name.dump()};
        }
        flags |= *flag;
    }
    return flags;
}

// No "signal" means SIGTERM. Each signal is accepted with or without the "SIG" prefix, and numbers
// are refused.
Parsed<int> signalFrom(const Json& object) {
    const auto it = object.find("signal");
    if (it == object.end()) {
        return SIGTERM;
    }
    if (it->is_string()) {
        const std::string name = it->get<std::string>();
        if (name == "SIGTERM" || name == "TERM") {
            return SIGTERM;
        }
        if (name == "SIGINT" || name == "INT") {
            return SIGINT;
        }
        if (name == "SIGHUP" || name == "HUP") {
            return SIGHUP;
        }
        if (name == "SIGKILL" || name == "KILL") {
            return SIGKILL;
        }
    }
    return Fault{"\"signal\" must be one of \"SIGTERM\", \"SIGINT\", \"SIGHUP\", \"SIGKILL\""};
}

// The keys each action takes besides "do"; a key beyond them is most likely misspelt ("sid" for "side"),
// and the action would quietly do something else than meant.
struct ActionKeys {
    std::string_view action;
    std::initializer_list<std::string_view> keys;
};
// Every kind handled in `actionFrom` has an entry here, and a new kind needs both. A kind without
// an entry gets no key check at all.
const ActionKeys kActionKeys[] = {
    {"advance", {"seconds"}},
    {"launch", {"app"}},
    {"quit", {"app"}},
    {"relaunch", {}},
    {"activate", {"app"}},
    {"move", {"to", "item"}},
    {"click", {"at", "item", "label", "button", "modifiers"}},
    {"commandDrag", {"from", "fromItem", "to", "toItem", "side"}},
    {"key", {"key", "modifiers"}},
    {"holdAtLaunch", {"modifiers"}},
    {"setDefault", {"domain", "key", "value", "currentHost"}},
    {"signal", {"signal", "app"}},
    {"screenshot", {"file"}},
    {"report", {"file"}},
    {"choose", {"item", "modifiers"}},
    {"type", {"text"}},
    {"scroll", {"at", "item", "dx", "dy"}},
    {"dockBadge", {"bundleIdentifier", "badge"}},
    {"chooseFile", {"path"}},
    {"updateFound", {"version"}},
    {"answer", {"button"}},
    {"saveFile", {"folder"}},
    {"reopen", {}},
    {"pickColor", {"rgba", "space"}},
    {"systemSettings",
     {"languages", "appearance", "accentColor", "increaseContrast", "reduceTransparency", "reduceMotion",
      "fullKeyboardAccess"}},
};

// None when every key of the action is one it takes; an action that is not known is told elsewhere.
std::optional<Fault> unknownKey(const Json& object, const std::string& kind) {
    // A linear search; the table is small.
    const auto* known = std::find_if(std::begin(kActionKeys), std::end(kActionKeys),
                                     [&](const ActionKeys& entry) { return entry.action == kind; });
    if (known == std::end(kActionKeys)) {
        return std::nullopt;
    }
    for (const auto& [key, value] : object.items()) {
        // "do" is accepted for every action, since it names the action.
        if (key != "do" && std::find(known->keys.begin(), known->keys.end(), key) == known->keys.end()) {
            return Fault{"unknown key \"" + key + "\" for \"" + kind + "\""};
        }
    }
    return std::nullopt;
}

// Passes a fault on unchanged, or hands the parsed value to `make`. `make` may return an Action or
// a Parsed<Action> when it can fail too, as dockBadge does.
template <typename T, typename Make>
Parsed<HostScript::Action> with(Parsed<T> parsed, Make make) {
    if (auto* fault = std::get_if<Fault>(&parsed)) {
        return *fault;
    }
    return make(std::move(std::get<T>(parsed)));
}

Parsed<HostScript::Action> actionFrom(const Json& object, const std::filesystem::path& outputFolder) {
    if (!object.is_object()) {
        return Fault{"must be an object"};
    }
    const auto kind = stringField(object, "do");
    if (!kind) {
        return Fault{"needs \"do\" naming the action"};
    }
    const std::string& k = *kind;
    // Keys are checked before any field, so {"do": "advance", "second": 1} reports the unknown
    // "second" rather than a missing "seconds".
    if (auto fault = unknownKey(object, k)) {
        return *fault;
    }

    if (k == "advance") {
        const auto it = object.find("seconds");
        if (it == object.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
            it->get<double>() < 0 || it->get<double>() > kMaxAdvanceSeconds) {
            return Fault{"\"seconds\" must be a number from 0 to a week"};
        }
        return HostScript::Advance{seconds(it->get<double>())};
    }
    // Must come before the shared branch below, which would demand "app". A quit without one gives
    // a Quit with no app named.
    if (k == "quit" && !object.contains("app")) {
        return HostScript::Quit{};
    }
    // Relaunch and reopen take no keys; their empty table entries make any other key a fault.
    if (k == "relaunch") {
        return HostScript::Relaunch{};
    }
    if (k == "reopen") {
        return HostScript::Reopen{};
    }
    if (k == "launch" || k == "quit" || k == "activate") {
        return with(requiredString(object, "app"), [&](std::string app) -> HostScript::Action {
            if (k == "launch") {
                return HostScript::Launch{std::move(app)};
            }
            if (k == "quit") {
                return HostScript::Quit{std::move(app)};
            }
            return HostScript::Activate{std::move(app)};
        });
    }
    if (k == "move") {
        return with(requiredTarget(object, "to", "item"), [](HostScript::Target to) -> HostScript::Action {
            return HostScript::Move{std::move(to)};
        });
    }
    // The target is optional and takes one of three forms: "at", "item", or "label" on its own.
    // Giving a label together with either of the others is refused.
    if (k == "click") {
        HostScript::Click click;
        auto at = targetFrom(object, "at", "item");
        if (auto* fault = std::get_if<Fault>(&at)) {
            return *fault;
        }
        click.at = std::get<std::optional<HostScript::Target>>(at);
        if (object.contains("label")) {
            if (click.at) {
                return Fault{"gives \"label\" with \"at\" or \"item\""};
            }
            auto label = stringField(object, "label");
            if (!label || label->empty()) {
                return Fault{"\"label\" must be a text that is not empty"};
            }
            HostScript::Target target;
            target.label = std::move(*label);
            click.at = std::move(target);
        }
        if (auto button = object.find("button"); button != object.end()) {
            // Compares the JSON value directly, so a non-string "button" equals neither "left" nor
            // "right" and is refused.
            if (*button == "right") {
                click.rightButton = true;
            } else if (*button != "left") {
                return Fault{"\"button\" must be \"left\" or \"right\""};
            }
        }
        return with(modifiersFrom(object), [&](uint64_t modifiers) -> HostScript::Action {
            click.modifiers = modifiers;
            return click;
        });
    }
    // Both ends are required. "side" may only be "left" and only when the end is an item, so
    // "side": "left" with "to": [1, 2] fails.
    if (k == "commandDrag") {
        auto from = requiredTarget(object, "from", "fromItem");
        if (auto* fault = std::get_if<Fault>(&from)) {
            return *fault;
        }
        auto to = requiredTarget(object, "to", "toItem");
        if (auto* fault = std::get_if<Fault>(&to)) {
            return *fault;
        }
        HostScript::Target target = std::get<HostScript::Target>(to);
        if (auto side = object.find("side"); side != object.end()) {
            if (*side != "left" || !target.item) {
                return Fault{"\"side\" must be \"left\", beside \"toItem\""};
            }
            target.leftOfItem = true;
        }
        return HostScript::CommandDrag{std::get<HostScript::Target>(from), std::move(target)};
    }
    if (k == "key") {
        std::optional<uint16_t> code;
        if (auto key = object.find("key"); key != object.end()) {
            if (key->is_string()) {
                code = KeyCodes::keyCodeNamed(key->get<std::string>());
            } else if (key->is_number_unsigned() && key->get<uint64_t>() <= 0x7F) {
                code = static_cast<uint16_t>(key->get<uint64_t>());
            }
        }
        if (!code) {
            return Fault{"\"key\" must be a key name or a key code from 0 to 127"};
        }
        return with(modifiersFrom(object), [&](uint64_t modifiers) -> HostScript::Action {
            return HostScript::Key{*code, modifiers};
        });
    }
    if (k == "holdAtLaunch") {
        return with(modifiersFrom(object), [](uint64_t modifiers) -> HostScript::Action {
            return HostScript::HoldAtLaunch{modifiers};
        });
    }
    if (k == "setDefault") {
        HostScript::SetDefault set;
        auto domain = requiredString(object, "domain");
        if (auto* fault = std::get_if<Fault>(&domain)) {
            return *fault;
        }
        auto key = requiredString(object, "key");
        if (auto* fault = std::get_if<Fault>(&key)) {
            return *fault;
        }
        set.domain = std::get<std::string>(domain);
        set.key = std::get<std::string>(key);
        const auto value = object.find("value");
        // "value" must be present. Null leaves `set.value` empty, which removes the key; any other
        // value must convert to a property list.
        if (value == object.end()) {
            return Fault{"needs \"value\" (null removes the key)"};
        }
        if (!value->is_null()) {
            set.value = propertyListFromJson(*value);
            if (!set.value) {
                return Fault{"\"value\" is not a property-list value"};
            }
        }
        if (auto host = object.find("currentHost"); host != object.end()) {
            if (!host->is_boolean()) {
                return Fault{"\"currentHost\" must be true or false"};
            }
            set.currentHost = host->get<bool>();
        }
        return set;
    }
    if (k == "signal") {
        return with(signalFrom(object), [&](int signal) -> HostScript::Action {
            // "app" is optional here and read as a string only.
            return HostScript::Signal{signal, stringField(object, "app")};
        });
    }
    if (k == "screenshot" || k == "report") {
        return with(requiredString(object, "file"), [&](std::string file) -> HostScript::Action {
            std::filesystem::path path(file);
            // A relative file goes under the output folder when one is given: "shots/a.png" with
            // "/tmp/out" becomes "/tmp/out/shots/a.png". Absolute paths are kept as given.
            if (path.is_relative() && !outputFolder.empty()) {
                path = outputFolder / path;
            }
            if (k == "report") {
                return HostScript::Report{std::move(path)};
            }
            return HostScript::Screenshot{std::move(path)};
        });
    }
    if (k == "choose") {
        // "item" is optional, but when present it must be a string.
        if (object.contains("item") && !object["item"].is_string()) {
            return Fault{"\"item\" must be a menu item's title"};
        }
        return with(modifiersFrom(object), [&](uint64_t modifiers) -> HostScript::Action {
            return HostScript::Choose{stringField(object, "item"), modifiers};
        });
    }
    if (k == "type") {
        return with(requiredString(object, "text"),
                    [](std::string text) -> HostScript::Action { return HostScript::Type{std::move(text)}; });
    }
    if (k == "scroll") {
        HostScript::Scroll scroll;
        auto at = targetFrom(object, "at", "item");
        if (auto* fault = std::get_if<Fault>(&at)) {
            return *fault;
        }
        scroll.at = std::get<std::optional<HostScript::Target>>(at);
        // Pairs each key name with the field it fills. A key left out keeps the field's default.
        for (const auto& [name, delta] : {std::pair{"dx", &scroll.dx}, std::pair{"dy", &scroll.dy}}) {
            if (auto it = object.find(name); it != object.end()) {
                if (!it->is_number() || !std::isfinite(it->get<double>()) ||
                    std::abs(it->get<double>()) > kMaxScrollDelta) {
                    return Fault{std::string("\"") + name + "\" must be a number of points within 100000"};
                }
                *delta = it->get<double>();
            }
        }
        return scroll;
    }
    if (k == "dockBadge") {
        return with(
            requiredString(object, "bundleIdentifier"), [&](std::string app) -> Parsed<HostScript::Action> {
                const auto badge = object.find("badge");
                // "badge" must be present. Null takes the badge away, and an empty string is
                // refused.
                if (badge == object.end() || !(badge->is_null() || badge->is_string())) {
                    return Fault{"\"badge\" must be the badge's text, or null to take it away"};
                }
                if (badge->is_string() && badge->get<std::string>().empty()) {
                    return Fault{"\"badge\" must be a text that is not empty, or null to take it away"};
                }
                return HostScript::Action{HostScript::DockBadge{
                    std::move(app),
                    badge->is_null() ? std::nullopt : std::optional(badge->get<std::string>())}};
            });
    }
    if (k == "chooseFile") {
        const auto path = object.find("path");
        // The path is optional. When given it must start with "/" or "~/"; unlike the saveFile
        // folder, a bare "~" is not accepted.
        if (path != object.end() &&
            (!path->is_string() || path->get<std::string>().empty() ||
             !(path->get<std::string>().starts_with("/") || path->get<std::string>().starts_with("~/")))) {
            return Fault{"\"path\" must be an absolute path or one in the home folder (\"~/\")"};
        }
        return HostScript::Action{HostScript::ChooseFile{stringField(object, "path")}};
    }
    if (k == "saveFile") {
        const auto folder = object.find("folder");
        // The folder is optional; when given it may be absolute, "~", or start with "~/".
        if (folder != object.end() &&
            (!folder->is_string() ||
             !(folder->get<std::string>().starts_with("/") || folder->get<std::string>() == "~" ||
               folder->get<std::string>().starts_with("~/")))) {
            return Fault{"\"folder\" must be an absolute path or one in the home folder (\"~/\")"};
        }
        return HostScript::Action{HostScript::SaveFile{stringField(object, "folder")}};
    }
    if (k == "systemSettings") {
        HostScript::SystemSettings change;
        // `read` fills the settings from the action's keys and returns the first key that has the
        // wrong kind of value.
        if (auto fault = SimSystemSettings::read(object, change.settings)) {
            return Fault{"\"" + fault->key + "\" must be " + fault->expected};
        }
        if (change.settings.empty()) {
            return Fault{"needs a setting to change"};
        }
        return HostScript::Action{std::move(change)};
    }
    if (k == "pickColor") {
        const auto rgba = object.find("rgba");
        const auto finite = [](const Json& n) { return n.is_number() && std::isfinite(n.get<double>()); };
        // Four finite numbers are required; their ranges are not checked here.
        if (rgba == object.end() || !rgba->is_array() || rgba->size() != 4 ||
            !std::all_of(rgba->begin(), rgba->end(), finite)) {
            return Fault{"needs \"rgba\": four numbers, red, green, blue and alpha"};
        }
        PanelColor color{(*rgba)[0].get<double>(), (*rgba)[1].get<double>(), (*rgba)[2].get<double>(),
                         (*rgba)[3].get<double>(), PanelColorSpace::sRGB};
        const std::optional<std::string> space = stringField(object, "space");
        if (space == "displayP3") {
            color.space = PanelColorSpace::displayP3;
        } else if (space == "other") {
            color.space = PanelColorSpace::other;
        } else if (object.contains("space") && space != "sRGB") {
            return Fault{"\"space\" must be \"sRGB\", \"displayP3\" or \"other\""};
        }
        return HostScript::Action{HostScript::PickColor{color}};
    }
    if (k == "updateFound") {
        return with(requiredString(object, "version"),
                    [&](std::string version) -> Parsed<HostScript::Action> {
                        if (version.empty()) {
                            return Fault{"\"version\" must be the update's version, not empty"};
                        }
                        return HostScript::Action{HostScript::UpdateFound{std::move(version)}};
                    });
    }
    if (k == "answer") {
        return with(requiredString(object, "button"), [&](std::string button) -> Parsed<HostScript::Action> {
            return HostScript::Action{HostScript::Answer{std::move(button)}};
        });
    }
    // Reached only by a "do" that no branch above handles.
    return Fault{"unknown action \"" + k + "\""};
}

// "action 2: the key "side" is given twice", with where inside the action when deeper.
HostScript::Error repeatedKeyError(const JsonRepeatedKey& repeated) {
    const auto& place = repeated.place;
    // place[0] is "actions" and place[1] the action's index when the key lies in an action.
    const std::size_t* action = place.size() >= 2 ? std::get_if<std::size_t>(&place[1]) : nullptr;
    if (action == nullptr) {
        return HostScript::Error{std::nullopt, "the script gives the key \"" + repeated.key + "\" twice"};
    }
    std::string inside;
    // Builds a dotted path with indices in brackets: ["actions", 1, "value", "list", 0] gives
    // "value.list[0]".
    for (std::size_t i = 2; i < place.size(); ++i) {
        if (const auto* key = std::get_if<std::string>(&place[i])) {
            inside += (inside.empty() ? "" : ".") + *key;
        } else {
            inside += "[" + std::to_string(std::get<std::size_t>(place[i])) + "]";
        }
    }
    return HostScript::Error{*action, "the key \"" + repeated.key + "\" is given twice" +
                                          (inside.empty() ? "" : " in \"" + inside + "\"")};
}

}  // namespace

std::string HostScript::Error::text() const {
    if (actionIndex) {
        // The index counts from 0, as `parse` counts the actions.
        return "action " + std::to_string(*actionIndex) + ": " + message;
    }
    return message;
}

// The checks run in order: syntax, shape, top-level keys, repeated keys, then each action in turn.
// The first failure is the one returned.
std::variant<HostScript, HostScript::Error> HostScript::parse(std::string_view json,
                                                              const std::filesystem::path& outputFolder) {
    const auto parsed = parseJsonWithReason(json);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        return Error{std::nullopt, "the script " + *reason};
    }
    const Json* document = &std::get<Json>(parsed);
    if (!document->is_object() || !document->contains("actions") || !(*document)["actions"].is_array()) {
        return Error{std::nullopt, "the script must be an object with an \"actions\" array"};
    }
    for (const auto& [key, value] : document->items()) {
        if (key != "actions") {
            return Error{std::nullopt, "the script has an unknown key \"" + key + "\""};
        }
    }
    // Reading keeps one of two values given for a key and would quietly drop the other.
    if (auto repeated = firstRepeatedKey(json)) {
        return repeatedKeyError(*repeated);
    }
    HostScript script;
    const Json& actions = (*document)["actions"];
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto action = actionFrom(actions[i], outputFolder);
        if (auto* fault = std::get_if<Fault>(&action)) {
            return Error{i, fault->message};
        }
        script.actions.push_back(std::move(std::get<Action>(action)));
    }
    return script;
}

std::variant<HostScript, HostScript::Error> HostScript::load(const std::filesystem::path& file,
                                                             const std::filesystem::path& outputFolder) {
    // The cap `kMaxScriptBytes` is 4 << 20, that is 4194304 bytes.
    const ReadFileResult read = readFile(file, kMaxScriptBytes);
    if (!read) {
        // The reason names the file ("... does not exist", "... is not a file").
        return Error{std::nullopt, read.reason};
    }
    return parse(*read.bytes, outputFolder);
}

uint64_t HostScript::launchModifiers() const {
    uint64_t flags = 0;
    // Only the holds before the first other action count. [hold shift, hold command, click, hold
    // option] gives shift | command.
    for (std::size_t i = 0; i < leadingHolds(); ++i) {
        flags |= std::get<HoldAtLaunch>(actions[i]).modifiers;
    }
    return flags;
}

std::size_t HostScript::leadingHolds() const {
    // Gives the number of actions before the first one that is not HoldAtLaunch: 0 for an empty
    // script, and the full size when every action is a hold.
    const auto first = std::find_if(actions.begin(), actions.end(), [](const Action& action) {
        return !std::holds_alternative<HoldAtLaunch>(action);
    });
    return static_cast<std::size_t>(first - actions.begin());
}

}  // namespace ombrix
