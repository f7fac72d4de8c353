/*
 * Builds the whole diagnostics report text and keeps the program's launch moment. capture records
 * the date and the monotonic instant on the first call only, so launchDate and launchInstant
 * return that call's values from then on. diagnosticsReportText awaits the permissions and gathers
 * the inputs from the services. It builds every section but the log in one call, then awaits the
 * log read from the launch instant and appends it as the last section. Finally it lays everything
 * out with the home directory for rewriting.
 */
#include "settings/diagnostics_report.h"

#include <fmt/format.h>

#include "runtime/runtime.h"
#include "settings/diagnostics_log.h"
#include "settings/diagnostics_sections.h"
#include "settings/diagnostics_text.h"
#include "settings/settings_outside.h"

namespace ombrix {

void DiagnosticsReport::capture() {
    // Only date_ records whether capture has run; instant_ has no empty state, so both are set
    // together.
    if (!date_) {
        const Clock& clock = Runtime::current().clock();
        date_ = clock.date();
        instant_ = clock.now();
    }
}

Date DiagnosticsReport::launchDate() {
    capture();
    return *date_;
}

Instant DiagnosticsReport::launchInstant() {
    capture();
    return instant_;
}

Task<std::string> diagnosticsReportText(DiagnosticsReportServices services) {
    const DiagnosticsPermissions permissions =
        services.outside ? co_await services.outside->diagnosticsPermissions() : DiagnosticsPermissions{};

    DiagnosticsInputs inputs{
        .platform = services.platform, .flags = services.flags, .updater = services.updater};
    std::optional<DiagnosticsGraph> graph;
    if (services.outside) {
        inputs.version = services.outside->versionTexts();
        inputs.locationProblem = services.outside->locationProblem();
        inputs.watchdogLines = services.outside->watchdogReportLines();
        graph = services.outside->diagnosticsGraph();
    }
    // Only the domain the program stored itself: a bundle without identifier has none.
    if (services.platform.bundles->mainBundle().identifier() && services.platform.standardDefaults) {
        inputs.settings = services.platform.standardDefaults->dictionaryRepresentation();
    }
    std::vector<DiagnosticsSection> sections =
        diagnosticsSections(inputs, graph, permissions, Runtime::current().clock().date());

    // Without a DiagnosticsReport, the log starts at the request, so the section covers only
    // entries from then on.
    const Instant since =
        services.launch ? services.launch->launchInstant() : Runtime::current().clock().now();
    std::vector<std::string> log = co_await readLogSinceLaunch(services.platform.processLog, since);
    // The heading counts the lines after trimming, marker lines included.
    sections.push_back({fmt::format("[Log since launch ({} lines)]", log.size()), std::move(log)});

    co_return diagnosticsRewrittenLayout(sections, services.platform.fileSystem->homeDirectory());
}

}  // namespace ombrix
