/*
 * Builds the lines of each report section from the platform, the OS version flags and, where it
 * exists, the live object graph, then puts the sections together in order. diagnosticsSections
 * calls one function per section. Without a graph, [Hiding] has no lines and the three sections
 * that need the graph are left out. Small helpers format booleans, numbers and joined parts.
 * appLine builds one line per app from the catalog entry, the preferences, the learned open
 * strategies and, under the separator mechanism, the snapshot's divider layout. The functions read
 * each object once and keep nothing between calls.
 */
#include "settings/diagnostics_sections.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/hiding_mechanism.h"
#include "menubar/curated_owners.h"
#include "menubar/install_location.h"
#include "menubar/screen_geometry.h"
#include "menubar/window_record.h"
#include "notifications/notification_monitor.h"
#include "notifications/notification_revealer.h"
#include "notifications/notification_settings_summary.h"
#include "opening/open_strategy_store.h"
#include "pictures/bundle_glyph_provider.h"
#include "pictures/capture_source.h"
#include "runtime/string_catalog.h"
#include "settings/diagnostics_settings_dump.h"
#include "themes/panel_theme.h"

namespace ombrix {

namespace {

// The languages the [System] line names at most.
constexpr size_t kLanguagesShown = 3;
// Separates the parts of one app line in [Menu bar apps].
constexpr std::string_view kPartSeparator = " \u00B7 ";

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Drops the fraction toward zero: 1439.8 prints 1439 and -0.5 prints 0. NaN and infinities print
// "0" instead of being cast, a cast the language leaves undefined for them.
std::string truncated(double value) {
    return std::isfinite(value) ? fmt::format("{}", static_cast<int64_t>(std::trunc(value))) : "0";
}

// A decimal with at least one digit after the point: "2.0", "1.5".
std::string scaleText(double scale) {
    // Whole values take one decimal: 3 prints "3.0". Others keep fmt's shortest form, so 1.25
    // prints "1.25". NaN and infinities skip the first branch.
    if (std::isfinite(scale) && scale == std::trunc(scale)) {
        return fmt::format("{:.1f}", scale);
    }
    return fmt::format("{}", scale);
}

// A separator goes before a part only once out is non-empty, so leading empty parts add nothing:
// {"", "a"} gives "a". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

std::string captureSourceText(const CaptureSource& source) {
    // Every kind other than menubarWindow prints as statusWindows with its capturesHidden flag.
    if (source.kind == CaptureSource::Kind::menubarWindow) {
        return "menubarWindow";
    }
    return fmt::format("statusWindows(capturesHidden: {})", flag(source.capturesHidden));
}

// Whether the window server lists its own window at the main menu level.
bool listsWindowServerMenuBar(const WindowList& windowList) {
    const int mainMenuLevel = windowList.windowLevel(WindowLevelKey::mainMenu);
    const auto windows = windowList.copyWindowInfo(WindowListOption::all);
    // A failed window list read counts as not listed.
    if (!windows) {
        return false;
    }
    return std::any_of(windows->begin(), windows->end(), [&](const WindowInfo& info) {
        // Entries that WindowRecord::make cannot turn into a record are skipped.
        const std::optional<WindowRecord> record = WindowRecord::make(info);
        return record && record->layer == mainMenuLevel && record->isWindowServers();
    });
}

// A frame is unusable when it is null, not finite or has no height. Width is checked only when
// asked: item frames require it, the divider frame does not.
bool isUsable(const Rect& frame, bool needsWidth) {
    return !frame.isNull() && frame.isFinite() && frame.height() > 0 && (!needsWidth || frame.width() > 0);
}

// "3 of 4 items on the hidden side" for a running app, below macOS 27, when the reading has a divider.
std::optional<std::string> hiddenSideText(const MenuBarCatalog::CatalogApp& app,
                                          const MenuBarSnapshot& snapshot) {
    // No reading for an app that is not running, a snapshot without a divider layout, or a divider
    // frame that is unusable.
    if (!app.isRunning || !snapshot.separatorLayout ||
        !isUsable(snapshot.separatorLayout->separator, false)) {
        return std::nullopt;
    }
    const SeparatorLayout& layout = *snapshot.separatorLayout;
    const double dividerRight = layout.separator.maxX();
    const auto onHiddenSide = std::count_if(app.items.begin(), app.items.end(), [&](const MenuBarItem& item) {
        // Items are matched to placed frames by "owner/discriminator" keys, and an item with no
        // usable placed frame is not counted. An item counts when its centre lies left of the
        // divider's right edge: with that edge at 800, a centre at 790 counts and one at 810 does
        // not.
        const std::string key = item.id.ownerID + "/" + item.id.discriminator;
        return std::any_of(layout.items.begin(), layout.items.end(),
                           [&](const SeparatorLayout::Item& placed) {
                               return placed.key == key && isUsable(placed.frame, true) &&
                                      placed.frame.midX() < dividerRight;
                           });
    });
    return fmt::format("{} of {} items on the hidden side", onHiddenSide, app.items.size());
}

// Parts come in a fixed order: name, bundle ID, location, running state and item counts, then the
// optional parts that apply. A quiet reading leaves out the drawn count and a plain notDrawn
// reason.
std::string appLine(const MenuBarCatalog::CatalogApp& app, const DiagnosticsInputs& inputs,
                    const DiagnosticsGraph& graph, const MenuBarSnapshot& snapshot, bool quiet) {
    const AppIdentity& identity = app.identity;
    std::vector<std::string> parts;
    std::string name = CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
    // A curated display name gets the app's own name in parentheses, so both names show.
    if (const auto curated = CuratedOwners::entry(identity.bundleID); curated && curated->displayName) {
        name += " (" + identity.name + ")";
    }
    parts.push_back(std::move(name));
    parts.push_back(identity.bundleID.value_or("no bundle id"));
    parts.emplace_back(rawValue(identity.location));
    parts.emplace_back(app.isRunning ? "running" : "not running");
    parts.push_back(quiet ? fmt::format("{} items", app.items.size())
                          : fmt::format("{} items, {} drawn", app.items.size(), app.drawnCount));
    // Ids starting with "system:" are looked up in the hidden system items, every other id in the
    // hidden owners.
    const Preferences::IDSet& hidden = app.id.starts_with("system:")
                                           ? graph.preferences->hiddenSystemItemIDs()
                                           : graph.preferences->hiddenOwnerIDs();
    if (hidden.contains(app.id)) {
        parts.emplace_back("hidden by you");
    }
    if (identity.bundleID) {
        if (const auto strategy = graph.strategies->learned(*identity.bundleID)) {
            parts.push_back("opens by " + std::string(rawValue(*strategy)));
        }
        // Undrawn records are keyed by the lower-cased bundle ID, so the ID is lowered byte by
        // byte before the lookup. Each byte goes through unsigned char so that tolower gets a
        // value it accepts.
        std::string lowered = *identity.bundleID;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto& undrawn = graph.strategies->undrawn();
        if (const auto record = undrawn.find(lowered); record != undrawn.end()) {
            parts.push_back(fmt::format("not drawn with everything shown ({} of {} launches)",
                                        record->second.launches.size(), OpenStrategyStore::kUndrawnLaunches));
        }
    }
    // Any other reason prints in both readings; notDrawn prints only when the reading is not
    // quiet.
    if (app.notDrawnReason && !(quiet && *app.notDrawnReason == MenuBarCatalog::NotDrawnReason::notDrawn)) {
        parts.push_back("not drawn: " + MenuBarCatalog::rawValue(*app.notDrawnReason));
    }
    // The hidden-side count is added only under the separator mechanism.
    if (inputs.flags.usesSeparatorMechanism()) {
        if (auto hiddenSide = hiddenSideText(app, snapshot)) {
            parts.push_back(std::move(*hiddenSide));
        }
    }
    return joined(parts, kPartSeparator);
}

}  // namespace

// Only these three classifications count as standard; any other returns false.
bool isInStandardLocation(const Platform& platform) {
    const InstallLocation location =
        classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem);
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

std::vector<std::string> appSectionLines(const DiagnosticsInputs& inputs) {
    const BundleInfo bundle = inputs.platform.bundles->mainBundle();
    const InstallLocation location = classifyInstallLocation(bundle.bundlePath, *inputs.platform.fileSystem);
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Version: {} ({}){}", inputs.version.version, inputs.version.build,
                                inputs.version.isEarlyAccess ? " early access" : ""));
    lines.push_back("Bundle ID: " + bundle.identifier().value_or("-"));
    lines.emplace_back("Configuration: Release");
    // Outside standard locations, only the last path component is printed after the leading mark.
    // Trailing slashes are stripped first: "/Volumes/Work/Builds/App.app/" gives the mark, a slash
    // and "App.app". A path without a slash is printed whole.
    if (isInStandardLocation(inputs.platform)) {
        lines.push_back("Path: " + bundle.bundlePath);
    } else {
        std::string_view path = bundle.bundlePath;
        while (path.size() > 1 && path.back() == '/') {
            path.remove_suffix(1);
        }
        const size_t slash = path.rfind('/');
        lines.push_back("Path: \u2026/" +
                        std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
    }
    lines.push_back("Location: " + std::string(rawValue(location)));
    if (inputs.locationProblem) {
        lines.push_back("Location problem: " + *inputs.locationProblem);
    }
    return lines;
}

