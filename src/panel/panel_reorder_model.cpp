/*
 * Keeps the rules for ordering a panel's owners and carries each order change from a step, a drag
 * or a sort choice into the preferences. Orders are lists of owner identifiers taken from the
 * panel's ordered cells by ownerOrder. movedOrder or PanelDropTarget::reordered produces a
 * candidate, and commit writes it, rebuilds the panel and reads the result back to decide whether
 * anything moved. A drag runs handleDrag, then updateDrag for each pointer location, then
 * commitDrop or cancelDrag, with endDrag clearing it; the drag state lives in the observed drag_
 * and the mouse work in session_.
 */
#include "panel/panel_reorder_model.h"

#include <algorithm>
#include <map>
#include <utility>

#include "panel/panel_view_model.h"
#include "runtime/main_thread.h"
#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

// The position of the owner's first occurrence in the order, or none when it is absent.
std::optional<std::size_t> indexOf(const std::vector<std::string>& order, const std::string& owner) {
    const auto at = std::find(order.begin(), order.end(), owner);
    return at == order.end() ? std::nullopt : std::optional<std::size_t>(at - order.begin());
}

}  // namespace

// The constructor is private, so make builds the object with new and hands it to a shared_ptr.
// weak_from_this, used when a drag starts, depends on that shared ownership.
std::shared_ptr<PanelReorderModel> PanelReorderModel::make(Services services,
                                                           std::weak_ptr<PanelViewModel> panel) {
    return std::shared_ptr<PanelReorderModel>(new PanelReorderModel(std::move(services), std::move(panel)));
}

PanelReorderModel::PanelReorderModel(Services services, std::weak_ptr<PanelViewModel> panel)
    : services_(std::move(services)), panel_(std::move(panel)) {}

void PanelReorderModel::beep() const {
    if (services_.application) {
        services_.application->beep();
    }
}

// ---- rules over the panel

std::vector<std::string> PanelReorderModel::ownerOrder(const std::vector<PanelCell>& cells) {
    // Keeps the first appearance of each non-collateral owner. Cells owned by A, B (collateral), C
    // and A give [A, C].
    std::vector<std::string> order;
    for (const PanelCell& cell : cells) {
        if (!cell.isCollateral && std::find(order.begin(), order.end(), cell.ownerID) == order.end()) {
            order.push_back(cell.ownerID);
        }
    }
    return order;
}

// False without a panel, while the search filters, and in any mode other than items.
bool PanelReorderModel::isReorderingAvailable() const {
    auto panel = panel_.lock();
    return panel && !panel->search().isFiltering() && panel->mode() == PanelMode::items;
}

bool PanelReorderModel::canReorder(const PanelCell& cell) const {
    return !cell.isCollateral && isReorderingAvailable();
}

bool PanelReorderModel::canMove(const PanelCell& cell, Step step) const {
    return canReorder(cell) && movedOrder(cell.ownerID, step).has_value();
}

// Works on the committed order from orderedCells, not on a drag preview.
std::optional<std::vector<std::string>> PanelReorderModel::movedOrder(const std::string& ownerID,
                                                                      Step step) const {
    auto panel = panel_.lock();
    if (!panel) {
        return std::nullopt;
    }
    std::vector<std::string> order = ownerOrder(panel->orderedCells());
    const std::optional<std::size_t> found = indexOf(order, ownerID);
    if (!found) {
        return std::nullopt;
    }
    const auto i = static_cast<int64_t>(*found);
    const auto last = static_cast<int64_t>(order.size()) - 1;
    int64_t destination = 0;
    switch (step) {
        case Step::earlier:
            destination = i - 1;
            break;
        case Step::later:
            destination = i + 1;
            break;
        case Step::toStart:
            destination = 0;
            break;
        case Step::toEnd:
            destination = last;
            break;
    }
    // Moving to the start or end when the owner is already there changes nothing, so it is refused
    // rather than committed.
    if ((step == Step::toStart || step == Step::toEnd) && destination == i) {
        return std::nullopt;
    }
    // Earlier on the first owner gives -1 and later on the last gives one past the end; both are
    // refused.
    if (destination < 0 || destination > last) {
        return std::nullopt;
    }
    // The destination indexes the list with the owner removed. toEnd from [A, B, C] with i 0 and
    // last 2 erases to [B, C], then inserts at 2, giving [B, C, A]. Later from i 1 gives [A, C,
    // B].
    order.erase(order.begin() + i);
    order.insert(order.begin() + destination, ownerID);
    return order;
}

