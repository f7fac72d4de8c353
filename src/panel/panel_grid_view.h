// PanelGridView: the panel's cells in the grid style, laid out and scrolled as the model's layout plan
// says. Every slot (each shown cell, then the add cell while the panel offers it) sits in a square of
// the plan's cell size, filled row by row (`PanelPageLayout`). By the plan's overflow the grid is one
// still block, a vertical scroll of one long block, a horizontal scroll of whole pages side by side, or
// a pager that turns page by page along its axis.
//
// The views never decide a page or a focus: the person's scrolling reports the offset to the model
// (`PanelScrollTracking`), which derives the page of a horizontal scroll; a swipe of the pager turns
// the model's page without animating it, and the model's page turns (page bar, keyboard) scroll the
// pager, with a spring only when the model asked to animate and Reduce Motion is off. A turn the pager
// caused itself scrolls nothing more, so the two never feed back. A new keyboard focus brings its slot
// into view; under a horizontal scroll only when the view stands more than half a point off that page.
// Scroll indicators follow the system, except that with legacy (always shown) scroll bars there are none.
//
// The cells themselves are drawn by `makeCell`, so the grid stays independent of the cell's look; the
// add cell is the grid's own. While a cell is dragged, the reordering of the cells is animated.
//
// Main thread. Values rebuilt on every render; the only state is the scroll position and the pager's
// page, and the model holds the page, focus and offsets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "panel/observed_panel_cell.h"
#include "panel/panel_grid_plan.h"
#include "runtime/geometry.h"
#include "ui/animation.h"
#include "ui/scroll_position.h"
#include "ui/state.h"
#include "ui/view.h"
#include "ui/view_id.h"

namespace ombrix {

class PanelViewModel;

// One place in the grid: the cell at a position of the model's cells, or the add cell.
struct PanelGridSlot {
    struct Cell {
        int64_t index = 0;
        ObservedPanelCell cell;
    };
    struct Add {};

    std::variant<Cell, Add> value;

    // The slot's identity across renders: its cell's key, or the add slot's own.
    ui::ViewId id() const;
    static ui::ViewId cellID(const MenuBarItemKey& key);
    static ui::ViewId addID();

    // The model's slots in display order.
    static std::vector<PanelGridSlot> slots(const PanelViewModel& model);
    // The identity of the slot a focus index names; none beyond the slots.
    static std::optional<ui::ViewId> idForFocus(const PanelViewModel& model, std::optional<int64_t> focus);
};

// Keeps the model's scroll offset (and so a horizontal scroll's page) in step with the scroll view it
// wraps, and carries out the model's scroll requests: eased over 0.1 s unless the request is immediate or
// Reduce Motion is on. A request repeated for the same offset acts again. `followFocus`, when given,
// answers where a new keyboard focus scrolls to.
struct PanelScrollTracking {
    static constexpr double kRequestDuration = 0.1;

    // A scroll the focus asks for.
    struct FocusScroll {
        std::variant<ui::ViewId, Point> target;
        std::optional<ui::Animation> animation;
    };
    using FollowFocus =
        std::function<std::optional<FocusScroll>(const PanelViewModel& model, std::optional<int64_t> focus)>;

    std::shared_ptr<PanelViewModel> model;
    // The scroll view.
    ui::View content;
    FollowFocus followFocus;
    ui::State<ui::ScrollPosition> position{ui::ScrollPosition()};

    ui::View body() const;
};

// The pager of a plan that overflows into pages.
struct PanelPagesView {
    static constexpr double kTurnResponse = 0.25;
    static constexpr double kTurnDamping = 0.85;

    std::shared_ptr<PanelViewModel> model;
    PanelGridPlan plan;
    PanelAxis axis = PanelAxis::horizontal;
    std::function<ui::View(int64_t)> page;
    ui::State<std::optional<ui::ViewId>> scrolledPage{std::nullopt};

    ui::View body() const;
};

struct PanelGridView {
    // A cell's view at its position; the root view passes the item cell.
    using MakeCell = std::function<ui::View(const ObservedPanelCell& cell, int64_t index)>;

    static constexpr double kFocusScrollResponse = 0.2;
    static constexpr double kDragResponse = 0.15;
    static constexpr double kDamping = 0.85;
    // A horizontal scroll this close to the focused slot's page does not move.
    static constexpr double kPageTolerance = 0.5;

    std::shared_ptr<PanelViewModel> model;
    MakeCell makeCell;

    // The scroll that a new focus asks for under the model's plan, if any.
    static std::optional<PanelScrollTracking::FocusScroll> focusScroll(const PanelViewModel& model,
                                                                       std::optional<int64_t> focus,
                                                                       bool reduceMotion);
    // Automatic indicators, none with legacy scroll bars.
    static ui::ScrollIndicatorVisibility indicators(const PanelViewModel& model);

    ui::View body() const;

private:
    ui::View slotView(const PanelGridSlot& slot) const;
    ui::View block(std::vector<ui::View> slots) const;
    ui::View pageView(const std::vector<PanelGridSlot>& slots, int64_t page) const;
};

}  // namespace ombrix
