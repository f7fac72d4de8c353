// DividerNeighbours: the divider's view of the two neighbours the application makes after it: the panel
// (`PanelState`) and the menu session monitor (`MenuSessions`). The divider is handed this object when it
// is made, before either neighbour exists; until the environment sets them, its answers are "closed" and
// "no menu", and once set they come from those neighbours for as long as they live. Nothing in the
// divider is set again.
//
// One per running program, made with its mechanism and handed to the environment, which sets both
// neighbours once it has built them. Setting and the answers run on the main thread, where the panel and
// the monitor live; the neighbours are held weakly behind a small lock.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "runtime/clock.h"
#include "separator/menu_sessions.h"
#include "separator/panel_state.h"

namespace ombrix {

class MenuSessionMonitor;
class PanelCoordinator;

class DividerNeighbours final : public PanelState, public MenuSessions {
public:
    DividerNeighbours() = default;

    // From now on the panel's and the monitor's answers are theirs. Once per program.
    void set(std::weak_ptr<const PanelCoordinator> panel, std::weak_ptr<const MenuSessionMonitor> sessions);

    bool isPanelOpen() const override;
    bool isOwnMenuTracking() const override;
    std::optional<Instant> foreignMenuBegan(Instant after) const override;

private:
    std::shared_ptr<const PanelCoordinator> panel() const;
    std::shared_ptr<const MenuSessionMonitor> sessions() const;

    mutable std::mutex mutex_;
    std::weak_ptr<const PanelCoordinator> panel_;
    std::weak_ptr<const MenuSessionMonitor> sessions_;
};

}  // namespace ombrix
