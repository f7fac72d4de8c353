// What the diagnostics report and the About tab read of the application: its name and version values,
// a permission reading, the watchdog's trace and the parts of the object graph.
#include <variant>

#include "app/app_settings_outside.h"
#include "app/permission_center.h"
#include "app/watchdog_trace_file.h"
#include "settings/diagnostics_settings_dump.h"

namespace ombrix {

namespace {

// The trace is cut back to five stalls at every launch; this bounds a file that grew wild since.
constexpr size_t kWatchdogReadLimit = 4 * 1024 * 1024;

Task<DiagnosticsPermissions> readPermissions(PermissionCenter::Services services) {
    const PermissionCenter::DiagnosticReading reading =
        co_await PermissionCenter::readForDiagnostics(std::move(services));
    co_return DiagnosticsPermissions{.accessibility = reading.reading.accessibility,
                                     .screenRecording = reading.reading.screenCapture,
                                     .postingEvents = reading.canPostEvents};
}

}  // namespace

AppVersionTexts AppSettingsOutside::versionTexts() const {
    return AppVersionTexts{.displayName = bundleDisplayName(services_.platform.bundles->mainBundle()),
                           .version = services_.version.version,
                           .build = services_.version.build,
                           .isEarlyAccess = services_.version.isEarlyAccess()};
}

Task<DiagnosticsPermissions> AppSettingsOutside::diagnosticsPermissions() {
    const Platform& platform = services_.platform;
    return readPermissions(PermissionCenter::Services{.accessibility = platform.accessibility,
                                                      .permissions = platform.permissions,
                                                      .workspace = platform.workspace});
}

std::vector<std::string> AppSettingsOutside::watchdogReportLines() const {
    const Platform& platform = services_.platform;
    const std::string path =
        WatchdogTrace::filePath(platform.fileSystem->homeDirectory(), platform.bundles->mainBundle());
    const auto read = platform.fileManager->readFile(path, kWatchdogReadLimit);
    const auto* text = std::get_if<std::string>(&read);
    if (!text) {
        return {};
    }
    std::vector<WatchdogTrace::Entry> entries = WatchdogTrace::parse(*text);
    if (entries.size() > WatchdogTrace::kEntriesKept) {
        entries.erase(entries.begin(),
                      entries.end() - static_cast<std::ptrdiff_t>(WatchdogTrace::kEntriesKept));
    }
    return WatchdogTrace::reportLines(entries, diagnosticsDateText);
}

std::optional<DiagnosticsGraph> AppSettingsOutside::diagnosticsGraph() const {
    return services_.diagnosticsGraph();
}

}  // namespace ombrix
