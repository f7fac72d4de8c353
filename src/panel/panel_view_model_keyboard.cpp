// The panel model's keyboard and scroll wheel: focus moves, activation, paging, scrolling, and the
// preparation of every opening.
#include <algorithm>
#include <cmath>

#include "panel/panel_add_model.h"
#include "panel/panel_search.h"
#include "panel/panel_view_model.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Seconds during which a requested but unapplied scroll target, rather than the applied offset, is
// the base for the next scrollBy, and seconds after a context menu closes during which it still
// counts as active.
constexpr double kPendingScrollTrust = 0.15;
constexpr double kContextMenuGrace = 0.4;

using ui::SpecialKey;

bool holds(uint64_t modifiers, uint64_t flag) {
    return (modifiers & flag) != 0;
}

// Of Shift, Control, Option and Command exactly Command is held.
bool commandAlone(uint64_t modifiers) {
    // Masks to the device-independent flags first, so Command with Shift or Option held does not
    // count.
    return (modifiers & ModifierFlag::deviceIndependentMask) == ModifierFlag::command;
}

// Return, Enter and newline give no move; handleKeyDown sends them to activation through
// isActivation before it ever asks for a move.
std::optional<PanelFocusMove> focusMove(SpecialKey key, bool shift) {
    switch (key) {
        case SpecialKey::leftArrow:
            return PanelFocusMove::left;
        case SpecialKey::rightArrow:
            return PanelFocusMove::right;
        case SpecialKey::upArrow:
            return PanelFocusMove::up;
        case SpecialKey::downArrow:
            return PanelFocusMove::down;
        case SpecialKey::tab:
            return shift ? PanelFocusMove::previous : PanelFocusMove::next;
        case SpecialKey::backTab:
            return PanelFocusMove::previous;
        case SpecialKey::home:
            return PanelFocusMove::first;
        case SpecialKey::end:
            return PanelFocusMove::last;
        case SpecialKey::pageUp:
            return PanelFocusMove::pageUp;
        case SpecialKey::pageDown:
            return PanelFocusMove::pageDown;
        case SpecialKey::carriageReturn:
        case SpecialKey::enter:
        case SpecialKey::newline:
            return std::nullopt;
    }
    return std::nullopt;
}

bool isActivation(SpecialKey key) {
    return key == SpecialKey::carriageReturn || key == SpecialKey::enter || key == SpecialKey::newline;
}

}  // namespace

// A drag is in progress whenever the reorder model holds one.
bool PanelViewModel::isDragging() const {
    return reorder_->drag().has_value();
}

// ---- key-down