std::vector<std::string> systemSectionLines(const DiagnosticsInputs& inputs) {
    const Platform& platform = inputs.platform;
    std::vector<std::string> lines;
    lines.push_back("macOS: " + platform.operatingSystem->operatingSystemVersionString());
    std::vector<std::string> languages = platform.operatingSystem->preferredLanguages();
    // Keeps at most kLanguagesShown languages; taking the minimum means resize never grows the
    // list.
    languages.resize(std::min(languages.size(), kLanguagesShown));
    const std::string localization = StringCatalog::currentLanguage();
    // An empty current localization prints "?".
    lines.push_back("Language: " + joined(languages, ", ") + "; app runs in " +
                    (localization.empty() ? std::string("?") : localization));
    const bool separateSpaces = platform.screens->screensHaveSeparateSpaces();
    lines.push_back("Separate Spaces per display: " + flag(separateSpaces));
    const AccessibilityDisplayOptions options = platform.appearance->displayOptions();
    lines.push_back("Reduce transparency: " + flag(options.reduceTransparency) +
                    ", increase contrast: " + flag(options.increaseContrast));
    const ScreenGeometry geometry(platform.displays, platform.screens, platform.statusBar);
    const std::vector<ScreenInfo> screens = platform.screens->screens();
    // Screens are numbered from 0, in the order the platform lists them.
    for (size_t i = 0; i < screens.size(); ++i) {
        const ScreenInfo& screen = screens[i];
        // The " (none)" suffix marks a screen whose frame is not at (0, 0) while displays share
        // Spaces. The screen at the origin gets no suffix, and neither does any screen when Spaces
        // are separate.
        const bool atOrigin = screen.frame.minX() == 0 && screen.frame.minY() == 0;
        lines.push_back(fmt::format(
            "Screen {}: {}\u00D7{} at ({}, {}), scale {}, top inset {}, menu bar {} pt{}", i,
            truncated(screen.frame.width()), truncated(screen.frame.height()), truncated(screen.frame.minX()),
            truncated(screen.frame.minY()), scaleText(screen.backingScaleFactor),
            truncated(screen.safeAreaTopInset), truncated(geometry.menuBarHeight(screen)),
            !atOrigin && !separateSpaces ? " (none)" : ""));
    }
    return lines;
}

