// The values the diagnostics report and the About tab read of the application shell: a permission
// reading, the program's name and version values, and the parts of the object graph the report reads.
// Plain values; main thread, like the objects they point to.
#pragma once

#include <memory>
#include <string>

namespace ombrix {

class BundleGlyphProvider;
class HidingController;
class MenuBarCatalog;
class NotificationMonitor;
class NotificationRevealer;
class OpenStrategyStore;
class Preferences;
class RunningAppsMonitor;
class SystemItemLedgerStore;

// The permission flags of one reading.
struct DiagnosticsPermissions {
    bool accessibility = false;
    bool screenRecording = false;
    bool postingEvents = false;

    bool operator==(const DiagnosticsPermissions&) const = default;
};

// The program's name as shown to the person and its version values: the short version and build ("0"
// when missing) and whether it is an early-access build.
struct AppVersionTexts {
    std::string displayName = "Ombrix";
    std::string version = "0";
    std::string build = "0";
    bool isEarlyAccess = false;
};

// The parts of the object graph the report reads; every pointer set.
struct DiagnosticsGraph {
    std::shared_ptr<HidingController> hiding;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<MenuBarCatalog> catalog;
    std::shared_ptr<RunningAppsMonitor> running;
    std::shared_ptr<SystemItemLedgerStore> systemItems;
    std::shared_ptr<OpenStrategyStore> strategies;
    std::shared_ptr<BundleGlyphProvider> bundleGlyphs;
    std::shared_ptr<NotificationMonitor> notifications;
    std::shared_ptr<NotificationRevealer> revealer;
    bool isScreenCaptureGranted = false;
};

}  // namespace ombrix
