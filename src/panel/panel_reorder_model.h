// PanelReorderModel: how the person orders the owners of a panel, by dragging a cell, by steps (the
// Option-arrows, the VoiceOver move actions, the cell menu's Move to Start and Move to End) and by the
// Sort By choices. Owners move, not single icons: all cells of an owner move together, and collateral
// cells (icons macOS hides along with the chosen ones) never move.
//
// Ownership and thread. Main thread only. One per panel model (the live panel and each Settings
// preview), made with the panel and holding it weakly: every operation without its panel does nothing
// (or answers false). It holds the drag session of the drag in progress, and nothing across drags.
//
// What it changes. Only the panel document, through the preferences: an order is committed as the
// panel's entry order (which makes its sort custom), then the panel rebuilds and VoiceOver hears the
// owner's new position, read from the order the rebuild shows. When the preferences could not place the
// owner (it is listed in another group, or the document is read-only), the move did not happen: a step
// beeps and a drop lets its picture fly back. A drop on the menu bar runs the panel's Always Show in
// Menu Bar action instead of ordering anything.
//
// Observation. `drag` is observed and written only when it changes; the panel re-derives its visible
// cells (the live preview) only when the drag's target changed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/panel_config.h"
#include "config/preferences.h"
#include "panel/panel_cell.h"
#include "panel/panel_drag_session.h"
#include "panel/panel_drop_target.h"
#include "platform/announcements.h"
#include "platform/application.h"
#include "runtime/observation.h"

namespace ombrix {

class PanelViewModel;

class PanelReorderModel : public std::enable_shared_from_this<PanelReorderModel> {
public:
    // A move without the mouse.
    enum class Step { earlier, later, toStart, toEnd };

    struct Services {
        std::shared_ptr<Preferences> preferences;
        // May be none: moves are not announced.
        std::shared_ptr<Announcements> announcements;
        // May be none: nothing beeps.
        std::shared_ptr<Application> application;
        PanelDragSession::Services session;
        // May be empty: a drag shows no picture.
        PanelDragSession::MakePicture makePicture;
    };

    static std::shared_ptr<PanelReorderModel> make(Services services, std::weak_ptr<PanelViewModel> panel);
    PanelReorderModel(const PanelReorderModel&) = delete;
    PanelReorderModel& operator=(const PanelReorderModel&) = delete;

    // ---- observed
    const std::optional<PanelDrag>& drag() const { return drag_.get(); }
    // The mouse session of the drag in progress.
    const std::shared_ptr<PanelDragSession>& session() const { return session_; }

    // Whether the cell can go to a new place by a drag or a step: not a collateral cell, and reordering
    // is available.
    bool canReorder(const PanelCell& cell) const;
    // A panel that shows its cells (not the add picker) and does not filter them.
    bool isReorderingAvailable() const;
    // For the cell menu: whether the step would move the cell's owner. Ignores a drag in progress.
    bool canMove(const PanelCell& cell, Step step) const;
    // Moves the owner by a step and commits; beeps when it cannot.
    void move(const std::string& ownerID, Step step);
    // A sort chosen in the cell menu; writes nothing when it changes nothing.
    void setSort(PanelSort sort);

    // ---- the drag
    // A cell view's drag began: the cell, its picture as drawn (`pictureSize`) and the pointer at that
    // moment, in screen coordinates. A drag in progress is cancelled first.
    void handleDrag(const PanelCell& cell, const Image& image, Point origin, Size pictureSize);
    void updateDrag(const PanelDropLocation& location);
    // True when a new order was committed.
    bool commitDrop();
    // Forgets the session; clears a drag and lets the panel drop the preview.
    void endDrag();
    // False without a drag. Otherwise ends a session that still runs with a fly-back, then `endDrag`.
    bool cancelDrag();

    // ---- rules over the panel
    // The visible cells regrouped for the live preview of the drag in progress.
    std::vector<PanelCell> previewCells(std::vector<PanelCell> cells) const;
    PanelDropTarget::Target dropTarget(const PanelDropLocation& location) const;
    // The committed owner order after a step, or none when the step cannot happen.
    std::optional<std::vector<std::string>> movedOrder(const std::string& ownerID, Step step) const;
    // The distinct owners of the cells, collateral cells skipped, in the order of their first cell.
    static std::vector<std::string> ownerOrder(const std::vector<PanelCell>& cells);
    // Tells VoiceOver the owner's place in `order`.
    void announceMove(const std::string& ownerID, const std::vector<std::string>& order) const;

private:
    PanelReorderModel(Services services, std::weak_ptr<PanelViewModel> panel);
    // Writes `order` as the panel's entry order and rebuilds; true when the owner's place in the
    // committed order changed, and then the move is announced.
    bool commit(PanelViewModel& panel, const std::string& ownerID, const std::vector<std::string>& order);
    void beep() const;

    Services services_;
    std::weak_ptr<PanelViewModel> panel_;
    Observable<std::optional<PanelDrag>> drag_;
    std::shared_ptr<PanelDragSession> session_;
};

}  // namespace ombrix
