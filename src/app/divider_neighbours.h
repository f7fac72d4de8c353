// DividerNeighbours: the divider's view of the two neighbours the application makes after it: the panel
// (`PanelState`) and the menu session monitor (`MenuSessions`). The divider is handed this object when it
// is made; until the environment attaches a neighbour, its answers are "closed" and "no menu", and once
// attached they come from that neighbour for as long as it lives. Nothing in the divider is set again.
//
// One per running program, kept as a record of the program's context (`ProgramContext::record`), so that
// the mechanism made at launch and the environment made later reach the same one. Attaching and the
// answers run on the main thread, where the panel and the monitor live; the neighbours are held weakly
// behind a small lock.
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

    // From now on the panel's and the monitor's answers are theirs.
    void attachPanel(std::weak_ptr<const PanelCoordinator> panel);
    void attachMenuSessions(std::weak_ptr<const MenuSessionMonitor> sessions);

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