// Regroups the cells so each owner's cells sit together in the order the drag's target would give,
// keeping each owner's cells in their incoming order, and appends all collateral cells after them.
// The cells come back as given when there is no drag, the drag cannot reorder, reordering is
// unavailable or the dragged cell is no longer among them.
std::vector<PanelCell> PanelReorderModel::previewCells(std::vector<PanelCell> cells) const {
    const std::optional<PanelDrag>& drag = drag_.peek();
    if (!drag || !drag->canReorder || !isReorderingAvailable() ||
        std::none_of(cells.begin(), cells.end(), [&](const PanelCell& c) { return c.id == drag->cellID; })) {
        return cells;
    }
    const std::vector<std::string> order =
        PanelDropTarget::reordered(ownerOrder(cells), drag->ownerID, drag->target);
    std::map<std::string, std::vector<PanelCell>> byOwner;
    std::vector<PanelCell> collateral;
    for (PanelCell& cell : cells) {
        if (cell.isCollateral) {
            collateral.push_back(std::move(cell));
        } else {
            byOwner[cell.ownerID].push_back(std::move(cell));
        }
    }
    std::vector<PanelCell> result;
    result.reserve(cells.size());
    for (const std::string& owner : order) {
        for (PanelCell& cell : byOwner[owner]) {
            result.push_back(std::move(cell));
        }
    }
    for (PanelCell& cell : collateral) {
        result.push_back(std::move(cell));
    }
    return result;
}

// Returns the drag's current target whenever it cannot compute a new one: no panel, no drag, or a
// location that is not in the panel.
PanelDropTarget::Target PanelReorderModel::dropTarget(const PanelDropLocation& location) const {
    using PanelDropTarget::SlotContent;
    const PanelDropTarget::Target current = drag_.peek() ? drag_.peek()->target : PanelDropTarget::Target();
    auto panel = panel_.lock();
    if (!panel || !drag_.peek() || location.kind != PanelDropLocation::Kind::inPanel) {
        return current;
    }
    // One slot per shown cell, with collateral ones marked so the target rules can treat them
    // apart, plus a trailing add slot when the panel shows one.
    std::vector<SlotContent> slots;
    for (const PanelCell& cell : panel->cells()) {
        slots.push_back(cell.isCollateral ? SlotContent::collateral() : SlotContent::app(cell.ownerID));
    }
    if (panel->showsAddCell()) {
        slots.push_back(SlotContent::add());
    }
    const std::string& dragged = drag_.peek()->ownerID;
    const PanelDropTarget::Target result =
        PanelDropTarget::target(location.slot ? std::optional<int64_t>(location.slot->index) : std::nullopt,
                                location.slot && location.slot->isBeforeMiddle, slots, dragged, current);
    const std::vector<std::string> committed = ownerOrder(panel->orderedCells());
    // A target that would leave the committed order as it is collapses to unchanged, so hovering
    // next to the owner's own place shows no preview.
    if (PanelDropTarget::reordered(committed, dragged, result) == committed) {
        return PanelDropTarget::Target::unchanged();
    }
    return result;
}

void PanelReorderModel::announceMove(const std::string& ownerID,
                                     const std::vector<std::string>& order) const {
    auto panel = panel_.lock();
    const std::optional<std::size_t> index = indexOf(order, ownerID);
    // Nothing is announced without a panel, without an announcement service, or when the owner is
    // not in order.
    if (!panel || !index || !services_.announcements) {
        return;
    }
    const std::vector<PanelCell>& cells = panel->cells();
    // The name read out is that of the owner's first cell. Positions are one-based, so index 2
    // among five owners reads "position 3 of 5".
    const auto cell =
        std::find_if(cells.begin(), cells.end(), [&](const PanelCell& c) { return c.ownerID == ownerID; });
    if (cell == cells.end()) {
        return;
    }
    services_.announcements->announce(
        localized("%@, position %lld of %lld",
                  {cell->name, static_cast<int64_t>(*index) + 1, static_cast<int64_t>(order.size())}),
        AnnouncementPriority::high);
}

