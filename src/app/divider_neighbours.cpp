/*
 * Hands out the panel and the menu session monitor through weak pointers that set replaces under a
 * mutex. Each answer promotes one neighbour, releases the mutex, then asks that neighbour. A
 * neighbour that is unset or already destroyed gives closed, not tracking, or no foreign menu.
 */
#include "app/divider_neighbours.h"

#include <utility>

#include "menubar/menu_session_monitor.h"
#include "panel/panel_coordinator.h"

namespace ombrix {

void DividerNeighbours::set(std::weak_ptr<const PanelCoordinator> panel,
                            std::weak_ptr<const MenuSessionMonitor> sessions) {
    std::lock_guard lock(mutex_);
    panel_ = std::move(panel);
    sessions_ = std::move(sessions);
}

std::shared_ptr<const PanelCoordinator> DividerNeighbours::panel() const {
    // The lock covers only reading and promoting the weak pointer, so the neighbour's own call
    // runs with the mutex already released.
    std::lock_guard lock(mutex_);
    return panel_.lock();
}

std::shared_ptr<const MenuSessionMonitor> DividerNeighbours::sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_.lock();
}

bool DividerNeighbours::isPanelOpen() const {
    const std::shared_ptr<const PanelCoordinator> held = panel();
    return held && held->controller().isOpen();
}

bool DividerNeighbours::isOwnMenuTracking() const {
    const std::shared_ptr<const MenuSessionMonitor> held = sessions();
    return held && held->isOwnMenuTracking();
}

std::optional<Instant> DividerNeighbours::foreignMenuBegan(Instant after) const {
    const std::shared_ptr<const MenuSessionMonitor> held = sessions();
    return held ? held->foreignMenuBegan(after) : std::nullopt;
}

}  // namespace ombrix
