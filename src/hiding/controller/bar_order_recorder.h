// BarOrderRecorder: keeps the remembered left-to-right order of the menu bar up to date. Each new stable
// snapshot the catalog publishes gives the order of the owners whose icons stand on the shown side of
// the bar, which goes to `BarOrderMemory`; the panel reads the remembered order.
//
// Owner and thread. The application environment makes one with its two sources and starts it once
// after the catalog; it lives for the life of the process. Main thread only; the observation of the
// catalog's snapshot re-arms on the main loop and holds the recorder weakly.
//
// Guarantees. A snapshot is recorded at most once (by its `takenAt`) and only when it is stable; changes
// that come while a look is pending are folded into one look. Each owner appears once, at the place of
// its leftmost icon; the program's own icons, icons a peek shows beside the chevron, icons not drawn,
// icons off the main display (when it shows the system items) and icons on the hidden side of the
// divider are left out.
#pragma once

#include <sys/types.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/bar_order_memory.h"
#include "menubar/menu_bar_snapshot.h"
#include "platform/displays.h"
#include "runtime/clock.h"
#include "runtime/observation.h"

namespace ombrix {

class BarOrderRecorder : public std::enable_shared_from_this<BarOrderRecorder> {
public:
    // The program itself, whose icons never enter the order.
    struct OwnApp {
        pid_t pid = 0;
        std::string bundleID;
    };

    // What the recorder asks of the program above it; an empty one answers nothing.
    struct Sources {
        // Item keys to leave out (the icons a peek shows beside the chevron).
        std::function<std::set<std::string>()> skippedKeys;
        // From macOS 27: the system item units in their remembered order, put in place of the campo
        // entries.
        std::function<std::vector<std::string>()> unitOrder;
    };

    static std::shared_ptr<BarOrderRecorder> make(std::shared_ptr<MenuBarCatalog> catalog,
                                                  std::shared_ptr<BarOrderMemory> memory,
                                                  std::shared_ptr<Displays> displays, OwnApp own,
                                                  Sources sources = {});
    BarOrderRecorder(const BarOrderRecorder&) = delete;
    BarOrderRecorder& operator=(const BarOrderRecorder&) = delete;

    // Observes the catalog's snapshot and records the current one; a second call does nothing.
    void start();
    // Records one snapshot's order when it is stable and new.
    void record(const MenuBarSnapshot& snapshot);
    // The owners of the shown icons, left to right, each once.
    std::vector<std::string> ownerOrder(const MenuBarSnapshot& snapshot,
                                        const std::set<std::string>& skipping) const;

    bool isStarted() const { return isStarted_; }
    const std::optional<Date>& recordedAt() const { return recordedAt_; }

private:
    BarOrderRecorder(std::shared_ptr<MenuBarCatalog> catalog, std::shared_ptr<BarOrderMemory> memory,
                     std::shared_ptr<Displays> displays, OwnApp own, Sources sources);

    std::shared_ptr<MenuBarCatalog> catalog_;
    std::shared_ptr<BarOrderMemory> memory_;
    std::shared_ptr<Displays> displays_;
    OwnApp own_;
    Sources sources_;
    std::optional<Date> recordedAt_;
    bool isStarted_ = false;
    Subscription observation_;
};

}  // namespace ombrix