std::vector<std::string> permissionSectionLines(const DiagnosticsPermissions& permissions) {
    return {
        std::string("Accessibility: ") + (permissions.accessibility ? "granted" : "NOT granted"),
        std::string("Screen Recording: ") + (permissions.screenRecording ? "granted" : "not granted"),
        std::string("Posting events: ") + (permissions.postingEvents ? "allowed" : "not allowed"),
    };
}

std::vector<std::string> hidingSectionLines(const DiagnosticsInputs& inputs, const DiagnosticsGraph& graph) {
    const HidingController& hiding = *graph.hiding;
    const Preferences& preferences = *graph.preferences;
    std::vector<std::string> lines;
    lines.push_back("Status: " + hiding.statusLine(false));
    lines.push_back("State: " + hiding.diagnosticSummary());
    // A failure with no text prints "none"; every other pause reason prints as true or false.
    lines.push_back(fmt::format(
        "Paused by: you {}, safe mode {}, watchdog {}, lost icon {}, failure {}, exam overruled {}",
        flag(hiding.isUserPaused()), flag(hiding.isSafeMode()), flag(hiding.isWatchdogPaused()),
        flag(hiding.isOwnIconLost()), hiding.failure().value_or("none"),
        flag(hiding.isAssessmentOverruled())));
    lines.push_back("Showing everything for a reveal: " + flag(hiding.isShowingEverything()));
    const PanelConfig& config = preferences.panelConfig();
    // The summary gets the theme's description function to name the theme. A read-only
    // configuration gets a suffix saying it is kept unchanged.
    lines.push_back(
        config.diagnosticsSummary(&PanelTheme::diagnosticsDescription) +
        (preferences.isPanelConfigReadOnly() ? " (saved by a newer version, kept unchanged)" : ""));
    lines.push_back(notificationSettingsSummary(config.notifications, config.appOverrides));
    // The notification and revealer lines appear only when those objects exist in the graph.
    if (graph.notifications) {
        lines.push_back(graph.notifications->statusLine());
    }
    if (graph.revealer) {
        lines.push_back(graph.revealer->statusLine());
    }
    std::vector<std::string> conflicts;
    for (const ConflictDetector::Conflict& conflict : graph.running->conflicts()) {
        conflicts.push_back(conflict.name + " (" + conflict.bundleID.value_or("no id") + ")");
    }
    // Prints "none" when no conflicts are found, otherwise the entries joined by commas.
    lines.push_back("Other menu bar managers running: " +
                    (conflicts.empty() ? "none" : joined(conflicts, ", ")));
    // With no hiding mechanism, neither its name nor its own lines are printed.
    if (const std::shared_ptr<HidingMechanism>& mechanism = hiding.mechanism()) {
        lines.push_back("Hiding mechanism: " + mechanism->name());
        for (std::string& line : mechanism->diagnosticLines()) {
            lines.push_back(std::move(line));
        }
    }
    // Only under the separator mechanism does the section show the capture source and whether the
    // window server lists its menu bar window.
    if (inputs.flags.usesSeparatorMechanism()) {
        lines.push_back("Captures: " + captureSourceText(CaptureSource::of(inputs.flags)));
        lines.push_back(std::string("WindowServer menu bar window: ") +
                        (listsWindowServerMenuBar(*inputs.platform.windowList) ? "listed" : "not listed"));
    }
    return lines;
}