bool PanelViewModel::handleKeyDown(const ui::KeyPress& press) {
    // A read-only panel consumes no key, so every press passes on.
    if (isReadOnly_) {
        return false;
    }
    const uint64_t modifiers = press.deviceIndependentModifiers();
    const std::string key = unicode::lowercased(press.charactersIgnoringModifiers);
    if (rename_ && rename_->isRenaming()) {
        // The name field takes every key; ⌘F would reach the search the rename holds.
        return commandAlone(modifiers) && key == "f";
    }
    // Any other Command combination is left unhandled. ⌘F reveals the search only in items mode,
    // outside the empty state, and when the search filters while typing.
    if (holds(modifiers, ModifierFlag::command)) {
        if (commandAlone(modifiers) && key == "f" && mode_.peek() == PanelMode::items && !emptyState() &&
            search_->filtersWhileTyping()) {
            search_->reveal();
            return true;
        }
        return false;
    }
    // In the add picker every remaining key belongs to the picker model.
    if (mode_.peek() == PanelMode::addPicker) {
        return add_->handleKeyDown(press);
    }
    if (emptyState()) {
        return false;
    }
    const std::optional<SpecialKey> special = press.specialKey();
    // With no slots, a special key while filtering beeps and is consumed, since nothing matches;
    // other keys pass on.
    if (slotCount() == 0) {
        if (search_->isFiltering() && special) {
            beep();
            return true;
        }
        return false;
    }
    if (special) {
        const bool option = holds(modifiers, ModifierFlag::option);
        // Only the activation keys pass isReturn as true, which lets Control-Return open the
        // context menu while Control-Space does not.
        if (isActivation(*special)) {
            activateFocus(modifiers, true);
            return true;
        }
        // Option with an arrow reorders the focused cell's owner instead of moving focus; right
        // and down step it later, left and up earlier.
        const bool ownerStep =
            option && (*special == SpecialKey::leftArrow || *special == SpecialKey::rightArrow ||
                       *special == SpecialKey::upArrow || *special == SpecialKey::downArrow);
        if (ownerStep) {
            moveFocusedOwner(*special == SpecialKey::rightArrow || *special == SpecialKey::downArrow);
        } else {
            // Shift turns Tab into a move to the previous slot.
            moveFocus(*focusMove(*special, holds(modifiers, ModifierFlag::shift)));
        }
        return true;
    }
    const std::vector<std::string_view> characters = unicode::characters(press.charactersIgnoringModifiers);
    if (characters.empty()) {
        return false;
    }
    const std::string_view first = characters.front();
    // Space activates the focus only while the query is empty; otherwise it is left unhandled.
    if (first == " ") {
        if (search_->query().empty()) {
            activateFocus(modifiers, false);
            return true;
        }
        return false;
    }
    // Control or Option with a character is never taken as search typing.
    if (holds(modifiers, ModifierFlag::control) || holds(modifiers, ModifierFlag::option)) {
        return false;
    }
    if (PanelSearch::isSearchCharacter(first)) {
        return search_->handleTyping(press);
    }
    return false;
}

void PanelViewModel::moveFocus(PanelFocusMove move) {
    // The plan works out the new index from the current focus, the move and the current page.
    setFocusedIndex(plan_.peek().focusTarget(focusedIndex_.peek(), move, currentPage_.peek()));
}

void PanelViewModel::moveFocusedOwner(bool later) {
    const std::optional<int64_t>& focus = focusedIndex_.peek();
    // Beeps when nothing is focused or when the focus lies past the cells, on a slot that has no
    // owner to move.
    if (!focus || *focus < 0 || *focus >= static_cast<int64_t>(cells_.peek().size())) {
        beep();
        return;
    }
    reorder_->move(cells_.peek()[static_cast<std::size_t>(*focus)].ownerID,
                   later ? PanelReorderModel::Step::later : PanelReorderModel::Step::earlier);
}

void PanelViewModel::activateFocus(uint64_t modifiers, bool isReturn) {
    const std::optional<int64_t> focus = focusedIndex_.peek();
    const int64_t slots = slotCount();
    // A focused slot past the last cell is the slot that opens the add picker; Control-Return on a
    // cell asks for its context menu, and Option picks the secondary open action.
    if (focus && *focus >= 0 && *focus < slots) {
        if (*focus >= static_cast<int64_t>(cells_.peek().size())) {
            showPicker();
        } else if (isReturn && holds(modifiers, ModifierFlag::control)) {
            requestContextMenu(*focus);
        } else {
            open(*focus,
                 holds(modifiers, ModifierFlag::option) ? OpenAction::secondary : OpenAction::primary);
        }
        return;
    }
    // Nothing focused: the first slot of the current page takes the focus instead of anything opening.
    const PanelGridPlan& plan = plan_.peek();
    // With no items the focus is cleared instead of placed.
    if (plan.count < 1) {
        setFocusedIndex(std::nullopt);
        return;
    }
    const int64_t page = std::clamp<int64_t>(currentPage_.peek(), 0, plan.pageCount - 1);
    int64_t first = 0;
    if (plan.isPaged()) {
        // Each dimension counts as at least 1, so a zero shape gives capacity 1 rather than 0.
        // With 4 columns, 3 rows and page 2, first is 24; if only 20 items exist, min gives 20,
        // which is not below the count, so focus falls back to 0.
        const int64_t capacity =
            std::max<int64_t>(plan.shape.columns, 1) * std::max<int64_t>(plan.shape.rows, 1);
        first = std::min(plan.count, page * capacity);
    }
    if (first >= plan.count) {
        first = 0;
    }
    setFocusedIndex(first);
}

