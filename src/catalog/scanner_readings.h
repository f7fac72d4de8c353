// ScannerReadings: the catalog's readings of the live bar, through the one menu bar scanner.
//
// A reading and the drawn-pid check run on the scanner's queue, the in-bar status window list on this
// object's own background queue; each task resumes on the main thread with the result. The bar context
// is computed on the main thread. Held by the catalog for the life of the process.
#pragma once

#include <memory>

#include "catalog/menu_bar_catalog.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/serial_queue.h"

namespace ombrix {

class ScannerReadings final : public MenuBarCatalog::Readings {
public:
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.catalog-layout";

    struct Services {
        std::shared_ptr<MenuBarScanner> scanner;
        std::shared_ptr<ScreenGeometry> geometry;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Displays> displays;
        // The running program's context, for its own status items.
        std::shared_ptr<const ProgramContext> program;
        OSVersionFlags flags;
    };

    // Runtime installed (the queue is made here).
    explicit ScannerReadings(Services services);

    BarContext barContext() override;
    Task<MenuBarSnapshot> read(BarContext context) override;
    Task<std::vector<uint32_t>> statusWindowsInBar() override;
    Task<std::optional<std::vector<pid_t>>> drawnPIDs() override;

private:
    Services services_;
    SerialQueue layoutQueue_;
};

}  // namespace ombrix
