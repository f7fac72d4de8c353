// The sections of the diagnostics report that describe the running program: this copy, the Mac, the
// permissions, hiding, the menu bar apps, the bundle pictures, the engine's events, updates and the
// watchdog's stalls. Each function returns a section's lines; `diagnosticsSections` puts every section
// but the log together, in the report's order, with the title block first.
//
// The object graph may not exist yet (a report asked for before start-up finished): then [Hiding] has no
// lines and the sections that need the graph are left out. Main thread: the functions read the live
// objects once each, and the report shows each section as it was when it was built.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "runtime/property_list.h"
#include "settings/app_updater.h"
#include "settings/diagnostics_text.h"
#include "settings/diagnostics_values.h"

namespace ombrix {

// What the sections read besides the graph.
struct DiagnosticsInputs {
    Platform platform;
    OSVersionFlags flags;
    AppVersionTexts version;
    std::shared_ptr<AppUpdater> updater;  // none: updates read as never started
    // The install location's problem for this copy; none where it may hide.
    std::optional<std::string> locationProblem;
    // The watchdog's last stalls as the report prints them.
    std::vector<std::string> watchdogLines;
    // The program's own defaults domain as stored.
    PropertyListDictionary settings;
};

// Whether the running bundle lies in /Applications, a folder below it or a system location.
bool isInStandardLocation(const Platform& platform);

std::vector<std::string> appSectionLines(const DiagnosticsInputs& inputs);
std::vector<std::string> systemSectionLines(const DiagnosticsInputs& inputs);
std::vector<std::string> permissionSectionLines(const DiagnosticsPermissions& permissions);
std::vector<std::string> hidingSectionLines(const DiagnosticsInputs& inputs, const DiagnosticsGraph& graph);
std::vector<std::string> menuBarAppsSectionLines(const DiagnosticsInputs& inputs,
                                                 const DiagnosticsGraph& graph);
std::vector<std::string> bundlePicturesSectionLines(const DiagnosticsGraph& graph);
std::vector<std::string> updatesSectionLines(const AppUpdater* updater);

// The order of apps in a quiet reading: by display name, then owner identifier, plain string order.
bool catalogAppOrder(const MenuBarCatalog::CatalogApp& a, const MenuBarCatalog::CatalogApp& b);

// The title block and sections 2 to 11, made at `now`.
std::vector<DiagnosticsSection> diagnosticsSections(const DiagnosticsInputs& inputs,
                                                    const std::optional<DiagnosticsGraph>& graph,
                                                    const DiagnosticsPermissions& permissions, Date now);

}  // namespace ombrix