// Names compare with std::string's operator<, which is byte order, so "Zeta" sorts before "alpha".
// Equal names fall back to the id, so distinct ids always get a fixed order.
bool catalogAppOrder(const MenuBarCatalog::CatalogApp& a, const MenuBarCatalog::CatalogApp& b) {
    const auto nameOf = [](const MenuBarCatalog::CatalogApp& app) {
        return CuratedOwners::displayName(app.identity.bundleID, app.identity.parentName, app.identity.name);
    };
    const std::string nameA = nameOf(a);
    const std::string nameB = nameOf(b);
    if (nameA != nameB) {
        return nameA < nameB;
    }
    return a.id < b.id;
}

std::vector<std::string> menuBarAppsSectionLines(const DiagnosticsInputs& inputs,
                                                 const DiagnosticsGraph& graph) {
    const MenuBarCatalog& catalog = *graph.catalog;
    const MenuBarSnapshot& snapshot = catalog.snapshot();
    std::vector<std::string> lines;
    lines.push_back(fmt::format(
        "Snapshot: {} items, {} system items, {} unmapped, stable {}, overflow button {}, {} apps did not "
        "answer, scans {}",
        snapshot.items.size(), snapshot.systemItems.size(), snapshot.unmappedDrawn.size(),
        flag(snapshot.isStable), flag(snapshot.hasOverflowButton), snapshot.unresponsivePIDs.size(),
        catalog.scanCount()));
    // stale counts keys whose ledger entry exists and is marked stale; a key with no entry is not
    // counted. The left-out count is 0 when no target is held.
    if (inputs.flags.usesRestrictionService()) {
        const SystemItemLedger& ledger = graph.systemItems->ledger();
        const std::vector<std::string> keys = ledger.orderedKeys();
        const auto stale = std::count_if(keys.begin(), keys.end(), [&](const std::string& key) {
            const auto entry = ledger.entries.find(key);
            return entry != ledger.entries.end() && entry->second.isStale;
        });
        const auto& held = graph.hiding->heldTarget();
        lines.push_back(
            fmt::format("System items: {} known, {} not seen in the last free read, {} left out now",
                        keys.size(), stale, held ? held->omittedUnitIDs.size() : 0));
    }
    // Quietness is judged at the time the drawn state was read, or at the snapshot's time when
    // that is missing. Only a quiet reading sorts the apps; otherwise the catalog's order stands.
    const bool quiet = graph.hiding->isQuiet(snapshot.drawnStateReadAt.value_or(snapshot.takenAt));
    std::vector<MenuBarCatalog::CatalogApp> apps = catalog.apps();
    if (quiet) {
        std::sort(apps.begin(), apps.end(), catalogAppOrder);
    }
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        lines.push_back(appLine(app, inputs, graph, snapshot, quiet));
    }
    return lines;
}