void PanelViewModel::requestContextMenu(int64_t index) {
    // Ignores read-only panels and indexes outside the cells. A fresh UUID makes each request
    // distinct, even for the same index twice.
    if (isReadOnly_ || index < 0 || index >= static_cast<int64_t>(cells_.peek().size())) {
        return;
    }
    setContextMenuRequest(ContextMenuRequest{index, UUID::random()});
}

bool PanelViewModel::isContextMenuActive() const {
    if (isContextMenuOpen_.peek()) {
        return true;
    }
    // Just after closing, the menu still counts as active for the grace period.
    return contextMenuClosedAt_ &&
           toSeconds(Runtime::current().clock().now() - *contextMenuClosedAt_) < kContextMenuGrace;
}

void PanelViewModel::setAccessibilityFocusRequest(std::optional<AccessibilityFocusRequest> request) {
    accessibilityFocusRequest_.setIfChanged(std::move(request));
}

void PanelViewModel::focusCell(int64_t index) {
    const PanelGridPlan& plan = plan_.peek();
    // Turns to the page holding the index, without animation, before focusing it.
    if (const int64_t page = plan.page(index); page != currentPage_.peek()) {
        showPage(page, false);
    }
    if (focusedIndex_.peek() != index) {
        setFocusedIndex(index);
    }
}

// ---- the add picker

void PanelViewModel::showPicker() {
    add_->showPicker();
}

void PanelViewModel::leavePicker() {
    add_->leavePicker();
}

// ---- scrolling and paging

void PanelViewModel::setScrollOffset(Point offset) {
    scrollOffset_ = offset;
}

// Only a horizontally scrolling panel derives its page from the offset. The width floor of 1
// avoids dividing by zero; an offset of 950 on pages 400 wide gives 2.375, which rounds to page 2
// and is then clamped to the page range.
void PanelViewModel::syncPageToScrollOffset() {
    const PanelGridPlan& plan = plan_.peek();
    if (plan.overflow.kind != PanelGridPlan::Overflow::Kind::scrollHorizontal) {
        return;
    }
    const double width = std::max(plan.pageSize().width, 1.0);
    const auto page = static_cast<int64_t>(std::lround(scrollOffset_.x / width));
    currentPage_.setIfChanged(std::clamp<int64_t>(page, 0, plan.pageCount - 1));
}

void PanelViewModel::scrollBy(double dx, double dy) {
    Point base = scrollOffset_;
    // Using a target requested moments ago lets rapid calls add up instead of each restarting from
    // an offset that has not caught up yet.
    if (pendingScroll_ &&
        toSeconds(Runtime::current().clock().now() - pendingScroll_->second) < kPendingScrollTrust) {
        base = pendingScroll_->first;
    }
    const PanelGridPlan& plan = plan_.peek();
    const Size content = plan.contentSize();
    const Size page = plan.pageSize();
    // The farthest offset is the content size minus one page, never negative; content 1200 wide
    // with pages 400 wide allows x up to 800.
    const double maxX = std::max(0.0, content.width - page.width);
    const double maxY = std::max(0.0, content.height - page.height);
    const Point target{std::clamp(base.x + dx, 0.0, maxX), std::clamp(base.y + dy, 0.0, maxY)};
    // At a limit the clamped target equals the base, so no scroll is requested.
    if (target != base) {
        requestScroll(target, true);
    }
}

