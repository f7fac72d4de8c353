/*
 * Builds the JSON report of a simulated Mac's state and turns it into text or a file. `make` reads
 * the world's screen state once and hands it, or the world itself, to one small helper per report
 * section; each helper turns views or records into JSON arrays or objects. The helpers for saved
 * files and icon copies read the disk through the world's platform file system and file manager.
 * `homeRelative` rewrites paths under the simulated home for the process, saved-file and Finder
 * sections. `text` renders a built report, and `write` creates the parent folder before writing
 * that text atomically.
 */
#include "host/world_report.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "config/preferences.h"
#include "custom-icons/custom_icon_store.h"
#include "runtime/property_list.h"
#include "runtime/user_defaults.h"

namespace ombrix::WorldReport {

namespace {

// A saved file's text is reported up to this size; a diagnostics report is far smaller.
constexpr uint64_t kSavedFileTextLimit = 4 << 20;

// Every frame in the report takes this one shape: the minimum corner plus width and height.
Json rectJson(const Rect& r) {
    return Json{{"x", r.minX()}, {"y", r.minY()}, {"width", r.width()}, {"height", r.height()}};
}

template <typename T>
Json optionalJson(const std::optional<T>& value) {
    // An empty optional becomes JSON null rather than a missing key, so the key is present whether
    // or not the value is.
    return value ? Json(*value) : Json(nullptr);
}

// A value outside the listed enumerators falls past the switch to "unknown" instead of reaching
// the end of the function without a return.
std::string_view windowKindName(SimWindowKind kind) {
    switch (kind) {
        case SimWindowKind::desktop:
            return "desktop";
        case SimWindowKind::menuBar:
            return "menuBar";
        case SimWindowKind::statusItem:
            return "statusItem";
        case SimWindowKind::menu:
            return "menu";
        case SimWindowKind::app:
            return "app";
        case SimWindowKind::own:
            return "own";
    }
    return "unknown";
}

std::string_view appKindName(SimAppKind kind) {
    switch (kind) {
        case SimAppKind::regular:
            return "regular";
        case SimAppKind::agent:
            return "agent";
        case SimAppKind::background:
            return "background";
    }
    return "unknown";
}

// One object per display, in the screen's order; a display without a notch reports "notch" as
// null.
Json displaysJson(const SimScreenState& screen) {
    Json displays = Json::array();
    for (const SimDisplayView& d : screen.displays) {
        displays.push_back(Json{{"id", d.displayID},
                                {"bounds", rectJson(d.bounds)},
                                {"scale", d.scale},
                                {"notch", d.notch ? rectJson(*d.notch) : Json(nullptr)},
                                {"hasMenuBar", d.hasMenuBar},
                                {"menuBarHeight", d.menuBarHeight},
                                {"main", d.isMain}});
    }
    return displays;
}

Json itemsJson(const SimScreenState& screen) {
    Json items = Json::array();
    for (const SimStatusItemView& item : screen.items) {
        // An image is reported only as a flag, because its pixels do not go into the report. The
        // image wins when both an image and a symbol are set, and an item with neither keeps null.
        Json picture = nullptr;
        if (item.picture.image) {
            picture = Json{{"image", true}, {"template", item.picture.isTemplate}};
        } else if (!item.picture.symbol.empty()) {
            picture = Json{{"symbol", item.picture.symbol}, {"template", item.picture.isTemplate}};
        }
        items.push_back(Json{{"owner", item.ownerName},
                             {"ownerPID", item.ownerPID},
                             {"ownerBundleIdentifier", optionalJson(item.ownerBundleIdentifier)},
                             {"autosaveName", item.autosaveName},
                             {"identifier", optionalJson(item.identifier)},
                             {"title", item.title},
                             {"picture", picture},
                             {"length", item.length},
                             {"frame", rectJson(item.frame)},
                             {"onScreen", item.isOnScreen},
                             {"visible", item.isVisible},
                             {"system", item.isSystem},
                             {"own", item.isOwn},
                             {"highlighted", item.isHighlighted},
                             {"windowNumber", item.windowNumber},
                             {"windowOwnerPID", item.windowOwnerPID},
                             {"preferredPosition", optionalJson(item.preferredPosition)}});
    }
    return items;
}

// Builds the tree depth first. The children are built before the parent object, so an element
// without any ends up with no "children" key at all.
Json accessibilityJson(const WindowAccessibilityElement& element) {
    Json children = Json::array();
    for (const WindowAccessibilityElement& child : element.children) {
        children.push_back(accessibilityJson(child));
    }
    Json json{{"role", element.role},
              {"label", element.label},
              {"value", element.value},
              {"frame", rectJson(element.frame)}};
    // The optional fields are written only when set, so a plain element carries just role, label,
    // value and frame, and the tree stays small.
    if (!element.identifier.empty()) {
        json["identifier"] = element.identifier;
    }
    if (!element.actions.empty()) {
        json["actions"] = element.actions;
    }
    if (element.selected) {
        json["selected"] = true;
    }
    if (element.truncated) {
        json["truncated"] = true;
    }
    if (!children.empty()) {
        json["children"] = std::move(children);
    }
    return json;
}

std::string hapticPatternName(HapticFeedbackPattern pattern) {
    switch (pattern) {
        case HapticFeedbackPattern::generic:
            return "generic";
        case HapticFeedbackPattern::alignment:
            return "alignment";
        case HapticFeedbackPattern::levelChange:
            return "levelChange";
    }
    return "unknown";
}

// What the program made the Mac say and feel, each with the uptime in seconds when it did.
Json announcementsJson(const SimWorld& world) {
    Json list = Json::array();
    for (const SimAnnouncementRecord& announcement : world.announcements()) {
        // The priority is written as the enum's integer value, not as a name.
        list.push_back(Json{{"text", announcement.text},
                            {"priority", static_cast<int>(announcement.priority)},
                            {"time", toSeconds(announcement.at.sinceOrigin)}});
    }
    return list;
}

Json hapticsJson(const SimWorld& world) {
    Json list = Json::array();
    for (const SimHapticRecord& tap : world.haptics()) {
        list.push_back(
            Json{{"pattern", hapticPatternName(tap.pattern)}, {"time", toSeconds(tap.at.sinceOrigin)}});
    }
    return list;
}

Json windowsJson(const SimScreenState& screen) {
    Json windows = Json::array();
    for (const SimWindowView& w : screen.windows) {
        // A window without menu entries, an accessibility tree or an alert carries just these nine
        // keys.
        Json window{{"number", w.number},
                    {"ownerPID", w.ownerPID},
                    {"ownerName", w.ownerName},
                    {"layer", w.layer},
                    {"bounds", rectJson(w.bounds)},
                    {"alpha", w.alpha},
                    {"onScreen", w.isOnScreen},
                    {"name", w.name},
                    {"kind", windowKindName(w.kind)}};
        if (!w.menuEntries.empty()) {
            window["menuEntries"] = w.menuEntries;
        }
        if (w.accessibility) {
            window["accessibility"] = accessibilityJson(*w.accessibility);
        }
        if (w.alert) {
            window["alert"] = Json{{"headline", w.alert->headline},
                                   {"message", w.alert->messageLines},
                                   {"buttons", w.alert->buttons},
                                   {"progress", w.alert->showsProgress}};
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

Json promptsJson(const SimWorld& world) {
    Json list = Json::array();
    for (const SimPromptRecord& prompt : world.prompts()) {
        // Each recorded prompt's kind with its answer, which is null when the record holds none.
        list.push_back(Json{{"kind", prompt.kind}, {"answer", optionalJson(prompt.answer)}});
    }
    return list;
}

// A path inside the simulated home as "~/...": the home is a fresh folder each run, and a report
// names places as the simulated Mac knows them.
std::string homeRelative(const std::string& path, const std::filesystem::path& home) {
    const std::string prefix = home.string();
    // A starts-with test that also requires a path boundary. With home "/tmp/h1":
    // "/tmp/h1/Documents/a.txt" gives "~/Documents/a.txt" and "/tmp/h1" gives "~", but
    // "/tmp/h10/x" stays as it is because the character after the prefix is '0'. An empty home
    // leaves every path unchanged.
    if (!prefix.empty() && path.rfind(prefix, 0) == 0 &&
        (path.size() == prefix.size() || path[prefix.size()] == '/')) {
        return "~" + path.substr(prefix.size());
    }
    return path;
}

// The files the person saved through the program's save panels, each with its text as it lies on the
// disk now (none when it is gone), and the files the program showed in Finder, each selection a list.
Json savedFilesJson(SimWorld& world) {
    const std::shared_ptr<FileSystem> files = world.platform().fileSystem;
    Json list = Json::array();
    for (const SimFilesUIModel::ShownSavePanel& panel : world.savePanels()) {
        // A panel with no saved path adds no entry.
        if (!panel.savedPath) {
            continue;
        }
        // The file is read through the file system's on-disk representation of the saved path,
        // capped at kSavedFileTextLimit, which is 4 << 20 = 4,194,304 bytes.
        const ReadFileResult read =
            readFile(files->fileSystemRepresentation(*panel.savedPath), kSavedFileTextLimit);
        list.push_back(Json{{"path", homeRelative(*panel.savedPath, world.home())},
                            {"text", read.bytes ? Json(*read.bytes) : Json(nullptr)}});
    }
    return list;
}

// The picture copies the program keeps for the panel, by file name in order; none while the folder is
// missing.
Json iconCopiesJson(SimWorld& world) {
    const Platform platform = world.platform();
    const std::optional<std::string> folder =
        CustomIconStore::folderURL(*platform.fileManager, *platform.bundles);
    // Without a folder the result is an empty array, not null.
    if (!folder) {
        return Json::array();
    }
    std::vector<std::string> found;
    // A folder that exists but cannot be listed counts as empty through value_or.
    for (const DatedFile& file :
         platform.fileManager->regularFiles(*folder).value_or(std::vector<DatedFile>{})) {
        found.push_back(file.name);
    }
    // Sorting keeps the list independent of the order in which the file manager lists the folder.
    std::sort(found.begin(), found.end());
    return Json(found);
}

Json revealedJson(const SimWorld& world) {
    Json selections = Json::array();
    // Each selection stays its own array, in recorded order, and each of its paths is rewritten
    // relative to the simulated home.
    for (const std::vector<std::string>& selection : world.revealedInFinder()) {
        Json paths = Json::array();
        for (const std::string& path : selection) {
            paths.push_back(homeRelative(path, world.home()));
        }
        selections.push_back(std::move(paths));
    }
    return selections;
}

Json processesJson(const std::vector<SimProcessView>& processes, const std::filesystem::path& home) {
    Json list = Json::array();
    for (const SimProcessView& p : processes) {
        // A bundle path outside the simulated home is reported unchanged, and the launch date is
        // written as ISO 8601 text.
        list.push_back(Json{{"pid", p.pid},
                            {"bundleIdentifier", optionalJson(p.bundleIdentifier)},
                            {"name", p.name},
                            {"bundlePath", homeRelative(p.bundlePath, home)},
                            {"kind", appKindName(p.kind)},
                            {"launchDate", p.launchDate.iso8601()},
                            {"system", p.isSystem},
                            {"own", p.isOwn}});
    }
    return list;
}

Json logJson(const std::vector<LogEntry>& log) {
    Json lines = Json::array();
    for (const LogEntry& entry : log) {
        // The lines keep the order of `log`, and the level is written as the name that
        // logLevelName gives.
        lines.push_back(Json{{"date", entry.date.iso8601()},
                             {"level", logLevelName(entry.level)},
                             {"subsystem", entry.subsystem},
                             {"category", entry.category},
                             {"message", entry.message}});
    }
    return lines;
}

// The program keeps its panel document as the bytes of its JSON. A reader of the report wants the
// document, not its base64: bytes that parse as JSON are shown as that JSON, anything else as stored.
Json defaultsJson(const PropertyListDictionary& stored) {
    // The whole dictionary is converted first, and then only the panel document's entry is
    // replaced. When the key is missing, its value is not data, or its bytes fail to parse, the
    // converted dictionary is returned as is.
    Json defaults = toJson(PropertyListValue(stored));
    const auto document = stored.find(Preferences::kPanelConfigKey);
    if (document == stored.end()) {
        return defaults;
    }
    const std::optional<Data> bytes = document->second.asData();
    if (!bytes) {
        return defaults;
    }
    // With exceptions turned off (the final false), a parse of bad bytes returns a discarded value
    // instead of throwing, and the next check tests for that value.
    Json decoded = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!decoded.is_discarded()) {
        defaults[Preferences::kPanelConfigKey] = std::move(decoded);
    }
    return defaults;
}

// Where the person's hot-key presses went: to the program's handler, or to another app that holds the
// combination for itself.
Json hotKeyPressesJson(const SimWorld& world) {
    // An object keyed by the holding app, which is an empty object rather than null when no other
    // app took a press.
    Json otherApps = Json::object();
    for (const auto& [holder, presses] : world.hotKeyPressesTakenByOtherApps()) {
        otherApps[holder] = presses;
    }
    return Json{{"program", world.hotKeyPressesDelivered()}, {"otherApps", otherApps}};
}

// The macOS 27 restrictions in force and the process activities the program holds open.
Json restrictionJson(const SimWorld& world) {
    // Both lists keep the world's order and are empty arrays when nothing is live or open.
    Json assertions = Json::array();
    for (const SimAssertionView& a : world.liveAssertions()) {
        assertions.push_back(
            Json{{"id", a.id}, {"systemItems", a.systemItems}, {"bundleIdentifiers", a.bundleIdentifiers}});
    }
    Json activities = Json::array();
    for (const SimActivityView& a : world.openActivities()) {
        activities.push_back(Json{{"token", a.token}, {"options", a.options}, {"reason", a.reason}});
    }
    return Json{{"liveAssertions", assertions}, {"openActivities", activities}};
}

}  // namespace

Json make(SimWorld& world, const std::vector<LogEntry>& log,
          const std::vector<std::filesystem::path>& screenshots) {
    // The screen is read once, so every section built from `screen` describes the same moment.
    // Sections that query the world directly read it again as they are built.
    const SimScreenState screen = world.screen();
    // Without standard defaults, "defaults" stays an empty object rather than being left out.
    Json defaults = Json::object();
    if (const auto& standard = world.platform().standardDefaults) {
        defaults = defaultsJson(standard->dictionaryRepresentation());
    }
    Json shots = Json::array();
    // Screenshot paths are written as given, not rewritten relative to the home.
    for (const auto& path : screenshots) {
        shots.push_back(path.string());
    }
    return Json{{"version", screen.version.text()},
                {"date", screen.date.iso8601()},
                {"clock", screen.clockText},
                {"displays", displaysJson(screen)},
                {"frontApp", optionalJson(screen.frontApp)},
                {"processes", processesJson(world.processes(), world.home())},
                {"statusItems", itemsJson(screen)},
                {"windows", windowsJson(screen)},
                {"pointer", Json{{"x", screen.pointer.x}, {"y", screen.pointer.y}}},
                {"ownPID", world.ownPID()},
                {"ownProcessEnded", world.ownProcessEnded()},
                {"ownExitStatus", optionalJson(world.ownExitStatus())},
                {"defaults", defaults},
                {"restriction", restrictionJson(world)},
                {"log", logJson(log)},
                {"screenshots", shots},
                {"announcements", announcementsJson(world)},
                {"haptics", hapticsJson(world)},
                {"hotKeyPresses", hotKeyPressesJson(world)},
                {"savedFiles", savedFilesJson(world)},
                {"beeps", world.beepCount()},
                {"iconCopies", iconCopiesJson(world)},
                {"revealedInFinder", revealedJson(world)},
                {"openedURLs", world.openedURLs()},
                {"prompts", promptsJson(world)}};
}

std::string text(const Json& report) {
    // Indents by two spaces and leaves ASCII escaping off, so non-ASCII text stays UTF-8. The
    // replace handler puts U+FFFD in place of invalid UTF-8, so dump does not throw on it.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FileStatus write(const Json& report, const std::filesystem::path& file) {
    // A bare file name has no parent path, so no folder is made for it. A failing makeFolders
    // status is returned before anything is written.
    if (file.has_parent_path()) {
        if (FileStatus made = makeFolders(file.parent_path()); !made) {
            return made;
        }
    }
    return writeFileAtomically(file, text(report));
}

}  // namespace ombrix::WorldReport
