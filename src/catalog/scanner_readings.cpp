/*
 * Provides the catalog's bar context and its three background readings of the menu bar. Each
 * reading builds a job that holds its own copies of the services it needs, awaits that job on a
 * serial queue and returns the queue's result unchanged. The snapshot and the drawn-pid check run
 * on the scanner's queue; the list of in-bar status windows runs on this object's own layout
 * queue.
 */
#include "catalog/scanner_readings.h"

#include <utility>

#include "menubar/drawn_items_reader.h"
#include "menubar/status_window.h"

namespace ombrix {

ScannerReadings::ScannerReadings(Services services)
    : services_(std::move(services)), layoutQueue_(kQueueLabel) {}

BarContext ScannerReadings::barContext() {
    return BarContext::current(services_.program->ownStatusItems(), *services_.geometry);
}

// Each hop's job is a named local and its result a named value: temporaries inside a `co_await`
// expression are not safe with every compiler this builds with.
Task<MenuBarSnapshot> ScannerReadings::read(BarContext context) {
    std::shared_ptr<MenuBarScanner> scanner = services_.scanner;
    // The flag is read when the job is built, so the job picks between reading status windows and
    // taking a plain snapshot without touching this object.
    auto job = [scanner, context, separator = services_.flags.usesSeparatorMechanism()] {
        return separator ? scanner->snapshotFromStatusWindows(context, MenuBarCatalog::kReadAttempts)
                         : scanner->snapshot(MenuBarCatalog::kReadAttempts);
    };
    MenuBarSnapshot reading = co_await scanner->queue().run(std::move(job));
    co_return reading;
}

Task<std::vector<uint32_t>> ScannerReadings::statusWindowsInBar() {
    std::shared_ptr<WindowList> windowList = services_.windowList;
    std::shared_ptr<ScreenGeometry> geometry = services_.geometry;
    auto job = [windowList, geometry] {
        return StatusWindow::inMenuBar(StatusWindow::all(*windowList), geometry->displayBounds());
    };
    std::vector<uint32_t> ids = co_await layoutQueue_.run(std::move(job));
    co_return ids;
}

Task<std::optional<std::vector<pid_t>>> ScannerReadings::drawnPIDs() {
    // The whole Services value is copied, so the job never reaches back into this object.
    Services services = services_;
    auto job = [services] {
        return DrawnItemsReader::drawnPIDs(services.accessibility, *services.workspace, *services.displays);
    };
    std::optional<std::vector<pid_t>> pids = co_await services.scanner->queue().run(std::move(job));
    co_return pids;
}

}  // namespace ombrix