// Pagers turn one page toward a matching edge, and scrolling panels move one row or column step;
// an edge off the overflow axis does nothing.
void PanelViewModel::autoScroll(PanelDropTarget::Edge edge) {
    using Edge = PanelDropTarget::Edge;
    if (mode_.peek() != PanelMode::items) {
        return;
    }
    const PanelGridPlan& plan = plan_.peek();
    const int64_t page = currentPage_.peek();
    const double gridStep = plan.grid.cell + plan.grid.spacing;
    switch (plan.overflow.kind) {
        case PanelGridPlan::Overflow::Kind::pages: {
            const bool horizontal = plan.overflow.axis == PanelAxis::horizontal;
            const Edge back = horizontal ? Edge::leading : Edge::top;
            const Edge forward = horizontal ? Edge::trailing : Edge::bottom;
            if (edge == back) {
                showPage(page - 1, true);
            } else if (edge == forward) {
                showPage(page + 1, true);
            }
            break;
        }
        case PanelGridPlan::Overflow::Kind::scrollVertical: {
            // A vertical list steps by row height plus spacing, and a vertical grid by cell plus
            // spacing.
            const double step =
                plan.style == PanelStyle::list ? plan.list.rowHeight + plan.list.spacing : gridStep;
            if (edge == Edge::top) {
                scrollBy(0, -step);
            } else if (edge == Edge::bottom) {
                scrollBy(0, step);
            }
            break;
        }
        case PanelGridPlan::Overflow::Kind::scrollHorizontal:
            if (edge == Edge::leading) {
                scrollBy(-gridStep, 0);
            } else if (edge == Edge::trailing) {
                scrollBy(gridStep, 0);
            }
            break;
        case PanelGridPlan::Overflow::Kind::none:
            break;
    }
}

PanelScrollPhase PanelViewModel::scrollPhase(const ui::ScrollWheelEvent& event) {
    // Momentum outranks the gesture phase. mayBegin counts as began, stationary as changed, and no
    // phase at all as a discrete wheel click.
    if (event.momentumPhase != EventPhase::none) {
        return PanelScrollPhase::momentum;
    }
    switch (event.phase) {
        case EventPhase::began:
        case EventPhase::mayBegin:
            return PanelScrollPhase::began;
        case EventPhase::ended:
            return PanelScrollPhase::ended;
        case EventPhase::cancelled:
            return PanelScrollPhase::cancelled;
        case EventPhase::stationary:
        case EventPhase::changed:
            return PanelScrollPhase::changed;
        case EventPhase::none:
            return PanelScrollPhase::discrete;
    }
    return PanelScrollPhase::discrete;
}

bool PanelViewModel::handleScrollWheel(const ui::ScrollWheelEvent& event) {
    if (mode_.peek() != PanelMode::items || emptyState()) {
        return false;
    }
    const PanelGridPlan& plan = plan_.peek();
    // Unhandled events are returned as false so they can pass on; a vertical scroller is never
    // handled here.
    switch (plan.overflow.kind) {
        case PanelGridPlan::Overflow::Kind::none:
        case PanelGridPlan::Overflow::Kind::scrollVertical:
            return false;
        case PanelGridPlan::Overflow::Kind::scrollHorizontal:
            // A classic wheel turns vertically: the panel scrolls sideways instead.
            if (event.hasPreciseDeltas || event.deltaX != 0 || event.deltaY == 0) {
                return false;
            }
            scrollBy(-event.deltaY * (plan.grid.cell + plan.grid.spacing), 0);
            return true;
        case PanelGridPlan::Overflow::Kind::pages:
            break;
    }
    // On pagers, precise deltas are not handled here, and neither are the scroll kinds.
    if (event.hasPreciseDeltas) {
        return false;
    }
    switch (scrollPhase(event)) {
        // Momentum is consumed without turning a page. The end or cancel of a gesture clears the
        // swipe travel and its turned flag.
        case PanelScrollPhase::momentum:
            return true;
        case PanelScrollPhase::ended:
        case PanelScrollPhase::cancelled:
            pageSwipe_.travel = 0;
            pageSwipe_.hasTurned = false;
            return true;
        case PanelScrollPhase::began:
        case PanelScrollPhase::changed:
        case PanelScrollPhase::discrete:
            break;
    }
    double delta = event.deltaY;
    // A horizontal pager prefers deltaX and falls back to deltaY, so a vertical wheel can still
    // page sideways.
    if (plan.overflow.axis == PanelAxis::horizontal) {
        delta = event.deltaX != 0 ? event.deltaX : event.deltaY;
    }
    if (delta == 0) {
        return true;
    }
    // At most one page turn happens per wheel cooldown; events inside the cooldown are consumed.
    if (pageSwipe_.lastWheelTurn && event.timestamp - *pageSwipe_.lastWheelTurn < pageSwipe_.wheelCooldown) {
        return true;
    }
    pageSwipe_.lastWheelTurn = event.timestamp;
    // Negative delta turns forward and positive delta turns back.
    showPage(delta < 0 ? currentPage_.peek() + 1 : currentPage_.peek() - 1, true);
    return true;
}