// ---- committing

bool PanelReorderModel::commit(PanelViewModel& panel, const std::string& ownerID,
                               const std::vector<std::string>& order) {
    // The preferences place only owners that this panel's record lists (not one of another group).
    const std::optional<Ombrix> record = services_.preferences->panelConfig().ombrix(panel.ombrixID());
    // An owner missing from the record refuses the move before anything is written, and the false
    // result makes a step beep.
    if (!record ||
        std::find(record->entries.begin(), record->entries.end(), ownerID) == record->entries.end()) {
        return false;
    }
    // The owner's place before writing, compared with its place after the rebuild.
    const std::optional<std::size_t> before = indexOf(ownerOrder(panel.orderedCells()), ownerID);
    services_.preferences->setEntryOrder(panel.entryOrder(order), panel.ombrixID());
    panel.rebuild();
    // What the panel shows now is what counts, whatever the preferences made of the order.
    const std::vector<std::string> committed = ownerOrder(panel.orderedCells());
    const std::optional<std::size_t> after = indexOf(committed, ownerID);
    // False when the owner is gone after the rebuild or stayed at the same index, even though the
    // order was written.
    if (!after || after == before) {
        return false;
    }
    announceMove(ownerID, committed);
    return true;
}

void PanelReorderModel::move(const std::string& ownerID, Step step) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The caller's text may live in a cell that the rebuild below replaces.
    const std::string owner = ownerID;
    auto panel = panel_.lock();
    // Steps are refused while a drag is in progress or reordering is unavailable. Either case, a
    // missing order, or a commit that moved nothing beeps.
    const std::optional<std::vector<std::string>> order =
        panel && !drag_.peek() && isReorderingAvailable() ? movedOrder(owner, step) : std::nullopt;
    if (!order || !commit(*panel, owner, *order)) {
        beep();
    }
}

void PanelReorderModel::setSort(PanelSort sort) {
    auto panel = panel_.lock();
    if (!panel) {
        return;
    }
    const std::optional<Ombrix> group = panel->config().ombrix(panel->ombrixID());
    // Choosing custom when the sort is already custom writes nothing. Otherwise the order shown
    // now becomes the entry order, which keeps the present arrangement as the custom one.
    if (sort == PanelSort::custom) {
        if (group && group->sort == PanelSort::custom) {
            return;
        }
        services_.preferences->setEntryOrder(panel->entryOrder(ownerOrder(panel->orderedCells())),
                                             panel->ombrixID());
        panel->rebuild();
        return;
    }
    // Any other sort is compared with the group's current sort, taken as alphabetical when the
    // panel has no record, and is written only if it differs.
    if (sort == (group ? group->sort : PanelSort::alphabetical)) {
        return;
    }
    services_.preferences->setSort(sort, panel->ombrixID());
    panel->rebuild();
}

// ---- the drag

void PanelReorderModel::handleDrag(const PanelCell& cell, const Image& image, Point origin,
                                   Size pictureSize) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto panel = panel_.lock();
    if (!panel) {
        return;
    }
    // Only one drag runs at a time: a leftover one flies back and is cleared before the new one is
    // recorded.
    if (drag_.peek()) {
        cancelDrag();
    }
    const std::vector<PanelCell>& cells = panel->cells();
    // The number of the dragged owner's cells, at least 1, goes into the picture request; three
    // cells of one app give 3.
    const auto count =
        std::max<int64_t>(1, std::count_if(cells.begin(), cells.end(),
                                           [&](const PanelCell& c) { return c.ownerID == cell.ownerID; }));
    const bool reorderable = canReorder(cell);
    // The drag starts with an unchanged target and not over the menu bar. canReorder is recorded
    // once here, so a drag that could not reorder when it began never gets a target.
    drag_.setIfChanged(
        PanelDrag{cell.ownerID, cell.id, count, reorderable, PanelDropTarget::Target::unchanged(), false});
    // Only a reorderable drag asks the panel to re-derive its cells, which starts the live
    // preview.
    if (reorderable) {
        panel->applyVisibleCells();
    }
    std::shared_ptr<PanelDragSession::Picture> picture;
    if (services_.makePicture) {
        picture = services_.makePicture(PanelDragSession::PictureRequest{
            image, pictureSize, cell.isTemplateImage, cell.glyphBarTone, count});
    }
    session_ = PanelDragSession::make(services_.session, weak_from_this(), panel, cell.ownerID, origin,
                                      std::move(picture));
    // The session may end the drag while it starts (its first update can find the cell gone).
    const std::shared_ptr<PanelDragSession> starting = session_;
    // The local copy keeps the session alive for the whole call, even if start ends the drag and
    // endDrag resets session_.
    starting->start();
}