std::vector<std::string> bundlePicturesSectionLines(const DiagnosticsGraph& graph) {
    std::vector<std::string> providerLines = graph.bundleGlyphs->statusLines();
    // With no provider lines, the section is empty, without the panel usage line as well.
    if (providerLines.empty()) {
        return {};
    }
    std::vector<std::string> lines;
    // The app-icon setting takes precedence; the Screen Recording grant decides only when the
    // panel does not show app icons.
    if (graph.preferences->panelIconSource() == PanelIconSource::appIcon) {
        lines.emplace_back("In the panel: not used: the panel shows app icons");
    } else if (graph.isScreenCaptureGranted) {
        lines.emplace_back("In the panel: used where nothing is captured");
    } else {
        lines.emplace_back("In the panel: not used: Screen Recording is not allowed");
    }
    std::move(providerLines.begin(), providerLines.end(), std::back_inserter(lines));
    return lines;
}

// A null updater reads as off and not started, with the stable channel, automatic checks true, and
// no last check or waiting update. The updater counts as running when updater() returns one.
// Otherwise its unavailableReason is printed, or "not started" when it has none.
std::vector<std::string> updatesSectionLines(const AppUpdater* updater) {
    std::vector<std::string> lines;
    if (updater && updater->updater()) {
        lines.emplace_back("Updater: running");
    } else {
        lines.push_back(
            "Updater: off (" +
            (updater ? updater->unavailableReason().value_or("not started") : std::string("not started")) +
            ")");
    }
    lines.push_back(fmt::format("Update channel: {}, automatic checks: {}",
                                updater && updater->receivesBetaUpdates() ? "beta" : "stable",
                                flag(!updater || updater->checksAutomatically())));
    // The last check date is read only from a running updater.
    if (const std::shared_ptr<Updater> running = updater ? updater->updater() : nullptr) {
        if (const std::optional<Date> checked = running->lastUpdateCheckDate()) {
            lines.push_back("Last check: " + diagnosticsDateText(*checked));
        }
    }
    if (updater && updater->pendingVersion()) {
        lines.push_back("Update waiting: " + *updater->pendingVersion());
    }
    return lines;
}

// The title block has no heading. With a graph there are eleven entries; without one there are
// eight, and [Hiding] stays with no lines.
std::vector<DiagnosticsSection> diagnosticsSections(const DiagnosticsInputs& inputs,
                                                    const std::optional<DiagnosticsGraph>& graph,
                                                    const DiagnosticsPermissions& permissions, Date now) {
    std::vector<DiagnosticsSection> sections;
    sections.push_back({std::nullopt,
                        {inputs.version.displayName + " \u2014 Diagnostics Report",
                         "Generated: " + diagnosticsDateText(now)}});
    sections.push_back({"[App]", appSectionLines(inputs)});
    sections.push_back({"[System]", systemSectionLines(inputs)});
    sections.push_back({"[Permissions]", permissionSectionLines(permissions)});
    sections.push_back({"[Hiding]", graph ? hidingSectionLines(inputs, *graph) : std::vector<std::string>{}});
    if (graph) {
        sections.push_back({"[Menu bar apps]", menuBarAppsSectionLines(inputs, *graph)});
        sections.push_back(
            {"[Bundle pictures (listed owners' own menu bar pictures)]", bundlePicturesSectionLines(*graph)});
        // The events are taken as the hiding controller lists them.
        sections.push_back({"[Engine events (newest last)]", graph->hiding->events()});
    }
    sections.push_back({"[Updates]", updatesSectionLines(inputs.updater.get())});
    // The watchdog lines are printed as the inputs hold them.
    sections.push_back({"[Watchdog (last 5 stalls of the main thread)]", inputs.watchdogLines});
    sections.push_back({"[Settings]", diagnosticsSettingsLines(inputs.settings)});
    return sections;
}

}  // namespace ombrix