// ---- showing the panel

void PanelViewModel::panelWillShow(bool fromKeyboard, const std::optional<std::string>& ownerToFocus) {
    // The rename is committed, the picker left and the search reset before rebuild, and the plan
    // is read only after rebuild, so focus and scroll use the fresh cells.
    if (rename_) {
        rename_->commit(false);
    }
    leavePicker();
    search_->reset();
    rebuild();
    showCount_.set(showCount_.peek() + 1);
    openingScroll_.reset();
    animatesPageTurn_ = false;
    // Every showing starts on page 0. A scrolling panel is returned to the origin without
    // animation unless it is already there.
    currentPage_.setIfChanged(0);
    const PanelGridPlan& plan = plan_.peek();
    const bool scrolls = plan.overflow.kind == PanelGridPlan::Overflow::Kind::scrollVertical ||
                         plan.overflow.kind == PanelGridPlan::Overflow::Kind::scrollHorizontal;
    if (scrolls && scrollOffset_ != Point{0, 0}) {
        requestScroll(Point{0, 0}, false);
    }
    const bool empty = emptyState().has_value();
    std::optional<int64_t> focus;
    // Opening from the keyboard focuses the first slot.
    if (fromKeyboard && slotCount() > 0 && !empty) {
        focus = 0;
    }
    // A case-insensitive match on the first cell with the owner ID overrides the keyboard focus
    // and brings that cell into view.
    if (ownerToFocus && !empty) {
        const std::vector<Cell>& visible = cells_.peek();
        auto found = std::find_if(visible.begin(), visible.end(), [&](const Cell& cell) {
            return unicode::equalsIgnoringCase(cell.ownerID, *ownerToFocus);
        });
        if (found != visible.end()) {
            const auto index = static_cast<int64_t>(found - visible.begin());
            focus = index;
            switch (plan.overflow.kind) {
                case PanelGridPlan::Overflow::Kind::scrollHorizontal: {
                    // The offset is set and the page synced before the view scrolls, so
                    // currentPage_ already matches the target; the scroll is also kept in
                    // openingScroll_.
                    const double x = plan.pageSize().width * static_cast<double>(plan.page(index));
                    scrollOffset_ = Point{x, 0};
                    syncPageToScrollOffset();
                    requestScroll(Point{x, 0}, false);
                    openingScroll_ = Point{x, 0};
                    break;
                }
                case PanelGridPlan::Overflow::Kind::scrollVertical: {
                    // Scrolls to the slot's top, clamped to the largest offset; a slot at y 900
                    // with content 1000 high and pages 400 high scrolls to 600.
                    const double y =
                        std::min(plan.slotFrame(index).minY(),
                                 std::max(plan.contentSize().height - plan.pageSize().height, 0.0));
                    requestScroll(Point{0, y}, false);
                    openingScroll_ = Point{0, y};
                    break;
                }
                case PanelGridPlan::Overflow::Kind::pages:
                    currentPage_.setIfChanged(plan.page(index));
                    break;
                case PanelGridPlan::Overflow::Kind::none:
                    break;
            }
        }
    }
    // Focus is set only when it changes, and any pending context menu request is cleared.
    if (focus != focusedIndex_.peek()) {
        setFocusedIndex(focus);
    }
    setContextMenuRequest(std::nullopt);
}

}  // namespace ombrix