void PanelReorderModel::updateDrag(const PanelDropLocation& location) {
    const std::optional<PanelDrag>& current = drag_.peek();
    if (!current) {
        return;
    }
    PanelDrag next = *current;
    // Over the menu bar or outside the panel, the target falls back to unchanged, so the preview
    // returns to the committed order. Only the menu-bar case sets isOverMenuBar.
    switch (location.kind) {
        case PanelDropLocation::Kind::overMenuBar:
            next.target = PanelDropTarget::Target::unchanged();
            next.isOverMenuBar = true;
            break;
        case PanelDropLocation::Kind::outside:
            next.target = PanelDropTarget::Target::unchanged();
            next.isOverMenuBar = false;
            break;
        case PanelDropLocation::Kind::inPanel:
            next.target = next.canReorder && isReorderingAvailable() ? dropTarget(location)
                                                                     : PanelDropTarget::Target::unchanged();
            next.isOverMenuBar = false;
            break;
    }
    // Compared before next is moved into drag_. The panel re-derives its cells only when the
    // target changed, not on each pointer update.
    const bool targetChanged = next.target != current->target;
    drag_.setIfChanged(std::move(next));
    if (targetChanged) {
        if (auto panel = panel_.lock()) {
            panel->applyVisibleCells();
        }
    }
}

bool PanelReorderModel::commitDrop() {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto panel = panel_.lock();
    const std::optional<PanelDrag> drag = drag_.peek();
    // Refused without a reorderable drag, with reordering unavailable, without a panel, or when
    // the panel is read-only. The drag and its session are left for the caller to end.
    if (!drag || !drag->canReorder || !isReorderingAvailable() || !panel || panel->isReadOnly()) {
        return false;
    }
    const std::vector<std::string> committed = ownerOrder(panel->orderedCells());
    const std::vector<std::string> order = PanelDropTarget::reordered(committed, drag->ownerID, drag->target);
    // A drop that leaves the committed order unchanged is refused as well, again keeping the drag.
    if (order == committed) {
        return false;
    }
    // The session is released and the drag cleared before committing, so the rebuild inside commit
    // no longer sees a drag, and previewCells then returns cells as given.
    session_.reset();
    if (panel->plan().overflow.kind == PanelGridPlan::Overflow::Kind::pages && panel->focusedIndex()) {
        // The focus follows the dropped owner to its page before the rebuild re-derives the cells.
        const std::vector<PanelCell>& cells = panel->cells();
        const auto first = std::find_if(cells.begin(), cells.end(),
                                        [&](const PanelCell& c) { return c.ownerID == drag->ownerID; });
        if (first != cells.end()) {
            panel->setFocusedIndex(first - cells.begin());
        }
    }
    drag_.setIfChanged(std::nullopt);
    return commit(*panel, drag->ownerID, order);
}

void PanelReorderModel::endDrag() {
    // Always drops the session. The drag is cleared and the preview removed only when a drag
    // exists, so a second call changes nothing that is observed.
    session_.reset();
    if (drag_.peek()) {
        drag_.set(std::nullopt);
        if (auto panel = panel_.lock()) {
            panel->applyVisibleCells();
        }
    }
}

// Ends a running session with a fly-back before clearing, so the picture returns to its cell. A
// finished session is just released.
bool PanelReorderModel::cancelDrag() {
    if (!drag_.peek()) {
        return false;
    }
    if (session_ && !session_->isOver()) {
        // The session may be the caller: it lives on until its own call returns.
        session_->end(PanelDragSession::Ending::flyBack);
    }
    endDrag();
    return true;
}

}  // namespace ombrix
